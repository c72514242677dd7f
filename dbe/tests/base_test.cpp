// Engine basics: code page, dates, process formats, numeric and date keys.
#include <gtest/gtest.h>

#include "dbe/cp1251.h"
#include "dbe/date.h"
#include "dbe/formats.h"
#include "dbe/keys.h"

using namespace dbe;

// Formats the first n bytes of k as two-digit upper-case hex pairs separated by spaces, so
// "\x36\x0D" with n = 2 gives "36 0D". The caller must pass a k at least n bytes long.
static std::string hex(const std::string& k, size_t n) {
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += d[static_cast<unsigned char>(k[i]) >> 4];
        s += d[static_cast<unsigned char>(k[i]) & 15];
    }
    return s;
}

TEST(Cp1251, UpperCoversCyrillicAndYo) {
    EXPECT_EQ(cp1251::upper(cp1251::fromUtf8("иванов ёлкин abc")), cp1251::fromUtf8("ИВАНОВ ЁЛКИН ABC"));
    // upper() raises Cyrillic letters including ё, while upperLatin() leaves Cyrillic letters as
    // they are.
    EXPECT_EQ(cp1251::upperLatin(cp1251::fromUtf8("abc где")), cp1251::fromUtf8("ABC где"));
    // Each of the 256 byte values must survive a trip to UTF-8 and back unchanged.
    for (int b = 0; b < 256; ++b) {
        std::string one(1, static_cast<char>(b));
        EXPECT_EQ(cp1251::fromUtf8(cp1251::toUtf8(one)), one) << b;
    }
}

TEST(Dates, SerialAndJulianDays) {
    struct Row { int y, m, d; int32_t serial; int64_t jdn; const char* text; };
    // The serial count and the Julian day move together: 30.12.1899 and 01.01.1900 differ by 2 in
    // both, since 2415021 - 2415019 = 2.
    const Row rows[] = {{1899, 12, 30, 0, 2415019, "30.12.1899"},
                        {1900, 1, 1, 2, 2415021, "01.01.1900"},
                        {2000, 1, 1, 36526, 2451545, "01.01.2000"},
                        {1, 1, 1, -693593, 1721426, "01.01.0001"}};
    for (const auto& r : rows) {
        auto d = Date::fromYmd(r.y, r.m, r.d);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->serial(), r.serial);
        EXPECT_EQ(d->julianDay(), r.jdn);
        EXPECT_EQ(formatDate(*d), r.text);
        EXPECT_EQ(parseDate(r.text), d);
    }
    // An impossible day, a short form and trailing characters are all refused.
    EXPECT_FALSE(parseDate("31.02.1970"));
    EXPECT_FALSE(parseDate("1.1"));
    EXPECT_FALSE(parseDate("01.01.2000x"));
    EXPECT_EQ(Date::fromDbf("20240728")->toDbf(), "20240728");
    // A blank date field of eight spaces yields no date.
    EXPECT_FALSE(Date::fromDbf("        "));
}

TEST(Formats, Numbers) {
    // Output uses a decimal comma and drops a trailing ",0". Parsing trims spaces and takes either
    // separator, but refuses a second separator.
    EXPECT_EQ(formatFloat(12.5), "12,5");
    EXPECT_EQ(formatFloat(1), "1");
    EXPECT_EQ(formatFloat(-0.25), "-0,25");
    EXPECT_EQ(parseFloat(" -12,5 "), -12.5);
    EXPECT_EQ(parseFloat("3.25"), 3.25);
    EXPECT_FALSE(parseFloat("1,2,3"));
    EXPECT_FALSE(parseFloat("abc"));
    EXPECT_FALSE(parseFloat(""));
    EXPECT_EQ(parseInteger("  42"), 42);
    EXPECT_FALSE(parseInteger("4 2"));
}

TEST(Keys, NumericEncodingOfTheKnownRows) {
    struct Row { const char* text; const char* bytes; };
    const Row rows[] = {{"0", "34 01 00 00 00"},      {"1", "35 05 10 00 00"},
                        {"5", "35 05 50 00 00"},      {"10", "36 05 10 00 00"},
                        {"13", "36 09 13 00 00"},     {"100", "37 05 10 00 00"},
                        {"123", "37 0D 12 30 00"},    {"-1", "35 85 10 00 00"},
                        {"12.5", "36 0D 12 50 00"},   {"-12.5", "36 8D 12 50 00"},
                        {"0.5", "34 05 50 00 00"},    {"0.05", "33 05 50 00 00"},
                        {"15940", "39 11 15 94 00"},  {"20543", "39 15 20 54 30"},
                        {"  1234567.89", "3B 25 12 34 56"}, {"", "34 01 00 00 00"}};
    // Only the first 5 bytes of each key are compared. The empty text must give the same bytes as
    // "0".
    for (const auto& r : rows) EXPECT_EQ(hex(keys::numericKeyFromText(r.text), 5), r.bytes) << r.text;
    EXPECT_EQ(hex(keys::numericKey(12.5), 5), "36 0D 12 50 00");
    EXPECT_EQ(keys::numericKeyValue(reinterpret_cast<const uint8_t*>(keys::numericKeyFromText("-12.5").data())), -12.5);
}

TEST(Keys, NumericCompareByValueWhateverTheDigitCount) {
    // The dBase-for-DOS form stores 10 with a digit count of 10.
    std::string dos10(12, '\0');
    dos10[0] = 0x36;
    dos10[1] = 0x29;
    dos10[2] = 0x10;
    auto k = [](const char* t) { return keys::numericKeyFromText(t); };
    auto cmp = [](const std::string& a, const std::string& b) {
        return keys::compareNumeric(reinterpret_cast<const uint8_t*>(a.data()),
                                    reinterpret_cast<const uint8_t*>(b.data()));
    };
    // Keys with different digit counts must compare by the value they hold.
    EXPECT_EQ(cmp(dos10, k("10")), 0);
    EXPECT_LT(cmp(k("0"), k("0.05")), 0);
    EXPECT_LT(cmp(k("-5"), k("0")), 0);
    EXPECT_LT(cmp(k("-12.5"), k("-1")), 0);
    EXPECT_LT(cmp(k("9"), k("10")), 0);
    EXPECT_LT(cmp(k("99"), k("100")), 0);
    EXPECT_GT(cmp(k("1000000"), k("999999")), 0);
}

TEST(Keys, DateKeys) {
    EXPECT_EQ(hex(keys::dateKey(2451545), 8), "00 00 00 80 2C B4 42 41");
    EXPECT_EQ(hex(keys::dateKey(keys::kEmptyDateKey), 8), "9C 75 00 88 3C E4 37 7E");
    // The keys built from 0 and from 1e300 must compare equal, and the key from 0 must sort after
    // a real date.
    auto a = keys::dateKey(2451545), b = keys::dateKey(2444606), e = keys::dateKey(0), e2 = keys::dateKey(1e300);
    auto p = [](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
    EXPECT_GT(keys::compareDate(p(a), p(b)), 0);
    EXPECT_GT(keys::compareDate(p(e), p(a)), 0);  // empty dates sort last
    EXPECT_EQ(keys::compareDate(p(e), p(e2)), 0);
}
