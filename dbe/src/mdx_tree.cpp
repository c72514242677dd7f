// Incremental tree maintenance, dBase style. Invariants kept after every change:
// - entries in (key, recno) order; every leaf at the same depth;
// - a branch's key for child i is the highest key in that child's subtree (the right-most
//   child has no key), so when a leaf's last entry changes the keys above it follow;
// - a full node splits in two (the left half takes a new block, the right half keeps the old
//   one, so the parent's pointer to it stays right); a root that splits gets a new root;
// - an emptied node is freed, an underfull one merges with a neighbour when both fit in one
//   node; a root branch left with a single child hands the root to that child.
#include <cstring>

#include "dbe/error.h"
#include "mdx.h"

namespace dbe::mdx {
namespace {

struct KeyBuf {
    uint8_t b[layout::kMaxCharKey + 4] = {};
    void set(const uint8_t* k, size_t n) { std::memcpy(b, k, n); }
};

}  // namespace

void MdxFile::insert(size_t tag, std::string_view key, uint32_t recno) {
    requireWritable();
    if (tag >= tags_.size())
        throw Error(code::NoSuchIndex, {"File: " + path_, "tag number " + std::to_string(tag)});
    if (recno == 0) throw Error(code::InvalidParam, {"File: " + path_, "record number 0"});
    Tag& t = tags_[tag];
    const size_t len = t.rec.keyLength;
    KeyBuf k;
    if (key.size() == len || (t.rec.type == keys::KeyType::Char && key.size() < len)) {
        std::memset(k.b, ' ', len);
        std::memcpy(k.b, key.data(), key.size());
    } else {
        checkedKey(t, key, path_);  // throws
    }
    if (!t.recordOrder) rewriteInOrder(t);
    TreePath path;
    if (t.rec.unique) {
        // Only the first record of a key is indexed.
        descend(t, {k.b, len, 0}, path, scratch_);
        TreePath at = path;
        if (settle(t, at, scratch_)) {
            const auto& leaf = at.level[at.depth - 1];
            if (t.order.compare(node(t, leaf.page, scratch_).key(leaf.pos), k.b) == 0) return;
        }
    } else {
        descend(t, {k.b, len, recno}, path, scratch_);
    }
    // A full disk fails here, with the tree unchanged.
    uint32_t spare[kMaxDepth + 1];
    reserveForInsert(t, path, spare);
    try {
        insertAt(t, path, k.b, recno, spare);
        touchTag(t, true);
        writeFileHeader();
    } catch (...) {
        broken_ = true;
        throw;
    }
}

bool MdxFile::remove(size_t tag, std::string_view key, uint32_t recno) {
    requireWritable();
    if (tag >= tags_.size())
        throw Error(code::NoSuchIndex, {"File: " + path_, "tag number " + std::to_string(tag)});
    Tag& t = tags_[tag];
    const size_t len = t.rec.keyLength;
    KeyBuf k;
    if (key.size() == len || (t.rec.type == keys::KeyType::Char && key.size() < len)) {
        std::memset(k.b, ' ', len);
        std::memcpy(k.b, key.data(), key.size());
    } else {
        checkedKey(t, key, path_);  // throws
    }
    if (!t.recordOrder) rewriteInOrder(t);
    try {
        TreePath path;
        if (!findExact(t, k.b, recno, path)) return false;
        removeAt(t, path);
        touchTag(t, false);
        writeFileHeader();
        return true;
    } catch (...) {
        broken_ = true;
        throw;
    }
}

int MdxFile::reserveForInsert(const Tag& t, const TreePath& path, uint32_t* spare) {
    // The leaf splits when full, and so does every full branch above a splitting node; a
    // splitting root needs a new root.
    int splits = 0;
    for (int L = path.depth - 1; L >= 0; --L) {
        if (node(t, path.level[L].page, scratch_).count() < t.rec.maxKeys) break;
        ++splits;
    }
    const int needed = splits + (splits == path.depth ? 1 : 0);
    int taken = 0;
    try {
        for (; taken < needed; ++taken) spare[taken] = allocBlock();
    } catch (...) {
        while (taken > 0) freeBlock(spare[--taken]);
        throw;
    }
    return taken;
}

void MdxFile::insertAt(Tag& t, TreePath& path, const uint8_t* key, uint32_t recno,
                       const uint32_t* spare) {
    int spareUsed = 0;
    const size_t maxKeys = t.rec.maxKeys;
    const size_t keyLen = t.rec.keyLength;
    // On the right edge of the tree (ascending appends) splits leave the left node full.
    bool rightEdge = true;
    for (int L = 0; L + 1 < path.depth && rightEdge; ++L)
        rightEdge = node(t, path.level[L].page, scratch_).count() == path.level[L].pos;

    int L = path.depth - 1;
    NodeBuf cur(blockBytes_, t.rec.itemLength, t.rec.keyLength);
    cur.load(node(t, path.level[L].page, scratch_).p);
    uint32_t pos = std::min(path.level[L].pos, cur.count());
    cur.insertItem(pos, recno, key);
    bool leaf = true;
    bool atEnd = pos + 1 == cur.count();
    bool highChanged = atEnd;  // the leaf's highest key is now the new one
    KeyBuf high, carryKey;
    if (highChanged) high.set(key, keyLen);

    for (;;) {
        const uint32_t page = path.level[L].page;
        const uint32_t n = cur.count();
        bool carry = false;
        uint32_t carryPage = 0;
        if (n <= maxKeys) {
            if (leaf) cur.setPtr(n, 0);
            cur.clearTail();
            writeBlock(page, cur.data());
        } else {
            NodeBuf left(blockBytes_, t.rec.itemLength, t.rec.keyLength);
            if (leaf) {
                const uint32_t m = rightEdge && atEnd ? n - 1 : n / 2;
                std::memcpy(left.item(0), cur.item(0), size_t(m) * t.rec.itemLength);
                left.setCount(m);
                left.setPtr(m, 0);
                carryKey.set(left.key(m - 1), keyLen);
                std::memmove(cur.item(0), cur.item(m), size_t(n - m + 1) * t.rec.itemLength);
                cur.setCount(n - m);
                cur.setPtr(n - m, 0);
            } else {
                const uint32_t m = rightEdge && atEnd ? n - 2 : n / 2;
                std::memcpy(left.item(0), cur.item(0), size_t(m + 1) * t.rec.itemLength);
                left.setCount(m);
                carryKey.set(cur.key(m), keyLen);
                std::memmove(cur.item(0), cur.item(m + 1), size_t(n - m) * t.rec.itemLength);
                cur.setCount(n - m - 1);
            }
            left.clearTail();
            cur.clearTail();
            carryPage = spare[spareUsed++];
            writeBlock(carryPage, left.data());
            writeBlock(page, cur.data());
            carry = true;
        }
        if (L == 0) {
            if (carry) {
                NodeBuf root(blockBytes_, t.rec.itemLength, t.rec.keyLength);
                root.setItem(0, carryPage, carryKey.b);
                root.setPtr(1, page);
                root.setCount(1);
                root.clearTail();
                const uint32_t rootPage = spare[spareUsed++];
                writeBlock(rootPage, root.data());
                t.rec.root = rootPage;
            }
            return;
        }
        if (!carry && !highChanged) return;
        --L;
        cur.load(node(t, path.level[L].page, scratch_).p);
        leaf = false;
        const uint32_t ci = path.level[L].pos, pn = cur.count();
        if (ci > pn) corrupt("tag " + t.rec.name + ": tree changed during an update");
        bool parentHigh = false;
        if (highChanged) {
            if (ci < pn)
                cur.setKey(ci, high.b);
            else
                parentHigh = true;
        }
        if (carry) cur.insertItem(ci, carryPage, carryKey.b);
        atEnd = carry && ci == pn;
        highChanged = parentHigh;
    }
}

void MdxFile::removeAt(Tag& t, TreePath& path) {
    const size_t maxKeys = t.rec.maxKeys;
    const size_t keyLen = t.rec.keyLength;
    const size_t itemLen = t.rec.itemLength;
    const uint32_t minFill = static_cast<uint32_t>(maxKeys / 3);
    int L = path.depth - 1;
    NodeBuf cur(blockBytes_, t.rec.itemLength, t.rec.keyLength);
    NodeBuf sib(blockBytes_, t.rec.itemLength, t.rec.keyLength);
    cur.load(node(t, path.level[L].page, scratch_).p);
    const uint32_t pos = path.level[L].pos;
    cur.eraseItem(pos);
    bool leaf = true;
    bool emptied = cur.count() == 0;  // a leaf without entries, a branch without children
    bool highChanged = !emptied && pos == cur.count();
    KeyBuf high;
    if (highChanged) high.set(cur.key(cur.count() - 1), keyLen);

    for (;;) {
        const uint32_t page = path.level[L].page;
        if (L == 0) {
            if (emptied) cur.clear();
            if (leaf || emptied) cur.setPtr(cur.count(), 0);
            cur.clearTail();
            writeBlock(page, cur.data());
            // A root branch with a single child gives the root to that child.
            for (int depth = 0; depth < kMaxDepth; ++depth) {
                const NodeView r = node(t, t.rec.root, scratch_);
                if (r.leaf() || r.count() != 0) break;
                const uint32_t child = r.ptr(0);
                freeBlock(t.rec.root);
                t.rec.root = child;
            }
            return;
        }
        NodeBuf& child = cur;
        const uint32_t n = child.count();
        const bool underfull = !emptied && n < minFill;
        if (!emptied && !highChanged && !underfull) {
            if (leaf) child.setPtr(n, 0);
            child.clearTail();
            writeBlock(page, child.data());
            return;
        }
        // Work on the parent; the child is written, merged or freed on the way.
        NodeBuf parent(blockBytes_, t.rec.itemLength, t.rec.keyLength);
        parent.load(node(t, path.level[L - 1].page, scratch_).p);
        const uint32_t ci = path.level[L - 1].pos, pn = parent.count();
        if (ci > pn) corrupt("tag " + t.rec.name + ": tree changed during an update");
        bool parentHigh = false;
        bool parentEmptied = false;
        if (emptied) {
            freeBlock(page);
            if (pn == 0) {
                parentEmptied = true;
            } else if (ci < pn) {
                parent.eraseItem(ci);
            } else {
                // The right-most child went: the one before it takes its place and its key
                // becomes the parent's highest.
                high.set(parent.key(pn - 1), keyLen);
                parent.setCount(pn - 1);
                parentHigh = true;
            }
        } else {
            if (highChanged) {
                if (ci < pn)
                    parent.setKey(ci, high.b);
                else
                    parentHigh = true;
            }
            bool merged = false;
            if (underfull && pn > 0) {
                const uint32_t li = ci > 0 ? ci - 1 : ci;  // merge children li and li + 1
                const uint32_t sibPage = parent.ptr(ci > 0 ? ci - 1 : ci + 1);
                sib.load(node(t, sibPage, scratch_).p);
                const uint32_t ns = sib.count();
                if (sib.leaf() != leaf)
                    corrupt("tag " + t.rec.name + ": leaves at different depths");
                if (ns + n + (leaf ? 0 : 1) <= maxKeys) {
                    NodeBuf& lft = ci > 0 ? sib : child;
                    NodeBuf& rgt = ci > 0 ? child : sib;
                    const uint32_t nl = lft.count(), nr = rgt.count();
                    NodeBuf m(blockBytes_, t.rec.itemLength, t.rec.keyLength);
                    std::memcpy(m.item(0), lft.item(0), nl * itemLen);
                    uint32_t at = nl;
                    if (!leaf) m.setItem(at++, lft.ptr(nl), parent.key(li));
                    std::memcpy(m.item(at), rgt.item(0), (nr + (leaf ? 0 : 1)) * itemLen);
                    m.setCount(at + nr);
                    if (leaf) m.setPtr(at + nr, 0);
                    m.clearTail();
                    const uint32_t rightPage = parent.ptr(li + 1), leftPage = parent.ptr(li);
                    writeBlock(rightPage, m.data());
                    freeBlock(leftPage);
                    parent.eraseItem(li);
                    merged = true;
                }
            }
            if (!merged) {
                if (leaf) child.setPtr(n, 0);
                child.clearTail();
                writeBlock(page, child.data());
                if (!highChanged) return;  // underfull, but the neighbour is too full to merge
            }
        }
        // Go up: the parent is written (and may merge in turn) at the next turn.
        cur.load(parent.data());
        leaf = false;
        --L;
        emptied = parentEmptied;
        highChanged = parentHigh;
    }
}

}  // namespace dbe::mdx
