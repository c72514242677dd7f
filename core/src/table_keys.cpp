#include "table_keys.h"

#include <algorithm>

#include "dbe/cp1251.h"
#include "dbe/error.h"
#include "dbe/table.h"

namespace dk {
namespace {

// The values in key order: position i holds the value for the index's i-th key field. Every
// named field must be one of the first names.size() key fields, so that a key search never
// silently compares a field the caller did not mean.
template <typename Item, typename Value>
std::vector<std::string> inKeyOrder(const dbe::Table& table, const std::vector<Item>& items, Value value) {
    if (items.empty())
        throw dbe::Error(dbe::code::InvalidParam, {table.tableName()}, "No key field is given.");
    const std::vector<std::string> keyFields = table.keyFieldNames();
    std::vector<std::string> values(items.size());
    std::vector<bool> given(items.size(), false);
    for (const Item& item : items) {
        const std::string name = dbe::cp1251::upper(item.field);
        const auto at = std::find_if(keyFields.begin(), keyFields.end(),
                                     [&](const std::string& k) { return dbe::cp1251::upper(k) == name; });
        const auto pos = static_cast<size_t>(at - keyFields.begin());
        if (at == keyFields.end() || pos >= items.size() || given[pos])
            throw dbe::Error(dbe::code::InvalidParam, {table.tableName(), "Index: " + table.indexName()},
                             "Field " + item.field + " is not one of the leading key fields of index " +
                                 table.indexName() + ".");
        given[pos] = true;
        values[pos] = value(item);
    }
    return values;
}

}  // namespace

void SetTableRange(dbe::Table& table, const std::vector<RangeField>& fields) {
    const auto low = inKeyOrder(table, fields, [](const RangeField& f) { return f.low; });
    const auto high = inKeyOrder(table, fields, [](const RangeField& f) { return f.high; });
    table.setRange(low, high);
}

bool FindByKey(dbe::Table& table, std::string_view indexName, const std::vector<KeyField>& keys) {
    const std::string saved = table.indexName();
    bool found = false;
    try {
        if (table.indexName() != indexName) table.setIndexName(std::string(indexName));
        found = table.findKey(inKeyOrder(table, keys, [](const KeyField& k) { return k.value; }));
    } catch (...) {
        if (table.indexName() != saved) {
            try {
                table.setIndexName(saved);
            } catch (...) {  // the first error is the one to report
            }
        }
        throw;
    }
    // Switching the index keeps the current record, so a hit stays where it was found.
    if (table.indexName() != saved) table.setIndexName(saved);
    return found;
}

std::string LookupByKey(dbe::Table& table, std::string_view indexName, const std::vector<KeyField>& keys,
                        int fieldNo) {
    if (!FindByKey(table, indexName, keys)) return {};
    return table.field(fieldNo).asString();
}

}  // namespace dk
