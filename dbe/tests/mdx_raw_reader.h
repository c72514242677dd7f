// An independent reader of .mdx bytes for the tests: decodes a tag straight from the file
// and checks the tree invariants every writer must keep, without using the engine's reader.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace mdxtest {

inline uint32_t le32(const std::string& d, size_t o) {
    return uint32_t(uint8_t(d[o])) | uint32_t(uint8_t(d[o + 1])) << 8 |
           uint32_t(uint8_t(d[o + 2])) << 16 | uint32_t(uint8_t(d[o + 3])) << 24;
}
inline uint16_t le16(const std::string& d, size_t o) {
    return uint16_t(uint8_t(d[o]) | uint8_t(d[o + 1]) << 8);
}

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

struct RawEntry {
    std::string key;
    uint32_t recno;
};

// Walks tag number tag (0-based) of the file bytes d. Checks: leaves all at one depth, counts
// within capacity, bytes 4-7 zero, zeros after the closing pointer, each branch key equal to
// the highest key of its child's subtree, no block reached twice. Adds the blocks it used
// to used (page numbers).
class RawReader {
  public:
    RawReader(const std::string& d, size_t tag, std::set<uint32_t>& used) : d_(d), used_(used) {
        const size_t e = 544 + 32 * tag;
        header_ = le32(d, e);
        const size_t h = size_t(header_) * 512;
        root_ = le32(d, h);
        keyLen_ = le16(d, h + 12);
        maxKeys_ = le16(d, h + 14);
        itemLen_ = le16(d, h + 18);
        used_.insert(header_);
    }

    std::vector<RawEntry> walk() {
        entries_.clear();
        leafDepth_ = -1;
        visit(root_, 0);
        return entries_;
    }
    int depth() const { return leafDepth_ + 1; }

  private:
    // Returns the highest key of the subtree.
    std::string visit(uint32_t page, int depth) {
        EXPECT_TRUE(used_.insert(page).second) << "block " << page << " reached twice";
        const size_t off = size_t(page) * 512;
        EXPECT_LE(off + 1024, d_.size());
        if (off + 1024 > d_.size() || depth > 20) return {};
        const uint32_t n = le32(d_, off);
        EXPECT_LE(n, maxKeys_);
        EXPECT_EQ(le32(d_, off + 4), 0u);
        const size_t closing = off + 8 + size_t(n) * itemLen_;
        const bool leaf = le32(d_, closing) == 0;
        for (size_t i = closing + 4; i < off + 1024; ++i)
            if (d_[i] != 0) {
                ADD_FAILURE() << "junk after the closing pointer of block " << page;
                break;
            }
        std::string high;
        if (leaf) {
            if (leafDepth_ < 0) leafDepth_ = depth;
            EXPECT_EQ(depth, leafDepth_) << "leaves at different depths";
            for (uint32_t i = 0; i < n; ++i) {
                const size_t it = off + 8 + size_t(i) * itemLen_;
                entries_.push_back({d_.substr(it + 4, keyLen_), le32(d_, it)});
                for (size_t z = it + 4 + keyLen_; z < it + itemLen_; ++z) EXPECT_EQ(d_[z], 0);
            }
            if (n) high = entries_.back().key;
            return high;
        }
        for (uint32_t i = 0; i <= n; ++i) {
            const size_t it = off + 8 + size_t(i) * itemLen_;
            const std::string childHigh = visit(le32(d_, it), depth + 1);
            if (i < n) {
                EXPECT_EQ(d_.substr(it + 4, keyLen_), childHigh) << "branch key of block " << page;
            }
            high = childHigh;
        }
        return high;
    }

    const std::string& d_;
    std::set<uint32_t>& used_;
    uint32_t header_, root_;
    uint16_t keyLen_, maxKeys_, itemLen_;
    std::vector<RawEntry> entries_;
    int leafDepth_ = -1;
};

// Byte offsets of the leaf items of tag tag (0-based) in index order, for tests that change
// entries in place.
inline std::vector<size_t> leafItemOffsets(const std::string& d, size_t tag) {
    const size_t h = size_t(le32(d, 544 + 32 * tag)) * 512;
    const uint16_t itemLen = le16(d, h + 18);
    std::vector<size_t> out;
    std::vector<std::pair<uint32_t, int>> stack{{le32(d, h), 0}};
    while (!stack.empty()) {
        const auto [page, depth] = stack.back();
        stack.pop_back();
        const size_t off = size_t(page) * 512;
        if (off + 1024 > d.size() || depth > 20) continue;
        const uint32_t n = le32(d, off);
        if (le32(d, off + 8 + size_t(n) * itemLen) == 0) {
            for (uint32_t i = 0; i < n; ++i) out.push_back(off + 8 + size_t(i) * itemLen);
            continue;
        }
        for (uint32_t i = n + 1; i-- > 0;)
            stack.push_back({le32(d, off + 8 + size_t(i) * itemLen), depth + 1});
    }
    return out;
}

// Every block of the file is a tag header, a node of some tag or on the free list, and the
// header's page count is the file size. Returns the number of free blocks.
inline size_t checkSpace(const std::string& d, std::set<uint32_t> used) {
    EXPECT_EQ(size_t(le32(d, 32)) * 512, d.size());
    size_t free = 0;
    for (uint32_t p = le32(d, 36); p != 0; p = le32(d, size_t(p) * 512 + 4)) {
        EXPECT_TRUE(used.insert(p).second) << "free block " << p << " in use";
        if (++free > d.size() / 1024) break;
    }
    EXPECT_EQ(used.size() * 1024 + 2048, d.size()) << "blocks lost";
    return free;
}

// The (key, record number) pairs of the file's only tag as RawReader walks them, with the
// space of the whole file checked; the number of free blocks into freeBlocks.
inline std::vector<std::pair<std::string, uint32_t>> rawWalk(const std::string& path,
                                                             size_t* freeBlocks = nullptr) {
    const std::string d = readAll(path);
    std::set<uint32_t> used;
    RawReader raw(d, 0, used);
    std::vector<std::pair<std::string, uint32_t>> out;
    for (const auto& e : raw.walk()) out.push_back({e.key, e.recno});
    const size_t free = checkSpace(d, used);
    if (freeBlocks) *freeBlocks = free;
    return out;
}

}  // namespace mdxtest
