// Person data checks and texts.
#include <gtest/gtest.h>

#include <map>

#include "dbe/cp1251.h"
#include "dbe/error.h"
#include "person_checks.h"
#include "person_texts.h"

using namespace dk;
using dbe::cp1251::fromUtf8;

namespace {

// Collects every colour the checker paints, so a test can check it paints exactly once and with
// which colour.
struct Painted {
    std::vector<CaptionColor> colors;
    CaptionPainter painter() {
        // The lambda captures this, so the Painted object must outlive every call of the painter
        // it returns.
        return [this](CaptionColor c) { colors.push_back(c); };
    }
};

// Lookup by exact code; a code not in the map gives nullopt, which the '99' row of the document
// test relies on.
struct Book : DocumentBook {
    std::map<std::string, DocumentKind> kinds;
    std::optional<DocumentKind> FindDocument(std::string_view code) override {
        const auto it = kinds.find(std::string(code));
        if (it == kinds.end()) return std::nullopt;
        return it->second;
    }
};

// Counts reads of the home country code and, when fail is set, throws NoSuchTable so the test can
// see IsHomeCountry let the error through.
struct Settings : HomeCountrySource {
    std::string home;
    bool fail = false;
    int reads = 0;
    std::string HomeCountryCode() override {
        ++reads;
        if (fail) throw dbe::Error(dbe::code::NoSuchTable, {"UPI32.DBF"});
        return home;
    }
};

}  // namespace

TEST(PersonChecks, NamesUnderEveryMode) {
    struct Row {
        std::string value;
        // Expected result per check mode 0 to 2; 0 means accepted, and empty or blank text is
        // accepted only in mode 2.
        int mode0, mode1, mode2;
    };
    const Row rows[] = {{fromUtf8("Анна-Мария"), 0, 0, 0},
                        {fromUtf8("Иванов Петр С."), 0, 0, 0},
                        {"Anna", 1, 2, 2},
                        {"", 1, 2, 0},
                        {" \t ", 1, 2, 0},
                        {fromUtf8("Алёна"), 1, 2, 2},
                        {fromUtf8("Иванов2"), 1, 2, 2},
                        {fromUtf8("Иванов,"), 1, 2, 2}};
    for (const auto& r : rows) {
        const int expected[] = {r.mode0, r.mode1, r.mode2, r.mode2};  // mode 3 acts as 2
        for (CheckMode m = 0; m <= 3; ++m) {
            Painted p;
            const CheckResult res = CheckNameText(r.value, m, p.painter(), 0x111111, 0x222222);
            EXPECT_EQ(int(res), expected[m]) << r.value << " mode " << int(m);
            ASSERT_EQ(p.colors.size(), 1u);
            // The checker paints the first colour given for result 0 and the second for any other
            // result.
            EXPECT_EQ(p.colors[0], expected[m] == 0 ? 0x111111u : 0x222222u);
        }
    }
    // The painter and colours may be left out; Latin letters are still an error under
    // kCheckRequired.
    EXPECT_EQ(CheckNameText("Anna", kCheckRequired), CheckResult::Error);  // no painter
}

TEST(PersonChecks, DatesAndDigits) {
    // today is fixed so that 16.12.2026 is one day in the future, rejected with 2, and 15.12.2026
    // is today itself, accepted.
    const dbe::Date today = *dbe::Date::fromYmd(2026, 12, 15);
    struct Date {
        std::string value;
        CheckMode mode;
        int result;
    };
    // The blank mask '  .  .    ' behaves like an empty value: 0 in mode 2, 2 in mode 1, 1 in mode
    // 0; a partly filled mask is an error.
    const Date dates[] = {{"  .  .    ", 2, 0}, {"  .  .    ", 1, 2}, {"  .  .    ", 0, 1},
                          {"", 2, 0},           {"31.02.1970", 2, 2}, {"31.02.1970", 0, 1},
                          {"16.12.2026", 2, 2}, {"15.12.2026", 0, 0}, {"01.01.1970", 1, 0},
                          {"1 .01.1970", 2, 2}, {" 1.  .    ", 2, 2}};
    for (const auto& d : dates) {
        Painted p;
        EXPECT_EQ(int(CheckDateText(d.value, d.mode, today, p.painter())), d.result)
            << d.value << " mode " << int(d.mode);
        ASSERT_EQ(p.colors.size(), 1u);
        EXPECT_EQ(p.colors[0], d.result == 0 ? kColorBlack : kColorRed) << d.value;
    }

    struct Digits {
        std::string value;
        int length;
        CheckMode mode;
        int result;
    };
    // With a length the digits must fill it exactly, so 11 digits or a trailing space fail; with
    // length 0 any count of digits passes but a letter still fails.
    const Digits digits[] = {{"12345678901", 12, 2, 2},
                             {"", 12, 2, 0},
                             {"123456789012 ", 12, 2, 2},
                             {"123456789012", 12, 2, 0},
                             {"123456789012", 12, 0, 0},
                             {"", 4, 0, 1},
                             {"77 1", 4, 1, 2},
                             {"7701", 4, 1, 0},
                             {"1", 0, 0, 0},
                             {"12a", 0, 0, 1}};
    for (const auto& d : digits) {
        Painted p;
        EXPECT_EQ(int(CheckDigitText(d.value, d.length, '0', '9', d.mode, p.painter())), d.result)
            << d.value;
        EXPECT_EQ(p.colors.at(0), d.result == 0 ? kColorBlack : kColorRed);
    }
}

TEST(PersonTexts, DocumentText) {
    Book book;
    book.kinds["21"] = {fromUtf8("Паспорт"), "99 99 999999"};
    book.kinds["01"] = {fromUtf8("Паспорт гражданина СССР"), "R-XX 999999"};
    book.kinds["07"] = {fromUtf8("Военный билет"), ""};
    struct Row {
        std::string code, number, text;
    };
    // A code missing from the book leaves an empty kind name before ' № '; an empty or blank code
    // gives an empty text whatever the number.
    const Row rows[] = {{"21", "45 01 123456", " Паспорт № 45 01 123456"},
                        {"01", "IV-МЮ 123456", " Паспорт гражданина СССР сер. № IV-МЮ 123456"},
                        {"07", "АБ 1234567", " Военный билет № АБ 1234567"},
                        {"99", "12", "  № 12"},  // a code the book lacks
                        {"", "45 01 123456", ""},
                        {"  ", "1", ""},
                        {"21", " 1 ", " Паспорт №  1 "}};
    for (const auto& r : rows)
        EXPECT_EQ(GetDocumentText(book, r.code, fromUtf8(r.number)), fromUtf8(r.text)) << r.code;
}

TEST(PersonTexts, HomeCountryAndShortName) {
    Settings s;
    s.home = "643";
    EXPECT_TRUE(IsHomeCountry(s, ""));
    EXPECT_TRUE(IsHomeCountry(s, "643"));
    EXPECT_FALSE(IsHomeCountry(s, "804"));
    EXPECT_FALSE(IsHomeCountry(s, "643 "));  // compared exactly
    // Four calls made four reads: the setting is read even for the empty code.
    EXPECT_EQ(s.reads, 4);
    s.fail = true;
    EXPECT_THROW(IsHomeCountry(s, "643"), dbe::Error);

    struct Row {
        const char *surname, *name, *patronymic, *text;
    };
    // Surname, two spaces, then the initials each followed by a dot; a blank patronymic adds
    // nothing, and an empty name still leaves its dot.
    const Row rows[] = {{"Иванов", "Петр", "Сидорович", "Иванов  П.С."},
                        {"Иванов", "Петр", "", "Иванов  П."},
                        {"Иванов", "Петр", "  ", "Иванов  П."},
                        {"Иванов", "", "", "Иванов  ."},
                        {"", "", "", "  ."}};
    for (const auto& r : rows)
        EXPECT_EQ(ShortFIO(fromUtf8(r.surname), fromUtf8(r.name), fromUtf8(r.patronymic)),
                  fromUtf8(r.text))
            << r.text;
}
