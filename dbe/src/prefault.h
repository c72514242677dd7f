// Large scratch buffers of bulk work (the keys of a million records and more) are faulted in
// with one system call before they are written, in huge pages where the system gives them,
// instead of one page fault per page on first touch, which costs many microseconds per page
// in virtual machines.
#pragma once

#include <cstddef>

namespace dbe {

// Makes the pages of [p, p + bytes) present and writable; does nothing for small buffers or
// where the system cannot.
void prefault(void* p, size_t bytes);

}  // namespace dbe
