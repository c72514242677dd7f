// The synthetic data of dkgen: fits the dictionary, refers only to what exists, and is the
// same for the same arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "address_text.h"
#include "arguments.h"
#include "dbe/cp1251.h"
#include "name_pools.h"
#include "person_checks.h"
#include "person_texts.h"
#include "prng.h"
#include "reference_books.h"
#include "synthetic_data.h"
#include "table_dictionary.h"
#include "text_procedures.h"

using namespace dkgen;
using dbe::cp1251::fromUtf8;

namespace {

GenOptions small() {
    // These options have more statements than persons, so persons 1 to 30 get two statements each.
    GenOptions o;
    o.seed = 7;
    o.persons = 120;
    o.statements = 150;
    o.lines = 700;
    return o;
}

std::vector<Row> rowsOf(const GenOptions& o, const std::string& table) {
    // Collects a table's rows in the order GenerateTable passes them.
    std::vector<Row> rows;
    GenerateTable(o, table, [&](const Row& r) { rows.push_back(r); });
    return rows;
}

// A printable form of a row for comparisons.
std::string dump(const Row& r) {
    // Writes each cell as name=value, printed by its variant type: strings quoted, dates in DBF
    // form, and logicals as T or F.
    std::string s;
    for (const auto& [name, v] : r.cells) {
        s += name + "=";
        if (auto t = std::get_if<std::string>(&v)) s += "'" + *t + "'";
        if (auto d = std::get_if<double>(&v)) s += std::to_string(*d);
        if (auto d = std::get_if<dbe::Date>(&v)) s += d->toDbf();
        if (auto b = std::get_if<bool>(&v)) s += *b ? "T" : "F";
        s += ";";
    }
    return s;
}

std::string dumpAll(const GenOptions& o) {
    // Covers every built-in table, reference books included, with the table name as a prefix, so a
    // change in any generated record changes the text.
    std::string s;
    for (const dk::TableDef& def : dk::BuiltInTableDefs())
        GenerateTable(o, def.tableName(), [&](const Row& r) { s += def.tableName() + ":" + dump(r) + "\n"; });
    return s;
}

// Whether a number can be written as N(width, decimals): its text with that many decimals
// fits the width.
bool fitsNumber(double v, int width, int decimals) {
    // For example, 1001.88 in N(10,2) prints as "1001.88", which is 7 characters with no third
    // decimal, so it fits. 0.005 fails the second test because 0.5 remains after shifting two
    // places.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return static_cast<int>(std::string(buf).size()) <= width &&
           std::fabs(v * std::pow(10, decimals) - std::round(v * std::pow(10, decimals))) < 1e-6;
}

}  // namespace

TEST(DkgenData, EveryRowFitsItsDictionaryEntry) {
    // Each cell must name a field of its table exactly once, hold the variant alternative the
    // field type needs, and fit the field's width. All numeric types fall through to the default
    // branch.
    for (const dk::TableDef& def : dk::BuiltInTableDefs()) {
        SCOPED_TRACE(def.tableName());
        for (const Row& row : rowsOf(small(), def.tableName())) {
            std::set<std::string> seen;
            for (const auto& [name, value] : row.cells) {
                SCOPED_TRACE(name);
                EXPECT_TRUE(seen.insert(name).second) << "named twice";
                const auto f = std::find_if(def.fields.begin(), def.fields.end(),
                                            [&](const dk::FieldDef& fd) { return fd.name == name; });
                ASSERT_NE(f, def.fields.end()) << "not a field of the table";
                switch (f->type) {
                    case dk::FieldType::Char:
                        ASSERT_TRUE(std::holds_alternative<std::string>(value));
                        EXPECT_LE(std::get<std::string>(value).size(), size_t(f->width))
                            << dbe::cp1251::toUtf8(std::get<std::string>(value));
                        break;
                    case dk::FieldType::Date:
                        EXPECT_TRUE(std::holds_alternative<dbe::Date>(value));
                        break;
                    case dk::FieldType::Log:
                        EXPECT_TRUE(std::holds_alternative<bool>(value));
                        break;
                    default:
                        ASSERT_TRUE(std::holds_alternative<double>(value));
                        EXPECT_TRUE(fitsNumber(std::get<double>(value), f->width, f->decimals))
                            << std::get<double>(value) << " in N(" << f->width << "," << f->decimals << ")";
                }
            }
        }
    }
}

TEST(DkgenData, SameArgumentsSameDataAnotherSeedOtherData) {
    const std::string a = dumpAll(small());
    // Two runs must match exactly, and a different seed must change something. Person 77 must also
    // be the same whether 120 or 500 persons are made.
    EXPECT_EQ(a, dumpAll(small()));
    GenOptions other = small();
    other.seed = 8;
    EXPECT_NE(a, dumpAll(other));
    // A person does not depend on how many others there are.
    GenOptions more = small();
    more.persons = 500;
    EXPECT_EQ(dump(PersonAt(small(), 77).row), dump(PersonAt(more, 77).row));
}

TEST(DkgenData, PrngStreamIsFixed) {
    // The stream is part of the generated files' contents: a change here changes every
    // database that dkgen writes.
    Prng rng(1, "SPISOK32", 1);
    const uint64_t first = rng.next();
    Prng again(1, "SPISOK32", 1);
    EXPECT_EQ(first, again.next());
    EXPECT_NE(first, Prng(1, "SPISOK32", 2).next());
    EXPECT_NE(first, Prng(1, "SVBASE32", 1).next());
    Prng r(42);
    std::vector<int64_t> got;
    // The five range(1, 6) values from seed 42 are pinned. Then 6000 below(6) draws must hit each
    // of six values about 1000 times, within 150.
    for (int i = 0; i < 5; ++i) got.push_back(r.range(1, 6));
    EXPECT_EQ(got, (std::vector<int64_t>{5, 1, 2, 3, 1})) << "stream changed";
    std::map<uint64_t, int> hist;
    for (int i = 0; i < 6000; ++i) ++hist[r.below(6)];
    ASSERT_EQ(hist.size(), 6u);
    for (const auto& [v, n] : hist) EXPECT_NEAR(n, 1000, 150) << v;
}

TEST(DkgenData, StatementsAndLinesReferToTheirPersonsAndAddUp) {
    const GenOptions o = small();
    const std::vector<Row> persons = rowsOf(o, "SPISOK32");
    const std::vector<Row> statements = rowsOf(o, "SVBASE32");
    ASSERT_EQ(persons.size(), o.persons);
    ASSERT_EQ(statements.size(), o.statements);
    // Each statement's SGDSUM and VICHSUM must match its DOXOD22 and VICET22 lines within half a
    // cent. Its SOVDOH months must add up to SGDSUM, and FIO must come from its person's record.
    std::map<std::string, double> incomeById;
    size_t incomeLines = 0;
    for (const Row& l : rowsOf(o, "DOXOD22")) {
        incomeById[l.text("ID")] += l.number("SUM");
        ++incomeLines;
    }
    // The telescoping line counts give exactly 700 lines.
    EXPECT_EQ(incomeLines, o.lines);
    std::map<std::string, double> deductionById;
    for (const Row& l : rowsOf(o, "VICET22")) deductionById[l.text("ID")] += l.number("SUM");
    std::set<std::string> ids, iddoks;
    std::set<double> withStatements;
    for (const Row& s : statements) {
        const std::string& id = s.text("ID");
        SCOPED_TRACE(id);
        EXPECT_EQ(id.size(), 9u);
        EXPECT_EQ(s.text("IDDOK").size(), 8u);
        // ID and IDDOK differ only in their padding width.
        EXPECT_EQ(dk::TrimText(id), dk::TrimText(s.text("IDDOK")));
        EXPECT_TRUE(ids.insert(id).second);
        EXPECT_TRUE(iddoks.insert(s.text("IDDOK")).second);
        const double nom = s.number("NOM");
        ASSERT_GE(nom, 1);
        ASSERT_LE(nom, o.persons);
        withStatements.insert(nom);
        const Row& p = persons[static_cast<size_t>(nom) - 1];
        EXPECT_EQ(p.number("NOM"), nom);
        EXPECT_EQ(s.text("FIO"), dk::ShortFIO(p.text("FAM"), p.text("NAME"), p.text("OTC")));
        EXPECT_NEAR(s.number("SGDSUM"), incomeById[id], 0.005);
        EXPECT_NEAR(s.number("VICHSUM"), deductionById[id], 0.005);
        double months = 0;
        for (int m = 1; m <= 12; ++m) months += s.number("SOVDOH" + std::to_string(m));
        EXPECT_NEAR(months, s.number("SGDSUM"), 0.005);
        EXPECT_EQ(s.text("MES").size(), 12u);
        EXPECT_TRUE(dk::ConsistsOf(s.text("MES"), "01"));
    }
    // With 150 statements for 120 persons, every person has a statement, so ISSPRAV must be true
    // for all of them here.
    for (const Row& p : persons)
        EXPECT_EQ(std::get<bool>(*p.find("ISSPRAV")), withStatements.count(p.number("NOM")) > 0);
    // New-housing lines may only name existing statements.
    for (const Row& h : rowsOf(o, "NH22")) EXPECT_TRUE(ids.count(h.text("ID")));
}

TEST(DkgenData, PersonsUseExistingCodesAndKeepTheAddressRules) {
    std::set<std::string> regions, docs, countries, tips;
    std::map<std::string, std::string> shablon;
    for (const Row& r : RegionRows()) regions.insert(r.text("KODREG"));
    for (const Row& r : DocumentRows()) {
        docs.insert(r.text("CODE"));
        shablon[r.text("CODE")] = r.text("SHABLON");
    }
    for (const Row& r : CountryRows()) countries.insert(r.text("KOD"));
    for (const Row& r : AbbreviationRows())
        if (r.text("LEV") == "1") tips.insert(r.text("CODE"));
    // There must be 89 regions including 01 and 89, each with a TIP found among the level-one
    // abbreviations.
    EXPECT_EQ(regions.size(), 89u);
    EXPECT_TRUE(regions.count("01") && regions.count("89"));
    for (const Row& r : RegionRows()) EXPECT_TRUE(tips.count(r.text("TIP"))) << r.text("KODREG");

    GenOptions o = small();
    // Two thousand persons give enough of each document code and of both sexes for the checks
    // below.
    o.persons = 2000;
    int males = 0, females = 0;
    for (const Row& p : rowsOf(o, "SPISOK32")) {
        SCOPED_TRACE(dump(p));
        const std::string& adres = p.text("ADRES");
        const std::string& dkod = p.text("DKOD");
        EXPECT_TRUE(docs.count(dkod));
        EXPECT_TRUE(countries.count(p.text("STRCODE")));
        EXPECT_EQ(dk::GetListItem(adres, 1), p.text("STRCODE"));
        const bool home = p.text("STATUS") == "1";
        if (home) {
            EXPECT_TRUE(regions.count(dk::GetListItem(adres, 3)));
            // A resident's address must pass dk::CheckAddress against the person's own INN with a
            // result of 0.
            EXPECT_EQ(dk::CheckAddress(adres, p.text("INNFL"), true), 0);
        }
        // The document number follows the template's digit places.
        const std::string& tpl = shablon[dkod];
        const std::string& dnom = p.text("DNOM");
        // Only templates made of '9' and spaces are compared. Each '9' must hold a digit in the
        // number, and each space a non-digit.
        if (!tpl.empty() && dk::ConsistsOf(tpl, "9 ")) {
            ASSERT_EQ(dnom.size(), tpl.size());
            for (size_t i = 0; i < tpl.size(); ++i)
                EXPECT_EQ(tpl[i] == '9', dnom[i] >= '0' && dnom[i] <= '9') << i;
        }
        const std::string& inn = p.text("INNFL");
        if (!inn.empty()) {
            EXPECT_EQ(inn, InnWithCheckDigits(inn.substr(0, 10)));
            // The first four INN characters are the region and office that GNI holds.
            EXPECT_EQ(inn.substr(0, 4), p.text("GNI"));
        }
        EXPECT_TRUE(dk::CheckNameText(p.text("FAM"), dk::kCheckRequired) == dk::CheckResult::Valid);
        EXPECT_TRUE(dk::CheckNameText(p.text("OTC"), dk::kCheckRequired) == dk::CheckResult::Valid);
        // Sex is read back from the patronymic's ending, and each sex must number more than 800 of
        // the 2000 persons.
        const std::string otc = dbe::cp1251::toUtf8(p.text("OTC"));
        (otc.ends_with("вна") || otc.ends_with("чна") ? females : males)++;
    }
    EXPECT_GT(males, 800);
    EXPECT_GT(females, 800);
}

TEST(DkgenData, ReferenceBooksHoldWhatTheProgramsLookUp) {
    // Checks the rows other programs look up by code: Russia as 643, passport 21 with its
    // template, the single UPI32 row with its fixed values, and an empty KART32.
    bool russia = false, passport = false;
    for (const Row& r : CountryRows())
        russia |= r.text("KOD") == "643" && r.text("NAME") == fromUtf8("Россия");
    for (const Row& r : DocumentRows())
        passport |= r.text("CODE") == "21" && r.text("NAMEF") == fromUtf8("Паспорт гражданина РФ") &&
                    r.text("SHABLON") == "99 99 999999";
    EXPECT_TRUE(russia);
    EXPECT_TRUE(passport);
    const std::vector<Row> upi = rowsOf(small(), "UPI32");
    ASSERT_EQ(upi.size(), 1u);
    EXPECT_EQ(upi[0].text("COUNTRYREZ"), "643");
    EXPECT_EQ(upi[0].text("CALC"), "000000000000");
    EXPECT_EQ(upi[0].number("KOLSTR"), 60);
    EXPECT_TRUE(rowsOf(small(), "KART32").empty());
}

TEST(DkgenData, InnCheckDigitsAndFemaleSurnames) {
    EXPECT_EQ(InnWithCheckDigits("1234567890"), "123456789047");
    // Endings -ов and -ин gain -а, -ский and -цкий become -ская and -цкая, -ой becomes -ая, and
    // -ук and -енко stay unchanged.
    const std::pair<const char*, const char*> forms[] = {
        {"Иванов", "Иванова"},   {"Ильин", "Ильина"},       {"Ковальский", "Ковальская"},
        {"Толстой", "Толстая"},  {"Вишневецкий", "Вишневецкая"}, {"Шевчук", "Шевчук"},
        {"Бондаренко", "Бондаренко"},
    };
    for (const auto& [male, female] : forms)
        EXPECT_EQ(dbe::cp1251::toUtf8(FemaleSurname(fromUtf8(male))), female);
}

TEST(DkgenArguments, DefaultsAndBadCommandLines) {
    // Without --statements and --lines, statements here equals persons and lines is five per
    // statement.
    const Arguments a = ParseArguments({"--base", "b", "--sprav", "s", "--persons", "10"});
    EXPECT_EQ(a.data.persons, 10u);
    EXPECT_EQ(a.data.statements, 10u);
    EXPECT_EQ(a.data.lines, 50u);
    EXPECT_EQ(a.data.seed, 1u);
    EXPECT_TRUE(ParseArguments({"--help"}).help);
    // Rejected cases: a missing --base or --sprav, and a count that is negative, not a whole
    // number, empty or missing. Also rejected are unknown options and stray words, statements with
    // zero persons, lines with zero statements, and 5000 lines for a single statement.
    const std::vector<std::vector<std::string>> bad = {
        {"--sprav", "s"},
        {"--base", "b"},
        {"--base", "b", "--sprav", "s", "--persons", "-1"},
        {"--base", "b", "--sprav", "s", "--persons", "12x"},
        {"--base", "b", "--sprav", "s", "--persons", ""},
        {"--base", "b", "--sprav", "s", "--persons"},
        {"--base", "b", "--sprav", "s", "--colour", "red"},
        {"--base", "b", "--sprav", "s", "extra"},
        {"--base", "b", "--sprav", "s", "--persons", "0", "--statements", "5"},
        {"--base", "b", "--sprav", "s", "--statements", "0", "--lines", "5"},
        {"--base", "b", "--sprav", "s", "--statements", "1", "--lines", "5000"},
    };
    for (const auto& args : bad) EXPECT_THROW(ParseArguments(args), UsageError) << args.size();
}

// What a bad command line is told: an option it does not know is called unknown wherever it
// stands, the last one too; a known one given last lacks its value.
TEST(DkgenArguments, TheMessageNamesWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // An unknown option is reported as unknown wherever it stands, including first or last. A
    // known option given last with nothing after it lacks its value.
    const Case cases[] = {
        {{"--base", "b", "--sprav", "s", "--colour"}, "unknown argument '--colour'"},
        {{"--base", "b", "--sprav", "s", "--colour", "red"}, "unknown argument '--colour'"},
        {{"--colour", "--base", "b", "--sprav", "s"}, "unknown argument '--colour'"},
        {{"--base", "b", "--sprav", "s", "extra"}, "unknown argument 'extra'"},
        {{"--base", "b", "--sprav", "s", "--persons"}, "--persons needs a value"},
        {{"--kladr"}, "--kladr needs a value"},
        {{"--base", "b", "--sprav", "s", "--indexes", "--seed"}, "--seed needs a value"},
    };
    for (const Case& c : cases) {
        std::string message;
        try {
            ParseArguments(c.args);
        } catch (const UsageError& e) {
            // A call that throws nothing leaves the message empty, which fails the comparison.
            message = e.what();
        }
        EXPECT_EQ(message, c.message) << c.args.back();
    }
}
