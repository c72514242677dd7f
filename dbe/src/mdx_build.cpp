// Bulk building of a tag: sort the entries, write full leaves, and above them the branch
// levels bottom-up, each branch written as soon as its last child is known; the root is the
// last block written. This is the shape a dBase reindex produces. The blocks go to the end of
// the file in that order in large writes (a file with spare or free blocks has those used
// first, one at a time).
#include <algorithm>
#include <cstring>

#include "dbe/error.h"
#include "dbe/file.h"
#include "key_sort.h"
#include "mdx.h"

namespace dbe::mdx {
namespace {

// Bytes of blocks gathered into one write by a bulk build.
constexpr size_t kWriteChunk = 1 << 20;

// Node sizes of one branch level: full nodes, except that a last node with a single child
// shares with the one before it (no branch with one child unless it is the only node).
struct LevelPlan {
    size_t children = 0;
    size_t nodes = 0;
    size_t fanout = 0;

    size_t size(size_t k) const {
        if (nodes == 1) return children;
        const size_t last = children - (nodes - 1) * fanout;
        if (last == 1) {
            if (k == nodes - 2) return fanout - 1;
            if (k == nodes - 1) return 2;
        }
        return k == nodes - 1 ? last : fanout;
    }
};

// Positions of the keys in tag order (equal keys by record number; only the first of a key
// when unique).
std::vector<uint32_t> sortedPositions(const KeyOrder& order, bool unique, const KeyList& list) {
    const size_t n = list.size();
    std::vector<uint32_t> out;
    if (order.type == keys::KeyType::Char) {
        out = sortCharKeys(list, order.keyLen, order.descending);
    } else {
        out.resize(n);
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint32_t>(i);
        std::sort(out.begin(), out.end(), [&](uint32_t a, uint32_t b) {
            const int c = order.compare(list.key(a), list.key(b));
            return c != 0 ? c < 0 : list.recno(a) < list.recno(b);
        });
    }
    if (unique) {
        auto last = std::unique(out.begin(), out.end(), [&](uint32_t a, uint32_t b) {
            return order.compare(list.key(a), list.key(b)) == 0;
        });
        out.erase(last, out.end());
    }
    return out;
}

}  // namespace

uint32_t MdxFile::buildTree(Tag& t, const KeyList& list) {
    const std::vector<uint32_t> sorted = sortedPositions(t.order, t.rec.unique, list);
    const size_t n = sorted.size();
    const size_t maxKeys = t.rec.maxKeys;
    NodeBuf buf(blockBytes_, t.rec.itemLength, t.rec.keyLength);
    t.rec.hasKeys = n > 0;
    if (n == 0) {
        return allocBlock(buf.data());
    }

    std::vector<LevelPlan> plans;
    for (size_t children = (n + maxKeys - 1) / maxKeys; children > 1;) {
        LevelPlan p{children, (children + maxKeys) / (maxKeys + 1), maxKeys + 1};
        plans.push_back(p);
        children = p.nodes;
    }
    struct Level {
        NodeBuf buf;
        size_t node = 0;
        size_t filled = 0;
    };
    std::vector<Level> levels;
    for (size_t i = 0; i < plans.size(); ++i)
        levels.push_back({NodeBuf(blockBytes_, t.rec.itemLength, t.rec.keyLength)});

    // Spare and free blocks are taken first, one at a time; the rest go to the end of the file
    // in the order they are finished, gathered into large writes.
    uint32_t firstPage = 0;  // where the large writes began (0: not yet)
    std::vector<uint8_t> pending;
    uint64_t pendingAt = 0;
    auto flush = [&] {
        if (!pending.empty()) file_->write(pendingAt, pending.data(), pending.size());
        pending.clear();
    };
    auto put = [&](const uint8_t* block) -> uint32_t {
        if (haveSpare() || header_.freeHead != 0) return allocBlock(block);
        const uint32_t page = header_.endPage;
        if (page > UINT32_MAX - header_.blockPages)
            throw Error(code::DbLimit, {"File: " + path_, "index file full"});
        if (firstPage == 0) {
            firstPage = page;
            pending.reserve(kWriteChunk + blockBytes_);
        }
        if (pending.empty()) pendingAt = uint64_t(page) * layout::kPageSize;
        pending.insert(pending.end(), block, block + blockBytes_);
        header_.endPage += header_.blockPages;
        if (pending.size() >= kWriteChunk) flush();
        return page;
    };

    uint32_t root = 0;
    // Hands a written node (its page and highest key) to the branch level l.
    auto addChild = [&](size_t l, uint32_t page, const uint8_t* high) {
        for (;;) {
            if (l == levels.size()) {
                root = page;
                return;
            }
            Level& lv = levels[l];
            if (lv.filled + 1 < plans[l].size(lv.node)) {
                lv.buf.setItem(lv.filled++, page, high);
                return;
            }
            lv.buf.setPtr(lv.filled, page);
            lv.buf.setCount(static_cast<uint32_t>(lv.filled));
            lv.buf.clearTail();
            const uint32_t own = put(lv.buf.data());
            lv.buf.clear();
            lv.filled = 0;
            ++lv.node;
            page = own;
            ++l;
        }
    };

    try {
        for (size_t first = 0; first < n; first += maxKeys) {
            const size_t count = std::min(maxKeys, n - first);
            buf.clear();
            for (size_t j = 0; j < count; ++j) {
                // The keys come in sort order, scattered over the list: fetch them ahead.
                if (first + j + 8 < n) __builtin_prefetch(list.key(sorted[first + j + 8]));
                buf.setItem(j, list.recno(sorted[first + j]), list.key(sorted[first + j]));
            }
            buf.setCount(static_cast<uint32_t>(count));
            const uint32_t page = put(buf.data());
            addChild(0, page, list.key(sorted[first + count - 1]));
        }
        flush();
    } catch (...) {
        // Nothing names the blocks yet: the end of the file stays where the writes got to.
        if (firstPage != 0)
            header_.endPage = std::max(firstPage, uint32_t(file_->size() / layout::kPageSize));
        throw;
    }
    return root;
}

// The new tree goes into free or new blocks, the tag header's root pointer switches to it,
// and only then are the old tree's blocks freed: a process killed on the way leaves the old
// tag or the new one, at worst with blocks that nothing uses.
void MdxFile::rewriteInOrder(Tag& t) {
    const size_t keyLen = t.rec.keyLength;
    std::string packed;
    std::vector<uint32_t> recnos;
    std::vector<uint8_t> scratch;
    TreePath path;
    path.level[0].page = t.rec.root;
    for (bool ok = descendEdge(t, path, 0, false, scratch) || climbNext(t, path, scratch); ok;
         ok = stepNext(t, path, scratch)) {
        const auto& leaf = path.level[path.depth - 1];
        const NodeView n = node(t, leaf.page, scratch);
        packed.append(reinterpret_cast<const char*>(n.key(leaf.pos)), keyLen);
        recnos.push_back(n.ptr(leaf.pos));
    }
    const std::vector<uint32_t> old = treePages(t, t.rec.root);
    const uint32_t root = buildTree(t, KeyList(packed, recnos, keyLen));
    try {
        file_->sync();
        t.rec.root = root;
        touchTag(t, !recnos.empty());
        file_->sync();
        for (uint32_t p : old) freeBlock(p);
        writeFileHeader();
    } catch (...) {
        broken_ = true;
        throw;
    }
    t.recordOrder = true;
}

}  // namespace dbe::mdx
