// The process-wide formats: one place that every date and number conversion of both programs
// and of the engine uses. Set once at program start; the defaults are the programs' values.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dbe/date.h"

namespace dbe {

struct Formats {
    std::string shortDateFormat = "dd.mm.yyyy";
    char dateSeparator = '.';
    char decimalSeparator = ',';
    char thousandSeparator = ' ';
};

Formats& processFormats();

// Date as text in the short date format ("30.12.1899" for day 0).
std::string formatDate(Date d);
// Text in the short date format (day, month, year in the order of the format, separated by
// the date separator; a two-digit year counts from 1900 below 50 ... as the platform did:
// 00-49 -> 20xx, 50-99 -> 19xx). Leading and trailing blanks are ignored. nullopt if invalid.
std::optional<Date> parseDate(std::string_view text);

// A number as text: the shortest form with up to 15 significant digits, the process decimal
// separator, no thousands separators ("12,5", "1", "-0,25").
std::string formatFloat(double v);
// Text to number: blanks around it ignored, optional sign, digits with the process decimal
// separator (a point is accepted too), optional exponent. nullopt if not a number.
std::optional<double> parseFloat(std::string_view text);
// Integer text (optional blanks and sign); nullopt if not an integer in range.
std::optional<long long> parseInteger(std::string_view text);

}  // namespace dbe
