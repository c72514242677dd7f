/*
 * Keeps dates as serial day counts with 1899-12-30 as day 0. It converts them to and from calendar
 * dates with era arithmetic over 400-year cycles of 146097 days, and to and from the eight-digit
 * YYYYMMDD text of DBF fields. fromYmd checks the year range 1 to 9999 and the day against
 * daysInMonth before converting, and both fromDbf and today go through it.
 */
#include "dbe/date.h"

#include <chrono>
#include <cstdio>

namespace dbe {
namespace {

// Days from civil (proleptic Gregorian), counted so that 1970-01-01 is 0.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Counting March as the first month puts the leap day at the end of the year. Example
    // 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 134685 + 92 - 3 + 306 = 135080, and 584388
    // + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

// 1899-12-30 relative to 1970-01-01.
constexpr int64_t kZeroOffset = -25569;

}  // namespace

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) return 0;
    return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

std::optional<Date> Date::fromYmd(int y, int m, int d) {
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return std::nullopt;
    return Date(static_cast<int32_t>(daysFromCivil(y, unsigned(m), unsigned(d)) - kZeroOffset));
}

// 2415019 is the Julian day number of serial 0, 1899-12-30.
Date Date::fromJulianDay(int64_t jdn) { return Date(static_cast<int32_t>(jdn - 2415019)); }

Date Date::today() {
    using namespace std::chrono;
    auto now = system_clock::to_time_t(system_clock::now());
    std::tm tm{};
    localtime_r(&now, &tm);
    // The dereference relies on the local date lying in fromYmd's year range.
    return *fromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

void Date::ymd(int& y, int& m, int& d) const { civilFromDays(serial_ + kZeroOffset, y, m, d); }

std::string Date::toDbf() const {
    int y, m, d;
    ymd(y, m, d);
    char buf[16];
    // y % 10000 keeps the year to at most four digits.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y % 10000, m, d);
    return buf;
}

std::optional<Date> Date::fromDbf(std::string_view s) {
    if (s.size() != 8) return std::nullopt;
    int v[3] = {0, 0, 0};
    const int len[3] = {4, 2, 2};
    size_t p = 0;
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < len[k]; ++i, ++p) {
            // Only ASCII digits are accepted, so blanks or signs give nullopt; "19991231" reads as
            // 1999, 12, 31 and is then checked by fromYmd.
            if (s[p] < '0' || s[p] > '9') return std::nullopt;
            v[k] = v[k] * 10 + (s[p] - '0');
        }
    return fromYmd(v[0], v[1], v[2]);
}

}  // namespace dbe
