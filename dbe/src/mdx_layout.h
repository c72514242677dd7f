// Byte layout of a dBase IV production index (.mdx): the file header, the tag table and the
// tag header blocks. Pointers in the file are 512-byte page numbers; a block (tag header or
// tree node) is blockPages pages. Everything is little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dbe/keys.h"

namespace dbe::mdx::layout {

inline constexpr uint32_t kPageSize = 512;
inline constexpr uint32_t kHeaderPages = 4;  // file header and tag table
inline constexpr size_t kMaxTags = 47;
inline constexpr size_t kTagTableOffset = 544;
inline constexpr size_t kTagEntrySize = 32;
inline constexpr size_t kMaxTagName = 10;
inline constexpr size_t kMaxExpression = 220;
inline constexpr size_t kMaxCharKey = 100;
inline constexpr uint32_t kWriteBlockPages = 2;

// Tag header block offsets.
inline constexpr size_t kTagRoot = 0;
inline constexpr size_t kTagKeyFormat = 8;
inline constexpr size_t kTagKeyType = 9;
inline constexpr size_t kTagKeyLen = 12;
inline constexpr size_t kTagMaxKeys = 14;
inline constexpr size_t kTagDateFlag = 16;
inline constexpr size_t kTagItemLen = 18;
inline constexpr size_t kTagCounter = 20;
inline constexpr size_t kTagUnique = 22;
inline constexpr size_t kTagExpr = 24;
inline constexpr size_t kTagHasFor = 245;
inline constexpr size_t kTagHasKeys = 246;
inline constexpr size_t kTagForExpr = 762;

inline constexpr uint8_t kFormatBase = 0x10;
inline constexpr uint8_t kFormatDescending = 0x08;
inline constexpr uint8_t kFormatUnique = 0x40;

inline uint16_t u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t u32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Item length and node capacity as every writer computes them.
inline uint16_t itemLengthFor(size_t keyLen) {
    return static_cast<uint16_t>((keyLen + 4 + 3) / 4 * 4);
}
inline uint16_t maxKeysFor(size_t blockBytes, size_t itemLen) {
    return static_cast<uint16_t>((blockBytes - 12) / itemLen);
}

// The fields of the file header (page 0) that we read and maintain.
struct FileHeader {
    uint16_t blockPages = kWriteBlockPages;
    uint16_t tagCount = 0;
    uint32_t endPage = kHeaderPages;  // page of the next new block
    uint32_t freeHead = 0;            // first free block, 0 = none
};

// One tag as the tag table entry and its tag header block describe it.
struct TagRecord {
    std::string name;  // upper case as stored
    std::string expression;
    std::string forExpression;
    keys::KeyType type = keys::KeyType::Char;
    uint16_t keyLength = 0;
    uint16_t itemLength = 0;
    uint16_t maxKeys = 0;
    uint8_t keyFormat = kFormatBase;
    uint8_t counter = 0;
    bool hasKeys = false;
    bool unique = false;
    bool descending = false;
    uint32_t headerPage = 0;
    uint32_t root = 0;
};

// YY MM DD as the Siemens/CodeBase writers store it (year - 1900).
void putDate(uint8_t* p);

// Fresh header pages 0-3 for an index of tableName with no tags.
std::vector<uint8_t> newFileHeader(std::string_view tableName);
void writeHeaderFields(uint8_t* page0, const FileHeader& h, bool touchDate);

// The 32-byte tag table entries of tags (in table order), the name tree included.
void writeTagTable(uint8_t* table, const std::vector<TagRecord>& tags);
// Parent/left/right bytes (1-based, 0 = none) of the tag-name tree, per tag.
struct TreeLinks {
    uint8_t left = 0, right = 0, parent = 0;
};
std::vector<TreeLinks> tagNameTree(const std::vector<TagRecord>& tags);

// A complete tag header block.
std::vector<uint8_t> tagHeaderBlock(const TagRecord& t, size_t blockBytes);

// Reading. Both throw Error(IndexCorrupt) naming path for values no writer produces.
FileHeader parseFileHeader(const uint8_t* pages0to3, uint64_t fileSize, const std::string& path);
// entry: the 32-byte tag table entry; block: its tag header block (blockBytes long).
TagRecord parseTag(const uint8_t* entry, const uint8_t* block, size_t blockBytes,
                   const std::string& path);

[[noreturn]] void corrupt(const std::string& path, const std::string& what);

}  // namespace dbe::mdx::layout
