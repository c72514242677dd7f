// The .dbf file header and field descriptors (dBase III/IV level): parsing with full
// validation, and building the header of a new table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbe/date.h"

namespace dbe {

class File;

inline constexpr uint8_t kDbfEof = 0x1A;
inline constexpr uint8_t kDbfFieldEnd = 0x0D;
inline constexpr uint8_t kActiveMark = ' ';
inline constexpr uint8_t kDeletedMark = '*';
inline constexpr size_t kDbfHeaderSize = 32;
inline constexpr size_t kDbfDescriptorSize = 32;
inline constexpr size_t kDbfCountOffset = 4;
inline constexpr size_t kDbfMdxFlagOffset = 28;
inline constexpr size_t kDbfLangDriverOffset = 29;
inline constexpr size_t kMaxFieldNameLen = 10;
inline constexpr size_t kMaxRecordLen = 65535;
inline constexpr size_t kMaxFields = 1024;

// One field of a table file.
struct DbfField {
    std::string name;  // as stored (letter case kept)
    char type = 'C';   // C N F D L, or any other letter (read as raw bytes)
    uint8_t width = 0;
    uint8_t decimals = 0;
    uint32_t offset = 0;  // within the record, the deletion byte being offset 0
};

struct DbfHeader {
    uint8_t version = 0x03;
    uint8_t year = 0, month = 0, day = 0;  // last update, year - 1900
    uint32_t recordCount = 0;              // as stored (deleted records included)
    uint16_t headerLen = 0;
    uint16_t recordLen = 0;
    uint8_t mdxFlag = 0;
    uint8_t langDriver = 0;
    std::vector<DbfField> fields;
};

// Reads and checks the header of an open file. Every inconsistency (too short, not a dBase
// III/IV table, descriptors that do not fit, impossible widths, a record length that is not
// the sum of the fields, encryption) throws Error naming the path; nothing is written.
DbfHeader readDbfHeader(const File& file, const std::string& path);

// Refuses a table whose header promises more records than its file holds (a file cut short or
// a wrong count): Error(FileCorrupt) naming both numbers. Read as far as it goes, such a table
// would lose the missing records without a word. A file that ends without the end-of-file mark,
// or holds more than the count, is sound.
void checkRecordsPresent(const DbfHeader& header, uint64_t fileSize, const std::string& path);

// The bytes of a new table's file: header, descriptors, terminator and the end-of-file mark.
std::vector<uint8_t> buildDbfFile(const std::vector<DbfField>& fields, uint8_t langDriver,
                                  Date updated);

// Little-endian helpers.
inline uint16_t getU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t getU32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void putU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void putU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace dbe
