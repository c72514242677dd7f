#include "prng.h"

namespace dkgen {
namespace {

__extension__ typedef unsigned __int128 U128;

uint64_t mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// FNV-1a of the tag: fixed by its bytes alone.
uint64_t hashTag(std::string_view tag) {
    uint64_t h = 0xCBF29CE484222325ULL;
    for (const char c : tag) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001B3ULL;
    }
    return h;
}

}  // namespace

Prng::Prng(uint64_t seed, std::string_view tag, uint64_t index)
    : state_(mix(mix(seed ^ hashTag(tag)) + index * 0x9E3779B97F4A7C15ULL)) {}

uint64_t Prng::next() {
    state_ += 0x9E3779B97F4A7C15ULL;
    return mix(state_);
}

uint64_t Prng::below(uint64_t n) {
    // The high half of a 64x64 product: no modulo bias worth speaking of, and no loop.
    return static_cast<uint64_t>((static_cast<U128>(next()) * n) >> 64);
}

int64_t Prng::range(int64_t lo, int64_t hi) {
    return lo + static_cast<int64_t>(below(static_cast<uint64_t>(hi - lo) + 1));
}

bool Prng::chance(int perMille) { return below(1000) < static_cast<uint64_t>(perMille); }

}  // namespace dkgen
