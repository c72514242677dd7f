// The byte-range locks of shared use, on bytes of the table file far beyond its end, where
// dBase IV puts its own (so that they never cover data):
//   - 1 byte at 0xEFFFFFFF, dBase's append lock, is the table's write lock: held exclusively by
//     the one process that changes the table (append, post, delete and the index entries they
//     touch), shared by readers that wait for a change to end (see SharedTable);
//   - 1 byte at 0xEFFFFFFE - r is the lock of record r while a program edits it;
//   - 1 byte at 0xF0000000, the open lock, is held shared by every program that has the table
//     open, beside its flock. A program that must be alone with the table (to cut or empty
//     it) first makes its open lock exclusive: that fails while another program has the table
//     open and keeps the shared lock, whereas a refused flock conversion drops the program's
//     shared flock, so that for a moment another one could take the table exclusively.
#pragma once

#include <cstdint>
#include <string>

#include "dbe/file.h"

namespace dbe::locks {

inline constexpr uint64_t kWriteLockOffset = 0xEFFFFFFFull;
inline constexpr uint64_t kOpenLockOffset = 0xF0000000ull;
inline uint64_t recordLockOffset(uint32_t recno) {
    return 0xEFFFFFFEull - recno;
}

// How long a change waits for the write lock before it gives up (another program stopped
// while it held it): the error then is TableLocked.
inline constexpr int kWaitMilliseconds = 10000;

// Takes the one-byte lock at off, waiting while another process holds it: a few quick tries,
// then pauses that grow up to a millisecond. Throws Error(TableLocked) naming the table after
// kWaitMilliseconds.
void waitForLock(File& file, uint64_t off, LockMode mode, const std::string& tablePath);

}  // namespace dbe::locks
