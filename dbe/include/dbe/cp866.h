// The Russian DOS code page 866 beside the program's Windows-1251.
//
// The programs work in Windows-1251 everywhere. A table whose language driver byte (header
// byte 29) names code page 866 (0x26, dBase "Russian OEM", or 0x65, the FoxPro number) keeps
// its text in 866: its character fields are translated to 1251 when read and back to 866
// when written, while keys, locate and key search work on the file's own bytes.
//
// The translation is a permutation of the 256 byte values, so it loses nothing either way:
// ASCII stays as it is, every character both code pages hold (the Cyrillic letters, Ё and ё
// included, and № ° · ¤ Є є Ї ї Ў ў, the no-break space) maps to itself, and the 51
// characters of 866 that 1251 lacks (box drawing, shades, blocks, ∙ √ ■) are paired, in the
// order of their byte values, with the 51 byte values of 1251 that 866 lacks (Ђ Ѓ ‚ ѓ „ …
// † ‡ € ‰ Љ ‹ … ѕ and the unassigned 0x98). Such a character shows as its partner in the
// program, and a value read and written back keeps its bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dbe {

enum class CodePage : uint8_t { Windows1251, Dos866 };

inline constexpr uint8_t kDos866Driver = 0x26;  // what we write into a 866 table's header

// The code page of a table's text by its language driver byte: 0x26 and 0x65 are 866; 0 (no
// driver recorded) means the configured LANGDRIVER (see config.h); every other byte is 1251.
CodePage codePageOfDriver(uint8_t languageDriver);
// The same, with 0 meaning noDriver when one is given (a table opened with a code page for
// that case, see Table::setNoDriverCodePage).
CodePage codePageOfDriver(uint8_t languageDriver, std::optional<CodePage> noDriver);

// Upper case as a table of the 256 bytes: for 1251 as cp1251::upper; for 866 a-z, а-я, ё
// and the pairs Є/є, Ї/ї, Ў/ў, every other byte unchanged.
const std::array<unsigned char, 256>& upperTable(CodePage cp);

namespace cp866 {

unsigned char toCp1251(unsigned char c);
unsigned char fromCp1251(unsigned char c);
void toCp1251(std::string& s);  // in place
void fromCp1251(std::string& s);
std::string fromCp1251(std::string_view s);
// Upper case in 866 bytes.
std::string upper(std::string_view s);

}  // namespace cp866
}  // namespace dbe
