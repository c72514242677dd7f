// Windows-1251 text helpers. Table data stay single-byte Windows-1251 bytes in std::string
// everywhere; conversion to Unicode happens only at the edges (user interface, tools, tests).
#pragma once

#include <string>
#include <string_view>

namespace dbe::cp1251 {

// Upper case as Windows does it for this code page: a-z, Cyrillic а-я, ё and the other
// Cyrillic pairs (ђ, ѓ, є, ѕ, і, ї, ј, љ, њ, ћ, ќ, ў, џ, ґ). Every other byte is unchanged.
unsigned char upper(unsigned char c);
std::string upper(std::string_view s);
// Latin a-z only, the rule of the program's built-in lists.
std::string upperLatin(std::string_view s);

// Conversions to and from UTF-8. Characters that Windows-1251 cannot hold become '?'.
std::string toUtf8(std::string_view s);
std::string fromUtf8(std::string_view s);
char32_t toUnicode(unsigned char c);

}  // namespace dbe::cp1251
