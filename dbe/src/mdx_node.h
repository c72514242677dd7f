// B-tree nodes of a .mdx tag: the read-only view used by searches and the editable copy used
// by insert, remove and the bulk builder, plus the order of keys in a tag.
//
// A node is one block: u32 count n, u32 zero, then items [u32 pointer][key][padding]. In a leaf
// item i holds (record number, key) and the pointer of item n is 0. In a branch item i holds
// (child page, highest key of that child's subtree) and item n holds only the pointer to the
// right-most child; a non-zero pointer there is what makes the node a branch.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "dbe/keys.h"
#include "mdx_layout.h"

namespace dbe::mdx {

struct NodeView {
    const uint8_t* p = nullptr;
    uint16_t itemLen = 0;

    uint32_t count() const { return layout::u32(p); }
    bool leaf() const { return ptr(count()) == 0; }
    const uint8_t* item(size_t i) const { return p + 8 + i * itemLen; }
    uint32_t ptr(size_t i) const { return layout::u32(item(i)); }
    const uint8_t* key(size_t i) const { return item(i) + 4; }
};

// An editable node with room for two items beyond capacity, so that an insert can overflow
// before the node is split.
class NodeBuf {
  public:
    NodeBuf(size_t blockBytes, uint16_t itemLen, uint16_t keyLen)
        : b_(blockBytes + 2 * size_t(itemLen) + 4, 0),
          block_(blockBytes),
          itemLen_(itemLen),
          keyLen_(keyLen) {}

    void load(const uint8_t* block) {
        std::memcpy(b_.data(), block, block_);
        std::memset(b_.data() + block_, 0, b_.size() - block_);
    }
    void clear() { std::memset(b_.data(), 0, b_.size()); }
    const uint8_t* data() const { return b_.data(); }
    NodeView view() const { return {b_.data(), itemLen_}; }

    uint32_t count() const { return layout::u32(b_.data()); }
    void setCount(uint32_t n) { layout::put32(b_.data(), n); }
    uint8_t* item(size_t i) { return b_.data() + 8 + i * itemLen_; }
    const uint8_t* item(size_t i) const { return b_.data() + 8 + i * itemLen_; }
    uint32_t ptr(size_t i) const { return layout::u32(item(i)); }
    const uint8_t* key(size_t i) const { return item(i) + 4; }
    bool leaf() const { return ptr(count()) == 0; }

    void setItem(size_t i, uint32_t ptr, const uint8_t* key) {
        layout::put32(item(i), ptr);
        std::memcpy(item(i) + 4, key, keyLen_);
        std::memset(item(i) + 4 + keyLen_, 0, itemLen_ - 4u - keyLen_);
    }
    void setPtr(size_t i, uint32_t ptr) { layout::put32(item(i), ptr); }
    void setKey(size_t i, const uint8_t* key) { std::memcpy(item(i) + 4, key, keyLen_); }

    // Inserts an item before item pos; the items from pos up to and including the closing
    // pointer item move up by one.
    void insertItem(size_t pos, uint32_t ptr, const uint8_t* key) {
        const size_t n = count();
        std::memmove(item(pos + 1), item(pos), (n + 1 - pos) * itemLen_);
        setItem(pos, ptr, key);
        setCount(static_cast<uint32_t>(n + 1));
    }
    // Removes item pos; the following items (closing pointer included) move down by one.
    void eraseItem(size_t pos) {
        const size_t n = count();
        std::memmove(item(pos), item(pos + 1), (n - pos) * itemLen_);
        setCount(static_cast<uint32_t>(n - 1));
    }
    // Zeroes everything after the closing pointer (the unused key bytes of item n included).
    void clearTail() {
        const size_t from = 8 + size_t(count()) * itemLen_ + 4;
        std::memset(b_.data() + from, 0, b_.size() - from);
        layout::put32(b_.data() + 4, 0);
    }

  private:
    std::vector<uint8_t> b_;
    size_t block_;
    uint16_t itemLen_;
    uint16_t keyLen_;
};

// The order of entries in a tag: by key (reversed for descending tags), then by record number.
struct KeyOrder {
    keys::KeyType type = keys::KeyType::Char;
    uint16_t keyLen = 0;
    bool descending = false;

    int compare(const uint8_t* a, const uint8_t* b) const {
        int c;
        if (type == keys::KeyType::Char) {
            c = std::memcmp(a, b, keyLen);
            c = (c > 0) - (c < 0);
        } else {
            c = keys::compareKeys(type, a, b, keyLen);
        }
        return descending ? -c : c;
    }
    // Character keys compared over their first n bytes only.
    int comparePrefix(const uint8_t* a, const uint8_t* b, size_t n) const {
        if (n >= keyLen || type != keys::KeyType::Char) return compare(a, b);
        int c = std::memcmp(a, b, n);
        c = (c > 0) - (c < 0);
        return descending ? -c : c;
    }
};

}  // namespace dbe::mdx
