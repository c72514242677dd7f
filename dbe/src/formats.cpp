/*
 * Turns dates and numbers into text and back, following the one process-wide Formats: its short
 * date format fixes the order of day, month and year, and its separators are used in both
 * directions. The parsers accept only a strict form of the whole trimmed text and return nothing
 * for anything else, so callers can tell bad input from a value.
 */
#include "dbe/formats.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dbe {
namespace {

// Every control character counts as blank here, not only spaces.
std::string_view trim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

// Order of day, month and year in the short date format, taken from its letters.
void dateOrder(const std::string& fmt, char order[3]) {
    // Only the first letter of each run counts, so "dd.MM.yyyy" gives d, m, y. A format without
    // three runs falls back to day, month, year.
    int n = 0;
    char last = 0;
    for (char c : fmt) {
        char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if ((l == 'd' || l == 'm' || l == 'y') && l != last && n < 3) order[n++] = l;
        if (l == 'd' || l == 'm' || l == 'y') last = l;
    }
    if (n != 3) {
        order[0] = 'd';
        order[1] = 'm';
        order[2] = 'y';
    }
}

}  // namespace

// Built on first use and shared by the whole process; a change to it affects every later call.
Formats& processFormats() {
    static Formats f;
    return f;
}

// Day and month are always two digits and the year four, joined by the date separator: day 5,
// month 3 in day-month-year order gives "05", "03", then the year.
std::string formatDate(Date d) {
    int y, m, dd;
    d.ymd(y, m, dd);
    const Formats& f = processFormats();
    char order[3];
    dateOrder(f.shortDateFormat, order);
    std::string out;
    for (int i = 0; i < 3; ++i) {
        char buf[8];
        if (order[i] == 'd') std::snprintf(buf, sizeof buf, "%02d", dd);
        else if (order[i] == 'm') std::snprintf(buf, sizeof buf, "%02d", m);
        else std::snprintf(buf, sizeof buf, "%04d", y);
        if (i) out += f.dateSeparator;
        out += buf;
    }
    return out;
}

// Each part holds one to five digits and the parts are split by exactly the date separator; any
// other character or leftover text fails.
std::optional<Date> parseDate(std::string_view text) {
    text = trim(text);
    const Formats& f = processFormats();
    int v[3];
    int digits[3];
    size_t p = 0;
    for (int k = 0; k < 3; ++k) {
        if (k) {
            if (p >= text.size() || text[p] != f.dateSeparator) return std::nullopt;
            ++p;
        }
        v[k] = 0;
        digits[k] = 0;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9' && digits[k] < 5) {
            v[k] = v[k] * 10 + (text[p] - '0');
            ++p;
            ++digits[k];
        }
        if (digits[k] == 0) return std::nullopt;
    }
    if (p != text.size()) return std::nullopt;
    char order[3];
    dateOrder(f.shortDateFormat, order);
    int y = 0, m = 0, d = 0, ydigits = 0;
    for (int k = 0; k < 3; ++k) {
        if (order[k] == 'd') d = v[k];
        else if (order[k] == 'm') m = v[k];
        else {
            y = v[k];
            ydigits = digits[k];
        }
    }
    // Years of one or two digits are put in a century: 49 becomes 2049 and 50 becomes 1950.
    if (ydigits <= 2) y += y < 50 ? 2000 : 1900;
    return Date::fromYmd(y, m, d);
}

// Zero, including -0, is "0". Otherwise 15 significant digits are written, and large or small
// values use an exponent, as in "1.5E+20".
std::string formatFloat(double v) {
    if (v == 0) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", v);
    std::string s = buf;
    for (auto& c : s)
        if (c == '.') c = processFormats().decimalSeparator;
    return s;
}

// The decimal separator is turned into a point before checking, so with ',' as separator both
// "1,5" and "1.5" give 1.5.
std::optional<double> parseFloat(std::string_view text) {
    text = trim(text);
    if (text.empty()) return std::nullopt;
    std::string s(text);
    const char dec = processFormats().decimalSeparator;
    for (auto& c : s)
        if (c == dec) c = '.';
    // Only sign, digits, one point and an exponent are a number here (no hex, inf or nan).
    size_t i = 0;
    if (s[i] == '+' || s[i] == '-') ++i;
    size_t mant = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(s[i]))) ++mant;
        else if (s[i] == '.' && !point) point = true;
        else break;
    }
    // A mantissa needs a digit: ".5" is accepted, "." is not.
    if (mant == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t e = 0;
        for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) ++e;
        if (e == 0) return std::nullopt;
    }
    // Trailing text such as "12abc" fails rather than giving 12.
    if (i != s.size()) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // Values too large for a double, such as "1e999", are rejected.
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<long long> parseInteger(std::string_view text) {
    text = trim(text);
    // from_chars takes no '+', so one is stripped first; values outside long long fail through the
    // error code.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long long v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

}  // namespace dbe
