// Bulk building of a tag: sort the entries, write full leaves, and above them the branch
// levels bottom-up, each branch written as soon as its last child is known; the root is the
// last block written. This is the shape a dBase reindex produces.
#include <algorithm>

#include "dbe/error.h"
#include "mdx.h"

namespace dbe::mdx {
namespace {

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

}  // namespace

uint32_t MdxFile::buildTree(Tag& t, std::vector<Entry>& entries) {
    const KeyOrder order = t.order;
    std::sort(entries.begin(), entries.end(), [&order](const Entry& a, const Entry& b) {
        const int c = order.compare(reinterpret_cast<const uint8_t*>(a.key.data()),
                                    reinterpret_cast<const uint8_t*>(b.key.data()));
        return c != 0 ? c < 0 : a.recno < b.recno;
    });
    if (t.rec.unique) {
        auto last =
            std::unique(entries.begin(), entries.end(), [&order](const Entry& a, const Entry& b) {
                return order.compare(reinterpret_cast<const uint8_t*>(a.key.data()),
                                     reinterpret_cast<const uint8_t*>(b.key.data())) == 0;
            });
        entries.erase(last, entries.end());
    }
    const size_t n = entries.size();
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
            const uint32_t own = allocBlock(lv.buf.data());
            lv.buf.clear();
            lv.filled = 0;
            ++lv.node;
            page = own;
            ++l;
        }
    };

    for (size_t first = 0; first < n; first += maxKeys) {
        const size_t count = std::min(maxKeys, n - first);
        buf.clear();
        for (size_t j = 0; j < count; ++j)
            buf.setItem(j, entries[first + j].recno,
                        reinterpret_cast<const uint8_t*>(entries[first + j].key.data()));
        buf.setCount(static_cast<uint32_t>(count));
        const uint32_t page = allocBlock(buf.data());
        addChild(0, page, reinterpret_cast<const uint8_t*>(entries[first + count - 1].key.data()));
    }
    return root;
}

}  // namespace dbe::mdx
