/*
 * Converts dictionary field descriptions into engine field definitions, one engine type per
 * dictionary type, with name, width and decimals copied unchanged. EngineFieldDefs does this for a
 * whole table, in dictionary order.
 */
#include "engine_fields.h"

namespace dk {

dbe::LogicalType EngineType(FieldType type) {
    switch (type) {
        case FieldType::Char: return dbe::LogicalType::Char;
        case FieldType::Date: return dbe::LogicalType::Date;
        case FieldType::Log: return dbe::LogicalType::Log;
        case FieldType::Int16: return dbe::LogicalType::Int16;
        case FieldType::Int32: return dbe::LogicalType::Int32;
        case FieldType::Float: return dbe::LogicalType::Float;
    }
    // This line is reached only for a value outside the enumerators.
    return dbe::LogicalType::Char;
}

dbe::FieldDef EngineFieldDef(const FieldDef& field) {
    dbe::FieldDef d;
    d.name = field.name;
    d.type = EngineType(field.type);
    d.width = field.width;
    d.decimals = field.decimals;
    return d;
}

std::vector<dbe::FieldDef> EngineFieldDefs(const TableDef& table) {
    std::vector<dbe::FieldDef> defs;
    defs.reserve(table.fields.size());
    for (const FieldDef& f : table.fields) defs.push_back(EngineFieldDef(f));
    return defs;
}

}  // namespace dk
