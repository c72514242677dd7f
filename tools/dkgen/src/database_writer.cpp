/*
 * Creates and fills the tables of a generated database through dbe::Table. writeTable builds each
 * dictionary table from its engine field definitions and stores every row that GenerateTable
 * produces. writeIndexes adds the index-list tags. StampHeaderDate then overwrites the header's
 * last-change date after each close, so the output bytes do not depend on the day. WriteDatabase
 * runs these steps for each table, sends DK_S tables to the sprav folder and the rest to base, and
 * then creates the empty tables that only the index list knows.
 */
#include "database_writer.h"

#include <filesystem>
#include <unordered_map>

#include "dbe/error.h"
#include "dbe/file.h"
#include "dbe/table.h"
#include "engine_fields.h"
#include "index_list.h"
#include "index_tags.h"
#include "table_dictionary.h"

namespace dkgen {

// Dispatches on the variant's alternative. Strings, dates and booleans go to their matching
// setters. A double goes to setAsInteger for SmallInt fields, truncated toward zero (3.9 stores 3
// and -3.9 stores -3), and to setAsFloat for every other field type.
void PutValue(dbe::Field& f, const Value& v) {
    if (const auto* t = std::get_if<std::string>(&v)) {
        f.setAsString(*t);
    } else if (const auto* d = std::get_if<double>(&v)) {
        if (f.type() == dbe::FieldType::SmallInt)
            f.setAsInteger(static_cast<int64_t>(*d));
        else
            f.setAsFloat(*d);
    } else if (const auto* date = std::get_if<dbe::Date>(&v)) {
        f.setAsDate(*date);
    } else {
        f.setAsBoolean(std::get<bool>(v));
    }
}

namespace {

// Returns the number of records written and passes the file path back through path, which is read
// before close and then stamped.
uint64_t writeTable(const std::string& folder, const dk::TableDef& def, const GenOptions& o,
                    std::string& path) {
    dbe::Table table;
    table.setDatabaseName(folder);
    table.setTableName(def.file);
    table.createTable(dk::EngineFieldDefs(def));
    table.setExclusive(true);
    table.open();
    std::unordered_map<std::string, dbe::Field*> fields;
    // The map from name to field is built once, so each cell costs one hash lookup.
    for (dbe::Field* f : table.fields()) fields.emplace(f->name(), f);
    uint64_t count = 0;
    GenerateTable(o, def.tableName(), [&](const Row& row) {
        table.append();
        for (const auto& [name, value] : row.cells) {
            const auto it = fields.find(name);
            // A cell naming a field that the dictionary layout lacks stops the write with the
            // engine's own error, and the table stays partly written.
            if (it == fields.end())
                throw dbe::Error(dbe::code::InvalidFieldName, {"Table: " + table.filePath(), "Field: " + name});
            PutValue(*it->second, value);
        }
        table.post();
        ++count;
    });
    path = table.filePath();
    table.close();
    StampHeaderDate(path);
    return count;
}

// Writes the tags of the table's index-list entry, when the list has one.
void writeIndexes(const std::string& folder, const std::string& file, const std::string& path,
                  const dk::IndexList& list) {
    // A table with no index-list entry gets no index file; FindIndexDef returns a negative
    // position for it.
    if (list.FindIndexDef(file) < 0) return;
    dbe::Table table;
    table.setDatabaseName(folder);
    table.setTableName(file);
    dk::CreateIndexes(table, list);
    StampHeaderDate(path);  // the index flag is written with today's date
}

// Returns a Char field named name, as wide as the field of that dictionary table, so the
// index-only tables hold codes of the same width. A field missing from the table raises
// InvalidFieldName.
dbe::FieldDef codeField(const char* name, const char* table, const char* field) {
    for (const dk::FieldDef& f : dk::FindTableDef(table)->fields)
        if (f.name == field) return {name, dbe::LogicalType::Char, f.width};
    throw dbe::Error(dbe::code::InvalidFieldName, {std::string("Table: ") + table, std::string("Field: ") + field});
}

}  // namespace

const std::vector<std::string>& IndexListOnlyTables() {
    static const std::vector<std::string> files = {"KD32_.DBF", "KDO32_.DBF", "KDS32_.DBF", "KV32_.DBF"};
    return files;
}

std::vector<dbe::FieldDef> IndexListOnlyTableFields(const std::string& file) {
    if (file == "KD32_.DBF" || file == "KDO32_.DBF") return {codeField("KOD", "KLDOX31", "KOD")};
    if (file == "KDS32_.DBF") return {codeField("KODDOH", "KLDOX31", "KOD"), codeField("FLAG", "K5_32", "FLAG")};
    if (file == "KV32_.DBF") return {codeField("KOD", "KLVIC30", "KOD")};
    throw dbe::Error(dbe::code::NoSuchTable, {"Table: " + file});
}

void StampHeaderDate(const std::string& path) {
    // The year is stored as years since 1900, so 2000 becomes 100, followed by month and day,
    // written from offset 1 after the first header byte.
    const uint8_t date[3] = {static_cast<uint8_t>(kHeaderYear - 1900), kHeaderMonth, kHeaderDay};
    auto file = dbe::fileSystem().open(path, dbe::OpenMode::ReadWrite);
    file->write(1, date, sizeof date);
    file->sync();
}

void WriteDatabase(const WriteTarget& target, const GenOptions& options, const TableWritten& written) {
    const std::string base = std::filesystem::absolute(target.baseDir).lexically_normal().string();
    const std::string sprav = std::filesystem::absolute(target.spravDir).lexically_normal().string();
    std::filesystem::create_directories(base);
    std::filesystem::create_directories(sprav);
    const dk::IndexList list = dk::MakeIndexList();
    for (const dk::TableDef& def : dk::BuiltInTableDefs()) {
        std::string path;
        // Only the alias DK_S selects sprav; any other alias goes to base.
        const std::string folder = def.alias == "DK_S" ? sprav : base;
        const uint64_t n = writeTable(folder, def, options, path);
        if (target.indexes) writeIndexes(folder, def.file, path, list);
        if (written) written(path, n);
    }
    for (const std::string& file : IndexListOnlyTables()) {
        dbe::Table table;
        table.setDatabaseName(base);
        table.setTableName(file);
        // These tables are created from their field lists but never opened or filled, so the
        // callback reports 0 records for them.
        table.createTable(IndexListOnlyTableFields(file));
        const std::string path = table.filePath();
        StampHeaderDate(path);
        if (target.indexes) writeIndexes(base, file, path, list);
        if (written) written(path, 0);
    }
}

}  // namespace dkgen
