// Large scratch buffers of bulk work (the keys of a million records and more) and mapped file
// ranges read straight through are faulted in with one system call, instead of one page fault
// per page on first touch, which costs many microseconds per page in virtual machines.
#pragma once

#include <cstddef>

namespace dbe {

// Makes the pages of [p, p + bytes) present and writable; does nothing for small buffers or
// where the system cannot.
void prefault(void* p, size_t bytes);
// The same for reading a large mapped range straight through (a table file's records).
void prefaultRead(const void* p, size_t bytes);

}  // namespace dbe
