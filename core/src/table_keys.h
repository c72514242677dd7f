// Key procedures shared by the parts of gorn32: restricting a table to a key range and
// reading one field of the record found by a key. Values are given by key field name, so
// a caller need not know the order of an index's fields.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dbe {
class Table;
}

namespace dk {

struct RangeField {
    std::string field, low, high;
};
// Limits the table (in its current index) to the keys between the lowest and the highest
// values, both inclusive. The fields must be the leading key fields of the index, in any
// order; at least one. Engine errors (no index, no such field) pass through.
void SetTableRange(dbe::Table& table, const std::vector<RangeField>& fields);

struct KeyField {
    std::string field, value;
};
// Switches the table to the index, goes to the first record whose leading key fields hold
// the values and sets the table's own index back; whether there was one. After a hit the
// table stands on it; after a miss it has not moved.
bool FindByKey(dbe::Table& table, std::string_view indexName, const std::vector<KeyField>& keys);
// The text of the found record's field number fieldNo (0 = first field); empty when there
// is none.
std::string LookupByKey(dbe::Table& table, std::string_view indexName, const std::vector<KeyField>& keys,
                        int fieldNo);

}  // namespace dk
