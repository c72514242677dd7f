/*
 * Writes the four DOS tables of dos_data.h into one folder, person by person. An Output creates
 * its table with the 866 driver, opens it exclusively and maps field names to the engine's fields.
 * WriteDosData asks DosPersonAt for each person in turn and appends the spisok row and that
 * person's income, deduction and new-housing lines to their tables. Only after the last person are
 * the tables closed, their header date stamped and the callback told each record count.
 */
#include "dos_writer.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "dbe/cp866.h"
#include "dbe/error.h"
#include "dbe/table.h"
#include "dos_data.h"

namespace dkgen {
namespace {

// One table being written, open exclusively, its fields by name.
struct Output {
    dbe::Table table;
    std::unordered_map<std::string, dbe::Field*> fields;
    uint64_t records = 0;

    // createTable runs before open, so a table of that name already in the folder is replaced.
    Output(const std::string& folder, const DosTableDef& def) {
        table.setDatabaseName(folder);
        table.setTableName(def.file);
        table.createTable(def.fields, dbe::kDos866Driver);
        table.setExclusive(true);
        table.open();
        for (dbe::Field* f : table.fields()) fields.emplace(f->name(), f);
    }
    // A row naming a field the table lacks throws InvalidFieldName before post, so records counts
    // only posted rows.
    void write(const Row& row) {
        table.append();
        for (const auto& [name, value] : row.cells) {
            const auto it = fields.find(name);
            if (it == fields.end())
                throw dbe::Error(dbe::code::InvalidFieldName,
                                 {"Table: " + table.filePath(), "Field: " + name});
            PutValue(*it->second, value);
        }
        table.post();
        ++records;
    }
};

}  // namespace

void WriteDosData(const std::string& folder, const GenOptions& options,
                  const TableWritten& written) {
    // Checked before any folder or file is created, so rejected options leave the disk untouched.
    if (options.statements > options.persons)
        throw std::invalid_argument(
            "a DOS person has at most one statement: " + std::to_string(options.statements) +
            " statements for " + std::to_string(options.persons) + " persons");
    const std::string dir = std::filesystem::absolute(folder).lexically_normal().string();
    std::filesystem::create_directories(dir);
    const std::vector<DosTableDef>& defs = DosTableDefs();
    std::vector<std::unique_ptr<Output>> out;
    // The indices 0 to 3 below rely on DosTableDefs giving spisok, doxod, vicet, object in this
    // order.
    for (const DosTableDef& def : defs) out.push_back(std::make_unique<Output>(dir, def));
    for (uint32_t nom = 1; nom <= options.persons; ++nom) {
        const DosPerson p = DosPersonAt(options, nom);
        out[0]->write(p.person);
        for (const Row& r : p.incomes) out[1]->write(r);
        for (const Row& r : p.deductions) out[2]->write(r);
        for (const Row& r : p.newHomes) out[3]->write(r);
    }
    // The date is stamped on each closed file, after the engine's last write to it.
    for (const auto& o : out) {
        const std::string path = o->table.filePath();
        o->table.close();
        StampHeaderDate(path);
        if (written) written(path, o->records);
    }
}

}  // namespace dkgen
