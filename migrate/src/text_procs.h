// The small text procedures of migr32 (its own; it shares no code with gorn32).
#pragma once

#include <string>
#include <string_view>

namespace migr {

// 1-based position of the last occurrence of sub in text (overlapping ones count); 0 when
// there is none or sub is empty.
int LastPos(std::string_view sub, std::string_view text);
// count copies of c; empty for a count of 0 or less.
std::string ReplicateChar(char c, int count);
// text without blanks at both ends.
std::string TrimBlanks(std::string_view text);
// The trimmed text preceded by as many fill characters as bring it to width; a trimmed text
// of width characters or more comes back trimmed and uncut.
std::string PadLeft(std::string_view text, char fill, int width);

}  // namespace migr
