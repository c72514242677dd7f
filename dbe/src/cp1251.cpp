/*
 * Converts between code page 1251 bytes and Unicode or UTF-8, and upper-cases 1251 text. Bytes
 * below 0x80 and from 0xC0 up are computed, and the 64 bytes between come from k80toBF.
 * toUnicode() reads that table forward and encode() searches it in reverse. fromUtf8() decodes
 * UTF-8 by hand and writes '?' for each sequence that is malformed or has no 1251 byte.
 */
#include "dbe/cp1251.h"

#include <array>

namespace dbe::cp1251 {
namespace {

// Bytes 0x80..0xBF; 0x00..0x7F are ASCII, 0xC0..0xFF are U+0410 + (b - 0xC0).
// 0x98 is unassigned in the code page and kept as U+0098.
constexpr std::array<char16_t, 64> k80toBF = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// Built at compile time: every byte first maps to itself, then a-z and the 0xE0..0xFF block move
// down by 32 ('q' 0x71 to 0x51, 0xE0 to 0xC0), then the listed pairs are applied.
constexpr std::array<unsigned char, 256> makeUpper() {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
    for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c - 32);
    for (int c = 0xE0; c <= 0xFF; ++c) t[c] = static_cast<unsigned char>(c - 32);
    // The Cyrillic letters outside the А..я block, lower -> upper.
    constexpr unsigned char pairs[][2] = {{0xB8, 0xA8}, {0x83, 0x81}, {0x90, 0x80}, {0x9A, 0x8A},
                                          {0x9C, 0x8C}, {0x9D, 0x8D}, {0x9E, 0x8E}, {0x9F, 0x8F},
                                          {0xA2, 0xA1}, {0xB3, 0xB2}, {0xB4, 0xA5}, {0xBA, 0xAA},
                                          {0xBC, 0xA3}, {0xBE, 0xBD}, {0xBF, 0xAF}};
    for (const auto& p : pairs) t[p[0]] = p[1];
    return t;
}

constexpr auto kUpper = makeUpper();

// Writes at most three bytes, which is enough because toUnicode() returns only values below
// U+10000: U+0410 becomes 0xD0 0x90.
void appendUtf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

int encode(char32_t u) {
    if (u < 0x80) return static_cast<int>(u);
    // U+0410 gives 0xC0 and U+044F gives 0xFF.
    if (u >= 0x0410 && u <= 0x044F) return static_cast<int>(0xC0 + (u - 0x0410));
    // Linear search of the table; since U+0098 is in it, byte 0x98 survives a round trip through
    // Unicode.
    for (size_t i = 0; i < k80toBF.size(); ++i)
        if (k80toBF[i] == u) return static_cast<int>(0x80 + i);
    return -1;
}

}  // namespace

char32_t toUnicode(unsigned char b) {
    if (b < 0x80) return b;
    if (b >= 0xC0) return char32_t(0x0410 + (b - 0xC0));
    return k80toBF[b - 0x80];
}

unsigned char upper(unsigned char c) { return kUpper[c]; }

std::string upper(std::string_view s) {
    std::string r(s);
    for (auto& ch : r) ch = static_cast<char>(kUpper[static_cast<unsigned char>(ch)]);
    return r;
}

// Only a-z change; bytes above 0x7F are left as they are.
std::string upperLatin(std::string_view s) {
    std::string r(s);
    for (auto& ch : r)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    return r;
}

std::string toUtf8(std::string_view s) {
    std::string out;
    // Each byte becomes one to three UTF-8 bytes, so this is only a starting size.
    out.reserve(s.size() * 2);
    for (unsigned char b : s) appendUtf8(out, toUnicode(b));
    return out;
}

std::string fromUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        char32_t u;
        size_t len;
        if (b < 0x80) {
            u = b;
            len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            u = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            u = b & 0x0F;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            // Four-byte sequences decode to code points above U+FFFF, which encode() rejects, so
            // they give '?'.
            u = b & 0x07;
            len = 4;
        } else {
            out += '?';
            ++i;
            continue;
        }
        // A sequence cut off by the end of the input gives one '?' and ends the conversion.
        if (i + len > s.size()) {
            out += '?';
            break;
        }
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) ok = false;
            u = (u << 6) | (c & 0x3F);
        }
        // After a bad continuation byte only the lead byte is consumed, so the following byte is
        // decoded afresh.
        i += ok ? len : 1;
        int e = ok ? encode(u) : -1;
        out += e < 0 ? '?' : static_cast<char>(e);
    }
    return out;
}

}  // namespace dbe::cp1251
