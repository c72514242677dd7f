// Text, comma-list and character procedures shared by every part of gorn32 (unit Dk_proc).
// Texts are single-byte Windows-1251 strings; positions count from 1, 0 means "none".
// "Blank" characters are the codes 0 to 32 (blanks and control characters).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dbe/date.h"

namespace dk {

// Both ends cut of blanks and control characters (codes 0 to 32).
std::string_view TrimText(std::string_view s);
std::string_view TrimLeftText(std::string_view s);
std::string_view TrimRightText(std::string_view s);

// Comma lists: items are written with ",  " after every item but the last and read with
// blanks trimmed, so the blanks after a comma never belong to an item.

// Item n (from 1) of the comma list, trimmed; an item beyond the last one is empty.
std::string GetListItem(std::string_view text, int n);
// The same item as a decimal integer (optional sign). An empty or non-numeric item, or one
// beyond the 32-bit range, raises dbe::Error InvalidConversion
// "'<item>' is not a valid integer value".
int32_t GetListItemInt(std::string_view text, int n);
// The items in order, each but the last followed by ",  ".
std::string JoinList(const std::vector<std::string>& items);
// The greatest number 1 to 10 whose item is not blank; 0 when none is (or the text is blank).
int LastFilledItem(std::string_view text);

// Position of the last occurrence of what in text (overlapping ones count); 0 if none.
int LastPos(std::string_view what, std::string_view text);
// Where a comma list is broken for a line of about n characters: the position after the last
// comma at or before position n + 2; 1 when none of the first n + 2 characters is a comma.
int CommaCutPos(std::string_view text, int n);
// The text between the first opening character and the next closing character after it.
// '#' as the opening character means the start of the text, as the closing one its end.
// Empty when a needed delimiter is missing (a closing character other than '#' that does not
// occur in the text at all gives empty too).
std::string ExtractBetween(std::string_view text, char open, char close);

// count copies of c; empty for a count of 0 or less.
std::string ReplicateChar(char c, int count);
// The trimmed text with fill characters before it up to the width; a longer text is not cut.
std::string PadLeft(std::string_view text, char fill, int width);
// The decimal text of the text's integer value plus step. The value is that of optional
// leading blanks, an optional sign and decimal digits (or '$' and hexadecimal digits) up to
// the end of the text; anything else (trailing blanks, an empty text, a value beyond the
// 32-bit signed range) counts as 0. So "9 " gives "1" for step 1.
std::string IncStr(std::string_view text, int step);
std::string IfStr(std::string_view a, std::string_view b, bool condition);
int IfInt(int a, int b, bool condition);

// Character tests.
bool IsBlank(std::string_view text);
// length 0 or the text's length, and every character from lo to hi by code.
bool CheckCharRange(std::string_view text, int length, char lo, char hi);
// Every character a Cyrillic letter (bytes 192-255; not Ё/ё) or one of the allowed ones.
bool CheckCyrText(std::string_view text, std::string_view allowed);
// Every character of the text occurs in the set; an empty text consists of any set.
bool ConsistsOf(std::string_view text, std::string_view set);
// Only fill characters and exactly count separators, anywhere ("  .  .    " for ' ', '.', 2).
bool IsBlankMask(std::string_view text, char fill, char separator, int count);
// The trimmed text is a date in the process short date format, holds no blank, and is not
// later than latest. Never throws.
bool IsValidDate(std::string_view text, dbe::Date latest);

inline bool IsCyrLetter(unsigned char c) { return c >= 192; }

}  // namespace dk
