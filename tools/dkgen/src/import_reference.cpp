/*
 * Builds the import's kldok, k0str and k1reg tables from the reference books and writes them as
 * DBF files. build takes a kind's NAMEM and CODE, a country's NAME and KOD and a region's name and
 * code into the narrower field sets the import reads. ImportReferenceTables builds this once and
 * keeps it. WriteImportReference then creates each table in turn, fills it, closes it, stamps the
 * header date and reports the row count.
 */
#include "import_reference.h"

#include <filesystem>

#include "dbe/table.h"
#include "reference_books.h"

namespace dkgen {
namespace {

using dbe::LogicalType;

std::vector<ImportReferenceTable> build() {
    ImportReferenceTable docs{
        "kldok.dbf", {{"D_MIDDLE", LogicalType::Char, 20}, {"D_CODE", LogicalType::Char, 2}}, {}};
    for (const Row& d : DocumentRows())
        docs.rows.push_back(Row().set("D_MIDDLE", d.text("NAMEM")).set("D_CODE", d.text("CODE")));
    // The import looks up names of up to 40 characters.
    ImportReferenceTable countries{
        "k0str.dbf", {{"NAME", LogicalType::Char, 40}, {"KOD", LogicalType::Char, 3}}, {}};
    for (const Row& c : CountryRows())
        countries.rows.push_back(Row().set("NAME", c.text("NAME")).set("KOD", c.text("KOD")));
    ImportReferenceTable regions{
        "k1reg.dbf", {{"NAME", LogicalType::Char, 40}, {"KODREG", LogicalType::Char, 2}}, {}};
    for (const RegionInfo& r : Regions())
        regions.rows.push_back(Row().set("NAME", r.name).set("KODREG", r.code));
    return {docs, countries, regions};
}

}  // namespace

const std::vector<ImportReferenceTable>& ImportReferenceTables() {
    // A function-local static: built on the first call, the same vector returned afterwards.
    static const std::vector<ImportReferenceTable> tables = build();
    return tables;
}

void WriteImportReference(const std::string& folder, const TableWritten& written) {
    const std::string dir = std::filesystem::absolute(folder).lexically_normal().string();
    std::filesystem::create_directories(dir);
    for (const ImportReferenceTable& def : ImportReferenceTables()) {
        dbe::Table table;
        table.setDatabaseName(dir);
        table.setTableName(def.file);
        // No language driver is passed here, unlike the DOS tables of dos_writer.cpp.
        table.createTable(def.fields);
        table.setExclusive(true);
        table.open();
        for (const Row& row : def.rows) {
            table.append();
            for (const auto& [name, value] : row.cells)
                table.field(name).setAsString(std::get<std::string>(value));
            table.post();
        }
        const std::string path = table.filePath();
        table.close();
        StampHeaderDate(path);
        // The count reported is the number of rows posted, which is def.rows.size().
        if (written) written(path, def.rows.size());
    }
}

}  // namespace dkgen
