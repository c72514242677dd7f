/*
 * Carries out the declared text procedures on single-byte strings: trimming of blanks and control
 * characters, reading and writing comma lists, 1-based position helpers, padding, conditional
 * picks and character-class tests. The list readers build on the trim functions, while
 * GetListItemInt and IncStr use the two local integer parsers. Every character test compares bytes
 * as unsigned values, so codes above 127 sort after ASCII. The trim functions return views into
 * the caller's text, valid only while that text lives; all other results are new strings.
 */
#include "text_procedures.h"

#include <algorithm>
#include <limits>

#include "dbe/error.h"
#include "dbe/formats.h"

namespace dk {
namespace {

// The unsigned cast keeps bytes 128 to 255, the Cyrillic letters among them, from counting as
// blank where char is signed.
bool isBlankChar(char c) { return static_cast<unsigned char>(c) <= 32; }

// Decimal text with an optional sign, as the platform's integer conversion accepts it.
bool parseDecimalInt32(std::string_view s, int32_t& out) {
    size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    // A lone sign or an empty text has no digits and fails.
    if (i == s.size()) return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
        // Allowing one past INT32_MAX lets "-2147483648" through the loop; the check at each digit
        // also keeps a long run of digits from growing the 64-bit value without bound.
        if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1) return false;
    }
    if (neg) v = -v;
    // Only a positive value can still be out of range here: "2147483648" passes the loop and is
    // rejected now, while its negative fits.
    if (v > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(v);
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The integer value IncStr counts from; 0 for anything it does not accept.
int64_t incStrValue(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    // The '$' comes after the sign, so "-$10" reads as -16.
    const bool hex = i < s.size() && s[i] == '$';
    if (hex) ++i;
    if (i == s.size()) return 0;
    const int64_t limit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        const int d = hex ? hexDigit(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
        if (d < 0) return 0;
        v = v * (hex ? 16 : 10) + d;
        if (v > limit) return 0;
    }
    if (neg) v = -v;
    if (v > std::numeric_limits<int32_t>::max()) return 0;
    return v;
}

}  // namespace

std::string_view TrimLeftText(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && isBlankChar(s[i])) ++i;
    // The result shares the caller's storage.
    return s.substr(i);
}

std::string_view TrimRightText(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && isBlankChar(s[n - 1])) --n;
    return s.substr(0, n);
}

std::string_view TrimText(std::string_view s) { return TrimRightText(TrimLeftText(s)); }

std::string GetListItem(std::string_view text, int n) {
    std::string_view rest = text;
    std::string_view item;
    // An n below 1 never enters the loop and gives an empty item. Once the text runs out, rest is
    // empty and later items stay empty. For "a,  b" and n 2, pass one gives "a" with rest "b", and
    // pass two finds no comma and gives "b".
    for (int i = 0; i < n; ++i) {
        const size_t comma = rest.find(',');
        if (comma == std::string_view::npos) {
            item = rest;
            rest = {};
        } else {
            item = rest.substr(0, comma);
            // Trimming the rest here drops the blanks JoinList writes after each comma.
            rest = TrimLeftText(rest.substr(comma + 1));
        }
    }
    return std::string(TrimText(item));
}

int32_t GetListItemInt(std::string_view text, int n) {
    const std::string item = GetListItem(text, n);
    int32_t v = 0;
    // An empty item, or one with a blank inside after trimming, fails the parse.
    if (!parseDecimalInt32(item, v))
        throw dbe::Error(dbe::code::InvalidConversion, {item},
                         "'" + item + "' is not a valid integer value");
    return v;
}

std::string JoinList(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ",  ";
        out += items[i];
    }
    return out;
}

int LastFilledItem(std::string_view text) {
    if (IsBlank(text)) return 0;
    // Only items 1 to 10 are looked at, so text after the tenth comma never counts; an empty item
    // is blank because IsBlank holds for it.
    for (int n = 10; n >= 1; --n)
        if (!IsBlank(GetListItem(text, n))) return n;
    return 0;
}

int LastPos(std::string_view what, std::string_view text) {
    if (what.empty()) return 0;
    const size_t p = text.rfind(what);
    // Turns rfind's 0-based offset into a 1-based position: "ab" in "abab" is found at offset 2,
    // giving 3.
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

int CommaCutPos(std::string_view text, int n) {
    // An n of -2 or less leaves no characters to search.
    if (n + 2 <= 0) return 1;
    const size_t limit = std::min(text.size(), static_cast<size_t>(n) + 2);
    const size_t p = text.substr(0, limit).rfind(',');
    // The +2 turns the comma's 0-based index into the 1-based position after it. For "abc,de" with
    // n 3, the first 5 characters hold the comma at index 3, giving 5, the position of 'd'.
    return p == std::string_view::npos ? 1 : static_cast<int>(p) + 2;
}

std::string ExtractBetween(std::string_view text, char open, char close) {
    // This test covers the whole text, so a closing character found only before the opening one
    // passes here and is then missed after it, which gives empty at the later search.
    if (close != '#' && text.find(close) == std::string_view::npos) return {};
    if (open == '#') {
        if (close == '#') return std::string(text);
        return std::string(text.substr(0, text.find(close)));
    }
    const size_t p = text.find(open);
    if (p == std::string_view::npos) return {};
    const std::string_view after = text.substr(p + 1);
    if (close == '#') return std::string(after);
    const size_t q = after.find(close);
    if (q == std::string_view::npos) return {};
    return std::string(after.substr(0, q));
}

std::string ReplicateChar(char c, int count) {
    return count > 0 ? std::string(static_cast<size_t>(count), c) : std::string();
}

std::string PadLeft(std::string_view text, char fill, int width) {
    const std::string_view t = TrimText(text);
    // Pads only a trimmed text shorter than the width: " 7 " with '0' and 3 gives "007".
    if (width <= 0 || t.size() >= static_cast<size_t>(width)) return std::string(t);
    return std::string(static_cast<size_t>(width) - t.size(), fill) + std::string(t);
}

std::string IncStr(std::string_view text, int step) {
    // The value and step are added in 64 bits: "-5" with step 2 gives "-3", and "abc" with step 1
    // gives "1".
    return std::to_string(incStrValue(text) + step);
}

std::string IfStr(std::string_view a, std::string_view b, bool condition) {
    return std::string(condition ? a : b);
}

int IfInt(int a, int b, bool condition) { return condition ? a : b; }

bool IsBlank(std::string_view text) {
    // An empty text counts as blank.
    return std::all_of(text.begin(), text.end(), isBlankChar);
}

bool CheckCharRange(std::string_view text, int length, char lo, char hi) {
    // A length of 0 skips the length test; an empty text then passes any range.
    if (length != 0 && static_cast<size_t>(length) != text.size()) return false;
    const auto l = static_cast<unsigned char>(lo), h = static_cast<unsigned char>(hi);
    return std::all_of(text.begin(), text.end(), [&](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= l && u <= h;
    });
}

bool CheckCyrText(std::string_view text, std::string_view allowed) {
    return std::all_of(text.begin(), text.end(), [&](char c) {
        // The allowed text is searched as a set of bytes; an empty text passes.
        return IsCyrLetter(static_cast<unsigned char>(c)) ||
               allowed.find(c) != std::string_view::npos;
    });
}

bool ConsistsOf(std::string_view text, std::string_view set) {
    // An empty set accepts only an empty text.
    return std::all_of(text.begin(), text.end(),
                       [&](char c) { return set.find(c) != std::string_view::npos; });
}

bool IsBlankMask(std::string_view text, char fill, char separator, int count) {
    int seps = 0;
    for (char c : text) {
        if (c == separator)
            ++seps;
        else if (c != fill)
            return false;
    }
    // Fill characters may stand anywhere and in any number; an empty text passes only for a count
    // of 0.
    return seps == count;
}

bool IsValidDate(std::string_view text, dbe::Date latest) {
    const std::string_view t = TrimText(text);
    // A blank inside the trimmed text is rejected before parsing.
    if (t.empty() || t.find(' ') != std::string_view::npos) return false;
    try {
        const auto d = dbe::parseDate(t);
        // An empty optional, for text that is not a date, gives false.
        return d && *d <= latest;
    } catch (...) {
        return false;
    }
}

}  // namespace dk
