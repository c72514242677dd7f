// The dictionary's field descriptions in the engine's terms: the definitions a table is
// created from. Every type keeps the dictionary's width and decimals (INT16, INT32 and FLOAT
// become N(width,decimals)), so a created table has the layout of the product's tables and
// opens through the data module's fixed field lists.
#pragma once

#include <vector>

#include "dbe/field.h"
#include "table_dictionary.h"

namespace dk {

dbe::LogicalType EngineType(FieldType type);
dbe::FieldDef EngineFieldDef(const FieldDef& field);
std::vector<dbe::FieldDef> EngineFieldDefs(const TableDef& table);

}  // namespace dk
