// Text, comma-list and character procedures.
#include "text_procedures.h"

#include <gtest/gtest.h>

#include "dbe/cp1251.h"
#include "dbe/error.h"

using namespace dk;
using dbe::cp1251::fromUtf8;

// Items are numbered from 1, and the blanks and tabs around each are trimmed. A number past the
// last item gives "", and so does an empty item between two commas. A leading comma makes item 1
// empty.
TEST(DkProcText, CommaListItems) {
    const std::string list = "0,  10,  20";
    struct Row {
        std::string text;
        int n;
        std::string item;
    };
    const Row rows[] = {{list, 1, "0"},
                        {list, 2, "10"},
                        {list, 3, "20"},
                        {list, 4, ""},
                        {"", 1, ""},
                        {" a ,\t b\t,c", 2, "b"},
                        {"643,  ,  77,  ,  ", 2, ""},
                        {"643,  ,  77,  ,  ", 3, "77"},
                        {",x", 1, ""},
                        {",x", 2, "x"}};
    for (const auto& r : rows) EXPECT_EQ(GetListItem(r.text, r.n), r.item) << r.text << " " << r.n;

    // A leading '+' or '-' is accepted, so "+3" reads as 3 and "-7" as -7.
    EXPECT_EQ(GetListItemInt(list, 2), 10);
    EXPECT_EQ(GetListItemInt("-7,  +3", 2), 3);
    EXPECT_EQ(GetListItemInt("-7,  +3", 1), -7);
    // Each case is "text|n". They cover an item past the end (item 4), a non-digit, 2147483648
    // (beyond the int range), an inner blank and a hex prefix. The message quotes the item as
    // GetListItem returns it, so the missing item 4 gives "''".
    for (const char* bad : {"0,  10,  20|4", "x1|1", "2147483648|1", "1 2|1", "0x10|1"}) {
        const std::string s = bad;
        const auto bar = s.find('|');
        const std::string text = s.substr(0, bar);
        const int n = std::stoi(s.substr(bar + 1));
        try {
            GetListItemInt(text, n);
            ADD_FAILURE() << "no error for " << s;
        } catch (const dbe::Error& e) {
            EXPECT_EQ(e.code(), dbe::code::InvalidConversion);
            EXPECT_EQ(std::string(e.what()),
                      "'" + GetListItem(text, n) + "' is not a valid integer value");
        }
    }

    // Items are joined with a comma and two blanks. Because reading trims those blanks, empty and
    // Cyrillic items come back unchanged.
    EXPECT_EQ(JoinList({"a", "b", "c"}), "a,  b,  c");
    EXPECT_EQ(JoinList({"only"}), "only");
    // A written list reads back item by item.
    const std::vector<std::string> items = {"643", "", "77", fromUtf8("Тверская"), "1"};
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(GetListItem(JoinList(items), int(i) + 1), items[i]);

    struct Filled {
        std::string text;
        int last;
    };
    // The result is the number of the last non-blank item, or 0 when there is none. Only the first
    // 10 items count: in ",,,,,,,,,x" the x is item 10, but with one more comma it becomes item 11
    // and the result is 0.
    const Filled filled[] = {{"643,  ,  77,  ,  ", 3},
                             {"", 0},
                             {" ,  ,  ", 0},
                             {",,,,,,,,,x", 10},
                             {",,,,,,,,,,x", 0},  // item 11 lies beyond the address
                             {"a", 1}};
    for (const auto& f : filled) EXPECT_EQ(LastFilledItem(f.text), f.last) << f.text;
}

TEST(DkProcText, PositionsAndCuts) {
    struct Last {
        std::string what, text;
        int pos;
    };
    // The position of the last occurrence, counted from 1. Overlaps count, so "aa" in "aaa" gives
    // 2. An empty pattern gives 0. 603 is 300 + 2 + 300 + 1, which shows that texts longer than
    // 255 characters work.
    const Last last[] = {{"aa", "aaa", 2},
                         {"b", "abcb", 4},
                         {"x", "abc", 0},
                         {"", "abc", 0},
                         {"ab", std::string(300, 'c') + "ab" + std::string(300, 'c') + "ab", 603}};
    for (const auto& l : last) EXPECT_EQ(LastPos(l.what, l.text), l.pos) << l.what;

    struct Cut {
        std::string text;
        int n, pos;
    };
    // The commas sit at 5 and 12. The cases fit this rule: the position just after the last comma
    // within the first n+2 characters, else 1. So n=10 reaches the comma at 12 and gives 13, n=9
    // stops at 11 and gives 6, and n=2 finds none and gives 1.
    const Cut cuts[] = {{"aaaa,  bbbb,  cccc", 8, 6}, {"aaaa,  bbbb,  cccc", 3, 6},
                        {"aaaa,  bbbb,  cccc", 2, 1}, {"aaaa,  bbbb,  cccc", 10, 13},
                        {"aaaa,  bbbb,  cccc", 9, 6}, {"abc", 8, 1}};
    for (const auto& c : cuts) EXPECT_EQ(CommaCutPos(c.text, c.n), c.pos) << c.text << " " << c.n;

    struct Between {
        std::string text;
        char open, close;
        std::string out;
    };
    const std::string head = "CAPTION  [DK_B]  (KD32.DBF) $27 ";
    // '#' as the opening character means the start of the text, and '#' as the closing one means
    // its end. The result runs from the first opening character to the next closing one after it.
    // With no closing character the result is "", and text before the closing one keeps its blanks
    // ("CAPTION  ").
    const Between between[] = {{"a(b)c", '#', '#', "a(b)c"},
                               {"a(bc", '(', ')', ""},
                               {head, '#', '[', "CAPTION  "},
                               {head, '[', ']', "DK_B"},
                               {head, '(', ')', "KD32.DBF"},
                               {head, '$', ' ', "27"},
                               {head, '#', ' ', "CAPTION"},
                               {"x)(y", '(', ')', ""},     // no closing one after the opening
                               {"abc", '[', '#', ""},      // opening missing
                               {"ab[cd", '[', '#', "cd"},  // rest of the text
                               {"NOM ^INT32(11)", '^', '(', "INT32"},
                               {"T <A+B> x>", '<', '>', "A+B"},
                               {"", '#', '#', ""}};
    for (const auto& b : between)
        EXPECT_EQ(ExtractBetween(b.text, b.open, b.close), b.out)
            << b.text << " " << b.open << b.close;
}

TEST(DkProcText, FillingAndKeys) {
    // A zero or negative count gives an empty string.
    EXPECT_EQ(ReplicateChar('-', 3), "---");
    EXPECT_EQ(ReplicateChar('-', 0), "");
    EXPECT_EQ(ReplicateChar('-', -2), "");

    struct Pad {
        std::string text;
        char fill;
        int width;
        std::string out;
    };
    // Blanks, tabs, CR and LF are trimmed before padding. A text already as wide as the width, or
    // wider, is returned whole.
    const Pad pads[] = {{" 12 ", '0', 5, "00012"},
                        {"123456", '0', 5, "123456"},
                        {"12345", '0', 5, "12345"},
                        {"", ' ', 3, "   "},
                        {"\t7\r\n", ' ', 2, " 7"}};
    for (const auto& p : pads) EXPECT_EQ(PadLeft(p.text, p.fill, p.width), p.out) << p.text;

    struct Inc {
        std::string text;
        int step;
        std::string out;
    };
    // Only leading blanks are allowed. Any other text reads as 0, so the result is the step itself
    // ("9 " and "$" both give 1). '$' starts a hex number, so "$1F" is 31 and gives 32. Parsing is
    // limited to the int range, and "2147483648" gives 1. The sum is not limited: 2147483647 plus
    // 1 gives "2147483648".
    const Inc incs[] = {{"       9", 1, "10"},
                        {"9 ", 1, "1"},  // trailing blank: counts as 0
                        {"", 1, "1"},
                        {"000123", 1, "124"},
                        {"-5", 1, "-4"},
                        {"+5", 2, "7"},
                        {" -", 1, "1"},
                        {"$1F", 1, "32"},
                        {"$", 1, "1"},
                        {"12a", 1, "1"},
                        {"1 2", 1, "1"},
                        {"2147483647", 1, "2147483648"},
                        {"2147483648", 1, "1"},
                        {"-2147483648", 1, "-2147483647"},
                        {"-2147483649", 1, "1"},
                        {"$80000000", 1, "1"},
                        {"10", -1, "9"},
                        {"\t9", 1, "1"}};  // only blanks may lead
    for (const auto& i : incs) EXPECT_EQ(IncStr(i.text, i.step), i.out) << "[" << i.text << "]";

    // The first value is chosen when the condition is true, the second when it is false.
    EXPECT_EQ(IfStr("a", "b", true), "a");
    EXPECT_EQ(IfStr("a", "b", false), "b");
    EXPECT_EQ(IfInt(1, 2, true), 1);
    EXPECT_EQ(IfInt(1, 2, false), 2);
}

TEST(DkProcText, CharacterTests) {
    // Blanks, tabs, CR, LF and NUL count as blank, and an empty text is blank. The no-break space
    // 0xA0 is not.
    EXPECT_TRUE(IsBlank(""));
    EXPECT_TRUE(IsBlank(std::string(" \t\r\n\0 ", 6)));
    EXPECT_FALSE(IsBlank(" . "));
    EXPECT_FALSE(IsBlank("\xA0"));  // no-break space is a character

    struct Range {
        std::string text;
        int len;
        char lo, hi;
        bool ok;
    };
    // A length of 0 skips the length check, so "" passes. Otherwise the text must have exactly
    // that length, and every character must lie from lo to hi inclusive, so "12 " fails on its
    // blank.
    const Range ranges[] = {{"123", 0, '0', '9', true},        {"123", 4, '0', '9', false},
                            {"123", 3, '0', '9', true},        {"12 ", 3, '0', '9', false},
                            {"", 0, '0', '9', true},           {"", 2, '0', '9', false},
                            {"\xFF", 1, '\xC0', '\xFF', true}, {"a", 1, '\xC0', '\xFF', false}};
    for (const auto& r : ranges)
        EXPECT_EQ(CheckCharRange(r.text, r.len, r.lo, r.hi), r.ok) << r.text << " " << r.len;

    struct Cyr {
        std::string text, allowed;
        bool ok;
    };
    // Ё and ё are accepted only when listed in the allowed characters. Latin letters fail, an
    // empty text passes, and a blank is refused unless it is allowed.
    const Cyr cyrs[] = {{fromUtf8("Иванов-Петров"), " .-", true},
                        {fromUtf8("Ёлкин"), " .-", false},
                        {fromUtf8("Ёлкин"), fromUtf8(" .-Ё"), true},
                        {fromUtf8("ёлка"), " .-", false},
                        {fromUtf8("Анна Мария"), "", false},
                        {"", "", true},
                        {"Anna", " .-", false}};
    for (const auto& c : cyrs) EXPECT_EQ(CheckCyrText(c.text, c.allowed), c.ok) << c.text;

    // True when every character of the text is one of the set. An empty text always passes, and a
    // non-empty text fails against an empty set.
    EXPECT_TRUE(ConsistsOf("", "X09 "));
    EXPECT_TRUE(ConsistsOf("99 999999", "X09 "));
    EXPECT_FALSE(ConsistsOf("R-99", "X09 "));
    EXPECT_FALSE(ConsistsOf("x", ""));

    struct Mask {
        std::string text;
        int count;
        bool ok;
    };
    // True when the text holds only fill characters and exactly count separators. Three dots fail
    // for count 2, and "" passes for count 0.
    const Mask masks[] = {
        {"  .  .    ", 2, true}, {"  .1 .    ", 2, false}, {"  .  .    ", 1, false}, {"", 0, true},
        {"", 2, false},          {"..", 2, true},          {"  .  .  .", 2, false}};
    for (const auto& m : masks) EXPECT_EQ(IsBlankMask(m.text, ' ', '.', m.count), m.ok) << m.text;
}

TEST(DkProcText, ValidDates) {
    // Dates are day.month.year, and the blanks around the date are trimmed. One-digit day and
    // month are accepted, but a blank inside the date rejects it. The latest day itself passes and
    // the next day fails. 29 February passes in 2024 and 31 February never does.
    const dbe::Date latest = *dbe::Date::fromYmd(2026, 12, 15);
    struct Row {
        std::string text;
        bool ok;
    };
    const Row rows[] = {{"15.12.2026", true},  {"16.12.2026", false}, {" 01.01.2000 ", true},
                        {"01. 1.2000", false}, {"31.02.1970", false}, {"", false},
                        {"  .  .    ", false}, {"abc", false},        {"29.02.2024", true},
                        {"1.1.1970", true}};
    for (const auto& r : rows) EXPECT_EQ(IsValidDate(r.text, latest), r.ok) << r.text;
}
