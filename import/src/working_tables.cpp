#include "working_tables.h"

#include <vector>

#include "data_module.h"
#include "dbe/table.h"

namespace dkimp {
namespace {

// The tables opened exclusively by this object, closed and shared again when it goes.
class ExclusiveTables {
  public:
    ExclusiveTables() = default;
    ~ExclusiveTables() {
        for (dbe::Table* t : opened_) {
            t->close();
            t->setExclusive(false);
        }
    }
    ExclusiveTables(const ExclusiveTables&) = delete;
    ExclusiveTables& operator=(const ExclusiveTables&) = delete;

    void open(dbe::Table& t) {
        t.close();
        t.setExclusive(true);
        opened_.push_back(&t);
        t.open();
    }

  private:
    std::vector<dbe::Table*> opened_;
};

}  // namespace

void EmptyWorkingTables(dk::TdmGORN& dm) {
    const std::vector<dbe::Table*> tables = dm.importTables();
    ExclusiveTables held;
    for (dbe::Table* t : tables) held.open(*t);
    // Opening is no proof that a table can be written: every one is checked before the first
    // is emptied.
    for (dbe::Table* t : tables) t->checkWritable();
    for (dbe::Table* t : tables) t->emptyTable();
}

}  // namespace dkimp
