// Calendar dates as the programs use them: a day number counted from the zero date 30.12.1899
// (day 0), the convention of the platform the programs were written for. A blank date field
// reads as day 0; whether a field is empty is reported separately.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dbe {

class Date {
public:
    constexpr Date() = default;
    constexpr explicit Date(int32_t serial) : serial_(serial) {}

    static std::optional<Date> fromYmd(int year, int month, int day);  // nullopt if invalid
    static Date fromJulianDay(int64_t jdn);
    static Date today();

    constexpr int32_t serial() const { return serial_; }
    int64_t julianDay() const { return int64_t(serial_) + 2415019; }
    void ymd(int& year, int& month, int& day) const;

    // "YYYYMMDD" as stored in a dBase date field; nullopt for text that is no valid date.
    std::string toDbf() const;
    static std::optional<Date> fromDbf(std::string_view eightChars);

    friend constexpr bool operator==(Date a, Date b) = default;
    friend constexpr auto operator<=>(Date a, Date b) = default;

private:
    int32_t serial_ = 0;
};

inline constexpr Date kZeroDate{0};  // 30.12.1899

bool isLeapYear(int year);
int daysInMonth(int year, int month);

}  // namespace dbe
