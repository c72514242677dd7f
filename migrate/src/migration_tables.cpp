#include "migration_tables.h"

namespace migr {

void MigrationTables::closeAll() noexcept {
    for (dbe::Table* t : {&tbMnp, &tbNew, &tbOld}) {
        try {
            t->close();
        } catch (...) {
            // closing after a failure must not hide the failure itself
        }
    }
}

}  // namespace migr
