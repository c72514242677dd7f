/*
 * Reads the first count persons of SPISOK32 from a generated database folder, read-only, into Rows
 * keyed by upper-cased field names and typed as the table stores them. A count of zero returns an
 * empty list without opening the table. A table with fewer records throws std::runtime_error
 * naming the folder and both counts.
 */
#include "same_persons.h"

#include <filesystem>
#include <stdexcept>

#include "dbe/cp1251.h"
#include "dbe/table.h"

namespace dkgen {

std::vector<Row> ReadSamePersons(const std::string& baseFolder, uint32_t count) {
    std::vector<Row> rows;
    if (count == 0) return rows;
    dbe::Table t;
    t.setDatabaseName(std::filesystem::absolute(baseFolder).lexically_normal().string());
    t.setTableName("SPISOK32");
    t.setReadOnly(true);
    t.open();
    // isEmpty stops the loop at once on a table without records; the size test stops it after
    // count rows.
    for (t.first(); !t.eof() && !t.isEmpty() && rows.size() < count; t.next()) {
        Row r;
        for (const dbe::Field* f : t.fields()) {
            // Null fields are skipped unless they are strings, which still get a cell from
            // asString.
            if (f->isNull() && f->type() != dbe::FieldType::String) continue;
            const std::string name = dbe::cp1251::upperLatin(f->name());
            switch (f->type()) {
                case dbe::FieldType::String:
                    r.set(name, f->asString());
                    break;
                case dbe::FieldType::Date:
                    r.set(name, f->asDate());
                    break;
                case dbe::FieldType::Boolean:
                    r.set(name, f->asBoolean());
                    break;
                case dbe::FieldType::SmallInt:
                // SmallInt and Float both become doubles through asFloat; Bytes fields get no
                // cell.
                case dbe::FieldType::Float:
                    r.set(name, f->asFloat());
                    break;
                case dbe::FieldType::Bytes:
                    break;
            }
        }
        rows.push_back(std::move(r));
    }
    if (rows.size() < count)
        throw std::runtime_error("SPISOK32 in " + baseFolder + " holds " +
                                 std::to_string(rows.size()) + " persons, fewer than the " +
                                 std::to_string(count) + " to repeat");
    return rows;
}

}  // namespace dkgen
