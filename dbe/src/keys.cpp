/*
 * Turns numeric, date and character key values into fixed-width key bytes and orders those bytes.
 * A numeric key stores the decimal exponent plus 0x34 in byte 0. Byte 1 holds the sign (0x80), the
 * digit count in bits 2-6 and a set low bit. Up to 20 digits follow, two per byte, high nibble
 * first. A date key is the 8 bytes of a double, low byte first. compareKeys picks the comparison
 * by key type.
 */
#include "dbe/keys.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dbe/error.h"

namespace dbe::keys {
namespace {

// Zero is exponent 0 with no digits; a digit count of 0 marks zero everywhere else, whatever the
// sign bit says.
std::string zeroKey() {
    std::string k(kNumericKeyLen, '\0');
    k[0] = 0x34;
    k[1] = 0x01;
    return k;
}

int digitCount(const uint8_t* k) { return (k[1] >> 2) & 0x1F; }
bool isNegative(const uint8_t* k) { return (k[1] & 0x80) && digitCount(k) > 0; }

// Magnitude comparison of two keys of the same sign.
int compareMagnitude(const uint8_t* a, const uint8_t* b) {
    const int la = digitCount(a), lb = digitCount(b);
    const int ea = la == 0 ? 0 : a[0], eb = lb == 0 ? 0 : b[0];
    // A zero magnitude sorts below any nonzero one, and two zeros are equal.
    if (la == 0 || lb == 0) return (la != 0) - (lb != 0);
    if (ea != eb) return ea < eb ? -1 : 1;
    // Compares the bytes spanning the longer digit string, at most 10 bytes; the shorter key's
    // unused nibbles are zero. For counts 3 and 5 that is 3 bytes.
    const int n = ((la > lb ? la : lb) + 1) / 2;
    for (int i = 0; i < n && i < 10; ++i)
        if (a[2 + i] != b[2 + i]) return a[2 + i] < b[2 + i] ? -1 : 1;
    return 0;
}

}  // namespace

std::string numericKeyFromText(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return zeroKey();
    bool neg = false;
    size_t i = 0;
    if (text[i] == '-' || text[i] == '+') {
        neg = text[i] == '-';
        ++i;
    }
    std::string intDigits, fracDigits;
    bool point = false, any = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            (point ? fracDigits : intDigits) += c;
            any = true;
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // Exponent forms come only from computed values: go through a double.
        char* end = nullptr;
        std::string s(text);
        for (auto& c : s)
            if (c == ',') c = '.';
        double v = std::strtod(s.c_str(), &end);
        if (end != s.c_str() + s.size()) throw Error(code::InvalidConversion, {std::string(text)});
        return numericKey(v);
    }
    if (!any || i != text.size()) throw Error(code::InvalidConversion, {std::string(text)});
    // Strips leading integer zeros, so the exponent is the count of integer digits. For "123.45":
    // exponent 3, digits "12345", byte 0 = 0x37, byte 1 = 0x15, digit bytes 0x12 0x34 0x50.
    size_t lead = intDigits.find_first_not_of('0');
    intDigits = lead == std::string::npos ? std::string() : intDigits.substr(lead);
    int exponent = static_cast<int>(intDigits.size());
    std::string digits = intDigits + fracDigits;
    // Without integer digits, leading fraction zeros set a negative exponent. For "0.0045": z = 2,
    // exponent -2, digits "45".
    if (intDigits.empty()) {
        size_t z = fracDigits.find_first_not_of('0');
        if (z == std::string::npos) return zeroKey();
        exponent = -static_cast<int>(z);
        digits = fracDigits.substr(z);
    }
    size_t last = digits.find_last_not_of('0');
    if (last == std::string::npos) return zeroKey();
    digits.resize(last + 1);
    // Digits beyond 20 are cut off, not rounded.
    if (digits.size() > 20) digits.resize(20);
    // Byte 0 must stay within 0..0x7F, so the exponent runs from -52 to 75.
    if (exponent > 0x7F - 0x34 || exponent < -0x34)
        throw Error(code::OutOfRange, {std::string(text)});
    std::string k(kNumericKeyLen, '\0');
    k[0] = static_cast<char>(0x34 + exponent);
    k[1] = static_cast<char>((neg ? 0x80 : 0) | (static_cast<int>(digits.size()) << 2) | 1);
    for (size_t d = 0; d < digits.size(); ++d) {
        const int v = digits[d] - '0';
        k[2 + d / 2] = static_cast<char>(static_cast<unsigned char>(k[2 + d / 2]) |
                                         (d % 2 == 0 ? v << 4 : v));
    }
    return k;
}

std::string numericKey(double v) {
    if (!std::isfinite(v)) throw Error(code::OutOfRange, {"numeric key"});
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15f", v);
    // Keep 15 significant digits: enough for every numeric field width the tables use.
    char sig[64];
    std::snprintf(sig, sizeof sig, "%.15g", v);
    std::string s = sig;
    if (s.find('e') != std::string::npos || s.find('E') != std::string::npos) {
        // Expand the exponent form into plain decimal text.
        std::snprintf(buf, sizeof buf, "%.*f", std::abs(v) < 1 ? 30 : 0, v);
        s = buf;
    }
    return numericKeyFromText(s);
}

double numericKeyValue(const uint8_t* k) {
    const int l = digitCount(k);
    if (l == 0) return 0.0;
    double mant = 0;
    for (int d = 0; d < l && d < 20; ++d) {
        const int v = d % 2 == 0 ? k[2 + d / 2] >> 4 : k[2 + d / 2] & 0x0F;
        mant = mant * 10 + v;
    }
    const int exponent = static_cast<int>(k[0]) - 0x34;
    // The digits read as an integer, so they are scaled by 10^(exponent - count). For 123.45:
    // 12345 * 10^(3-5).
    double v = mant * std::pow(10.0, exponent - l);
    return isNegative(k) ? -v : v;
}

int compareNumeric(const uint8_t* a, const uint8_t* b) {
    const bool na = isNegative(a), nb = isNegative(b);
    if (na != nb) return na ? -1 : 1;
    const int m = compareMagnitude(a, b);
    return na ? -m : m;
}

std::string dateKey(double julianDay) {
    // Stores the double's raw bits, least significant byte first; dateKeyValue reverses this.
    auto bits = std::bit_cast<uint64_t>(julianDay);
    std::string k(kDateKeyLen, '\0');
    for (size_t i = 0; i < 8; ++i) k[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return k;
}

double dateKeyValue(const uint8_t* k) {
    uint64_t bits = 0;
    for (size_t i = 0; i < 8; ++i) bits |= uint64_t(k[i]) << (8 * i);
    return std::bit_cast<double>(bits);
}

int compareDate(const uint8_t* a, const uint8_t* b) {
    // A zero or NaN date sorts as kEmptyDateKey, so blank dates compare equal to each other.
    auto norm = [](double v) { return v == 0.0 || std::isnan(v) ? kEmptyDateKey : v; };
    const double x = norm(dateKeyValue(a)), y = norm(dateKeyValue(b));
    return x < y ? -1 : x > y ? 1 : 0;
}

int comparePrefix(const uint8_t* a, const uint8_t* b, size_t n) {
    // A zero length gives equality without calling memcmp; the result is folded to -1, 0 or 1.
    const int c = n ? std::memcmp(a, b, n) : 0;
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int compareKeys(KeyType type, const uint8_t* a, const uint8_t* b, size_t keyLen) {
    switch (type) {
        case KeyType::Numeric:
            return compareNumeric(a, b);
        case KeyType::Date:
            return compareDate(a, b);
        case KeyType::Char:
            break;
    }
    // Character keys compare as unsigned bytes over the whole key length.
    return comparePrefix(a, b, keyLen);
}

}  // namespace dbe::keys
