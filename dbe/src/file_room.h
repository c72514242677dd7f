// The room at the end of a shared file: a process that grows a file reserves room beyond what
// it writes, and other processes may write into it, so the room is cut only by the last process
// to close the file, and only where it holds nothing but zeros.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dbe/file.h"

namespace dbe {

// Where the zeros at the end of the file begin, but not before `from` (the end of its contents):
// the length to cut it to. The file's length on disk is taken in anew first.
inline uint64_t startOfZeros(const File& f, uint64_t from) {
    (void)f.view(f.size(), 1);  // a read beyond what the handle knew takes in the length
    uint64_t at = f.size();
    std::vector<uint8_t> buf;
    while (at > from) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(at - from, 1 << 16));
        const uint8_t* p = f.view(at - n, n);
        if (!p) {
            buf.resize(n);
            f.read(at - n, buf.data(), n);
            p = buf.data();
        }
        for (size_t i = n; i > 0; --i)
            if (p[i - 1]) return at - n + i;
        at -= n;
    }
    return at;
}

}  // namespace dbe
