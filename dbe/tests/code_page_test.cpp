// Tables in the Russian DOS code page 866: their text reads and takes Windows-1251, keys and
// searches work on the file's own bytes, and nothing is lost on the way. The 866 file comes
// from an independent writer, Perl's XBase module (Debian libdbd-xbase-perl), with the code
// page's bytes made by Perl's own Encode: once naming the code page in its header, once with
// header byte 29 left at 0, as many DOS programs leave it, opened with 866 for that case.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>

#include "dbe/config.h"
#include "dbe/cp1251.h"
#include "dbe/error.h"
#include "dbe/table.h"
#include "table_test_util.h"

using namespace dbe;
using dbe::cp1251::fromUtf8;

namespace {

bool perlXBase() {
    return dbetest::commandOutput("perl -MXBase -MEncode -e 'print 1' 2>/dev/null") == "1";
}

std::string runPerl(const dbetest::ScratchDir& dir, const std::string& script) {
    const std::string file = dir.file("script.pl");
    std::ofstream(file) << "use utf8; use strict; use XBase; use Encode;\n" << script;
    return dbetest::commandOutput("perl " + file + " 2>&1");
}

const char* const kAlphabet = "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя";

// The names of the people table, in record order.
const char* const kNames[] = {"Ёлкин", "ёжиков", "Яковлев", "агеев", "Борисов",
                              "юдин",  "Еремин", "Smith",   "Щука"};

std::vector<std::string> walk(Table& t, const char* field = "FAM") {
    std::vector<std::string> out;
    for (t.first(); !t.eof(); t.next()) out.push_back(cp1251::toUtf8(t.field(field).asString()));
    return out;
}

struct ConfigGuard {
    ~ConfigGuard() { config::reset(); }
};

}  // namespace

// How people.dbf is written and opened: its header byte 29, and the code page the table is
// opened with for a byte of 0.
struct DosFile {
    const char* what;
    uint8_t driver;
    std::optional<CodePage> noDriver;
};
void PrintTo(const DosFile& f, std::ostream* os) { *os << f.what; }
const DosFile kDosFiles[] = {{"Driver866", 0x26, std::nullopt}, {"NoDriverOpenedAs866", 0, CodePage::Dos866}};

// Perl writes people.dbf in code page 866: every Cyrillic letter, the names above, and
// box-drawing characters, which Windows-1251 lacks.
class DosTable : public ::testing::TestWithParam<DosFile> {
  protected:
    void SetUp() override {
        if (!perlXBase()) GTEST_SKIP() << "perl XBase module not installed";
        std::string rows;
        for (size_t i = 0; i < std::size(kNames); ++i)
            rows += "[q{" + std::string(kNames[i]) + "}, q{" + (i == 0 ? kAlphabet : "") + "}, q{" +
                    (i == 8 ? "│─┼╬░▓√■∙" : "") + "}],\n";
        const std::string out =
            runPerl(dir, "my $t = XBase->create(name => q{" + path() +
                             "}, field_names => [qw(FAM ALL NOTE)],"
                             " field_types => [qw(C C C)],"
                             " field_lengths => [20, 66, 12],"
                             " field_decimals => [0, 0, 0], codepage => " +
                             std::to_string(GetParam().driver) + ")"
                             " or die XBase->errstr;\n"
                             "my @rows = (" +
                             rows +
                             ");\n"
                             "my $n = 0;\n"
                             "for my $r (@rows) {\n"
                             "  $t->set_record($n++, map { encode(q{cp866}, $_) } @$r)"
                             " or die $t->errstr;\n"
                             "}\n"
                             "$t->close; print q{ok};\n");
        ASSERT_EQ(out, "ok");
    }
    std::string path() const { return dir.file("people.dbf"); }
    void name(Table& t) {
        t.setTableName(path());
        t.setNoDriverCodePage(GetParam().noDriver);
    }
    void openPeople(Table& t) {
        name(t);
        t.open();
    }

    dbetest::ScratchDir dir;
};
INSTANTIATE_TEST_SUITE_P(Written, DosTable, ::testing::ValuesIn(kDosFiles),
                         [](const auto& p) { return std::string(p.param.what); });

TEST_P(DosTable, TextOfAnIndependentWriterReadsAsWindows1251) {
    Table t;
    openPeople(t);
    EXPECT_EQ(t.languageDriver(), GetParam().driver) << "the header stays as it was written";
    EXPECT_EQ(t.codePage(), CodePage::Dos866);
    std::vector<std::string> want(std::begin(kNames), std::end(kNames));
    EXPECT_EQ(walk(t), want);
    t.first();
    EXPECT_EQ(t.field("ALL").asString(), fromUtf8(kAlphabet));
    // The file holds the code page's bytes, as its chart has them.
    std::string dos;
    for (int b = 0x80; b <= 0x85; ++b) dos += char(b);  // А..Е
    dos += '\xF0';                                      // Ё
    for (int b = 0x86; b <= 0x9F; ++b) dos += char(b);  // Ж..Я
    for (int b = 0xA0; b <= 0xA5; ++b) dos += char(b);  // а..е
    dos += '\xF1';                                      // ё
    for (int b = 0xA6; b <= 0xAF; ++b) dos += char(b);  // ж..п
    for (int b = 0xE0; b <= 0xEF; ++b) dos += char(b);  // р..я
    EXPECT_EQ(std::string(t.field("ALL").rawBytes()), dos);
}

TEST_P(DosTable, EveryLetterWrittenIsStoredInCodePage866AndReadBack) {
    Table t;
    openPeople(t);
    t.append();
    t.field("ALL").setAsString(fromUtf8(kAlphabet));
    t.field("FAM").setAsString(fromUtf8("Семёнов"));
    t.post();
    t.close();
    // Perl reads back what we wrote, in its own decoding of the code page.
    EXPECT_EQ(runPerl(dir, "binmode STDOUT, q{:utf8}; my $t = XBase->new(q{" + path() +
                               "}) or die; my @r = $t->get_record(9, qw(FAM ALL)); s/ +$// for @r;"
                               " print decode(q{cp866}, $r[1]), q{|}, decode(q{cp866}, $r[2]);"),
              std::string("Семёнов|") + kAlphabet);
    openPeople(t);
    t.last();
    EXPECT_EQ(cp1251::toUtf8(t.field("ALL").asString()), kAlphabet);
}

TEST_P(DosTable, CharactersWindows1251LacksKeepTheirBytes) {
    Table t;
    openPeople(t);
    t.last();
    const std::string before(t.field("NOTE").rawBytes());
    const std::string text = t.field("NOTE").asString();
    // Distinct characters stay distinct, none becomes a question mark.
    EXPECT_EQ(text.size(), 9u);
    EXPECT_EQ(std::set<char>(text.begin(), text.end()).size(), 9u);
    EXPECT_EQ(text.find('?'), std::string::npos);
    t.edit();
    t.field("NOTE").setAsString(text);
    t.field("FAM").setAsString(fromUtf8("Щукин"));
    t.post();
    t.close();
    EXPECT_EQ(runPerl(dir, "binmode STDOUT, q{:utf8}; my $t = XBase->new(q{" + path() +
                               "}) or die; my @r = $t->get_record(8, qw(FAM NOTE)); s/ +$// for @r;"
                               " print decode(q{cp866}, $r[1]), q{|}, decode(q{cp866}, $r[2]);"),
              "Щукин|│─┼╬░▓√■∙");
    openPeople(t);
    t.last();
    EXPECT_EQ(std::string(t.field("NOTE").rawBytes()), before);

    // Every byte value written comes back as it was: the translation is one to one.
    std::string all;
    for (int b = 1; b < 256; ++b) all += char(b);
    Table wide;
    wide.setTableName(dir.file("wide.dbf"));
    wide.createTable({{"ALL", LogicalType::Char, 254}, {"LAST", LogicalType::Char, 1}},
                     kDos866Driver);
    wide.open();
    wide.append();
    wide.field("ALL").setAsString(all.substr(0, 254));
    wide.field("LAST").setAsString(all.substr(254));
    wide.post();
    wide.refresh();
    EXPECT_EQ(wide.field("ALL").asString() + wide.field("LAST").asString(), all);
    const std::string stored =
        std::string(wide.field("ALL").rawBytes()) + std::string(wide.field("LAST").rawBytes());
    EXPECT_EQ(std::set<char>(stored.begin(), stored.end()).size(), 255u);
}

// UPPER() in a key upper-cases in the table's code page, so the tag orders by the code page's
// capitals (Ё, 0xF0 in 866, after Я) and finds names whatever their case, on every way a key
// is built: in bulk, record by record, and when a pack regenerates the index.
TEST_P(DosTable, UpperKeysOrderAndFindInTheFilesCodePage) {
    Table t;
    name(t);
    t.addIndex("FAMX", "UPPER(FAM)");
    t.setIndexName("FAMX");
    t.open();
    const std::vector<std::string> order = {"Smith", "агеев",   "Борисов", "Еремин", "Щука",
                                            "юдин",  "Яковлев", "ёжиков",  "Ёлкин"};
    EXPECT_EQ(walk(t), order);

    struct Find {
        const char* value;
        const char* found;  // nullptr: not found
    };
    const Find finds[] = {{"ЁЛКИН", "Ёлкин"},
                          {"ЁЖИКОВ", "ёжиков"},
                          {"ЕРЕМИН", "Еремин"},
                          {"Ёлкин", nullptr},
                          {"ЕЛКИН", nullptr}};
    for (const Find& f : finds) {
        SCOPED_TRACE(f.value);
        t.first();
        const bool found = t.findKey({fromUtf8(f.value)});
        EXPECT_EQ(found, f.found != nullptr);
        if (found && f.found) {
            EXPECT_EQ(cp1251::toUtf8(t.field("FAM").asString()), f.found);
        }
    }
    t.setRange({fromUtf8("Б")}, {fromUtf8("ЮДИН")});
    EXPECT_EQ(walk(t), (std::vector<std::string>{"Борисов", "Еремин", "Щука", "юдин"}));
    t.cancelRange();

    for (const char* name : {"ежов", "Ёршов", "абрамов"}) {
        t.append();
        t.field("FAM").setAsString(fromUtf8(name));
        t.post();
    }
    const std::vector<std::string> grown = {"Smith",   "абрамов", "агеев", "Борисов",
                                            "ежов",    "Еремин",  "Щука",  "юдин",
                                            "Яковлев", "ёжиков",  "Ёлкин", "Ёршов"};
    EXPECT_EQ(walk(t), grown);
    t.close();
    t.setExclusive(true);
    t.open();
    t.first();
    t.deleteRecord();  // "Smith"
    ASSERT_EQ(t.pack(), 0);
    EXPECT_EQ(walk(t), std::vector<std::string>(grown.begin() + 1, grown.end()));
    t.first();
    EXPECT_TRUE(t.findKey({fromUtf8("ЁРШОВ")}));
}

TEST_P(DosTable, LocateComparesInTheFilesCodePage) {
    Table t;
    openPeople(t);
    struct Case {
        const char* value;
        LocateOptions options;
        const char* found;  // nullptr: not found
    };
    const Case cases[] = {
        {"Ёлкин", {}, "Ёлкин"},
        {"ЁЛКИН", {}, nullptr},
        {"ЁЛКИН", {false, true}, "Ёлкин"},
        {"ЁЖИКОВ", {false, true}, "ёжиков"},
        {"ёж", {true, true}, "ёжиков"},
        {"ЕЖ", {true, true}, nullptr},
        {"ЮДИН", {false, true}, "юдин"},
        {"smith", {false, true}, "Smith"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        t.first();
        const bool found = t.locate("FAM", fromUtf8(c.value), c.options);
        EXPECT_EQ(found, c.found != nullptr);
        if (found && c.found) {
            EXPECT_EQ(cp1251::toUtf8(t.field("FAM").asString()), c.found);
        }
    }
    // "│" and "▒" are two characters of 866 without case; their Windows-1251 partners
    // happen to be a small and a capital letter, which must not make them equal.
    t.last();
    const std::string note = t.field("NOTE").asString();
    std::string other = note;
    other[0] = static_cast<char>(cp1251::upper(static_cast<unsigned char>(note[0])));
    ASSERT_NE(other, note);
    t.first();
    EXPECT_TRUE(t.locate("NOTE", note, {false, true}));
    t.first();
    EXPECT_FALSE(t.locate("NOTE", other, {false, true}));
}

// Byte 29 = 0 (no driver recorded) means the configured LANGDRIVER; tables we create carry it
// unless the creator names another driver.
TEST(CodePage, DriverZeroFollowsTheConfiguredLanguageDriver) {
    dbetest::ScratchDir dir;
    ConfigGuard guard;
    const std::string yo = fromUtf8("Ё");
    const auto storedYo = [&](const std::string& name, std::optional<uint8_t> driver) {
        Table t;
        t.setTableName(dir.file(name));
        t.createTable({{"FAM", LogicalType::Char, 5}}, driver);
        t.open();
        t.append();
        t.field("FAM").setAsString(yo);
        t.post();
        EXPECT_EQ(t.field("FAM").asString(), yo);
        const auto raw = static_cast<unsigned char>(t.field("FAM").rawBytes()[0]);
        return std::make_pair(t.languageDriver(), raw);
    };
    config::loadFile(dir.file("none.ini"));  // defaults: LANGDRIVER 0xC9
    EXPECT_EQ(storedYo("a.dbf", std::nullopt), std::make_pair(uint8_t(0xC9), uint8_t(0xA8)));
    EXPECT_EQ(storedYo("b.dbf", uint8_t(0)), std::make_pair(uint8_t(0), uint8_t(0xA8)));
    EXPECT_EQ(storedYo("c.dbf", uint8_t(0x65)), std::make_pair(uint8_t(0x65), uint8_t(0xF0)));
    EXPECT_EQ(storedYo("d.dbf", uint8_t(0x57)), std::make_pair(uint8_t(0x57), uint8_t(0xA8)));

    std::ofstream(dir.file("dbe.ini")) << "[ENGINE]\nLANGDRIVER=0x26\n";
    config::loadFile(dir.file("dbe.ini"));
    EXPECT_EQ(storedYo("e.dbf", std::nullopt), std::make_pair(uint8_t(0x26), uint8_t(0xF0)));
    EXPECT_EQ(storedYo("f.dbf", uint8_t(0)), std::make_pair(uint8_t(0), uint8_t(0xF0)));
    EXPECT_EQ(storedYo("g.dbf", uint8_t(0xC9)), std::make_pair(uint8_t(0xC9), uint8_t(0xA8)));
}

// A code page given for byte 29 = 0 counts only where the byte is 0: a byte that names a driver
// is obeyed, and without one given the configured LANGDRIVER counts. One file has one code page
// in the program: a second Table that would read it in another one is refused.
TEST(CodePage, ACodePageForNoDriverCountsOnlyWhereTheHeaderNamesNone) {
    dbetest::ScratchDir dir;
    ConfigGuard guard;
    config::loadFile(dir.file("none.ini"));  // defaults: LANGDRIVER 0xC9
    const std::string dosBytes = "\xF0\xAB\xAA\xA8\xAD";  // "Ёлкин" in code page 866
    const auto writeTable = [&](const std::string& name, uint8_t driver) {
        const std::string file = dir.file(name);
        Table t;
        t.setTableName(file);
        t.createTable({{"FAM", LogicalType::Char, 5}}, kDos866Driver);
        t.open();
        t.append();
        t.field("FAM").setAsString(fromUtf8("Ёлкин"));
        t.post();
        t.close();
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(29);
        f.put(static_cast<char>(driver));
        return file;
    };
    struct Case {
        const char* what;
        uint8_t driver;                   // header byte 29
        std::optional<CodePage> noDriver;  // given for byte 0
        CodePage used;
    };
    const Case cases[] = {
        {"no driver, none given: LANGDRIVER", 0, std::nullopt, CodePage::Windows1251},
        {"no driver, 866 given", 0, CodePage::Dos866, CodePage::Dos866},
        {"no driver, 1251 given", 0, CodePage::Windows1251, CodePage::Windows1251},
        {"866 named, 1251 given", 0x26, CodePage::Windows1251, CodePage::Dos866},
        {"1251 named, 866 given", 0xC9, CodePage::Dos866, CodePage::Windows1251},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table t;
        t.setTableName(writeTable("t" + std::to_string(n++) + ".dbf", c.driver));
        t.setNoDriverCodePage(c.noDriver);
        t.open();
        EXPECT_EQ(t.codePage(), c.used);
        EXPECT_EQ(t.languageDriver(), c.driver);
        EXPECT_EQ(std::string(t.field("FAM").rawBytes()), dosBytes);
        EXPECT_EQ(t.field("FAM").asString(), c.used == CodePage::Dos866 ? fromUtf8("Ёлкин") : dosBytes);
    }

    const std::string file = writeTable("shared.dbf", 0);
    Table first, same, other;
    for (Table* t : {&first, &same, &other}) t->setTableName(file);
    first.setNoDriverCodePage(CodePage::Dos866);
    same.setNoDriverCodePage(CodePage::Dos866);
    first.open();
    same.open();
    EXPECT_EQ(same.field("FAM").asString(), fromUtf8("Ёлкин"));
    try {
        other.open();
        ADD_FAILURE() << "opened in another code page";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), code::InvalidParam);
    }
    EXPECT_FALSE(other.active());
    first.close();
    same.close();
    other.open();  // alone now: the configured LANGDRIVER
    EXPECT_EQ(other.codePage(), CodePage::Windows1251);
}
