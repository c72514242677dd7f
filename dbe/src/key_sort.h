// Sorting the character keys of a bulk build. Keys of a tag have one width, so each is sorted
// as the bytes key + record number (big-endian), eight bytes at a time: every sort item holds
// its current eight bytes, the items are put in order by a radix sort on them, and only items
// that tie there fetch their next eight bytes. Real keys share long prefixes (region, district
// and town codes), so no comparison ever runs through positions into the key array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dbe::mdx {

class KeyList;

// Positions 0..n-1 of the keys of list in (key, record number) order, keys of keyLen bytes
// compared as unsigned bytes, in reverse for a descending tag (record numbers still rising).
std::vector<uint32_t> sortCharKeys(const KeyList& list, size_t keyLen, bool descending);

}  // namespace dbe::mdx
