// The lookups of the conversions: a table of the earlier version searched on its index tag
// NomX (the person number) for a whole-number key. Person numbers have up to 11 digits, so they
// are 64-bit numbers, never cut to 32 bits.
#pragma once

#include <cstdint>

#include "dbe/field.h"
#include "dbe/table.h"

namespace migr {

inline constexpr const char* kNomTag = "NomX";

// Opens the closed table on its tag NomX; the engine's error when the tag is missing.
void OpenOnNomTag(dbe::Table& table);
// The person number a numeric field holds (0 when it is empty).
int64_t NomOf(const dbe::Field& field);
// Positions the table on the first record under the person number; false when none is there.
bool FindNom(dbe::Table& table, int64_t nom);

}  // namespace migr
