// The migration run behind "Выполнить": the last warning, the chain of conversions of the
// chosen version, the deletion of the earlier files, the final notice and the end.
#pragma once

#include <string>

#include "converter.h"
#include "migration_host.h"
#include "migration_tables.h"

namespace migr {

inline constexpr const char* kDoneText = "Модификация завершена";
inline constexpr const char* kFailedText = "Модификация не завершена";

// The old settings table of a version ("UPI", "UPI21", ...).
std::string OldSettingsTable(int version);

// Runs the version's chain; false as soon as a conversion gives false (the rest is not
// called). Engine errors go through.
bool RunChain(Converter& c, int version);

enum class RunOutcome {
    Declined,   // "Да" to the last warning, or the warning closed: the program closes, nothing
                // converted
    Completed,  // every conversion gave true, the deletions were done
    Stopped,    // the user declined to go on at a missing source file
    Failed,     // an error ended the chain (it was shown)
};

// The handler of "Выполнить". Always ends by asking the window to close.
RunOutcome ExecuteMigration(const MigrationContext& ctx, RunHost& host, MigrationTables& tables);

}  // namespace migr
