#include "nom_lookup.h"

#include <string>

namespace migr {

void OpenOnNomTag(dbe::Table& table) {
    table.setIndexName(kNomTag);
    table.open();
}

bool FindNom(dbe::Table& table, int32_t nom) {
    return table.findKey({std::to_string(nom)});
}

}  // namespace migr
