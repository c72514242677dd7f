// The lookups of the conversions: a table of the earlier version searched on its index tag
// NomX (the person number) for an integer key.
#pragma once

#include <cstdint>

#include "dbe/table.h"

namespace migr {

inline constexpr const char* kNomTag = "NomX";

// Opens the closed table on its tag NomX; the engine's error when the tag is missing.
void OpenOnNomTag(dbe::Table& table);
// Positions the table on the first record under the person number; false when none is there.
bool FindNom(dbe::Table& table, int32_t nom);

}  // namespace migr
