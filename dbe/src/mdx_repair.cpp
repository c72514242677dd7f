// Rebuilding every tree of an index inside its own file. Other processes keep the file mapped
// while the table is shared: a new file renamed over it would leave them reading and writing
// the old one, and a shorter file would fault their next read beyond its end. So the file
// header, the tag table and the tag headers stay where they are (nothing but the roots and
// counters of the tag headers is ever written in shared use), and every other block is
// derived: up to the end of the file's contents each goes to a new tree or onto the free list.
// The old trees are never read. Killed half-way, the file is left to the next repair, which
// starts again from the tag headers.
#include <algorithm>
#include <cstddef>

#include "dbe/error.h"
#include "dbe/file.h"
#include "file_room.h"
#include "mdx.h"

namespace dbe::mdx {
namespace {

using layout::kHeaderPages;
using layout::kPageSize;

// Bytes of free blocks gathered into one write.
constexpr size_t kWriteChunk = 1 << 20;

}  // namespace

std::unique_ptr<MdxFile> MdxFile::openForRepair(const std::string& path) {
    auto m = attach(fileSystem().open(path, OpenMode::ReadWrite), path, true, false);
    m->sharedUse_ = true;  // never cut: other processes have the file mapped
    return m;
}

void MdxFile::rebuildInPlace(std::vector<std::vector<Entry>> entriesPerTag) {
    requireWritable();
    if (entriesPerTag.size() != tags_.size())
        throw Error(code::InvalidParam, {"File: " + path_, "one entry list per tag expected"});
    for (size_t i = 0; i < tags_.size(); ++i)
        for (auto& e : entriesPerTag[i]) {
            if (e.key.size() != tags_[i].rec.keyLength) e.key = checkedKey(tags_[i], e.key, path_);
            if (e.recno == 0) throw Error(code::InvalidParam, {"File: " + path_, "record number 0"});
        }
    const uint32_t bp = header_.blockPages;
    // The end of the contents: the header's end, or beyond it where a writer that stopped
    // half-way had written blocks; the zeros after it are room reserved for growth. Rounded up
    // to whole blocks counted from the first block.
    uint8_t head[40];
    file_->read(0, head, sizeof head);
    const uint32_t headerEnd = std::max(layout::u32(&head[32]), kHeaderPages);
    const uint64_t contents = startOfZeros(*file_, uint64_t(headerEnd) * kPageSize);
    uint64_t end = std::max<uint64_t>(headerEnd, (contents + kPageSize - 1) / kPageSize);
    std::vector<uint32_t> kept;  // pages of the tag headers
    for (const auto& t : tags_) {
        kept.push_back(t.rec.headerPage);
        end = std::max<uint64_t>(end, uint64_t(t.rec.headerPage) + bp);
    }
    end = kHeaderPages + (end - kHeaderPages + bp - 1) / bp * bp;
    if (end > UINT32_MAX - bp) corrupt("index file too long to repair");

    // Every block of [first block, end) that holds no tag header goes onto the free list, in
    // file order (so the new trees fill it from the front).
    std::vector<uint8_t> taken(end, 0);
    std::fill(taken.begin(), taken.begin() + kHeaderPages, 1);
    for (uint32_t page : kept)
        for (uint32_t p = page; p < page + bp && p < end; ++p) taken[p] = 1;
    std::vector<uint32_t> free;
    for (uint64_t p = kHeaderPages; p + bp <= end;) {
        const auto from = taken.begin() + static_cast<std::ptrdiff_t>(p);
        const bool clear = std::none_of(from, from + bp, [](uint8_t b) { return b != 0; });
        if (!clear) {
            ++p;
            continue;
        }
        free.push_back(static_cast<uint32_t>(p));
        p += bp;
    }
    try {
        std::vector<uint8_t> run;
        uint64_t runAt = 0;
        auto flush = [&] {
            if (!run.empty()) file_->write(runAt, run.data(), run.size());
            run.clear();
        };
        for (size_t i = 0; i < free.size(); ++i) {
            const uint64_t at = uint64_t(free[i]) * kPageSize;
            if (!run.empty() && (at != runAt + run.size() || run.size() >= kWriteChunk)) flush();
            if (run.empty()) runAt = at;
            run.resize(run.size() + blockBytes_, 0);
            layout::put32(&run[run.size() - blockBytes_ + 4], i + 1 < free.size() ? free[i + 1] : 0);
        }
        flush();
        header_.freeHead = free.empty() ? 0 : free.front();
        header_.endPage = static_cast<uint32_t>(end);
        // From here every block is known: a tag header, on the free list, or in a new tree.
        treesChecked_ = true;
        for (size_t i = 0; i < tags_.size(); ++i) {
            Tag& t = tags_[i];
            t.rec.root = buildTree(t, KeyList(entriesPerTag[i]));
            touchTag(t, t.rec.hasKeys);
            t.recordOrder = true;
        }
        writeFileHeader();
    } catch (...) {
        broken_ = true;
        throw;
    }
    usedEnd_ = std::max(usedEnd_, header_.endPage);
    ++changes_;
}

}  // namespace dbe::mdx
