// Key search and walking in index order, shared by cursors and by tree changes.
//
// Branch keys are the highest key of each child's subtree and carry no record number, so a
// search for (key, recno) among equal keys that span several children asks each candidate
// child for its last record number (a walk down its right edge).
#include <algorithm>
#include <cstring>

#include "dbe/error.h"
#include "mdx.h"

namespace dbe::mdx {

// Orders a tree entry against the probe: negative when the entry comes first. Equal full keys are
// ordered by record number; a probe shorter than the key compares only its first p.len bytes.
int MdxFile::compareToProbe(const Tag& t, const uint8_t* key, uint32_t recno,
                            const Probe& p) const {
    const bool partial = p.len < t.rec.keyLength;
    const int c = partial ? t.order.comparePrefix(key, p.key, p.len) : t.order.compare(key, p.key);
    if (c != 0) return c;
    // On a matching prefix, a probe with a record number sorts after every matching entry and a
    // probe with record number 0 sorts before all of them, so a lower-bound search lands past the
    // run or on its first entry.
    if (partial) return p.recno ? -1 : 1;
    return recno < p.recno ? -1 : recno > p.recno ? 1 : 0;
}

// Follows the closing pointer (item n) of each branch down the right edge; returns the last leaf
// item's record number, or 0 when that leaf is empty.
uint32_t MdxFile::lastRecnoUnder(const Tag& t, uint32_t page) const {
    std::vector<uint8_t> scratch;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        const NodeView n = node(t, page, scratch);
        if (n.leaf()) return n.count() ? n.ptr(n.count() - 1) : 0;
        page = n.ptr(n.count());
    }
    corrupt("tag " + t.rec.name + ": tree too deep");
}

void MdxFile::descend(const Tag& t, const Probe& p, TreePath& path,
                      std::vector<uint8_t>& scratch) const {
    const bool partial = p.len < t.rec.keyLength;
    uint32_t page = t.rec.root;
    path.depth = 0;
    for (;;) {
        if (path.depth >= kMaxDepth) corrupt("tag " + t.rec.name + ": tree too deep");
        const uint32_t current = page;
        const NodeView n = node(t, current, scratch);
        const uint32_t count = n.count();
        if (n.leaf()) {
            uint32_t lo = 0, hi = count;
            while (lo < hi) {
                const uint32_t mid = (lo + hi) / 2;
                // Lower bound: lo becomes the first item not below the probe, and it may equal
                // count when every item is below; settle then moves on to the next leaf.
                if (compareToProbe(t, n.key(mid), n.ptr(mid), p) < 0)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            path.level[path.depth++] = {current, lo};
            return;
        }
        // First child whose highest key is not below the probe.
        auto keyCmp = [&](uint32_t i) {
            // With a partial probe that carries a record number, a matching prefix counts as
            // below, so the search passes over children whose highest key matches; without a
            // record number it stops at the first of them.
            const int c = partial ? t.order.comparePrefix(n.key(i), p.key, p.len)
                                  : t.order.compare(n.key(i), p.key);
            if (c != 0 || !partial) return c;
            return p.recno ? -1 : 0;
        };
        // lo may reach count, which selects the closing pointer; for example, with count 3 and all
        // three highest keys below the probe, lo is 3 and the right-most child ptr(3) is taken.
        uint32_t lo = 0, hi = count;
        while (lo < hi) {
            const uint32_t mid = (lo + hi) / 2;
            if (keyCmp(mid) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        uint32_t next;
        // Only a full-key probe with a record number needs this, because equal keys can span
        // several children.
        if (!partial && p.recno > 0 && lo < count && keyCmp(lo) == 0) {
            // Children lo..end-1 all end with the probe's key: choose by their last record.
            uint32_t end = lo + 1;
            // Upper bound: end becomes the first child after lo whose highest key is above the
            // probe, or count. Child end can still begin with equal keys, so it stays a candidate.
            for (uint32_t h = count; end < h;) {
                const uint32_t mid = (end + h) / 2;
                if (keyCmp(mid) <= 0)
                    end = mid + 1;
                else
                    h = mid;
            }
            std::vector<uint32_t> children;
            for (uint32_t i = lo; i <= end; ++i) children.push_back(n.ptr(i));
            // Finds the first candidate whose last record number is not below the probe's, relying
            // on equal keys standing in record order. For example, with lo 2, candidates c2, c3,
            // c4 and last records 10 and 20 under c2 and c3, probe record 15 gives a 1, so lo
            // becomes 3 and c3 is taken.
            uint32_t a = 0, b = end - lo;
            while (a < b) {
                const uint32_t mid = (a + b) / 2;
                if (lastRecnoUnder(t, children[mid]) < p.recno)
                    a = mid + 1;
                else
                    b = mid;
            }
            lo += a;
            next = children[a];
        } else {
            next = n.ptr(lo);
        }
        path.level[path.depth++] = {current, lo};
        page = next;
    }
}

// path.level[from].page must already be set. Goes to the first entry, or with last the final
// entry, below it, using the closing pointer in branches. It returns false for an empty leaf, with
// the path still set so the caller can climb on.
bool MdxFile::descendEdge(const Tag& t, TreePath& path, int from, bool last,
                          std::vector<uint8_t>& scratch) const {
    for (int L = from;; ++L) {
        if (L >= kMaxDepth) corrupt("tag " + t.rec.name + ": tree too deep");
        const NodeView n = node(t, path.level[L].page, scratch);
        const uint32_t count = n.count();
        path.depth = L + 1;
        if (n.leaf()) {
            path.level[L].pos = last && count ? count - 1 : 0;
            return count > 0;  // an emptied leaf that another writer left in place
        }
        path.level[L].pos = last ? count : 0;
        path.level[L + 1].page = n.ptr(path.level[L].pos);
    }
}

bool MdxFile::climbNext(const Tag& t, TreePath& path, std::vector<uint8_t>& scratch) const {
    for (;;) {
        // Ancestors are scanned upward from the leaf's parent; the first with a pointer still to
        // its right moves one step on.
        int L = path.depth - 2;
        uint32_t child = 0;
        for (; L >= 0; --L) {
            const NodeView b = node(t, path.level[L].page, scratch);
            if (path.level[L].pos < b.count()) {
                child = b.ptr(++path.level[L].pos);
                break;
            }
        }
        if (L < 0) return false;
        path.level[L + 1].page = child;
        // Loops while the subtree entered ends in an empty leaf.
        if (descendEdge(t, path, L + 1, false, scratch)) return true;
    }
}

bool MdxFile::climbPrev(const Tag& t, TreePath& path, std::vector<uint8_t>& scratch) const {
    for (;;) {
        int L = path.depth - 2;
        while (L >= 0 && path.level[L].pos == 0) --L;
        if (L < 0) return false;
        const NodeView b = node(t, path.level[L].page, scratch);
        // Clamps to count in case the branch now holds fewer items than when the path was
        // recorded.
        const uint32_t pos = std::min(path.level[L].pos - 1, b.count());
        path.level[L].pos = pos;
        path.level[L + 1].page = b.ptr(pos);
        if (descendEdge(t, path, L + 1, true, scratch)) return true;
    }
}

bool MdxFile::stepNext(const Tag& t, TreePath& path, std::vector<uint8_t>& scratch) const {
    if (path.depth == 0) return false;
    auto& leaf = path.level[path.depth - 1];
    const NodeView n = node(t, leaf.page, scratch);
    if (leaf.pos + 1 < n.count()) {
        ++leaf.pos;
        return true;
    }
    return climbNext(t, path, scratch);
}

bool MdxFile::stepPrev(const Tag& t, TreePath& path, std::vector<uint8_t>& scratch) const {
    if (path.depth == 0) return false;
    auto& leaf = path.level[path.depth - 1];
    if (leaf.pos > 0) {
        const NodeView n = node(t, leaf.page, scratch);
        // The same clamp at leaf level; if the leaf has since emptied, climbPrev takes over.
        leaf.pos = std::min(leaf.pos, n.count()) - 1;
        if (n.count() > 0) return true;
    }
    return climbPrev(t, path, scratch);
}

// After a lower-bound descent pos may equal count; this moves to the first entry of the following
// leaf.
bool MdxFile::settle(const Tag& t, TreePath& path, std::vector<uint8_t>& scratch) const {
    if (path.depth == 0) return false;
    const auto& leaf = path.level[path.depth - 1];
    if (leaf.pos < node(t, leaf.page, scratch).count()) return true;
    return climbNext(t, path, scratch);
}

bool MdxFile::findExact(const Tag& t, const uint8_t* key, uint32_t recno, TreePath& path) const {
    // Equal keys stand in record order (a tag of other software is rewritten so before its
    // first change), so the descent finds the entry or the place where it would be.
    descend(t, {key, t.rec.keyLength, recno}, path, scratch_);
    if (!settle(t, path, scratch_)) return false;
    const auto& leaf = path.level[path.depth - 1];
    const NodeView n = node(t, leaf.page, scratch_);
    // The descent gives the place where the entry would be, so both the record number and the key
    // must match.
    return n.ptr(leaf.pos) == recno && t.order.compare(n.key(leaf.pos), key) == 0;
}

// Cursor

Cursor::Cursor(const MdxFile& file, size_t tag) : file_(&file), tag_(tag) {
    if (tag >= file.tags_.size())
        throw Error(code::NoSuchIndex,
                    {"File: " + file.path_, "tag number " + std::to_string(tag)});
    // Snapshots both counters: a new generation invalidates the tag, and new changes make next and
    // prev resync first.
    seenGeneration_ = file.tagGeneration_;
    seenChanges_ = file.changes_;
}

const MdxFile::Tag* Cursor::tagState() const {
    // Returns null once refresh has reloaded the tag table, since the index tag_ may now name
    // another tag.
    if (file_->tagGeneration_ != seenGeneration_ || tag_ >= file_->tags_.size()) return nullptr;
    return &file_->tags_[tag_];
}

// Requires path_ to point at an existing leaf item; it copies that item and marks the current
// changes_ as seen.
bool Cursor::load() {
    const MdxFile::Tag& t = file_->tags_[tag_];
    const auto& leaf = path_.level[path_.depth - 1];
    const NodeView n = file_->node(t, leaf.page, scratch_);
    key_.assign(reinterpret_cast<const char*>(n.key(leaf.pos)), t.rec.keyLength);
    recno_ = n.ptr(leaf.pos);
    seenChanges_ = file_->changes_;
    return valid_ = true;
}

bool Cursor::seekFirst() {
    const auto* t = tagState();
    if (!t) return valid_ = false;
    path_.level[0].page = t->rec.root;
    // An empty first leaf falls through to climbNext, which searches for the next non-empty one.
    if (file_->descendEdge(*t, path_, 0, false, scratch_) || file_->climbNext(*t, path_, scratch_))
        return load();
    return valid_ = false;
}

bool Cursor::seekLast() {
    const auto* t = tagState();
    if (!t) return valid_ = false;
    path_.level[0].page = t->rec.root;
    if (file_->descendEdge(*t, path_, 0, true, scratch_) || file_->climbPrev(*t, path_, scratch_))
        return load();
    return valid_ = false;
}

bool Cursor::seek(std::string_view key, size_t compareLen, uint32_t recno) {
    const auto* t = tagState();
    if (!t) return valid_ = false;
    const size_t len = t->rec.keyLength;
    // Character keys are padded with spaces to the key length and compareLen is capped at it, so a
    // shorter compareLen gives a prefix search. Other key types must match the length exactly and
    // compare in full.
    uint8_t probe[layout::kMaxCharKey + 16];
    if (t->rec.type == keys::KeyType::Char) {
        std::memset(probe, ' ', len);
        std::memcpy(probe, key.data(), std::min(key.size(), len));
        if (compareLen > len) compareLen = len;
    } else {
        if (key.size() != len)
            throw Error(code::InvalidParam, {"File: " + file_->path_, "Index: " + t->rec.name,
                                             "key of the wrong length"});
        std::memcpy(probe, key.data(), len);
        compareLen = len;
    }
    // With record number 0 and a full key, every equal entry compares above the probe, so the
    // cursor lands on the first entry of that key.
    file_->descend(*t, {probe, compareLen, recno}, path_, scratch_);
    if (file_->settle(*t, path_, scratch_)) return load();
    return valid_ = false;
}

bool Cursor::resync() {
    const auto* t = tagState();
    if (!t) return valid_ = false;
    const std::string oldKey = key_;
    const uint32_t oldRecno = recno_;
    // Searches again for the remembered entry, copied first because load overwrites key_ and
    // recno_. It returns true only if that entry still exists; otherwise the cursor is left on the
    // entry that follows.
    file_->descend(*t,
                   {reinterpret_cast<const uint8_t*>(oldKey.data()), t->rec.keyLength, oldRecno},
                   path_, scratch_);
    if (!file_->settle(*t, path_, scratch_)) {
        path_.depth = 0;
        return valid_ = false;
    }
    load();
    return key_ == oldKey && recno_ == oldRecno;
}

bool Cursor::next() {
    if (!valid_) return false;
    const auto* t = tagState();
    if (!t) return valid_ = false;
    if (file_->changes_ != seenChanges_) {
        const bool same = resync();
        if (!valid_ || !same) return valid_;  // on the entry that followed ours, or at the end
    }
    if (!file_->stepNext(*t, path_, scratch_)) return valid_ = false;
    return load();
}

bool Cursor::prev() {
    if (!valid_) return false;
    const auto* t = tagState();
    if (!t) return valid_ = false;
    if (file_->changes_ != seenChanges_) {
        // Whether the old entry survived or not, resync leaves the cursor on it or on its
        // successor, so stepPrev reaches the right predecessor. Only with nothing left at or after
        // it is the predecessor the last entry.
        resync();
        if (!valid_) return seekLast();  // everything from our entry on is gone
    }
    if (!file_->stepPrev(*t, path_, scratch_)) return valid_ = false;
    return load();
}

}  // namespace dbe::mdx
