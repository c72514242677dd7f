#include "duplicate_walk.h"

#include <unordered_set>

#include "dbe/cp1251.h"
#include "dbe/table.h"

namespace dkimp {

void WalkDuplicateRows(RunHost& host, dbe::Table& rows, const std::function<bool()>& carryOut) {
    RunGauge gauge(host);
    gauge.setMaximum(static_cast<int>(rows.recordCount()));
    rows.first();
    // The rows left in place. A deletion that goes back to one of them was of the last row (a
    // row carried out may take others with it, the row passed over last among them).
    std::unordered_set<uint32_t> passed;
    while (!rows.eof() && !rows.isEmpty() && !host.stopRequested()) {
        const uint32_t row = rows.recNo();
        const bool done = carryOut();
        gauge.step();
        bool atEnd = false;
        if (done) {
            rows.deleteRecord();
            atEnd = !rows.isEmpty() && passed.contains(rows.recNo());
        } else {
            passed.insert(row);
            rows.next();
        }
        host.processMessages();
        if (atEnd) break;
    }
    if (!host.stopRequested()) {
        gauge.finish();
        host.runCompleted();
    } else {
        host.warning(dbe::cp1251::fromUtf8("Процесс включения остановлен пользователем"), "");
    }
    rows.first();
}

}  // namespace dkimp
