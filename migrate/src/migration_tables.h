// The three table objects of the migration window: the source, the target and the lookup
// table of a conversion. A conversion points them at its tables and closes them again, also
// when it ends with an error.
#pragma once

#include "dbe/table.h"

namespace migr {

struct MigrationTables {
    dbe::Table tbOld;  // source
    dbe::Table tbNew;  // target
    dbe::Table tbMnp;  // lookup

    void closeAll() noexcept;
};

// Closes the three tables when it goes out of scope (an unposted record is discarded).
class TablesCloser {
public:
    explicit TablesCloser(MigrationTables& t) : t_(t) {}
    ~TablesCloser() { t_.closeAll(); }
    TablesCloser(const TablesCloser&) = delete;
    TablesCloser& operator=(const TablesCloser&) = delete;

private:
    MigrationTables& t_;
};

}  // namespace migr
