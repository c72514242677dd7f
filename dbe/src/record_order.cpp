/*
 * Walks the shared table's record numbers from 1 to recordCount, skipping deleted records. Each
 * move scans from a start record to the first record not deleted, writes its number with an empty
 * key, and leaves the position unchanged when it finds none. The record count is read at every
 * call.
 */
#include "record_order.h"

#include "shared_table.h"

namespace dbe {

bool NaturalOrder::forwardFrom(uint32_t start, CursorPos& p) {
    const uint32_t n = table_.recordCount();
    // r != 0 ends the loop if ++r wraps past UINT32_MAX; a start of 0 finds nothing.
    for (uint32_t r = start; r != 0 && r <= n; ++r)
        if (!table_.isDeleted(r)) {
            p.recno = r;
            p.key.clear();
            return true;
        }
    return false;
}

bool NaturalOrder::backwardFrom(uint32_t start, CursorPos& p) {
    const uint32_t n = table_.recordCount();
    // A start beyond the last record is clamped to it; --r from 1 gives 0, which ends the loop.
    if (start > n) start = n;
    for (uint32_t r = start; r >= 1; --r)
        if (!table_.isDeleted(r)) {
            p.recno = r;
            p.key.clear();
            return true;
        }
    return false;
}

bool NaturalOrder::first(CursorPos& p) {
    return forwardFrom(1, p);
}
bool NaturalOrder::last(CursorPos& p) {
    return backwardFrom(table_.recordCount(), p);
}
bool NaturalOrder::next(CursorPos& p) {
    // Checking against UINT32_MAX keeps recno + 1 from wrapping to 0.
    return p.recno != UINT32_MAX && forwardFrom(p.recno + 1, p);
}
bool NaturalOrder::prior(CursorPos& p) {
    return p.recno > 1 && backwardFrom(p.recno - 1, p);
}

bool NaturalOrder::seekRecord(uint32_t recno, CursorPos& p) {
    if (recno == 0 || recno > table_.recordCount() || table_.isDeleted(recno)) return false;
    p.recno = recno;
    p.key.clear();
    return true;
}

// This scans every record, so the cost grows with the table size.
uint32_t NaturalOrder::count() {
    const uint32_t n = table_.recordCount();
    uint32_t visible = 0;
    for (uint32_t r = 1; r <= n; ++r)
        if (!table_.isDeleted(r)) ++visible;
    return visible;
}

}  // namespace dbe
