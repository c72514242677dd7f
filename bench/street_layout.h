// The street table of the classifier, the layout the table benchmarks write: NAME C(40),
// TIP C(3), KODREG C(2), KODRAI C(3), KODTOW C(3), KODNAS C(3), KODULI C(4), PINDEX C(6),
// GNINMB C(4); 69-byte records.
#pragma once

#include <vector>

#include "dbe/field.h"

inline const std::vector<dbe::FieldDef> kStreetLayout = {
    {"NAME", dbe::LogicalType::Char, 40},  {"TIP", dbe::LogicalType::Char, 3},
    {"KODREG", dbe::LogicalType::Char, 2}, {"KODRAI", dbe::LogicalType::Char, 3},
    {"KODTOW", dbe::LogicalType::Char, 3}, {"KODNAS", dbe::LogicalType::Char, 3},
    {"KODULI", dbe::LogicalType::Char, 4}, {"PINDEX", dbe::LogicalType::Char, 6},
    {"GNINMB", dbe::LogicalType::Char, 4}};
