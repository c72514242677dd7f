#include "prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace dbe {
namespace {

// The whole units of size inside [p, p + bytes): advice applies to whole pages, and a partial
// page at either end may hold other data.
bool inner(void* p, size_t bytes, uintptr_t size, void*& from, size_t& length) {
    const uintptr_t a = (reinterpret_cast<uintptr_t>(p) + size - 1) / size * size;
    const uintptr_t b = (reinterpret_cast<uintptr_t>(p) + bytes) / size * size;
    if (b <= a) return false;
    from = reinterpret_cast<void*>(a);
    length = b - a;
    return true;
}

}  // namespace

void prefault(void* p, size_t bytes) {
    if (bytes < (size_t(1) << 20)) return;
    void* from = nullptr;
    size_t length = 0;
#ifdef MADV_HUGEPAGE
    // Huge pages where the system gives them on request: far fewer pages to fault in (and,
    // in a virtual machine, to back), and fewer TLB misses while the buffer is used.
    if (inner(p, bytes, uintptr_t(2) << 20, from, length))
        (void)::madvise(from, length, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    if (inner(p, bytes, page, from, length)) (void)::madvise(from, length, MADV_POPULATE_WRITE);
#endif
    (void)from;
    (void)length;
}

}  // namespace dbe
