/*
 * Runs an engine pack on a table and turns a non-zero engine result into an exception of the
 * EPackError family. PackTable records the open and exclusive state, reopens the table exclusively
 * and hands the pack's result to CheckPackResult. A single restore lambda puts the recorded state
 * back on both the success and the failure path.
 */
#include "pack_table.h"

#include <exception>

#include "dbe/error.h"
#include "dbe/table.h"

namespace dk {

void CheckPackResult(uint16_t result, PackHost& host) {
    if (result == 0) return;
    const dbe::ErrorInfo info = dbe::lastErrorInfo();
    std::string text;
    // The engine's last error supplies the text only when its code matches this result, so an
    // error left from an earlier call is not reported in its place.
    if (info.code == result) {
        text = info.codeText + "  ";
        for (const std::string& c : info.context)
            if (!c.empty()) text += "  " + c;
    } else {
        text = dbe::errorText(result);
    }
    const std::string message = "Table Pack Error: " + std::to_string(result) + ".  " + text;
    host.beep();
    switch (result) {
        case 0x2104: throw EPack_NoConfigFile(message);
        case 0x2511: throw EPack_DBLimit(message);
        case 0x2702: throw EPack_InvalidParam(message);
        case 0x2706: throw EPack_InvalidHndl(message);
        case 0x2707: throw EPack_UnknownTblType(message);
        case 0x271E: throw EPack_UnknownDB(message);
        case 0x2728: throw EPack_NoSuchTable(message);
        case 0x280D: throw EPack_NeedExclAccess(message);
        case 0x3001: throw EPack_NotSupported(message);
        case 0x3101: throw EPack_InvalidDBSpec(message);
        // Any non-zero result without a class of its own raises the base class.
        default: throw EPackError(message);
    }
}

void PackTable(dbe::Table& table, PackHost& host) {
    const bool wasOpen = table.active();
    const bool wasExclusive = table.exclusive();
    // Captures by reference. The two flags it restores are const copies taken before anything
    // changes.
    const auto restore = [&] {
        table.close();
        table.setExclusive(wasExclusive);
        if (wasOpen) table.open();
    };
    try {
        // The table is closed first so that the following open happens with the exclusive flag
        // set.
        table.close();
        table.setExclusive(true);
        table.open();
        // Runs pending messages between the exclusive open and the pack, so the progress window
        // can repaint first.
        host.processMessages();
        CheckPackResult(table.pack(), host);
    } catch (...) {
        // Saved before restore runs, because an exception caught inside restore's handler would
        // otherwise become the current one.
        const std::exception_ptr failure = std::current_exception();
        try {
            restore();
        } catch (const std::exception&) {
            // The first failure is the one to report; the table stays closed.
        }
        std::rethrow_exception(failure);
    }
    // On the success path an error of restore passes straight to the caller.
    restore();
}

}  // namespace dk
