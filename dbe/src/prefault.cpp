#include "prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace dbe {
namespace {

void populate(const void* p, size_t bytes, int advice) {
    if (bytes < (size_t(1) << 20)) return;
    static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    // Whole pages inside the range only: the advice applies to pages, and a partial page at
    // either end may hold other data.
    const uintptr_t from = (reinterpret_cast<uintptr_t>(p) + page - 1) / page * page;
    const uintptr_t to = (reinterpret_cast<uintptr_t>(p) + bytes) / page * page;
    if (to > from) (void)::madvise(reinterpret_cast<void*>(from), to - from, advice);
}

}  // namespace

void prefault(void* p, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    populate(p, bytes, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)bytes;
#endif
}

void prefaultRead(const void* p, size_t bytes) {
#ifdef MADV_POPULATE_READ
    populate(p, bytes, MADV_POPULATE_READ);
#else
    (void)p;
    (void)bytes;
#endif
}

}  // namespace dbe
