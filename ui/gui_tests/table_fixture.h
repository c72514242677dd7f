// A small table for the grid tests: a scratch folder and a .dbf made of text rows (UTF-8 in
// the tests, Windows-1251 in the file).
#pragma once

#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "dbe/cp1251.h"
#include "dbe/field.h"
#include "dbe/table.h"

namespace guitest {

class SmallTable {
  public:
    // Columns are C fields of the given widths; every row gives a value per column.
    SmallTable(std::vector<std::pair<std::string, int>> columns,
               const std::vector<std::vector<std::string>>& rows) {
        std::vector<dbe::FieldDef> defs;
        for (auto& [name, width] : columns) defs.push_back({name, dbe::LogicalType::Char, width});
        dbe::Table t;
        t.setTableName(path());
        t.createTable(defs);
        t.open();
        for (const auto& r : rows) {
            t.append();
            for (size_t i = 0; i < r.size(); ++i)
                t.field(int(i)).setAsString(dbe::cp1251::fromUtf8(r[i]));
            t.post();
        }
        t.close();
        table.setTableName(path());
        table.open();
    }
    std::string path() const { return dir_.filePath("small.dbf").toStdString(); }

    // The text of a field of the current record, as UTF-8.
    std::string text(const char* field) {
        return dbe::cp1251::toUtf8(table.field(field).asString());
    }

    QTemporaryDir dir_;
    dbe::Table table;
};

}  // namespace guitest
