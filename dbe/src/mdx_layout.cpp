/*
 * Converts between the raw bytes of the index header, the tag table and tag header blocks on one
 * side and FileHeader and TagRecord on the other. The parse functions check the bytes they read
 * and throw IndexCorrupt on damage. newFileHeader, writeHeaderFields, writeTagTable and
 * tagHeaderBlock produce the bytes that get written. Each tag table entry also carries left, right
 * and parent links of a binary tree over the tags' padded names, built by tagNameTree.
 */
#include "mdx_layout.h"

#include <cstring>
#include <ctime>

#include "dbe/error.h"

namespace dbe::mdx::layout {
namespace {

// The 11-byte NUL-padded name as the tag table holds it.
std::string paddedName(const std::string& name) {
    // Bytes past the name stay NUL, so every name compares as an 11-byte string.
    std::string s(11, '\0');
    std::memcpy(s.data(), name.data(), std::min(name.size(), kMaxTagName));
    return s;
}

// NUL-terminated text of at most max bytes.
std::string cString(const uint8_t* p, size_t max) {
    size_t n = 0;
    while (n < max && p[n]) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

void putText(uint8_t* p, const std::string& s, size_t max) {
    // No terminator is written: callers write into zeroed memory, and the zeros after the text end
    // it.
    std::memcpy(p, s.data(), std::min(s.size(), max));
}

[[noreturn]] void corruptTag(const std::string& path, const std::string& tag,
                             const std::string& what) {
    throw Error(code::IndexCorrupt, {"File: " + path, "Index: " + tag, what});
}

}  // namespace

[[noreturn]] void corrupt(const std::string& path, const std::string& what) {
    throw Error(code::IndexCorrupt, {"File: " + path, what});
}

void putDate(uint8_t* p) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm_year counts years since 1900 and is stored as that offset; the month is stored 1-based.
    p[0] = static_cast<uint8_t>(tm.tm_year);
    p[1] = static_cast<uint8_t>(tm.tm_mon + 1);
    p[2] = static_cast<uint8_t>(tm.tm_mday);
}

std::vector<uint8_t> newFileHeader(std::string_view tableName) {
    std::vector<uint8_t> h(kHeaderPages * kPageSize, 0);
    h[0] = 2;
    putDate(&h[1]);
    // Up to 15 bytes of the name are copied, with only ASCII a to z upper-cased.
    for (size_t i = 0; i < tableName.size() && i < 15; ++i) {
        const char c = tableName[i];
        h[4 + i] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    put16(&h[20], kWriteBlockPages);
    put16(&h[22], kWriteBlockPages * kPageSize);
    h[24] = 1;     // production index
    h[25] = 0x30;  // tag slots
    h[26] = kTagEntrySize;
    // The last-update date starts as a copy of the creation date.
    std::memcpy(&h[44], &h[1], 3);
    h[529] = 1;  // every writer sets it; meaning unknown
    // A default FileHeader supplies the tag count, the end page and the free head.
    writeHeaderFields(h.data(), FileHeader{}, false);
    return h;
}

void writeHeaderFields(uint8_t* p, const FileHeader& h, bool touchDate) {
    put16(&p[28], h.tagCount);
    put32(&p[32], h.endPage);
    put32(&p[36], h.freeHead);
    if (touchDate) putDate(&p[44]);
}

// Links are 1-based tag numbers, with 0 meaning none. Tag 0 is the root, and each later tag walks
// left when its name is smaller and right otherwise. Names B, A, C give B left 2 and right 3, and
// A and C both get parent 1.
std::vector<TreeLinks> tagNameTree(const std::vector<TagRecord>& tags) {
    std::vector<TreeLinks> links(tags.size());
    std::vector<std::string> names;
    names.reserve(tags.size());
    for (const auto& t : tags) names.push_back(paddedName(t.name));
    for (size_t k = 1; k < tags.size(); ++k) {
        size_t node = 0;
        for (;;) {
            uint8_t& child = names[k] < names[node] ? links[node].left : links[node].right;
            if (child == 0) {
                child = static_cast<uint8_t>(k + 1);
                links[k].parent = static_cast<uint8_t>(node + 1);
                break;
            }
            node = child - 1u;
        }
    }
    return links;
}

void writeTagTable(uint8_t* table, const std::vector<TagRecord>& tags) {
    std::memset(table, 0, kMaxTags * kTagEntrySize);
    const auto links = tagNameTree(tags);
    // Slots past the tags stay zeroed by the memset above.
    for (size_t i = 0; i < tags.size() && i < kMaxTags; ++i) {
        uint8_t* e = table + i * kTagEntrySize;
        put32(e, tags[i].headerPage);
        putText(e + 4, tags[i].name, kMaxTagName);
        e[15] = 0x10;
        e[16] = links[i].left;
        e[17] = links[i].right;
        e[18] = links[i].parent;
        e[19] = 2;
        e[20] = static_cast<uint8_t>(tags[i].type);
    }
}

std::vector<uint8_t> tagHeaderBlock(const TagRecord& t, size_t blockBytes) {
    std::vector<uint8_t> b(blockBytes, 0);
    put32(&b[kTagRoot], t.root);
    b[kTagKeyFormat] = t.keyFormat;
    b[kTagKeyType] = static_cast<uint8_t>(t.type);
    put16(&b[kTagKeyLen], t.keyLength);
    put16(&b[kTagMaxKeys], t.maxKeys);
    put16(&b[kTagDateFlag], t.type == keys::KeyType::Date ? 1 : 0);
    put16(&b[kTagItemLen], t.itemLength);
    b[kTagCounter] = t.counter;
    put16(&b[kTagUnique], t.unique ? 0x4000 : 0);
    putText(&b[kTagExpr], t.expression, kMaxExpression);
    b[kTagHasFor] = t.forExpression.empty() ? 0 : 1;
    b[kTagHasKeys] = t.hasKeys ? 1 : 0;
    putText(&b[kTagForExpr], t.forExpression, kMaxExpression);
    return b;
}

FileHeader parseFileHeader(const uint8_t* p, uint64_t fileSize, const std::string& path) {
    // The first byte must be 2, the only version written by newFileHeader.
    if (p[0] != 2) corrupt(path, "unknown index file version " + std::to_string(p[0]));
    FileHeader h;
    h.blockPages = u16(&p[20]);
    // The block size must be 2 to 63 pages, and its byte count at offset 22 must agree with its
    // page count.
    if (h.blockPages < 2 || h.blockPages > 63 || u16(&p[22]) != h.blockPages * kPageSize)
        corrupt(path, "invalid block size");
    if (p[26] != kTagEntrySize) corrupt(path, "invalid tag entry length");
    h.tagCount = u16(&p[28]);
    if (h.tagCount > kMaxTags) corrupt(path, "invalid tag count " + std::to_string(h.tagCount));
    h.endPage = u32(&p[32]);
    // Never allocate over live blocks: the file may be longer than the header says.
    const uint64_t pagesInFile = (fileSize + kPageSize - 1) / kPageSize;
    // Raised to the file's page count, then to at least the header pages.
    if (h.endPage < pagesInFile) h.endPage = static_cast<uint32_t>(pagesInFile);
    if (h.endPage < kHeaderPages) h.endPage = kHeaderPages;
    h.freeHead = u32(&p[36]);
    return h;
}

TagRecord parseTag(const uint8_t* e, const uint8_t* b, size_t blockBytes, const std::string& path) {
    TagRecord t;
    t.headerPage = u32(e);
    t.name = cString(e + 4, 11);
    t.root = u32(&b[kTagRoot]);
    t.keyFormat = b[kTagKeyFormat];
    const char type = static_cast<char>(b[kTagKeyType]);
    t.keyLength = u16(&b[kTagKeyLen]);
    t.maxKeys = u16(&b[kTagMaxKeys]);
    t.itemLength = u16(&b[kTagItemLen]);
    t.counter = b[kTagCounter];
    t.descending = (t.keyFormat & kFormatDescending) != 0;
    t.hasKeys = b[kTagHasKeys] != 0;
    // The limit is one more than kMaxExpression, so an expression that fills its field without a
    // NUL is still read whole.
    t.expression = cString(&b[kTagExpr], kMaxExpression + 1);
    if (b[kTagHasFor]) t.forExpression = cString(&b[kTagForExpr], kMaxExpression + 1);
    const std::string what = "tag " + t.name + ": ";
    // A unique tag may hold fewer entries than records, so one damaged byte that made a tag
    // unique would hide a lost branch: the flag counts only where both places that hold it
    // agree (writers differ in the value of bytes 22-23, never in whether it is set).
    if ((t.keyFormat & kFormatBase) == 0)
        corruptTag(path, t.name, "invalid key format " + std::to_string(t.keyFormat));
    t.unique = (t.keyFormat & kFormatUnique) != 0;
    if (t.unique != (u16(&b[kTagUnique]) != 0))
        corruptTag(path, t.name, "the key format and the unique flag disagree");
    switch (type) {
        case 'C':
            t.type = keys::KeyType::Char;
            if (t.keyLength < 1 || t.keyLength > kMaxCharKey)
                corrupt(path, what + "invalid key length");
            break;
        case 'N':
        case 'F':
            t.type = keys::KeyType::Numeric;
            if (t.keyLength != keys::kNumericKeyLen) corrupt(path, what + "invalid key length");
            break;
        case 'D':
            t.type = keys::KeyType::Date;
            if (t.keyLength != keys::kDateKeyLen) corrupt(path, what + "invalid key length");
            break;
        default:
            corrupt(path, what + "unknown key type");
    }
    // An item must hold its key plus a 4-byte pointer and fit in a block.
    if (t.itemLength < t.keyLength + 4u || t.itemLength > blockBytes)
        corrupt(path, what + "invalid key item length");
    // A node must hold its items plus the closing pointer; splitting needs at least three.
    if (t.maxKeys < 3 || 8u + size_t(t.maxKeys) * t.itemLength + 4 > blockBytes)
        corrupt(path, what + "invalid node capacity");
    return t;
}

}  // namespace dbe::mdx::layout
