// The conversions of one migration: the settings record (ConvertUpi) and the nine table
// conversions. Each gives true when it converted its table, or when its source file was
// missing below the main folder and the user chose to go on; false when the user declined
// (nothing was opened or changed then). Engine errors are not caught: they end the run. A table
// conversion writes its records into a new table beside its target, which takes the target's
// place only when every record converted, so a conversion that fails leaves its target whole.
#pragma once

#include <string>

#include "migration_host.h"
#include "migration_tables.h"

namespace dbe {
class TableRebuild;
}

namespace migr {

// Version codes: the item indexes of the version list.
inline constexpr int kVersion20 = 0;   // 2.0w
inline constexpr int kVersion201 = 1;  // 2.01w
inline constexpr int kVersion21 = 2;   // 2.1w
inline constexpr int kVersion22 = 3;   // 2.2w
inline constexpr int kVersion23 = 4;   // 2.3w
inline constexpr int kVersion24 = 5;   // 2.4w
inline constexpr int kVersion30 = 6;   // 3.0w
inline constexpr int kVersion31 = 7;   // 3.1w
inline constexpr int kVersionCount = 8;

// A source table has at most this many fields.
inline constexpr int kMaxSourceFields = 128;

struct MigrationContext {
    std::string mainFolder;  // the installation's main folder (parent of the data folder)
    int version = -1;        // the chosen version code
};

class Converter {
  public:
    Converter(const MigrationContext& ctx, ConversionHost& host, MigrationTables& tables)
        : ctx_(ctx), host_(host), t_(tables) {}

    bool ConvertUpi(const std::string& oldTable);

    bool ConvertSpisok();
    bool ConvertSpisok23();
    bool ConvertSpisok30();
    bool ConvertSvBase();
    bool ConvertSvBase22();
    bool ConvertSvBase30();
    bool ConvertDoxod();
    bool ConvertVicet();
    bool ConvertNewhome();

    struct TableSpec;  // one table conversion (table_conversion.cpp)

  private:
    // The existence check below the main folder: true when the file is there or the user
    // chose to go on.
    bool sourceFound(const std::string& entry);
    bool convertTable(const TableSpec& spec);
    // The field walk and the conversion's own values, one new record per source record.
    void copyRecords(const TableSpec& spec, dbe::TableRebuild& rebuild);

    MigrationContext ctx_;
    ConversionHost& host_;
    MigrationTables& t_;
};

}  // namespace migr
