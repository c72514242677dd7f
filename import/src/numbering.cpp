/*
 * Hands out numbers for new records from the end of an index. NewIdDok and NewSvedId switch the
 * statements table to a tag through IndexSwitch. nextFreeKey then walks back from the last entry
 * to the greatest whole-number key and probes upward with key searches until a key is free.
 * NewPersonNom uses the caller's cursor as it stands.
 */
#include "numbering.h"

#include "dbe/table.h"
#include "index_switch.h"
#include "text_procedures.h"

namespace dkimp {
namespace {

bool keyInUse(dbe::Table& table, const std::string& key) { return table.findKey({key}); }

// From the greatest whole-number key of the table's tag + 1, the first key not in use.
std::string nextFreeKey(dbe::Table& table, const char* field, int width) {
    int64_t greatest = 0;
    table.last();
    // Entries whose key is not a whole number are skipped from the end. If there is none, counting
    // starts at 1.
    while (!table.isEmpty()) {
        if (const auto v = WholeNumberKey(table.field(field).asString())) {
            greatest = *v;
            break;
        }
        table.prior();
        if (table.bof()) break;  // the first entry was the last one tried
    }
    for (int64_t n = greatest + 1;; ++n) {
        // Keys are padded on the left to the field's width, matching the stored form: 42 with
        // width 8 becomes six blanks, then "42".
        std::string key = dk::PadLeft(std::to_string(n), ' ', width);
        if (!keyInUse(table, key)) return key;
    }
}

}  // namespace

std::optional<int64_t> WholeNumberKey(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    // At most 18 digits, so v * 10 + digit cannot overflow int64_t. An empty or all-blank text
    // gives nullopt.
    if (i == text.size() || text.size() - i > 18) return std::nullopt;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

std::string NewIdDok(dbe::Table& statements, std::string_view key) {
    IndexSwitch onTag(statements, "IDDOKX");
    const std::string wished(key);
    if (!keyInUse(statements, wished)) return wished;
    return nextFreeKey(statements, "IDDOK", kIdDokWidth);
}

std::string NewSvedId(dbe::Table& statements) {
    IndexSwitch onTag(statements, "IDX");
    return nextFreeKey(statements, "ID", kIdWidth);
}

double NewPersonNom(dbe::Table& numbers) {
    numbers.last();
    return numbers.isEmpty() ? 1 : numbers.field("NOM").asFloat() + 1;
}

}  // namespace dkimp
