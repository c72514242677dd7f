/*
 * Runs one migration from the window. It asks for confirmation, converts the settings table and
 * then the version's tables in a fixed order, deletes earlier files after a complete chain, and
 * reports the result. The conversions stop at the first one that returns false. The host's panel,
 * busy state, error box and final notice wrap the run, and the window is asked to close on every
 * path.
 */
#include "migration_run.h"

#include <exception>
#include <stdexcept>

#include "earlier_files.h"

namespace migr {

std::string OldSettingsTable(int version) {
    switch (version) {
        case kVersion20:
        case kVersion201:
            return "UPI";
        case kVersion21:
        case kVersion22:
            return "UPI21";
        case kVersion23:
            return "UPI23";
        case kVersion24:
            return "UPI24";
        // 3.0w, 3.1w and any unknown code read "UPI30".
        default:
            return "UPI30";
    }
}

// && stops at the first conversion that returns false, the case where the user declined. The later
// conversions are not called, and false means no files are deleted. For 2.2w the order is
// settings, spisok, svbase22.
bool RunChain(Converter& c, int version) {
    if (!c.ConvertUpi(OldSettingsTable(version))) return false;
    switch (version) {
        case kVersion20:
        case kVersion201:
        case kVersion21:
            return c.ConvertSpisok() && c.ConvertSvBase() && c.ConvertDoxod() && c.ConvertVicet() &&
                   c.ConvertNewhome();
        case kVersion22:
            return c.ConvertSpisok() && c.ConvertSvBase22();
        case kVersion23:
        case kVersion24:
            return c.ConvertSpisok23() && c.ConvertSvBase22();
        default:
            return c.ConvertSpisok30() && c.ConvertSvBase30();
    }
}

RunOutcome ExecuteMigration(const MigrationContext& ctx, RunHost& host, MigrationTables& tables) {
    host.disableExecute();
    // Closing the box that asks whether to close the program means to stop, as "Да" does:
    // only an explicit "Нет" goes on.
    if (host.askQuestion("Если Вы не уверены в своих действиях",
                         "закройте программу и сохраните каталог ВASE",
                         "Закрыть программу ?") != kAnswerNo) {
        host.closeWindow();
        return RunOutcome::Declined;
    }
    host.showProgressPanel(true);
    host.processMessages();

    // Remains Stopped when the chain returns false without throwing.
    RunOutcome outcome = RunOutcome::Stopped;
    std::exception_ptr error;
    // The exception is kept and rethrown only after the panel is hidden and the busy state
    // cleared.
    try {
        // Only the oldest versions' runs refuse to be closed.
        if (ctx.version == kVersion20 || ctx.version == kVersion201) host.setBusy(true);
        Converter c(ctx, host, tables);
        if (RunChain(c, ctx.version)) {
            DeleteAfterChain(ctx.mainFolder, ctx.version, host.deleteEarlierFiles());
            outcome = RunOutcome::Completed;
        }
    } catch (...) {
        outcome = RunOutcome::Failed;
        error = std::current_exception();
    }

    host.showProgressPanel(false);
    host.processMessages();
    host.setBusy(false);
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            host.showError(e);
        } catch (...) {
            // A thrown value that is not a std::exception still gets an error box, with a fixed
            // text.
            host.showError(std::runtime_error("Unknown error."));
        }
    }
    // Shown for every outcome but Declined. Stopped also gets kDoneText.
    host.showNotice("", outcome == RunOutcome::Failed ? kFailedText : kDoneText);
    host.closeWindow();
    return outcome;
}

}  // namespace migr
