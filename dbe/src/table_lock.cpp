#include "table_lock.h"

#include <sched.h>
#include <unistd.h>

#include <chrono>

#include "dbe/error.h"

namespace dbe::locks {

void waitForLock(File& file, uint64_t off, LockMode mode, const std::string& tablePath) {
    using Clock = std::chrono::steady_clock;
    if (file.tryLockRange(off, 1, mode)) return;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMilliseconds);
    // Changes take microseconds: yield first, then sleep a little longer each time.
    for (unsigned round = 0;; ++round) {
        if (round < 16) {
            ::sched_yield();
        } else {
            if (Clock::now() > deadline)
                throw Error(code::TableLocked, {"Table: " + tablePath,
                                                "the table is being changed by another program"});
            const unsigned shift = round - 16 < 6 ? round - 16 : 6;
            ::usleep(16u << shift);  // 16 us up to about a millisecond
        }
        if (file.tryLockRange(off, 1, mode)) return;
    }
}

}  // namespace dbe::locks
