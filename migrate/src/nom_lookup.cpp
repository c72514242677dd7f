#include "nom_lookup.h"

#include "dbe/field.h"

namespace migr {

// The engine reads the production index from the index branch on; until then the lookup
// walks the table in its natural order.
void OpenOnNomTag(dbe::Table& table) {
    table.setIndexName("");
    table.open();
    table.field("NOM");
}

bool FindNom(dbe::Table& table, int32_t nom) {
    dbe::Field& f = table.field("NOM");
    for (table.first(); !table.eof() && !table.isEmpty(); table.next())
        if (f.asInteger() == nom) return true;
    return false;
}

}  // namespace migr
