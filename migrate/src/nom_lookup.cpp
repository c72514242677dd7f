/*
 * Rounds a numeric field to a 64-bit person number and looks it up as decimal text on a table
 * opened on NomX.
 */
#include "nom_lookup.h"

#include <cmath>
#include <string>

namespace migr {

void OpenOnNomTag(dbe::Table& table) {
    table.setIndexName(kNomTag);
    table.open();
}

int64_t NomOf(const dbe::Field& field) {
    return std::llround(field.asFloat());
}

bool FindNom(dbe::Table& table, int64_t nom) {
    return table.findKey({std::to_string(nom)});
}

}  // namespace migr
