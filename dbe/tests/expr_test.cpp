// Key expressions and FOR conditions: typing and key length, keys of synthetic records, search
// keys from values, conditions, rejected texts, random garbage, and the tags of the sample files.
#include "expr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "dbe/cp1251.h"
#include "dbe/error.h"
#include "dbe/keys.h"

using namespace dbe;
using dbe::expr::Condition;
using dbe::expr::FieldInfo;
using dbe::expr::KeyExpr;
using keys::KeyType;

namespace {

// "NOM N11 FAM C25 SUM F9.2 DATEROG D8" -> field list with offsets after the deletion byte.
std::vector<FieldInfo> layout(const std::string& columns) {
    // Parses "NAME Twidth[.decimals]" pairs separated by blanks; offsets start at 1 because byte 0
    // of a record is the deletion flag. For "NOM N11 FAM C25", NOM lies at offset 1 and FAM at 12.
    std::vector<FieldInfo> fs;
    uint32_t off = 1;
    size_t p = 0;
    while (p < columns.size()) {
        const size_t e = columns.find(' ', p);
        const std::string name = columns.substr(p, e - p);
        // For the last pair there is no further blank, e2 is npos, and the substr takes the rest
        // of the text.
        const size_t e2 = columns.find(' ', e + 1);
        const std::string t =
            columns.substr(e + 1, e2 == std::string::npos ? std::string::npos : e2 - e - 1);
        FieldInfo f;
        f.name = name;
        f.type = t[0];
        const size_t dot = t.find('.');
        f.width = static_cast<uint16_t>(
            std::stoi(t.substr(1, dot == std::string::npos ? std::string::npos : dot - 1)));
        f.decimals =
            dot == std::string::npos ? 0 : static_cast<uint8_t>(std::stoi(t.substr(dot + 1)));
        f.offset = off;
        off += f.width;
        fs.push_back(f);
        p = e2 == std::string::npos ? columns.size() : e2 + 1;
    }
    return fs;
}

// A record with the given field texts (UTF-8, stored as Windows-1251): character and logical
// values left-aligned, numbers right-aligned, dates as given; other fields blank.
std::string record(const std::vector<FieldInfo>& fs,
                   const std::vector<std::pair<std::string, std::string>>& values,
                   bool deleted = false) {
    size_t len = 1;
    // The record is as long as the furthest field end, e.g. 56 bytes for "A N11 B N11 C N11 D N11
    // FAM C11" minus none; at least 1 byte for the flag.
    for (const auto& f : fs) len = std::max<size_t>(len, f.offset + f.width);
    std::string r(len, ' ');
    r[0] = deleted ? '*' : ' ';
    for (const auto& [name, v8] : values) {
        const std::string v = cp1251::fromUtf8(v8);
        const FieldInfo* f = nullptr;
        for (const auto& x : fs)
            if (x.name == name) f = &x;
        // A name not in the layout is a mistake in the test data itself, so it throws a standard
        // exception rather than an engine Error.
        if (!f) throw std::logic_error("no field " + name);
        const size_t n = std::min<size_t>(v.size(), f->width);
        // N and F values go right-aligned as numeric fields are stored; text, logical and date
        // values start at the field's first byte. Values longer than the field are cut to its
        // width first.
        const bool right = f->type == 'N' || f->type == 'F';
        r.replace(f->offset + (right ? f->width - n : 0), n, v.substr(0, n));
    }
    return r;
}

const uint8_t* bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}
std::string w(const char* utf8) {
    return cp1251::fromUtf8(utf8);
}
// s must not be longer than n; pads with blanks to width n.
std::string pad(const std::string& s, size_t n) {
    return s + std::string(n - s.size(), ' ');
}

const char* kSpisok =
    "NOM N11 FAM C25 NAME C15 OTC C15 DKOD C2 DNOM C21 DATEROG D8 JOBSTATUS C1 STATUS C1 "
    "STRCODE C3 ADRES C120 INNFL C12 GNI C4 DOLJN C24 DATADOLJN D8 TABNMB C12 ISSPRAV L1 ISKART L1";
const char* kSvBase =
    "ID C9 IDDOK C8 NOM N11 FIO C25 MES C12 JOBSTATUS C1 SUMRASH F9.2 VICHSUM F9.2 ERROR C20 "
    "DSVED D8 DATAVID D8 NOSIT C8";
const char* kK5Uli =
    "NAME C40 TIP C3 KODREG C2 KODRAI C3 KODTOW C3 KODNAS C3 KODULI C4 PINDEX C6 GNINMB C4";
const char* kK6Dom =
    "NAME C40 KODREG C2 KODRAI C3 KODTOW C3 KODNAS C3 KODULI C4 PINDEX C6 GNINMB C4";
const char* kK7Socr = "LEV C1 NAME C10 CODE C3";
const char* kK2Rai = "NAME C30 TIP C3 KODREG C2 KODRAI C3 PINDEX C6 GNINMB C4";
const char* kDoxod = "ID C9 KOD C4 SUM F11 KODSK C2 SK F11";
// One field of most types, including a memo field that keys reject and _SKZ with a leading
// underscore; its record is 78 bytes long.
const char* kMixed = "ID C9 NAME C10 SUM F9.2 CNT N3 D D8 L L1 MEMO M10 _SKZ C24 KOD C3";

}  // namespace

// Numeric keys are 12 bytes whatever the field width and date keys 8, while character keys add up
// their parts: UPPER(FAM+NAME+OTC)+DTOS(DATEROG) is 25+15+15+8 = 63. SUBSTR(NAME, 8) and
// SUBSTR(NAME, 8, 10) on a C(10) field both keep positions 8 to 10, 3 bytes; TRIM(NAME)+ID stays
// 10+9 = 19; STR(SUM) defaults to 10 wide. An empty keyFields list skips that check.
TEST(KeyExpr, TypeAndLength) {
    struct Row {
        const char* table;
        const char* expr;
        KeyType type;
        size_t len;
        std::vector<std::string> keyFields;
    };
    const Row rows[] = {
        {kSpisok,
         "UPPER(FAM+NAME+OTC)+DTOS(DATEROG)",
         KeyType::Char,
         63,
         {"FAM", "NAME", "OTC", "DATEROG"}},
        {kSpisok, "NOM", KeyType::Numeric, 12, {"NOM"}},
        {kK7Socr, "LEV+UPPER(NAME)", KeyType::Char, 11, {"LEV", "NAME"}},
        {kK7Socr, "CODE", KeyType::Char, 3, {"CODE"}},
        {kK2Rai, "KODREG+UPPER(NAME)", KeyType::Char, 32, {"KODREG", "NAME"}},
        {kK5Uli,
         "KODREG+KODRAI+KODTOW+KODNAS+UPPER(NAME)",
         KeyType::Char,
         51,
         {"KODREG", "KODRAI", "KODTOW", "KODNAS", "NAME"}},
        {kK6Dom, "KODREG+KODRAI+KODTOW+KODNAS+KODULI", KeyType::Char, 15, {}},
        {kSvBase, "DSved", KeyType::Date, 8, {"DSVED"}},
        {kSvBase, "Nom", KeyType::Numeric, 12, {"NOM"}},
        {kSvBase, "UPPER(FIO)", KeyType::Char, 25, {"FIO"}},
        {kSvBase, "IDDOK", KeyType::Char, 8, {"IDDOK"}},
        {kDoxod, "ID+Kod", KeyType::Char, 13, {"ID", "KOD"}},
        {kDoxod, "Kod", KeyType::Char, 4, {"KOD"}},
        // other dBase software's tags
        {kMixed, "UPPER(LTRIM(TRIM(_SKZ)))", KeyType::Char, 24, {"_SKZ"}},
        {"A N11 B N11 C N11 D N11",
         "STR(A,11,0)+STR(B,11,0)+STR(C,11,0)+STR(D,11,0)",
         KeyType::Char,
         44,
         {}},
        {"TYP C5 NUMMER C5", "TYP + NUMMER", KeyType::Char, 10, {"TYP", "NUMMER"}},
        {"OPTYPE C2 OPACCESS C2 BYTEADR C5 BITADR C1 DBNB C5",
         "OPTYPE + OPACCESS + DBNB + BYTEADR + BITADR",
         KeyType::Char,
         15,
         {"OPTYPE", "OPACCESS", "DBNB", "BYTEADR", "BITADR"}},
        // the rest of the grammar
        {kMixed, "STR(SUM)", KeyType::Char, 10, {"SUM"}},
        {kMixed, "STR(SUM, 12, 2) + ID", KeyType::Char, 21, {"SUM", "ID"}},
        {kMixed, "SUBSTR(NAME, 3, 5)", KeyType::Char, 5, {}},
        {kMixed, "SUBSTR(NAME, 8)", KeyType::Char, 3, {}},
        {kMixed, "SUBSTR(NAME, 8, 10)", KeyType::Char, 3, {}},
        {kMixed, "LEFT(ID, 4) + RIGHT(NAME, 2)", KeyType::Char, 6, {"ID", "NAME"}},
        {kMixed, "TRIM(NAME) + ID", KeyType::Char, 19, {}},
        {kMixed, "NAME - ID", KeyType::Char, 19, {}},
        {kMixed, "'X' + DTOS(D)", KeyType::Char, 9, {"D"}},
        {kMixed, "DTOS(D + 1)", KeyType::Char, 8, {}},
        {kMixed, "D - 30", KeyType::Date, 8, {"D"}},
        {kMixed, "SUM * 2 + CNT", KeyType::Numeric, 12, {"SUM", "CNT"}},
        {kMixed, "D - D", KeyType::Numeric, 12, {}},
        {kMixed, "VAL(ID)", KeyType::Numeric, 12, {"ID"}},
        {kMixed, "upper(name)", KeyType::Char, 10, {"NAME"}},
        {kMixed, "IIF(L, NAME, KOD) + ID", KeyType::Char, 19, {"L", "NAME", "KOD", "ID"}},
        {kMixed, "IIF(SUM > 0, SUM, -SUM)", KeyType::Numeric, 12, {"SUM", "SUM", "SUM"}},
        {kMixed, "IIF(DELETED(), D, D + 1)", KeyType::Date, 8, {"D", "D"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.expr);
        const auto fs = layout(r.table);
        const KeyExpr k = KeyExpr::compile(r.expr, fs);
        EXPECT_EQ(k.type(), r.type);
        EXPECT_EQ(k.keyLength(), r.len);
        // The text is kept as written, e.g. "DSved" with its mixed case.
        EXPECT_EQ(k.text(), r.expr);
        if (!r.keyFields.empty()) {
            std::vector<std::string> names;
            // keyFields() gives indexes into the layout, one per field reference, so repeats stay:
            // IIF(SUM > 0, SUM, -SUM) lists SUM three times.
            for (int i : k.keyFields()) names.push_back(fs[size_t(i)].name);
            EXPECT_EQ(names, r.keyFields);
        }
    }
}

TEST(KeyExpr, KeysOfRecords) {
    struct Row {
        const char* table;
        const char* expr;
        std::vector<std::pair<std::string, std::string>> values;
        std::string key;
    };
    // UPPER maps ё to Ё in Windows-1251, and each part keeps its field's full width: 25, 15 and 15
    // bytes.
    const std::string fio = pad(w("ЁЛКИН"), 25) + pad(w("ПЁТР"), 15) + pad(w("ИВАНОВИЧ"), 15);
    // Worked cases: "1x2" reads as its leading number 1; 1.25 + 10 gives 11.25; 19991231 plus one
    // day is day 2451545, the key of 20000101; STR(SUM, 3) of 2.50 is "  3", half away from zero;
    // STR(SUM, 5, 2) of 123.46 needs 6 bytes, so one decimal goes, giving "123.5"; 123456 in 4
    // bytes gives "****". NAME - KOD moves NAME's trailing blanks after KOD: "Ivanov" + "A" then 6
    // blanks, 13 in all. IIF picks KOD "K  " when NAME "AB" = 'A' holds, and the key is padded to
    // 19 after ID rather than after the branch.
    const Row rows[] = {
        {kSpisok,
         "UPPER(FAM+NAME+OTC)+DTOS(DATEROG)",
         {{"FAM", "ёлкин"}, {"NAME", "пётр"}, {"OTC", "Иванович"}, {"DATEROG", "19800115"}},
         fio + "19800115"},
        {kSpisok,
         "UPPER(FAM+NAME+OTC)+DTOS(DATEROG)",
         {{"FAM", "ёлкин"}, {"NAME", "пётр"}, {"OTC", "Иванович"}},
         fio + "        "},
        {kSpisok,
         "UPPER(FAM+NAME+OTC)+DTOS(DATEROG)",
         {{"FAM", "ёлкин"}, {"NAME", "пётр"}, {"OTC", "Иванович"}, {"DATEROG", "00000000"}},
         fio + "        "},
        {kSpisok, "FAM", {{"FAM", "ёлкин"}}, pad(w("ёлкин"), 25)},  // no UPPER: case kept
        {kK7Socr, "LEV+UPPER(NAME)", {{"LEV", "1"}, {"NAME", "abcXYZ ёя"}}, "1" + w("ABCXYZ ЁЯ ")},
        {kMixed, "SUM", {{"SUM", "12.50"}}, keys::numericKeyFromText("12.5")},
        {kMixed, "SUM", {{"SUM", "-0.05"}}, keys::numericKeyFromText("-0.05")},
        {kMixed, "SUM", {}, keys::numericKeyFromText("0")},
        {kMixed, "CNT", {{"CNT", "1x2"}}, keys::numericKeyFromText("1")},  // leading number only
        {kMixed, "SUM + CNT", {{"SUM", "1.25"}, {"CNT", "10"}}, keys::numericKeyFromText("11.25")},
        {kMixed, "VAL(ID)", {{"ID", "      -42"}}, keys::numericKeyFromText("-42")},
        {kMixed, "D", {{"D", "20000101"}}, keys::dateKey(2451545)},
        {kMixed, "D", {}, keys::dateKey(keys::kEmptyDateKey)},
        {kMixed, "D + 1", {{"D", "19991231"}}, keys::dateKey(2451545)},
        {kMixed, "DTOS(D + 1)", {{"D", "19991231"}}, "20000101"},
        {kMixed, "DTOS(D - 1)", {}, "        "},
        {kMixed, "UPPER(LTRIM(TRIM(_SKZ)))", {{"_SKZ", "  abc"}}, pad("ABC", 24)},
        {kMixed, "TRIM(NAME) + KOD", {{"NAME", "Ivanov"}, {"KOD", "A"}}, pad("IvanovA", 13)},
        {kMixed, "NAME - KOD", {{"NAME", "Ivanov"}, {"KOD", "A"}}, pad("IvanovA", 13)},
        {kMixed, "ALLTRIM(NAME) + KOD", {{"NAME", " Iv"}, {"KOD", "B"}}, pad("IvB", 13)},
        {kMixed, "SUBSTR(NAME, 2, 3) + KOD", {{"NAME", "Abcdef"}, {"KOD", "K"}}, "bcdK  "},
        {kMixed,
         "LEFT(NAME, 2) + RIGHT(ID, 3)",
         {{"NAME", "Abcdef"}, {"ID", "        7"}},
         "Ab  7"},
        {kMixed, "'№' + KOD", {{"KOD", "12"}}, w("№") + "12 "},
        {"A N11 B N11",
         "STR(A,11,0)+STR(B,11,0)",
         {{"A", "5"}, {"B", "-12"}},
         "          5        -12"},
        {kMixed, "STR(SUM, 3)", {{"SUM", "2.50"}}, "  3"},  // half away from zero
        {kMixed, "STR(SUM, 3)", {{"SUM", "-2.50"}}, " -3"},
        {kMixed, "STR(SUM, 5, 2)", {{"SUM", "123.46"}}, "123.5"},  // decimals dropped to fit
        {kMixed, "STR(SUM, 4)", {{"SUM", "123456.00"}}, "****"},
        {kMixed, "STR(SUM, 6, 2)", {}, "  0.00"},
        {kMixed,
         "IIF(NAME = 'A', KOD, NAME) + ID",
         {{"NAME", "AB"}, {"KOD", "K"}, {"ID", "1"}},
         pad("K  1", 19)},
        {kMixed,
         "IIF(NAME = 'B', KOD, NAME) + ID",
         {{"NAME", "AB"}, {"KOD", "K"}, {"ID", "1"}},
         pad("AB        1", 19)},
        {kMixed, "IIF(SUM < 0, -SUM, SUM)", {{"SUM", "-2.50"}}, keys::numericKeyFromText("2.5")},
        {kMixed, "IIF(L, D, D + 1)", {{"D", "20000101"}, {"L", "F"}}, keys::dateKey(2451546)},
    };
    // One buffer serves every row, so evaluate must set the key's size on each call, which the
    // size assertion checks.
    std::string key;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.expr);
        const auto fs = layout(r.table);
        // The expression text is converted too, since one of them holds the '№' character.
        const KeyExpr k = KeyExpr::compile(w(r.expr), fs);
        const std::string rec = record(fs, r.values);
        k.evaluate(bytes(rec), key);
        ASSERT_EQ(key.size(), k.keyLength());
        // Character keys must match byte for byte; numeric and date keys are compared through
        // compareKeys so only their order value counts.
        if (k.type() == KeyType::Char)
            EXPECT_EQ(key, r.key);
        else
            EXPECT_EQ(keys::compareKeys(k.type(), bytes(key), bytes(r.key), k.keyLength()), 0);
    }
}

// keyFromValues builds a prefix from values given in key-field order: values are not upper-cased,
// are cut to the field width ("12345" gives "123" for CODE C3) and are not right-aligned. Fewer
// values give a shorter prefix and no values give "". Dates take dd.mm.yyyy or yyyymmdd; an empty
// date gives 8 blanks in a character key and the empty date key in a date key; an empty number
// gives 0.
TEST(KeyExpr, SearchKeysFromValues) {
    struct Row {
        const char* table;
        const char* expr;
        std::vector<std::string> values;  // UTF-8
        std::string key;                  // the bytes to compare
    };
    const Row rows[] = {
        {kK2Rai, "KODREG+UPPER(NAME)", {"77"}, "77"},
        {kK2Rai,
         "KODREG+UPPER(NAME)",
         {"77", "Москва"},
         "77" + pad(w("Москва"), 30)},  // not upper-cased
        {kK2Rai, "KODREG+UPPER(NAME)", {}, ""},
        {kK7Socr, "CODE", {"12345"}, "123"},
        {kSvBase, "IDDOK", {"5"}, "5       "},  // leading blanks are the caller's
        {kSvBase, "IDDOK", {"       5"}, "       5"},
        {kSpisok,
         "UPPER(FAM+NAME+OTC)+DTOS(DATEROG)",
         {"ИВАНОВ", "ИВАН", "ИВАНОВИЧ", ""},
         pad(w("ИВАНОВ"), 25) + pad(w("ИВАН"), 15) + pad(w("ИВАНОВИЧ"), 15) + "        "},
        {kSpisok,
         "UPPER(FAM+NAME+OTC)+DTOS(DATEROG)",
         {"A", "B", "C", "15.01.1980"},
         pad("A", 25) + pad("B", 15) + pad("C", 15) + "19800115"},
        {kSpisok,
         "UPPER(FAM+NAME+OTC)+DTOS(DATEROG)",
         {"A", "B", "C", "19800115"},
         pad("A", 25) + pad("B", 15) + pad("C", 15) + "19800115"},
        {kSpisok, "NOM", {"12"}, keys::numericKeyFromText("12")},
        {kSpisok, "NOM", {""}, keys::numericKeyFromText("0")},
        {kSvBase, "DSved", {"01.01.2000"}, keys::dateKey(2451545)},
        {kSvBase, "DSved", {"20000101"}, keys::dateKey(2451545)},
        {kSvBase, "DSved", {""}, keys::dateKey(keys::kEmptyDateKey)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.expr);
        const auto fs = layout(r.table);
        const KeyExpr k = KeyExpr::compile(r.expr, fs);
        ASSERT_TRUE(k.searchable());
        std::vector<std::string> values;
        for (const auto& v : r.values) values.push_back(w(v.c_str()));
        EXPECT_EQ(k.keyFromValues(values), r.key);
        std::string full;
        // The overload fills full to the whole key length and returns the length of the prefix the
        // values made.
        const size_t n = k.keyFromValues(values, full);
        ASSERT_EQ(full.size(), k.keyLength());
        EXPECT_EQ(n, r.key.size());
        EXPECT_EQ(full.substr(0, n), r.key);
        if (k.type() == KeyType::Char) {
            // Past the prefix a character key is all blanks, so it sorts at the start of the range
            // sharing that prefix.
            EXPECT_EQ(full.find_first_not_of(' ', n), std::string::npos);
        }
    }

    // The FIOBORN bound of a person without a birth date equals the key of exactly such a record.
    const auto fs = layout(kSpisok);
    const KeyExpr fioborn = KeyExpr::compile("UPPER(FAM+NAME+OTC)+DTOS(DATEROG)", fs);
    std::string full, key;
    // All four values are given, the date empty, so the prefix covers all 63 bytes.
    EXPECT_EQ(fioborn.keyFromValues({"AB", "C", "D", ""}, full), 63u);
    fioborn.evaluate(bytes(record(fs, {{"FAM", "ab"}, {"NAME", "c"}, {"OTC", "d"}})), key);
    EXPECT_EQ(key, full);
    fioborn.evaluate(
        bytes(record(fs, {{"FAM", "ab"}, {"NAME", "c"}, {"OTC", "d"}, {"DATEROG", "19800115"}})),
        key);
    EXPECT_NE(key, full);
}

// Only keys whose parts map one to one onto field values can be built from values: SUBSTR, STR,
// TRIM, UPPER over DTOS and arithmetic give NotSupported. More values than key parts give
// InvalidParam, unreadable dates or numbers InvalidConversion, and no values at all is accepted.
TEST(KeyExpr, SearchKeyErrors) {
    struct Row {
        const char* table;
        const char* expr;
        std::vector<std::string> values;
        uint16_t code;
    };
    const Row rows[] = {
        {kMixed, "SUBSTR(NAME, 1, 3)", {"A"}, code::NotSupported},
        {kMixed, "STR(SUM, 10, 2)", {"1"}, code::NotSupported},
        {kMixed, "TRIM(NAME) + KOD", {"A"}, code::NotSupported},
        {kMixed, "UPPER(DTOS(D))", {"20000101"}, code::NotSupported},
        {kMixed, "SUM + 1", {"1"}, code::NotSupported},
        {kMixed, "NAME", {}, 0},
        {kMixed, "NAME + KOD", {"A", "B", "C"}, code::InvalidParam},
        {kSpisok, "FAM + DTOS(DATEROG)", {"A", "31.02.2000"}, code::InvalidConversion},
        {kSpisok, "FAM + DTOS(DATEROG)", {"A", "2000"}, code::InvalidConversion},
        {kSpisok, "NOM", {"abc"}, code::InvalidConversion},
        {kSvBase, "DSVED", {"1.13.2000"}, code::InvalidConversion},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.expr);
        const KeyExpr k = KeyExpr::compile(r.expr, layout(r.table));
        if (r.code == 0) {
            EXPECT_NO_THROW(k.keyFromValues(r.values));
            continue;
        }
        try {
            k.keyFromValues(r.values);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), r.code) << e.what();
        }
    }
}

// NAME = 'AB' holds for "ABC" because = compares only as many bytes as the right side has, while
// == compares whole values; trailing blanks on the right do not matter. Text compares as unsigned
// bytes, so я lies above Я. An empty date plus one stays empty, so D < D + 1 fails on a blank D.
// The logical field holds for "T" and "y" but not for "?".
TEST(Condition, Evaluates) {
    struct Row {
        const char* expr;
        std::vector<std::pair<std::string, std::string>> values;
        bool deleted;
        bool result;
    };
    const Row rows[] = {
        {".NOT. DELETED()", {}, false, true},
        {".NOT. DELETED()", {}, true, false},
        {".NOT.DELETED()", {}, true, false},
        {"!DELETED()", {}, false, true},
        {"DELETED()", {}, true, true},
        {".T.", {}, true, true},
        {".F.", {}, false, false},
        {".TRUE.", {}, false, true},
        {".FALSE.", {}, false, false},
        {"NAME = 'AB'", {{"NAME", "ABC"}}, false, true},  // dBase compares to the right length
        {"NAME == 'AB'", {{"NAME", "ABC"}}, false, false},
        {"NAME == 'ABC'", {{"NAME", "ABC"}}, false, true},
        {"NAME = 'ABC  '", {{"NAME", "ABC"}}, false, true},
        {"NAME <> 'ABD'", {{"NAME", "ABC"}}, false, true},
        {"NAME # 'ABC'", {{"NAME", "ABC"}}, false, false},
        {"NAME < 'ABD' .AND. NAME >= 'ABC'", {{"NAME", "ABC"}}, false, true},
        {"NAME > 'яяя'", {{"NAME", "ЯЯЯ"}}, false, false},  // unsigned bytes: я above Я
        {"UPPER(NAME) = 'ЁЖ'", {{"NAME", "ёж"}}, false, true},
        {"'B' $ NAME", {{"NAME", "ABC"}}, false, true},
        {"'X' $ NAME", {{"NAME", "ABC"}}, false, false},
        {"SUM > 10 .AND. SUM < 20", {{"SUM", "12.50"}}, false, true},
        {"SUM <= 12.5 .AND. SUM >= 12.5 .AND. SUM = 12.5", {{"SUM", "12.50"}}, false, true},
        {"CNT * 2 = 6", {{"CNT", "3"}}, false, true},
        {"-CNT < 0", {{"CNT", "3"}}, false, true},
        {".NOT. SUM = 1", {{"SUM", "1"}}, false, false},
        {".NOT. (SUM >= 100) .OR. .F.", {{"SUM", "5"}}, false, true},
        {".T. .OR. .F. .AND. .F.", {}, false, true},  // .AND. binds tighter
        {"(.T. .OR. .F.) .AND. .F.", {}, false, false},
        {"D < D + 1", {{"D", "20000101"}}, false, true},
        {"D < D + 1", {}, false, false},  // an empty date stays empty
        {"DTOS(D) = '2000'", {{"D", "20000101"}}, false, true},
        {"L", {{"L", "T"}}, false, true},
        {"L", {{"L", "?"}}, false, false},
        {"L .AND. .NOT. DELETED()", {{"L", "y"}}, true, false},
        {"IIF(DELETED(), .F., L)", {{"L", "T"}}, false, true},
        {"IIF(DELETED(), .F., L)", {{"L", "T"}}, true, false},
    };
    const auto fs = layout(kMixed);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.expr);
        const Condition c = Condition::compile(w(r.expr), fs);
        EXPECT_EQ(c.evaluate(bytes(record(fs, r.values, r.deleted))), r.result);
    }
    // A default-constructed Condition accepts every record, deleted ones too; tags without a FOR
    // condition use it below.
    EXPECT_TRUE(Condition().evaluate(bytes(record(fs, {}, true))));
}

// Every rejection raises InvalidIndexExpr with a message naming the cause; positions count from 1,
// so KOD in "NAME KOD" is at 6. Twelve IDs make 108 bytes, past the 100-byte limit; a key may not
// be logical and a condition must be.
TEST(Expressions, RejectedTexts) {
    struct Row {
        const char* expr;
        bool condition;  // compiled as a FOR condition, else as a key
        const char* inMessage;
    };
    // Forty nested parentheses exceed the nesting limit; the long text is 604 bytes.
    const std::string deep = std::string(40, '(') + "NAME" + std::string(40, ')');
    const std::string longText = "NAME" + std::string(600, ' ');
    const Row rows[] = {
        {"", false, "empty"},
        {"   ", true, "empty"},
        {"NAMEX", false, "unknown field NAMEX at position 1"},
        {"NAME+", false, "end of expression"},
        {"NAME KOD", false, "unexpected name KOD at position 6"},
        {"UPPER(NAME", false, "expected ')'"},
        {"UPPER()", false, "argument"},
        {"UPPER(NAME, KOD)", false, "argument"},
        {"UPPER(SUM)", false, "character"},
        {"NAME + SUM", false, "cannot add"},
        {"SUM + NAME", false, "cannot add"},
        {"D + D", false, "cannot add"},
        {"SUM * NAME", false, "numeric"},
        {"-NAME", false, "numeric"},
        {"DTOS(NAME)", false, "date"},
        {"STR(NAME)", false, "numeric"},
        {"STR(SUM, 0)", false, "width"},
        {"STR(SUM, CNT)", false, "width"},
        {"STR(SUM, 10, 1.5)", false, "decimals"},
        {"SUBSTR(NAME, 0, 2)", false, "start"},
        {"SUBSTR(NAME, 11, 2)", false, "empty"},
        {"LEFT(NAME, -1)", false, "length"},
        {"FOO(NAME)", false, "unknown function FOO"},
        {"'abc", false, "unterminated"},
        {"NAME = KOD", false, "logical"},
        {"DELETED()", false, "logical"},
        {"L", false, "logical"},
        {"MEMO", false, "type M"},
        {"''", false, "empty"},
        {"ID+ID+ID+ID+ID+ID+ID+ID+ID+ID+ID+ID", false, "at most 100"},
        {"A->NAME", false, "->"},
        {"NAME ~ KOD", false, "'~'"},
        {"NAME .XOR. KOD", false, ".XOR."},
        {"ИМЯ", false, "unexpected byte"},
        {deep.c_str(), false, "nested too deeply"},
        {longText.c_str(), false, "longer than"},
        {"NAME", true, "logical"},
        {"NAME = 1", true, "cannot compare"},
        {"SUM = D", true, "cannot compare"},
        {".NOT.", true, "end of expression"},
        {".AND. .T.", true, "expected a value"},
        {"L = L", true, "logical values cannot be compared"},
        {".T. .AND. NAME", true, ".AND."},
        {"NAME $ SUM", true, "'$'"},
        {"IIF(NAME, 1, 2)", false, "IIF() condition"},
        {"IIF(L, NAME, 2)", false, "one type"},
        {"IIF(L, NAME)", false, "3 arguments"},
    };
    const auto fs = layout(kMixed);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.expr);
        try {
            if (r.condition)
                Condition::compile(w(r.expr), fs);
            else
                KeyExpr::compile(w(r.expr), fs);
            ADD_FAILURE() << "compiled";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), code::InvalidIndexExpr);
            EXPECT_NE(std::string(e.what()).find(r.inMessage), std::string::npos) << e.what();
        }
    }
}

// Random texts built from the grammar's own fragments and stray bytes: each compiles or raises a
// dbe::Error, and what compiles evaluates to a key of its length on random records.
TEST(Expressions, RandomGarbageGivesResultOrError) {
    // The last fragment, "\0", reads as an empty C string, so the loop appends an explicit zero
    // byte for it instead; "\xff" adds a byte outside the grammar.
    const char* fragments[] = {
        "NAME",   "ID",   "SUM",    "CNT",       "D",      "L",     "KOD",  "_SKZ",    "MEMO",
        "(",      ")",    ",",      "+",         "-",      "*",     "/",    "=",       "<>",
        "#",      "<",    ">=",     "$",         "==",     ".T.",   ".F.",  ".AND.",   ".OR.",
        ".NOT.",  "!",    "UPPER(", "TRIM(",     "LTRIM(", "DTOS(", "STR(", "SUBSTR(", "LEFT(",
        "RIGHT(", "VAL(", "IIF(",   "DELETED()", "'x'",    "\"",    "[ab]", "1",       "0",
        "2.5",    "-3",   "300",    "99999",     ".",      "->",    " ",    "\xff",    "\0"};
    const auto fs = layout(kMixed);
    // A fixed seed makes every run produce the same 20000 texts, so a failure can be reproduced.
    std::mt19937 rng(12345);
    std::string key;
    int compiled = 0;
    for (int iter = 0; iter < 20000; ++iter) {
        std::string text;
        const int n = 1 + static_cast<int>(rng() % 12);
        for (int i = 0; i < n; ++i) {
            const size_t k = rng() % std::size(fragments);
            text +=
                k + 1 == std::size(fragments) ? std::string(1, '\0') : std::string(fragments[k]);
        }
        // 78 bytes, the record length of kMixed, about a third of them replaced with random bytes
        // so fields hold junk.
        std::string rec(1 + 9 + 10 + 9 + 3 + 8 + 1 + 10 + 24 + 3, ' ');
        for (size_t i = 0; i < rec.size(); ++i)
            if (rng() % 3 == 0) rec[i] = static_cast<char>(rng() % 256);
        try {
            const KeyExpr k = KeyExpr::compile(text, fs);
            ++compiled;
            try {
                k.evaluate(bytes(rec), key);
                EXPECT_EQ(key.size(), k.keyLength()) << text;
            } catch (const Error&) {  // e.g. a product too large for a numeric key
            }
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), code::InvalidIndexExpr) << text;
        }
        // The same text is also compiled as a condition, which must likewise compile or give
        // InvalidIndexExpr, and evaluate without a crash.
        try {
            const Condition c = Condition::compile(text, fs);
            ++compiled;
            c.evaluate(bytes(rec));
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), code::InvalidIndexExpr) << text;
        }
    }
    // compiled counts both key and condition successes, proving that some garbage gets past the
    // parser.
    EXPECT_GT(compiled, 100);  // the generator reaches the evaluators, not only the parser
}

namespace {

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}
uint32_t u32(const std::string& b, size_t o) {
    // memcpy reads the value without an unaligned pointer access, in host byte order.
    uint32_t v;
    std::memcpy(&v, b.data() + o, 4);
    return v;
}
uint16_t u16(const std::string& b, size_t o) {
    uint16_t v;
    std::memcpy(&v, b.data() + o, 2);
    return v;
}

// Leaf entries (record number, key) of a tag, walking branches too.
void leaves(const std::string& mdx, uint32_t page, size_t keyLen, size_t itemLen, int depth,
            std::vector<std::pair<uint32_t, std::string>>& out) {
    // A depth bound stops the walk if pages point back into a loop.
    ASSERT_LT(depth, 8);
    const size_t at = size_t(page) * 512;
    ASSERT_LE(at + 1024, mdx.size());
    const uint32_t n = u32(mdx, at);
    // Item n must fit in the node too, because its pointer decides whether the node is a leaf.
    ASSERT_LE(8 + (n + 1) * itemLen, 1024u);
    const bool leaf = u32(mdx, at + 8 + n * itemLen) == 0;
    for (uint32_t i = 0; i < n + (leaf ? 0 : 1); ++i) {
        const size_t item = at + 8 + i * itemLen;
        if (leaf)
            out.emplace_back(u32(mdx, item), mdx.substr(item + 4, keyLen));
        else
            leaves(mdx, u32(mdx, item), keyLen, itemLen, depth + 1, out);
    }
}

}  // namespace

// Every tag of the sample files of other dBase software: our key type and length equal the tag
// header's, every stored key equals our key of its record, and exactly the records that pass the
// FOR condition are in the tag (all these tags are built in full by their writers).
TEST(Expressions, SampleFileTags) {
    const std::string dir = std::string(DK_FIXTURES_DIR) + "/mdx-samples/";
    const char* files[] = {
        "siemens-step7/YDBs/15940/SYMLIST",     "siemens-step7/ombstx/offline/00000002/BAUSTEIN",
        "siemens-step7/siprom/SIPROM",          "siemens-step7/siprom/CHANGELOG",
        "siemens-step7/XUTILS/listen/XR000001", "dbase-dos/TEST"};
    int tags = 0;
    for (const char* base : files) {
        SCOPED_TRACE(base);
        const std::string dbf = readFile(dir + base + ".DBF");
        const std::string mdx = readFile(dir + base + ".MDX");
        ASSERT_GT(dbf.size(), 32u);
        ASSERT_GT(mdx.size(), 2048u);
        std::vector<FieldInfo> fs;
        uint32_t off = 1;
        // Field descriptors are 32 bytes each from offset 32 until the 0x0D terminator; name at +0
        // read up to its zero byte, type at +11, width at +16, decimals at +17.
        for (size_t p = 32; p + 32 <= dbf.size() && dbf[p] != '\x0d'; p += 32) {
            FieldInfo f;
            f.name = std::string(dbf.c_str() + p);
            f.type = dbf[p + 11];
            f.width = static_cast<uint8_t>(dbf[p + 16]);
            f.decimals = static_cast<uint8_t>(dbf[p + 17]);
            f.offset = off;
            off += f.width;
            fs.push_back(f);
        }
        const uint32_t count = u32(dbf, 4);
        const uint16_t headerLen = u16(dbf, 8), recLen = u16(dbf, 10);
        // A record is the flag byte plus all widths, so this confirms the descriptors were read
        // right.
        ASSERT_EQ(recLen, off);
        // Only the slots in use: dBase for DOS leaves memory junk in the others.
        for (int t = 0; t < u16(mdx, 28); ++t) {
            // The tag table starts at byte 544 with 32-byte entries whose first 4 bytes give the
            // page of the tag header.
            const size_t h = size_t(u32(mdx, 544 + 32 * size_t(t))) * 512;
            ASSERT_LE(h + 1024, mdx.size());
            // The tag header holds the key text at +24, a FOR flag at +245 with its text at +762,
            // the key type letter at +9, the key length at +12, the unique bit 0x40 at +8, the
            // root page at +0 and the item length at +18.
            const std::string exprText(mdx.c_str() + h + 24);
            const std::string forText = mdx[h + 245] ? std::string(mdx.c_str() + h + 762) : "";
            SCOPED_TRACE(exprText);
            const KeyExpr k = KeyExpr::compile(exprText, fs);
            // KeyType's values are the type letters themselves, so the enum compares directly with
            // the header byte.
            EXPECT_EQ(static_cast<char>(k.type()), mdx[h + 9]);
            EXPECT_EQ(k.keyLength(), u16(mdx, h + 12));
            const Condition c = forText.empty() ? Condition() : Condition::compile(forText, fs);
            const bool unique = (static_cast<uint8_t>(mdx[h + 8]) & 0x40) != 0;

            std::vector<std::pair<uint32_t, std::string>> entries;
            leaves(mdx, u32(mdx, h), k.keyLength(), u16(mdx, h + 18), 0, entries);
            // Indexed by record number from 1, so the slot at 0 stays unused.
            std::vector<bool> seen(count + 1, false);
            std::string key;
            for (const auto& [recno, stored] : entries) {
                ASSERT_TRUE(recno >= 1 && recno <= count) << recno;
                seen[recno] = true;
                // Record recno lies headerLen + (recno - 1) * recLen bytes into the file.
                const auto* rec = bytes(dbf) + headerLen + size_t(recno - 1) * recLen;
                EXPECT_TRUE(c.evaluate(rec)) << recno;
                k.evaluate(rec, key);
                EXPECT_EQ(keys::compareKeys(k.type(), bytes(key), bytes(stored), k.keyLength()), 0)
                    << "record " << recno;
            }
            // A unique tag keeps one record per key value, so records passing the condition may be
            // missing; only other tags must hold exactly the passing records.
            if (!unique) {
                for (uint32_t r = 1; r <= count; ++r)
                    EXPECT_EQ(seen[r], c.evaluate(bytes(dbf) + headerLen + size_t(r - 1) * recLen))
                        << r;
            }
            ++tags;
        }
    }
    // The six files carry 5, 2, 2, 6, 4 and 2 tags, 21 in all.
    EXPECT_EQ(tags, 5 + 2 + 2 + 6 + 4 + 2);
}
