#include "numbering.h"

#include "dbe/cp1251.h"
#include "dbe/table.h"
#include "text_procedures.h"

namespace dkimp {
namespace {

// Switches the table to a tag for the scope and back to its own index at its end; a table
// on the tag already only loses its range.
class IndexSwitch {
  public:
    IndexSwitch(dbe::Table& table, const char* tag)
        : table_(table), saved_(table.indexName()), switched_(dbe::cp1251::upperLatin(saved_) != tag) {
        if (table_.rangeActive()) table_.cancelRange();
        if (switched_) table_.setIndexName(tag);
    }
    ~IndexSwitch() {
        if (!switched_) return;
        try {
            table_.setIndexName(saved_);
        } catch (...) {  // the error that ended the scope is the one to report
        }
    }
    IndexSwitch(const IndexSwitch&) = delete;
    IndexSwitch& operator=(const IndexSwitch&) = delete;

  private:
    dbe::Table& table_;
    std::string saved_;
    bool switched_;
};

bool keyInUse(dbe::Table& table, const std::string& key) { return table.findKey({key}); }

// From the greatest whole-number key of the table's tag + 1, the first key not in use.
std::string nextFreeKey(dbe::Table& table, const char* field, int width) {
    int64_t greatest = 0;
    table.last();
    while (!table.isEmpty()) {
        if (const auto v = WholeNumberKey(table.field(field).asString())) {
            greatest = *v;
            break;
        }
        table.prior();
        if (table.bof()) break;  // the first entry was the last one tried
    }
    for (int64_t n = greatest + 1;; ++n) {
        std::string key = dk::PadLeft(std::to_string(n), ' ', width);
        if (!keyInUse(table, key)) return key;
    }
}

}  // namespace

std::optional<int64_t> WholeNumberKey(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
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
