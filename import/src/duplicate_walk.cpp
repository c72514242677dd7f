#include "duplicate_walk.h"

#include "dbe/cp1251.h"
#include "dbe/table.h"

namespace dkimp {

void WalkDuplicateRows(RunHost& host, dbe::Table& rows, const std::function<bool()>& carryOut) {
    RunGauge gauge(host);
    gauge.setMaximum(static_cast<int>(rows.recordCount()));
    rows.first();
    uint32_t passed = 0;  // the last row left in place: a deletion that goes back to it was at the end
    while (!rows.eof() && !rows.isEmpty() && !host.stopRequested()) {
        const uint32_t row = rows.recNo();
        const bool done = carryOut();
        gauge.step();
        bool atEnd = false;
        if (done) {
            rows.deleteRecord();
            atEnd = rows.recNo() == passed;  // back on a row passed over: the deleted one was the last
        } else {
            passed = row;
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
