// The generator's own pseudo-random numbers. The standard distributions may give other
// numbers with another library version, so everything here is plain integer arithmetic:
// SplitMix64 for the stream and a multiply-shift for ranges. A stream is keyed by the seed,
// a table tag and a record number, so any record can be made again without the ones before it.
#pragma once

#include <cstdint>
#include <string_view>

namespace dkgen {

class Prng {
  public:
    explicit Prng(uint64_t seed) : state_(seed) {}
    // The stream of one record: seed, a tag naming the table or purpose, the record number.
    Prng(uint64_t seed, std::string_view tag, uint64_t index);

    uint64_t next();
    // 0 <= value < n (n > 0).
    uint64_t below(uint64_t n);
    // lo <= value <= hi.
    int64_t range(int64_t lo, int64_t hi);
    // True in perMille out of 1000 calls on average.
    bool chance(int perMille);
    // An element of a non-empty array.
    template <typename T, size_t N>
    const T& pick(const T (&items)[N]) {
        return items[below(N)];
    }

  private:
    uint64_t state_;
};

}  // namespace dkgen
