/*
 * Parses and validates a .dbf header and its field descriptors, checks that the header's record
 * count fits the file, and builds the header bytes of a new empty table. readDbfHeader reads the
 * fixed 32 bytes first. It then reads the whole header length and walks the 32-byte descriptors up
 * to the 0x0D terminator, giving each field its offset within the record. Every failed check goes
 * through corrupt(), so a caller gets either a consistent header or an Error naming the path.
 */
#include "dbf_header.h"

#include <cstdio>

#include "dbe/error.h"
#include "dbe/file.h"

namespace dbe {
namespace {

// Never returns. The default code is HeaderCorrupt; the version and encryption checks pass
// UnknownTableType and NotSupported instead.
[[noreturn]] void corrupt(const std::string& path, const std::string& what,
                          uint16_t c = code::HeaderCorrupt) {
    throw Error(c, {"Table: " + path, what});
}

std::string num(long long v) {
    return std::to_string(v);
}

// dBase III/IV versions (level 3 in the low bits): 0x03 plain, 0x83/0x8B with memo, and the
// dBase IV SQL variants. Level 7 (0x04, 0x8C) and FoxPro use other layouts.
bool knownVersion(uint8_t v) {
    switch (v) {
        case 0x03:
        case 0x83:
        case 0x8B:
        case 0x7B:
        case 0x43:
        case 0x63:
        case 0xCB:
            return true;
        default:
            return false;
    }
}

}  // namespace

DbfHeader readDbfHeader(const File& file, const std::string& path) {
    const uint64_t size = file.size();
    // The fixed part must be present in full before any of it is read.
    if (size < kDbfHeaderSize)
        corrupt(path, "file of " + num(static_cast<long long>(size)) +
                          " bytes is too short for a dBase header");
    uint8_t h[kDbfHeaderSize];
    file.read(0, h, sizeof h);
    DbfHeader hd;
    hd.version = h[0];
    if (!knownVersion(hd.version)) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "not a dBase III/IV table (version byte 0x%02X)",
                      hd.version);
        corrupt(path, buf, code::UnknownTableType);
    }
    hd.year = h[1];
    hd.month = h[2];
    hd.day = h[3];
    hd.recordCount = getU32(h + 4);
    hd.headerLen = getU16(h + 8);
    hd.recordLen = getU16(h + 10);
    hd.mdxFlag = h[kDbfMdxFlagOffset];
    hd.langDriver = h[kDbfLangDriverOffset];
    if (h[15] == 1) corrupt(path, "the table is encrypted", code::NotSupported);
    // The smallest usable header is the 32-byte fixed part, one 32-byte descriptor and the
    // terminator byte, 65 bytes in all.
    if (hd.headerLen < kDbfHeaderSize + kDbfDescriptorSize + 1)
        corrupt(path, "header length " + num(hd.headerLen) + " leaves no room for a field");
    if (hd.headerLen > size)
        corrupt(path, "header length " + num(hd.headerLen) + " exceeds the file size " +
                          num(static_cast<long long>(size)));
    // Each record begins with the one-byte deletion flag, so 2 is the least length that still
    // holds a field of width 1.
    if (hd.recordLen < 2) corrupt(path, "record length " + num(hd.recordLen) + " is impossible");

    std::vector<uint8_t> raw(hd.headerLen);
    file.read(0, raw.data(), raw.size());
    size_t off = kDbfHeaderSize;
    bool terminated = false;
    // Offset 0 of a record is the deletion flag, so the first field starts at 1. For example,
    // widths 10 and 8 get offsets 1 and 11, and recOffset ends at 19.
    uint32_t recOffset = 1;
    while (off < hd.headerLen) {
        if (raw[off] == kDbfFieldEnd) {
            terminated = true;
            break;
        }
        if (off + kDbfDescriptorSize > hd.headerLen)
            corrupt(path, "field descriptor " + num(static_cast<long long>(hd.fields.size() + 1)) +
                              " runs past the header length " + num(hd.headerLen));
        if (hd.fields.size() >= kMaxFields)
            corrupt(path, "more than " + num(kMaxFields) + " fields");
        const uint8_t* d = raw.data() + off;
        DbfField f;
        // The name occupies at most 11 bytes and ends at the first zero byte.
        size_t n = 0;
        while (n < 11 && d[n] != 0) ++n;
        // Some writers pad the name with blanks instead of zeros.
        while (n > 0 && d[n - 1] == ' ') --n;
        f.name.assign(reinterpret_cast<const char*>(d), n);
        const std::string which = "field " + num(static_cast<long long>(hd.fields.size() + 1));
        if (f.name.empty()) corrupt(path, which + " has no name");
        // Names containing spaces, control bytes or bytes 0x7F and above are refused; the check
        // runs after trailing blanks have been trimmed.
        for (unsigned char c : f.name)
            if (c <= ' ' || c >= 0x7F) corrupt(path, which + " has a name with unprintable bytes");
        f.type = static_cast<char>(d[11]);
        if (static_cast<unsigned char>(f.type) <= ' ' || static_cast<unsigned char>(f.type) >= 0x7F)
            corrupt(path, "field " + f.name + " has no type letter");
        f.width = d[16];
        f.decimals = d[17];
        const std::string fld = "field " + f.name;
        if (f.width == 0) corrupt(path, fld + " has width 0");
        switch (f.type) {
            case 'N':
            case 'F':
                // Decimals must stay below the width; for example, width 5 allows 0 to 4 decimals.
                if (f.width > 32 || f.decimals >= f.width)
                    corrupt(path, fld + " has an impossible numeric size " + num(f.width) + "," +
                                      num(f.decimals));
                break;
            case 'D':
                if (f.width != 8)
                    corrupt(path, fld + ": a date field must be 8 bytes wide, not " + num(f.width));
                break;
            case 'L':
                if (f.width != 1)
                    corrupt(path,
                            fld + ": a logical field must be 1 byte wide, not " + num(f.width));
                break;
            // Any other type letter is accepted with any nonzero width.
            default:
                break;
        }
        f.offset = recOffset;
        recOffset += f.width;
        hd.fields.push_back(std::move(f));
        off += kDbfDescriptorSize;
    }
    // A header without the 0x0D terminator is accepted only when the descriptors fill it.
    if (!terminated && off != hd.headerLen) corrupt(path, "field list has no terminator");
    if (hd.fields.empty()) corrupt(path, "the table has no fields");
    // recOffset is now 1 plus the sum of the widths, and it must equal the stored record length
    // exactly.
    if (recOffset != hd.recordLen)
        corrupt(path, "record length " + num(hd.recordLen) + " differs from the fields' total " +
                          num(recOffset));
    return hd;
}

void checkRecordsPresent(const DbfHeader& h, uint64_t fileSize, const std::string& path) {
    // Counts only whole records after the header. For example, headerLen 65, recordLen 19 and a
    // 200-byte file give (200 - 65) / 19 = 7. A header from readDbfHeader has recordLen of at
    // least 2, which keeps the division defined.
    const uint64_t room = fileSize > h.headerLen ? (fileSize - h.headerLen) / h.recordLen : 0;
    if (h.recordCount <= room) return;
    const std::string promised = num(h.recordCount), held = num(static_cast<long long>(room));
    throw Error(code::FileCorrupt,
                {"Table: " + path, "Records promised: " + promised, "Records held: " + held},
                "Corrupt table " + path + ": its header promises " + promised +
                    " records, but the file holds only " + held + ".");
}

std::vector<uint8_t> buildDbfFile(const std::vector<DbfField>& fields, uint8_t langDriver,
                                  Date updated) {
    // The header is the fixed part, one descriptor per field and the terminator; out has one more
    // byte for the end-of-file mark. Two fields give 32 + 64 + 1 = 97 header bytes and a 98-byte
    // result.
    const size_t headerLen = kDbfHeaderSize + kDbfDescriptorSize * fields.size() + 1;
    std::vector<uint8_t> out(headerLen + 1, 0);
    uint8_t* h = out.data();
    int y, m, d;
    updated.ymd(y, m, d);
    h[0] = 0x03;
    // The year byte counts from 1900 and is cut to 8 bits.
    h[1] = static_cast<uint8_t>(y - 1900);
    h[2] = static_cast<uint8_t>(m);
    h[3] = static_cast<uint8_t>(d);
    putU32(h + 4, 0);
    putU16(h + 8, static_cast<uint16_t>(headerLen));
    size_t recLen = 1;
    // The same rule as the reader uses: the deletion byte plus every field width.
    for (const auto& f : fields) recLen += f.width;
    putU16(h + 10, static_cast<uint16_t>(recLen));
    h[kDbfMdxFlagOffset] = 0;
    h[kDbfLangDriverOffset] = langDriver;
    for (size_t i = 0; i < fields.size(); ++i) {
        uint8_t* dsc = h + kDbfHeaderSize + i * kDbfDescriptorSize;
        const auto& f = fields[i];
        // Names are cut to 10 bytes. The rest of the 11-byte name area keeps the zeros the vector
        // was filled with, which also terminate shorter names.
        for (size_t k = 0; k < f.name.size() && k < kMaxFieldNameLen; ++k)
            dsc[k] = static_cast<uint8_t>(f.name[k]);
        dsc[11] = static_cast<uint8_t>(f.type);
        dsc[16] = f.width;
        dsc[17] = f.decimals;
    }
    out[headerLen - 1] = kDbfFieldEnd;
    out[headerLen] = kDbfEof;
    return out;
}

}  // namespace dbe
