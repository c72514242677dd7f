/*
 * Maps code page 866 bytes to code page 1251 bytes and back, upper-cases 866 text, and picks a
 * table's code page from its language driver byte. build() runs once, on the first use of
 * tables(), and fills a byte mapping, its inverse and an upper-case table for each code page. The
 * cp866 functions and upperTable() only read those tables.
 */
#include "dbe/cp866.h"

#include "dbe/config.h"
#include "dbe/cp1251.h"

namespace dbe {
namespace {

// Bytes 0xB0..0xDF and 0xF0..0xFF of code page 866; 0x80..0xAF are U+0410..U+043F and
// 0xE0..0xEF are U+0440..U+044F.
constexpr char16_t kB0toDF[48] = {
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580};
constexpr char16_t kF0toFF[16] = {0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
                                  0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0};

// Returns the Unicode character of an 866 byte; the two Cyrillic letter ranges are computed and
// the other high bytes come from the two tables.
char32_t unicodeOf866(unsigned char b) {
    if (b < 0x80) return b;
    if (b < 0xB0) return char32_t(0x0410 + (b - 0x80));
    if (b < 0xE0) return kB0toDF[b - 0xB0];
    if (b < 0xF0) return char32_t(0x0440 + (b - 0xE0));
    return kF0toFF[b - 0xF0];
}

struct Tables {
    std::array<unsigned char, 256> to1251{}, from1251{}, upper866{}, upper1251{};
};

Tables build() {
    Tables t;
    bool used1251[256] = {};
    bool paired866[256] = {};
    // Characters held by both code pages map to each other.
    for (int b = 0; b < 256; ++b) {
        // Each 866 byte is matched to the first 1251 byte with the same Unicode character, and
        // both sides are marked as used.
        const char32_t u = unicodeOf866(static_cast<unsigned char>(b));
        for (int w = 0; w < 256; ++w)
            if (cp1251::toUnicode(static_cast<unsigned char>(w)) == u) {
                t.to1251[size_t(b)] = static_cast<unsigned char>(w);
                used1251[w] = paired866[b] = true;
                break;
            }
    }
    // The rest in pairs, in the order of their byte values.
    int w = 0;
    // Each unmatched 866 byte takes the lowest 1251 byte still unused, in ascending order of both,
    // so these bytes get a 1251 byte no other 866 byte holds.
    for (int b = 0; b < 256; ++b) {
        if (paired866[b]) continue;
        while (used1251[w]) ++w;
        t.to1251[size_t(b)] = static_cast<unsigned char>(w);
        used1251[w] = true;
    }
    // Inverts to1251: from1251[w] is the 866 byte that was given w.
    for (int b = 0; b < 256; ++b) t.from1251[t.to1251[size_t(b)]] = static_cast<unsigned char>(b);

    for (int c = 0; c < 256; ++c) {
        t.upper1251[size_t(c)] = cp1251::upper(static_cast<unsigned char>(c));
        t.upper866[size_t(c)] = static_cast<unsigned char>(c);
    }
    for (int c = 'a'; c <= 'z'; ++c) t.upper866[size_t(c)] = static_cast<unsigned char>(c - 0x20);
    for (int c = 0xA0; c <= 0xAF; ++c)
        t.upper866[size_t(c)] = static_cast<unsigned char>(c - 0x20);  // а..п
    // 0xE0 becomes 0x90.
    for (int c = 0xE0; c <= 0xEF; ++c)
        t.upper866[size_t(c)] = static_cast<unsigned char>(c - 0x50);  // р..я
    // 0xF1, 0xF3, 0xF5 and 0xF7 each map to the byte before them.
    for (int c = 0xF1; c <= 0xF7; c += 2)
        t.upper866[size_t(c)] = static_cast<unsigned char>(c - 1);  // ё є ї ў
    return t;
}

const Tables& tables() {
    // Built on the first call; a function-local static is initialised once, even with concurrent
    // callers.
    static const Tables t = build();
    return t;
}

}  // namespace

CodePage codePageOfDriver(uint8_t languageDriver) {
    // A zero byte falls back to the configured language driver; only 0x26 and 0x65 select code
    // page 866, and every other value, zero included, gives 1251.
    if (languageDriver == 0) languageDriver = config::languageDriver();
    return languageDriver == 0x26 || languageDriver == 0x65 ? CodePage::Dos866
                                                            : CodePage::Windows1251;
}

CodePage codePageOfDriver(uint8_t languageDriver, std::optional<CodePage> noDriver) {
    // The given fallback replaces the configuration only when the byte is zero and a fallback is
    // present.
    if (languageDriver == 0 && noDriver) return *noDriver;
    return codePageOfDriver(languageDriver);
}

const std::array<unsigned char, 256>& upperTable(CodePage cp) {
    return cp == CodePage::Dos866 ? tables().upper866 : tables().upper1251;
}

namespace cp866 {

unsigned char toCp1251(unsigned char c) {
    return tables().to1251[c];
}
unsigned char fromCp1251(unsigned char c) {
    return tables().from1251[c];
}

void toCp1251(std::string& s) {
    const auto& t = tables().to1251;
    for (auto& ch : s) ch = static_cast<char>(t[static_cast<unsigned char>(ch)]);
}

void fromCp1251(std::string& s) {
    const auto& t = tables().from1251;
    for (auto& ch : s) ch = static_cast<char>(t[static_cast<unsigned char>(ch)]);
}

std::string fromCp1251(std::string_view s) {
    std::string r(s);
    fromCp1251(r);
    return r;
}

std::string upper(std::string_view s) {
    const auto& t = tables().upper866;
    std::string r(s);
    for (auto& ch : r) ch = static_cast<char>(t[static_cast<unsigned char>(ch)]);
    return r;
}

}  // namespace cp866
}  // namespace dbe
