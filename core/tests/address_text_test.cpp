// Address text: region names, the readable text, its wrapping and the address rules.
#include "address_text.h"

#include <gtest/gtest.h>

#include <map>

#include "dbe/cp1251.h"
#include "dbe/error.h"
#include "text_procedures.h"

using namespace dk;
using dbe::cp1251::fromUtf8;

namespace {

// Serves the address books from two maps: region code to a record of name and type code, and type
// code to its abbreviation. Setting closed makes FindRegion throw TableNotOpen for K1REG.DBF, so a
// test can tell which calls reach the region book. The lookups field counts those calls.
struct Books : AddressBooks {
    std::map<std::string, RegionRecord> regions{{"77", {fromUtf8("Москва"), "103"}},
                                                {"50", {fromUtf8("Московская"), "101"}},
                                                {"99", {fromUtf8("Байконур"), "999"}},
                                                {"00", {"", "101"}}};
    std::map<std::string, std::string> types{{"101", fromUtf8("обл")}, {"103", fromUtf8("г")}};
    bool closed = false;
    int lookups = 0;
    std::optional<RegionRecord> FindRegion(std::string_view code) override {
        ++lookups;
        // The throw comes before the search, so a closed book fails even for a code it lacks.
        if (closed) throw dbe::Error(dbe::code::TableNotOpen, {"K1REG.DBF"});
        const auto it = regions.find(std::string(code));
        if (it == regions.end()) return std::nullopt;
        return it->second;
    }
    std::optional<std::string> FindAbbreviation(std::string_view tip) override {
        const auto it = types.find(std::string(tip));
        if (it == types.end()) return std::nullopt;
        return it->second;
    }
};

// An ADRES value from its items (UTF-8), written as the program writes the list.
std::string adres(std::vector<std::string> items) {
    // Items are turned into the single-byte code page first, because the address functions read
    // bytes, and are then joined with ",  ".
    for (auto& i : items) i = fromUtf8(i);
    return JoinList(items);
}

}  // namespace

TEST(AddressText, RegionNames) {
    Books books;
    struct Row {
        const char *code, *name;
    };
    // A region name is followed by two blanks and its type's abbreviation. Type 999 has no
    // abbreviation, so only the two blanks follow. An unknown code (05) and an empty name (00)
    // both give an empty text.
    const Row rows[] = {{"77", "Москва  г"},
                        {"50", "Московская  обл"},
                        {"99", "Байконур  "},
                        {"05", ""},
                        {"00", ""}};
    for (const auto& r : rows) EXPECT_EQ(GetRegionName(books, r.code), fromUtf8(r.name)) << r.code;
    books.closed = true;
    // With the book closed, the lookup error reaches the caller.
    EXPECT_THROW(GetRegionName(books, "77"), dbe::Error);
}

TEST(AddressText, FormatAddress) {
    Books books;
    const std::string long51(51, '\xE0');  // 51 times "а"
    struct Row {
        std::string address;
        bool home;
        std::string text;
    };
    // Item 3 is a region code shown by name, and items 8 to 10 get the house, building and flat
    // prefixes. Empty items are left out, but an unknown region code keeps an empty place, as the
    // 05 row shows.
    const Row rows[] = {
        {adres({"", "", "77", "", "", "", "Тверская", "1", "2", "3"}), true,
         fromUtf8("Москва  г,  Тверская,  дом  1,  корп. 2,  кв. 3")},
        {adres({"", "", "", "", "", "", "", "", "", ""}), true, ""},
        {"", true, ""},
        {adres({"643", "141400", "50", "", "Химки", "", "Ленина", "5"}), true,
         fromUtf8("643,  141400,  Московская  обл,  Химки,  Ленина,  дом  5")},
        {adres({"643", "141400", "50", "", "Химки", "", "Ленина", "5", "", ""}), true,
         fromUtf8("643,  141400,  Московская  обл,  Химки,  Ленина,  дом  5")},
        {adres({"804", "", "12", "", "Киев", "", "", "7"}), false,
         fromUtf8("804,  12,  Киев,  дом  7")},
        {adres({"643", "", "05", "", "Город"}), true, fromUtf8("643,  ,  Город")},
        {adres({"", "", "", "", "", "", "", "1", "", "3", "4а"}), true,
         fromUtf8("дом  1,  кв. 3,  4а")},
        {adres({"", "", "", "", "Город", "", "", "", "", "", "", "", "x"}), true,
         fromUtf8("Город")},
        {fromUtf8("  643 ,   ,Химки  "), false, fromUtf8("643,  Химки")},
        {JoinList({"", "", "", "", long51}), false, long51.substr(0, 50)},
    };
    // In the eleven-item row the eleventh item is appended as it stands. In the thirteen-item row
    // only the city appears, so the thirteenth is not shown. A 51-character city comes out as its
    // first 50 characters.
    for (const auto& r : rows)
        EXPECT_EQ(FormatAddress(books, r.address, r.home), r.text)
            << dbe::cp1251::toUtf8(r.address);

    // A foreign address needs no region book.
    books.closed = true;
    EXPECT_NO_THROW(FormatAddress(books, adres({"804", "", "12"}), false));
    // With true and country 643 the region is looked up, so the closed book's error comes through.
    EXPECT_THROW(FormatAddress(books, adres({"643", "", "77"}), true), dbe::Error);
}

TEST(AddressText, ShowAddressWraps) {
    Books books;
    // Starts with a line in it to show that ShowAddress replaces the lines instead of appending.
    std::vector<std::string> lines{"old"};

    // A wholly empty address with no INN gives 5, the code CheckAddress gives for it, and a single
    // empty line.
    EXPECT_EQ(
        ShowAddress(lines, books, adres({"", "", "", "", "", "", "", "", "", ""}), "", true, 50),
        5);
    EXPECT_EQ(lines, std::vector<std::string>{""});
    // The INN excuses the empty address, giving code 0.
    EXPECT_EQ(ShowAddress(lines, books, "", "770101010101", true, 50), 0);
    EXPECT_EQ(lines, std::vector<std::string>{""});

    // 60 characters with commas at 20 and 45.
    const std::string a(19, 'A'), b(22, 'B'), c(13, 'C');
    const std::string text = a + ",  " + b + ",  " + c;
    ASSERT_EQ(text.size(), 60u);
    // CommaCutPos(text, 50) searches 52 characters and returns 46, the position after the comma at
    // index 44. So the first line holds the comma and one blank, and the blank before the C's is
    // dropped from the second line.
    EXPECT_EQ(ShowAddress(lines, books, JoinList({a, b, c}), "", false, 50), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{text.substr(0, 46), c}));

    // A first item longer than width + 1 goes out one character at a time until the rest of
    // it fits before a comma within width + 2 characters.
    const std::string first(15, 'a');
    // The numbers agree with CommaCutPos for n 10, which searches 12 characters. With 15, 14, 13
    // and 12 a's ahead of the comma, none of those 12 is a comma, giving 1. With 11 a's the comma
    // is twelfth, giving 13: a line of width + 3.
    ShowAddress(lines, books, JoinList({first, "b"}), "", false, 10);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"a", "a", "a", "a", std::string(11, 'a') + ", ", "b"}));

    // A text that ends with its comma within width + 2 characters: the cut lies after it.
    EXPECT_EQ(FormatAddress(books, ",,,,,,,,,3,,,", false), fromUtf8("кв. 3,,"));
    // The formatted text has seven characters, its last comma at position 7 = width + 2, so the
    // whole text is the first line and an empty line follows.
    ShowAddress(lines, books, ",,,,,,,,,3,,,", "", false, 5);
    EXPECT_EQ(lines, (std::vector<std::string>{fromUtf8("кв. 3,,"), ""}));

    // Every line fits width + 3 characters, and the lines give the text back.
    const std::string address = adres({"643", "141400", "50", "Красногорский", "Красногорск",
                                       "Опалиха", "Ново-Никольская", "12", "3", "45"});
    const std::string full = FormatAddress(books, address, true);
    for (int width : {1, 5, 12, 20, 50}) {
        // Each pass reuses lines and relies on ShowAddress replacing them.
        EXPECT_EQ(ShowAddress(lines, books, address, "", true, width), 0);
        std::string joined;
        for (const auto& l : lines) {
            EXPECT_LE(l.size(), size_t(width) + 3) << width;
            joined += l;
        }
        // Both sides lose their blanks because wrapping drops the blanks after a cut, so only the
        // other characters can be compared one for one.
        std::string squeezed;
        for (char ch : full)
            if (ch != ' ') squeezed += ch;
        std::string got;
        for (char ch : joined)
            if (ch != ' ') got += ch;
        EXPECT_EQ(got, squeezed) << width;
    }
}

TEST(AddressText, CheckAddressRules) {
    const std::string latinStreet = "Lenina";
    const std::string longStreet = std::string(41, '\xE0') + "Q";  // Latin beyond 40 characters
    struct Row {
        std::vector<std::string> items;
        const char* inn;
        int result;
    };
    // In rows like these the code is the number of the rejected item. It is 1 for a country that
    // is not three digits, 2 for a five-digit postcode, 3 for a one-digit region, and 7 for a
    // Latin street. It is 4 for a district starting with Ё, which the Cyrillic test leaves out. An
    // empty address without an INN gives 5.
    const Row rows[] = {
        {{"643", "123456", "77", "Район"}, "", 4},
        {{"643", "123456", "50", "Район", "", "", "Улица", "1"}, "", 6},
        {{"643", "123456", "50", "", "Химки", "", "Ленина"}, "", 8},
        {{"643", "123456", "5", "", "Химки", "", "Ленина", "1"}, "", 3},
        {{"643", "123456", "50", "", "Химки", "", "Lenina", "1"}, "", 7},
        {{"643", "", "78", "", "", "", "Невский", "1"}, "", 0},
        {{"643", "", "77", "", "", "", "", "1"}, "", 7},
        {{}, "", 5},
        {{}, "770101010101", 0},
        {{"643"}, "770101010101", 5},  // an INN excuses only a wholly empty address
        {{"64"}, "", 1},
        {{"6431"}, "", 1},
        {{"64a"}, "", 1},
        {{"643", "12345"}, "", 2},
        {{"643", "", "", "", "Химки", "", "Ленина", "1"}, "", 0},  // a city needs no region
        {{"643", "", "", "Район"}, "", 4},
        {{"643", "", "50", "", "", "Опалиха", "Лесная", "1"}, "", 0},
        {{"643", "", "50", "Район", "", "Опалиха", "", "1"}, "", 0},
        {{"643", "", "50", "", "Химки", "", "", "1"}, "", 0},
        {{"643", "", "50", "Ёлкинский"}, "", 4},
        {{"643", "", "50", "", "Химки", "", "ул. \"Победы\" 1-я (стар.)/2", "1"}, "", 0},
        {{"643", "", "50", "", "Химки", "", "", "1", "x!", "#"}, "", 0},
        {{"", "", "50", "", "Химки", "Lesnoe"}, "", 6},
        {{"", "", "50", "", "Hkimki"}, "", 5},
    };
    for (const auto& r : rows) {
        const std::string address = adres(r.items);
        EXPECT_EQ(CheckAddress(address, r.inn, true), r.result) << dbe::cp1251::toUtf8(address);
        // With the third argument false no rule is applied and every address passes.
        EXPECT_EQ(CheckAddress(address, r.inn, false), 0);
    }
    const std::string address =
        JoinList({"643", "", "50", "", fromUtf8("Химки"), "", longStreet, "1"});
    EXPECT_EQ(CheckAddress(address, "", true), 0);  // only the first 40 characters count
    EXPECT_EQ(CheckAddress(JoinList({"643", "", "50", "", fromUtf8("Химки"), "", latinStreet, "1"}),
                           "", true),
              7);

    // A foreign address always passes in ShowAddress.
    Books books;
    std::vector<std::string> lines;
    EXPECT_EQ(ShowAddress(lines, books, adres({"804", "x", "Y"}), "", false, 50), 0);
    EXPECT_EQ(ShowAddress(lines, books, adres({"643", "x", "77"}), "", true, 50), 2);
}

TEST(AddressText, AnyAddressWrapsAndChecksWithinBounds) {
    Books books;
    // Commas, blanks, a tab, a Latin and a Cyrillic letter and digits, so random texts meet empty
    // items, control characters and mixed scripts.
    const std::string alphabet = std::string(",,,  a7805") + '\xE0' + '\t';
    uint32_t seed = 12345;
    // The fixed seed makes the 3000 cases the same on every run; each call yields 15 bits.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    std::vector<std::string> lines;
    for (int round = 0; round < 3000; ++round) {
        // Lengths 0 to 120 reach past ten items and past the 50-character limit.
        std::string address(next() % 121, ' ');
        for (auto& ch : address) ch = alphabet[next() % alphabet.size()];
        const int width = 1 + int(next() % 60);
        const bool home = next() % 2;
        const int code = ShowAddress(lines, books, address, "", home, width);
        EXPECT_GE(code, 0);
        EXPECT_LE(code, 10);
        ASSERT_FALSE(lines.empty());
        // Every line but the last may reach width + 3, a cut after a comma and a blank; the last
        // line is held to the width itself.
        for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_LE(lines[i].size(), size_t(width) + 3);
        EXPECT_LE(lines.back().size(), size_t(width));
        // The code equals CheckAddress with an empty INN when home is set, and is 0 otherwise.
        EXPECT_EQ(code, home ? CheckAddress(address, "", true) : 0);
    }
}
