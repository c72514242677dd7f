// Shared use of an index file by several processes: the change sequence, taking in what the
// others changed, and cutting the room at the end when the last process closes it.
#include <endian.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "dbe/error.h"
#include "dbe/file.h"
#include "file_room.h"
#include "mdx.h"

namespace dbe::mdx {
namespace {

using layout::kHeaderPages;
using layout::kPageSize;

// Bytes 48-55 of the file header: unused by the format (zeros from most writers, junk from
// dBase for DOS, ignored by every reader). Bytes 48-51 hold the change counter, 52-55 a mark
// that says this engine wrote it, both little-endian: only a counter with the mark is ours, so
// that an odd value another program left there is never taken for a change of ours that its
// writer left unfinished.
constexpr uint64_t kSequenceOffset = 48;
constexpr uint64_t kSequenceMark = uint64_t(0xB5E0D17Cu) << 32;

uint64_t marked(uint32_t counter) {
    return kSequenceMark | counter;
}

bool ours(uint64_t sequence) {
    return (sequence & 0xFFFFFFFF00000000ull) == kSequenceMark;
}

bool unfinished(uint64_t sequence) {
    return (sequence & 1) != 0 && ours(sequence);
}

}  // namespace

void MdxFile::setSharedUse(bool on) {
    sharedUse_ = on;
    seenSequence_ = changeSequence();
}

uint64_t MdxFile::changeSequence() const {
    if (!file_) return 0;
    uint64_t v = 0;
    if (const uint8_t* p = file_->view(kSequenceOffset, sizeof(uint64_t)))
        v = __atomic_load_n(reinterpret_cast<const uint64_t*>(p), __ATOMIC_ACQUIRE);
    else
        file_->read(kSequenceOffset, &v, sizeof v);
    return le64toh(v);
}

bool MdxFile::changeInterrupted() const {
    return unfinished(changeSequence());
}

bool MdxFile::changeInterrupted(const std::string& path) {
    auto file = fileSystem().open(path, OpenMode::ReadOnly);
    uint64_t v = 0;
    if (file->size() < kSequenceOffset + sizeof v) return false;
    file->read(kSequenceOffset, &v, sizeof v);
    return unfinished(le64toh(v));
}

void MdxFile::writeSequence(uint64_t sequence) {
    const uint64_t v = htole64(sequence);
    file_->write(kSequenceOffset, &v, sizeof v);
}

void MdxFile::beginChange() {
    if (!writable_ || !file_) return;
    const uint64_t now = changeSequence();
    const uint32_t counter = ours(now) ? static_cast<uint32_t>(now) : 0;
    sequenceWritten_ = true;
    writeSequence(marked((counter + 1) | 1));
    // The odd value is seen before anything the change writes.
    std::atomic_thread_fence(std::memory_order_release);
}

void MdxFile::endChange() {
    if (!writable_ || !file_) return;
    std::atomic_thread_fence(std::memory_order_release);
    const uint64_t v = marked((static_cast<uint32_t>(changeSequence()) | 1) + 1);
    writeSequence(v);
    seenSequence_ = v;
}

bool MdxFile::refresh() {
    if (!file_)
        throw Error(code::WriteError, {"File: " + path_, "an earlier change of the index failed"});
    const uint64_t sequence = changeSequence();
    if (sharedUse_ && sequence == seenSequence_) return false;
    uint8_t head[kHeaderPages * kPageSize];
    if (file_->size() < sizeof head) corrupt("file too short for an index header");
    file_->read(0, head, sizeof head);
    const bool sameTags =
        layout::u16(&head[28]) == tags_.size() &&
        std::equal(tagTable_.begin(), tagTable_.end(), head + layout::kTagTableOffset);
    if (!sameTags) {
        auto fresh =
            attach(fileSystem().open(path_, writable_ ? OpenMode::ReadWrite : OpenMode::ReadOnly),
                   path_, writable_);
        file_ = std::move(fresh->file_);
        header_ = fresh->header_;
        tags_ = std::move(fresh->tags_);
        tagTable_ = std::move(fresh->tagTable_);
        spare_.clear();  // blocks the other writer may have taken since
        seenSequence_ = sequence;
        ++changes_;
        ++tagGeneration_;
        return true;
    }
    // The end as the last writer left it, but never before the blocks in use at open (a file
    // of other software may say less). Taken from the file each time: a value read while a
    // writer changed it does not stay.
    const uint32_t end = std::max(layout::u32(&head[32]), usedEnd_);
    const uint32_t freeHead = layout::u32(&head[36]);
    // A file that another process made longer is mapped anew by asking beyond what we knew.
    if (uint64_t(end) * kPageSize > file_->size())
        (void)file_->view(uint64_t(end) * kPageSize - 1, 1);
    checkEnd(end);
    // In shared use a sequence that moved means a change (perhaps of records only); otherwise
    // roots and counters tell.
    bool changed = sharedUse_ || freeHead != header_.freeHead || end != header_.endPage;
    header_.freeHead = freeHead;
    header_.endPage = end;
    for (auto& t : tags_) {
        uint8_t b[layout::kTagHasKeys + 1];
        file_->read(uint64_t(t.rec.headerPage) * kPageSize, b, sizeof b);
        const uint32_t root = layout::u32(&b[layout::kTagRoot]);
        if (root != t.rec.root || b[layout::kTagCounter] != t.rec.counter) changed = true;
        t.rec.root = root;
        t.rec.counter = b[layout::kTagCounter];
        t.rec.hasKeys = b[layout::kTagHasKeys] != 0;
    }
    seenSequence_ = sequence;
    if (changed) ++changes_;
    return changed;
}

void MdxFile::trimToEnd() {
    if (!writable_ || broken_ || !file_) return;
    uint8_t h[40];
    file_->read(0, h, sizeof h);
    const uint64_t end = uint64_t(std::max(layout::u32(&h[32]), usedEnd_)) * kPageSize;
    // A change that a program which died left unfinished keeps its odd value, so that the
    // next program to open the table repairs the index even when it is not alone with it.
    if (sequenceWritten_ && changeSequence() != 0 && !changeInterrupted()) {
        writeSequence(0);
        seenSequence_ = 0;
    }
    const uint64_t cut = startOfZeros(*file_, end);
    if (cut < file_->size()) file_->truncate(cut);
}

}  // namespace dbe::mdx
