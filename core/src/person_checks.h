// The checks behind the red captions of the record windows: names, dates and digit strings
// are judged under a mode that says how much a missing or malformed value matters.
//
//   mode            blank   malformed   good
//   0 required        1         1         0
//   1 expected        2         2         0
//   2 optional        0         2         0     (modes above 2 act as 2)
//
// Each check hands the colour for the caption to an optional painter: the valid colour for
// result 0, the invalid colour otherwise. The windows pass black and red.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "dbe/date.h"

namespace dk {

using CheckMode = uint8_t;
inline constexpr CheckMode kCheckRequired = 0;
inline constexpr CheckMode kCheckExpected = 1;
inline constexpr CheckMode kCheckOptional = 2;

enum class CheckResult : int { Valid = 0, Error = 1, Warning = 2 };

// 0xRRGGBB.
using CaptionColor = uint32_t;
inline constexpr CaptionColor kColorBlack = 0x000000;
inline constexpr CaptionColor kColorRed = 0xFF0000;

using CaptionPainter = std::function<void(CaptionColor)>;

enum class ValueState { Blank, Malformed, Good };

// The table above.
CheckResult CheckResultFor(CheckMode mode, ValueState state);
// The caption colour of a result.
CaptionColor CheckColor(CheckResult result, CaptionColor valid = kColorBlack,
                        CaptionColor invalid = kColorRed);

// Good: Cyrillic letters (not Ё/ё), blanks, points and hyphens only; examined untrimmed.
CheckResult CheckNameText(std::string_view value, CheckMode mode, const CaptionPainter& paint = {},
                          CaptionColor valid = kColorBlack, CaptionColor invalid = kColorRed);
// Blank also when it is an untouched date field (blanks and exactly two points). Good when
// it is a date in the short date format, without inner blanks, not later than latest.
// Paints black for 0 and red otherwise.
CheckResult CheckDateText(std::string_view value, CheckMode mode, dbe::Date latest,
                          const CaptionPainter& paint = {});
// Good: exactly length characters (length 0: any length), each from lo to hi by code;
// not trimmed, so a blank beside the digits makes the value malformed.
CheckResult CheckDigitText(std::string_view value, int length, char lo, char hi, CheckMode mode,
                           const CaptionPainter& paint = {}, CaptionColor valid = kColorBlack,
                           CaptionColor invalid = kColorRed);

}  // namespace dk
