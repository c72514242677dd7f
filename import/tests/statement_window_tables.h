// The data module's tables as the statement inclusion window opens them for its run: the
// statements on IdDokX, the three line tables, and the three source tables as the import left
// them, or pointed at a source folder under the kind's table names. They are closed again, and
// the statements set back to NomX, when the object goes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data_module.h"
#include "dbe/table.h"

namespace imptest {

class StatementWindowTables {
  public:
    explicit StatementWindowTables(dk::TdmGORN& dm) : dm_(dm) {
        dm.tbSved.setIndexName("IdDokX");
        for (dbe::Table* t : all()) t->open();
    }
    // kind: 2 for DOS 2.* source tables, 3 for Win 3.2 ones.
    StatementWindowTables(dk::TdmGORN& dm, const std::string& source, uint8_t kind)
        : StatementWindowTables(pointed(dm, source, kind)) {}
    ~StatementWindowTables() {
        for (dbe::Table* t : all()) t->close();
        dm_.tbSved.setIndexName("NomX");
    }
    StatementWindowTables(const StatementWindowTables&) = delete;
    StatementWindowTables& operator=(const StatementWindowTables&) = delete;

  private:
    static dk::TdmGORN& pointed(dk::TdmGORN& dm, const std::string& source, uint8_t kind) {
        const bool dos = kind == 2;
        const std::pair<dbe::Table*, const char*> sources[] = {
            {&dm.tbDosDoxod, dos ? "Doxod" : "Doxod22"},
            {&dm.tbDosVicet, dos ? "Vicet" : "Vicet22"},
            {&dm.tbDosNewHome, dos ? "Object" : "NH22"}};
        for (const auto& [t, name] : sources) {
            t->setDatabaseName(source);
            t->setTableName(name);
        }
        return dm;
    }
    std::vector<dbe::Table*> all() const {
        return {&dm_.tbSved,     &dm_.tbVicet,    &dm_.tbDoxod,     &dm_.tbNewHome,
                &dm_.tbDosDoxod, &dm_.tbDosVicet, &dm_.tbDosNewHome};
    }
    dk::TdmGORN& dm_;
};

}  // namespace imptest
