#include "key_sort.h"

#include <algorithm>
#include <memory>

#include "mdx.h"
#include "prefault.h"

namespace dbe::mdx {
namespace {

#pragma pack(push, 4)
struct Item {
    uint64_t chunk;  // eight bytes of the sort key from the current depth on
    uint32_t pos;
};
#pragma pack(pop)
static_assert(sizeof(Item) == 12);

// Below this many items a comparison sort of the chunks beats the radix passes.
constexpr size_t kRadixMin = 2048;
// How many tied items ahead the loads of their next chunks are prefetched (a miss costs
// about as much as the work on this many items).
constexpr size_t kAhead = 32;

class Sorter {
  public:
    Sorter(const KeyList& list, size_t keyLen, bool descending)
        : list_(list), keyLen_(keyLen), width_(keyLen + 4), invert_(descending ? 0xFF : 0) {}

    std::vector<uint32_t> run() {
        const size_t n = list_.size();
        std::unique_ptr<Item[]> items(new Item[n]);
        prefault(items.get(), n * sizeof(Item));
        for (size_t i = 0; i < n; ++i) items[i] = {chunk(uint32_t(i), 0), uint32_t(i)};
        sortRange(items.get(), n, 0);
        std::vector<uint32_t> out;
        out.reserve(n);
        prefault(out.data(), n * sizeof(uint32_t));
        for (size_t i = 0; i < n; ++i) out.push_back(items[i].pos);
        return out;
    }

  private:
    // Bytes d..d+7 of the sort key of item pos: the key (inverted for a descending tag), then
    // the record number big-endian, then zeros.
    uint64_t chunk(uint32_t pos, size_t d) const {
        const uint8_t* k = list_.key(pos);
        uint64_t v = 0;
        if (d + 8 <= keyLen_) {
            for (size_t b = 0; b < 8; ++b) v = (v << 8) | uint8_t(k[d + b] ^ invert_);
            return v;
        }
        const uint32_t recno = list_.recno(pos);
        for (size_t b = d; b < d + 8; ++b) {
            uint8_t byte = 0;
            if (b < keyLen_)
                byte = uint8_t(k[b] ^ invert_);
            else if (b < width_)
                byte = uint8_t(recno >> (8 * (3 - (b - keyLen_))));
            v = (v << 8) | byte;
        }
        return v;
    }

    // Orders a[0..n) by their sort keys from byte d on; a[i].chunk holds bytes d..d+7.
    void sortRange(Item* a, size_t n, size_t d) {
        if (n >= kRadixMin)
            radix(a, n);
        else
            std::sort(a, a + n, [](const Item& x, const Item& y) { return x.chunk < y.chunk; });
        if (d + 8 >= width_) return;  // the chunk reached the end of the sort key
        // Items that tie take their next eight bytes and are ordered by them. Those loads are
        // mostly cache misses: the tied items further on are prefetched (an item whose chunk
        // equals a neighbour's is tied; items ahead still hold the chunks of this depth).
        auto tiedAt = [&](size_t k) {
            return (k > 0 && a[k].chunk == a[k - 1].chunk) ||
                   (k + 1 < n && a[k].chunk == a[k + 1].chunk);
        };
        for (size_t i = 0; i < n;) {
            size_t j = i + 1;
            while (j < n && a[j].chunk == a[i].chunk) ++j;
            if (j - i > 1) {
                for (size_t k = i; k < j; ++k) {
                    const size_t ahead = std::max(k + kAhead, j);
                    if (ahead < n && tiedAt(ahead))
                        __builtin_prefetch(list_.key(a[ahead].pos) + d + 8);
                    a[k].chunk = chunk(a[k].pos, d + 8);
                }
                sortRange(a + i, j - i, d + 8);
            }
            i = j;
        }
    }

    // Least significant byte first; bytes that are the same in every item take no pass.
    void radix(Item* a, size_t n) {
        if (tmpSize_ < n) {
            tmp_.reset(new Item[n]);
            tmpSize_ = n;
            prefault(tmp_.get(), n * sizeof(Item));
        }
        std::vector<size_t> counts(8 * 256, 0);
        for (size_t i = 0; i < n; ++i) {
            const uint64_t c = a[i].chunk;
            for (int b = 0; b < 8; ++b) ++counts[size_t(b) * 256 + ((c >> (8 * b)) & 0xFF)];
        }
        Item* src = a;
        Item* dst = tmp_.get();
        for (int b = 0; b < 8; ++b) {
            size_t* cnt = &counts[size_t(b) * 256];
            if (cnt[(a[0].chunk >> (8 * b)) & 0xFF] == n) continue;
            size_t at = 0;
            for (int v = 0; v < 256; ++v) {
                const size_t c = cnt[v];
                cnt[v] = at;
                at += c;
            }
            for (size_t i = 0; i < n; ++i) dst[cnt[(src[i].chunk >> (8 * b)) & 0xFF]++] = src[i];
            std::swap(src, dst);
        }
        if (src != a) std::copy(src, src + n, a);
    }

    const KeyList& list_;
    size_t keyLen_;
    size_t width_;
    uint8_t invert_;
    std::unique_ptr<Item[]> tmp_;  // the other buffer of the radix passes
    size_t tmpSize_ = 0;
};

}  // namespace

std::vector<uint32_t> sortCharKeys(const KeyList& list, size_t keyLen, bool descending) {
    return Sorter(list, keyLen, descending).run();
}

}  // namespace dbe::mdx
