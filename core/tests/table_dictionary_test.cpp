// The table dictionary: its lines, their reading rules and the typed view.
#include "table_dictionary.h"

#include <gtest/gtest.h>

#include <set>

#include "dbe/cp1251.h"
#include "dbe/error.h"

using namespace dk;
using dbe::cp1251::fromUtf8;

namespace {

// Builds the dictionary once per test and keeps two views side by side, so that defs[i] and
// headers[i] describe the same entry; the tests number entries from 1, hence their "entry - 1".
struct Built {
    TableDictionary dict;
    std::vector<TableDef> defs;
    std::vector<size_t> headers;  // line index of every entry's header
    Built() {
        BuildTableDictionary(dict);
        defs = dict.TableDefs();
        // A line counts as a header only when IsHeaderLine accepts it; the field lines after a
        // header belong to that entry until the next header.
        for (size_t i = 0; i < dict.size(); ++i)
            if (IsHeaderLine(dict.line(i))) headers.push_back(i);
    }
};

}  // namespace

TEST(TableDictionary, EntriesAliasesFilesAndCounts) {
    const Built b;
    struct Row {
        const char* alias;
        const char* file;
        int fields;
    };
    const Row rows[] = {
        {"DK_B", "SPISOK32.DBF", 18}, {"DK_S", "KLSTR22.DBF", 2},   {"DK_S", "K1REG.DBF", 7},
        {"DK_S", "K7SOCR.DBF", 3},    {"DK_S", "K2RAI.DBF", 6},     {"DK_S", "K3TOW.DBF", 7},
        {"DK_S", "K4NAS.DBF", 8},     {"DK_S", "K5ULI.DBF", 9},     {"DK_S", "K6DOM.DBF", 8},
        {"DK_S", "KLDOC30.DBF", 5},   {"DK_B", "SVBASE32.DBF", 49}, {"DK_S", "KLDOX31.DBF", 4},
        {"DK_S", "KLSKID30.DBF", 3},  {"DK_S", "KL_.DBF", 1},       {"DK_B", "DOXOD22.DBF", 5},
        {"DK_B", "DOXOD22_.DBF", 4},  {"DK_B", "NH22.DBF", 2},      {"DK_S", "KLVIC30.DBF", 3},
        {"DK_B", "VICET22.DBF", 3},   {"DK_B", "VICET22_.DBF", 2},  {"DK_S", "DOLGN.DBF", 1},
        {"DK_S", "SPIS_D32.DBF", 19}, {"DK_S", "SVB_32.DBF", 53},   {"DK_B", "KART32.DBF", 27},
        {"DK_B", "DKM32.DBF", 2},     {"DK_B", "KV32.DBF", 14},     {"DK_B", "PVS32.DBF", 3},
        {"DK_B", "VM32.DBF", 2},      {"DK_B", "NHK32.DBF", 5},     {"DK_B", "AV32.DBF", 2},
        {"DK_B", "KD32.DBF", 27},     {"DK_B", "K5_32.DBF", 10},    {"DK_B", "K51_32.DBF", 9},
        {"DK_B", "K52_32.DBF", 6},    {"DK_B", "K5CU32.DBF", 49},   {"DK_B", "K51CU32.DBF", 49},
        {"DK_B", "K52CU32.DBF", 25},  {"DK_B", "MVC32.DBF", 76},    {"DK_B", "FC32.DBF", 5},
        {"DK_B", "UPI32.DBF", 36}};
    // Both sizes are checked with ASSERT so that the loop below, which indexes rows, defs and
    // headers up to 40, never runs on shorter vectors.
    ASSERT_EQ(b.defs.size(), 40u);
    ASSERT_EQ(b.headers.size(), 40u);
    size_t lines = 0;
    for (size_t i = 0; i < 40; ++i) {
        const auto& d = b.defs[i];
        EXPECT_EQ(d.alias, rows[i].alias) << i + 1;
        EXPECT_EQ(d.file, rows[i].file) << i + 1;
        // The count written after "$" in the header must equal the number of parsed fields, e.g.
        // SVBASE32 says 49 and yields 49 FieldDefs.
        EXPECT_EQ(HeaderCount(b.dict.line(b.headers[i])), rows[i].fields) << i + 1;
        EXPECT_EQ(int(d.fields.size()), rows[i].fields) << i + 1;
        EXPECT_FALSE(d.createdNow);
        // Each entry adds its header plus its field lines (SPISOK32: 1 + 18 = 19). The total is
        // compared with dict.size() after the loop, so no line can stand outside an entry.
        lines += 1 + d.fields.size();
        // The lookup by table name must return the element of BuiltInTableDefs at the same
        // position, so the built-in list keeps the dictionary's order.
        EXPECT_EQ(FindTableDef(d.tableName()), &BuiltInTableDefs()[i]);

        // Field names as dBase takes them: at most 10 capitals, digits or "_", once per table.
        std::set<std::string> names;
        for (const auto& f : d.fields) {
            EXPECT_TRUE(names.insert(f.name).second) << d.file << " " << f.name;
            EXPECT_LE(f.name.size(), 10u) << f.name;
            EXPECT_EQ(f.name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"),
                      std::string::npos)
                << f.name;
            if (f.type == FieldType::Date) {
                EXPECT_EQ(f.width, 8) << f.name;
            }
            if (f.type == FieldType::Log) {
                EXPECT_EQ(f.width, 1) << f.name;
            }
            if (f.type != FieldType::Float) {
                EXPECT_EQ(f.decimals, 0) << f.name;
            }
        }
    }
    EXPECT_EQ(b.dict.size(), lines);
    // The lookup ignores case and accepts the file name with its extension.
    EXPECT_EQ(FindTableDef("k7socr.dbf")->alias, "DK_S");
    EXPECT_EQ(FindTableDef("KD32_"), nullptr);  // only the index list knows it
}

TEST(TableDictionary, FormattedLinesAndCaptions) {
    const Built b;
    const auto& L = b.dict.lines();
    EXPECT_EQ(L[b.headers[0]], fromUtf8("Cписок сотрудников [DK_B] (SPISOK32.DBF)  $18 "));
    EXPECT_EQ(L[b.headers[3]], fromUtf8("Справочник сокращений [DK_S]  (K7SOCR.DBF) $3 "));
    EXPECT_EQ(L[b.headers[15]], fromUtf8("Доходы \"рабочая\"[DK_B]   (DOXOD22_.DBF) $4 "));
    EXPECT_EQ(L[1], "NOM     ^INT32(11)");
    EXPECT_EQ(L[15], "DATADOLJN  ^DATE(8)");
    // Entry 11 (SVBASE32): headers[10] + 7 is its seventh field line.
    EXPECT_EQ(L[b.headers[10] + 7], "SUMRASH    ^FLOAT(9,2)");

    struct Caption {
        int entry;
        const char* text;
    };
    // The captions keep the trailing spaces and inner quotes of their header lines. The typed view
    // and HeaderCaption must agree on them exactly.
    const Caption captions[] = {
        {1, "Cписок сотрудников "}, {16, "Доходы \"рабочая\""}, {17, "Новое строительство"},
        {20, "Вычеты \"РАБОЧАЯ\""}, {31, "Доходы  "},           {32, "Расчеты СГД  "},
        {33, "Расчеты КиН  "},      {34, "Расчеты МВ  "},       {36, "Помнсячный расчет KиН "}};
    for (const auto& c : captions) {
        EXPECT_EQ(b.defs[c.entry - 1].caption, fromUtf8(c.text)) << c.entry;
        EXPECT_EQ(HeaderCaption(L[b.headers[c.entry - 1]]), fromUtf8(c.text)) << c.entry;
    }
    // No line begins with a space. Upper-casing Latin letters leaves every line unchanged, so no
    // line holds a lowercase Latin letter.
    for (const auto& l : L) {
        EXPECT_NE(l.front(), ' ');
        EXPECT_EQ(dbe::cp1251::upperLatin(l), l);
    }
}

TEST(TableDictionary, RepeatedAndGeneratedFieldLists) {
    const Built b;
    // Returns the raw field lines of a 1-based entry: the HeaderCount lines right after its
    // header.
    auto linesOf = [&](int entry) {
        const size_t h = b.headers[entry - 1];
        return std::vector<std::string>(
            b.dict.lines().begin() + h + 1,
            b.dict.lines().begin() + h + 1 + HeaderCount(b.dict.line(h)));
    };
    // Entries 35 and 36 carry the same field lines.
    EXPECT_EQ(linesOf(36), linesOf(35));

    auto plus = [](std::vector<FieldDef> v, std::initializer_list<FieldDef> more) {
        v.insert(v.end(), more);
        return v;
    };
    // Entry 22 (SPIS_D32) is entry 1's 18 fields plus INCL, which gives the 19 in the table above.
    // Entry 23 (SVB_32) is entry 11's 49 plus four, which gives 53.
    EXPECT_EQ(b.defs[21].fields, plus(b.defs[0].fields, {{"INCL", FieldType::Char, 1, 0}}));
    EXPECT_EQ(b.defs[22].fields, plus(b.defs[10].fields, {{"INCL", FieldType::Char, 1, 0},
                                                          {"NOMDOS", FieldType::Float, 11, 0},
                                                          {"IDDOK_I", FieldType::Char, 8, 0},
                                                          {"IDWIN_I", FieldType::Char, 9, 0}}));

    // The runs of numbered fields stand in the tables' order.
    struct At {
        int entry;
        size_t index;
        FieldDef field;
    };
    // In entry 11, NOSIT stands at index 34, the twelve SOVDOH1..SOVDOH12 fields fill indexes 35
    // to 46, and REESTRNMB follows at 47.
    const At at[] = {{11, 34, {"NOSIT", FieldType::Char, 8, 0}},
                     {11, 35, {"SOVDOH1", FieldType::Float, 9, 2}},
                     {11, 46, {"SOVDOH12", FieldType::Float, 9, 2}},
                     {11, 47, {"REESTRNMB", FieldType::Int16, 6, 0}},
                     {26, 13, {"S12", FieldType::Float, 13, 2}},
                     {31, 3, {"S1", FieldType::Float, 13, 2}},
                     {31, 4, {"SK1", FieldType::Float, 13, 2}},
                     {31, 26, {"SK12", FieldType::Float, 13, 2}},
                     {35, 5, {"SCFB2", FieldType::Float, 13, 2}},
                     {35, 48, {"SURB12", FieldType::Float, 13, 2}},
                     {37, 2, {"SURB1", FieldType::Float, 13, 2}},
                     {38, 2, {"PCBANK0", FieldType::Float, 7, 3}},
                     {38, 75, {"PCRFBD14", FieldType::Float, 13, 2}},
                     {1, 0, {"NOM", FieldType::Int32, 11, 0}},
                     {40, 20, {"COUNTRYREZ", FieldType::Char, 3, 0}}};
    // at() throws on a list shorter than the index, so a missing field fails the test instead of
    // reading past the end.
    for (const auto& a : at) EXPECT_EQ(b.defs[a.entry - 1].fields.at(a.index), a.field) << a.entry;
}

TEST(TableDictionary, CreatedNowMarkAndBadLines) {
    Built b;
    // headers[13] is entry 14, KL_.DBF in DK_S; it is written here in mixed case on purpose.
    const size_t h = b.headers[13];  // Kl_
    EXPECT_FALSE(b.dict.WasCreatedNow("DK_S", "Kl_.dbf"));
    b.dict.MarkCreatedNow(h);
    // The mark appends " !" after the header's trailing space, and HeaderCount still reads the $1
    // before it.
    EXPECT_EQ(b.dict.line(h), fromUtf8("Временный файл [DK_S]  (KL_.DBF) $1  !"));
    EXPECT_EQ(HeaderCount(b.dict.line(h)), 1);
    // Both alias and file are compared without regard to case.
    EXPECT_TRUE(b.dict.WasCreatedNow("dk_s", "kl_.dbf"));
    EXPECT_FALSE(b.dict.WasCreatedNow("DK_B", "KL_.DBF"));
    EXPECT_FALSE(b.dict.WasCreatedNow("DK_S", "DOLGN.DBF"));
    // The file name must match as a whole, not as a tail of another name in the header.
    EXPECT_FALSE(b.dict.WasCreatedNow("DK_S", "L_.DBF"));  // a part of another file name
    const auto defs = b.dict.TableDefs();
    // Only entry 14 shows the mark in the typed view, and its field list is unchanged.
    for (size_t i = 0; i < defs.size(); ++i) EXPECT_EQ(defs[i].createdNow, i == 13);
    EXPECT_EQ(defs[13].fields.size(), 1u);

    // An unknown type, a non-numeric width, a non-numeric count and a line index equal to size()
    // each throw dbe::Error.
    EXPECT_THROW(ParseFieldLine("NAME ^TEXT(5)"), dbe::Error);
    EXPECT_THROW(ParseFieldLine("NAME ^CHAR(x)"), dbe::Error);
    EXPECT_THROW(HeaderCount("A [DK_B] (A.DBF) $x "), dbe::Error);
    EXPECT_THROW(b.dict.line(b.dict.size()), dbe::Error);
}
