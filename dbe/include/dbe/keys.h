// Index key encodings of dBase IV production indexes (.mdx).
// Character keys: blank-padded bytes, compared as unsigned bytes.
// Numeric keys: 12-byte decimal format (exponent byte, sign/length byte, packed digits),
//   written in the significant-digit form and compared by value, never byte-wise, so that keys
//   of every writer (whatever digit count they store) compare right.
// Date keys: 8-byte little-endian doubles of the Julian day number; an empty date is 1.0E300.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dbe::keys {

enum class KeyType : char { Char = 'C', Numeric = 'N', Date = 'D' };

inline constexpr size_t kNumericKeyLen = 12;
inline constexpr size_t kDateKeyLen = 8;
inline constexpr double kEmptyDateKey = 1.0e300;

// Numeric key of a decimal number given as text ("-12.5", " 100", "0.05"); blank text is 0.
// Throws dbe::Error(InvalidConversion) for text that is no number.
std::string numericKeyFromText(std::string_view text);
std::string numericKey(double v);
double numericKeyValue(const uint8_t* key);
int compareNumeric(const uint8_t* a, const uint8_t* b);

std::string dateKey(double julianDay);  // pass kEmptyDateKey for an empty date
double dateKeyValue(const uint8_t* key);  // 0.0 and 1.0E300 both mean empty
int compareDate(const uint8_t* a, const uint8_t* b);

// Three-way comparison of two keys of one tag.
int compareKeys(KeyType type, const uint8_t* a, const uint8_t* b, size_t keyLen);
// Partial character key: compares only the first n bytes.
int comparePrefix(const uint8_t* a, const uint8_t* b, size_t n);

}  // namespace dbe::keys
