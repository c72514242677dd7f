// The frame of the table conversions at its edges: empty, missing and broken sources, the checks
// made before anything is written, and values the target cannot take. A conversion that fails
// leaves its target as it was, to the byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "converter.h"
#include "dbe/error.h"
#include "fake_host.h"
#include "installation.h"
#include "versions_data.h"

using namespace migrtest;

namespace {

struct EdgeCase {
    const char* name;
    std::function<void(Installation&)> setup;  // after the current tables and SvBase22
    std::function<bool(migr::Converter&)> run;
    int answer = migr::kAnswerNo;  // to the question about a missing file
    bool asked = false;            // the question about the missing file comes up
    uint16_t error = 0;            // the engine error that ends the conversion, 0 for none
    bool result = true;
    const char* target = "SPISOK32";   // a table that held one record before
    size_t targetRecords = 0;          // after a conversion that gave true
    bool mainFolderElsewhere = false;  // the existence check looks in an empty folder
    bool errorNamesTarget = false;     // the error is the target's and names its file
};

auto spisok23 = [](migr::Converter& c) { return c.ConvertSpisok23(); };

// A source of n fields (the list's and X-fields) whose every field the target has too.
void fieldsKnownToTheTarget(Installation& inst, int n) {
    Defs extra;
    for (int i = static_cast<int>(spisok23Defs().size()); i < n; ++i)
        extra.push_back(C(("X" + std::to_string(i)).c_str(), 1));
    Defs src = spisok23Defs(), dst = spisok32Defs();
    src.insert(src.end(), extra.begin(), extra.end());
    dst.insert(dst.end(), extra.begin(), extra.end());
    inst.make("SPISOK32.DBF", dst, {{{"NOM", "99"}, {"FAM", "Прежний"}}});
    inst.addTags("SPISOK32.DBF", {{"NOMX", "NOM"}});
    inst.make("spisok23.dbf", src, spisok23Rows());
}

Defs without(Defs d, const std::string& name) {
    std::erase_if(d, [&](const FieldDef& f) { return f.name == name; });
    return d;
}

const EdgeCase kCases[] = {
    {"EmptySourceEmptiesTarget", [](Installation& i) { i.make("spisok23.dbf", spisok23Defs()); },
     spisok23},
    {"MissingSourceDeclined", [](Installation&) {}, spisok23, migr::kAnswerNo, true, 0, false},
    {"MissingSourceAcceptedFailsBeforeAnything", [](Installation&) {}, spisok23, migr::kAnswerYes,
     true, dbe::code::NoSuchTable},
    {"FoundOnlyThroughTheAliasAfterYes",
     [](Installation& i) { i.make("spisok23.dbf", spisok23Defs(), spisok23Rows()); }, spisok23,
     migr::kAnswerYes, true, 0, true, "SPISOK32", spisok23Rows().size(), true},
    {"SourceFieldWithoutTargetField",
     [](Installation& i) {
         Defs d = spisok23Defs();
         d.push_back(C("XTRA", 3));
         i.make("spisok23.dbf", d, spisok23Rows());
     },
     spisok23, migr::kAnswerNo, false, dbe::code::InvalidFieldName},
    {"SourceLacksTheNumberItLooksUp",
     [](Installation& i) {
         i.make("spisok23.dbf", without(spisok23Defs(), "NOM"), {{{"FAM", "А"}}});
     },
     spisok23, migr::kAnswerNo, false, dbe::code::InvalidFieldName},
    {"EmptySourceLacksTheNumberItLooksUp",
     [](Installation& i) { i.make("spisok23.dbf", without(spisok23Defs(), "NOM")); }, spisok23,
     migr::kAnswerNo, false, dbe::code::InvalidFieldName},
    {"TargetLacksAFieldItSets",
     [](Installation& i) {
         i.make("SPISOK32.DBF", without(spisok32Defs(), "ISSPRAV"), {{{"NOM", "99"}}});
         i.make("spisok23.dbf", spisok23Defs());
     },
     spisok23, migr::kAnswerNo, false, dbe::code::InvalidFieldName, true, "SPISOK32", 0, false, true},
    {"LookupTableMissing",
     [](Installation& i) {
         i.make("spisok23.dbf", spisok23Defs(), spisok23Rows());
         std::filesystem::remove(i.base() + "/svbase22.dbf");
     },
     spisok23, migr::kAnswerNo, false, dbe::code::NoSuchTable},
    {"LookupTagMissing",
     [](Installation& i) {
         i.make("spisok23.dbf", spisok23Defs(), spisok23Rows());
         i.make("svbase22.dbf", svBase22Defs(), svBase22Rows(false));  // again, without NomX
     },
     spisok23, migr::kAnswerNo, false, dbe::code::NoSuchIndex},
    {"MoreThan128SourceFields", [](Installation& i) { fieldsKnownToTheTarget(i, 129); }, spisok23,
     migr::kAnswerNo, false, dbe::code::DbLimit},
    {"Exactly128SourceFields", [](Installation& i) { fieldsKnownToTheTarget(i, 128); }, spisok23,
     migr::kAnswerNo, false, 0, true, "SPISOK32", spisok23Rows().size()},
    {"TruncatedSource",
     [](Installation& i) {
         i.make("spisok23.dbf", spisok23Defs(), spisok23Rows());
         i.cutShort("spisok23.dbf", 11);
     },
     spisok23, migr::kAnswerNo, false, dbe::code::FileCorrupt},
    {"AStatementSumTheTargetCannotTake",
     [](Installation& i) {
         Defs d = svBase22Defs();
         for (FieldDef& f : d)
             if (f.name == "SUMRASH") f.width = 12;
         i.make(
             "svbase22.dbf", d,
             {{{"IDDOK", "1"}, {"SUMRASH", "5"}}, {{"IDDOK", "2"}, {"SUMRASH", "123456789.01"}}});
     },
     [](migr::Converter& c) { return c.ConvertSvBase22(); }, migr::kAnswerNo, false,
     dbe::code::MaxValue, true, "SvBase32", 0, false, true},
    {"ALineSumTheTargetCannotTake",
     [](Installation& i) {
         i.make("doxod.dbf", {C("IDDOK", 8), C("KOD", 4), F("SUM", 15, 0)},
                {{{"IDDOK", "1"}, {"SUM", "5"}}, {{"IDDOK", "2"}, {"SUM", "100000000000000"}}});
     },
     [](migr::Converter& c) { return c.ConvertDoxod(); }, migr::kAnswerNo, false,
     dbe::code::MaxValue, true, "Doxod22", 0, false, true},
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << c.name;
}

class ConversionEdge : public ::testing::TestWithParam<EdgeCase> {};

// The data file and the index file of a current table, below the main folder.
std::pair<std::string, std::string> filesOf(const std::string& table) {
    if (table == "SPISOK32") return {"/BASE/SPISOK32.DBF", "/BASE/SPISOK32.MDX"};
    return {"/BASE/" + table + ".dbf", "/BASE/" + table + ".mdx"};
}

TEST_P(ConversionEdge, Behaves) {
    const EdgeCase& k = GetParam();
    Installation inst;
    inst.makeCurrentTables();
    inst.make("svbase22.dbf", svBase22Defs(), svBase22Rows(false));
    inst.addNomTag("svbase22.dbf");
    inst.append("SPISOK32.DBF", {{{"NOM", "99"}, {"FAM", "Прежний"}}});
    inst.append("Doxod22.dbf", {{{"ID", "      999"}, {"KOD", "9999"}}});
    inst.append("SvBase32.dbf", {{{"ID", "      999"}, {"NOM", "99"}}});
    k.setup(inst);
    std::string mainFolder = inst.mainFolder();
    if (k.mainFolderElsewhere) {
        mainFolder = inst.mainFolder() + "/elsewhere";
        std::filesystem::create_directories(mainFolder + "/BASE");
    }
    const auto [dbf, mdx] = filesOf(k.target);
    const auto dbfBefore = inst.bytes(dbf), mdxBefore = inst.bytes(mdx);
    ASSERT_FALSE(dbfBefore.empty());

    FakeHost host;
    host.answers = {k.answer};
    migr::MigrationTables tables;
    migr::Converter c({mainFolder, migr::kVersion23}, host, tables);
    bool result = false;
    uint16_t error = 0;
    std::string message;
    try {
        result = k.run(c);
    } catch (const dbe::Error& e) {
        error = e.code();
        message = e.what();
    }
    EXPECT_EQ(error, k.error) << message;
    // The error box names the tables the user knows, never the new table of the conversion.
    EXPECT_EQ(message.find(".tmp"), std::string::npos) << message;
    if (k.errorNamesTarget) {
        EXPECT_NE(message.find(inst.mainFolder() + dbf), std::string::npos) << message;
    }
    if (!k.error) {
        EXPECT_EQ(result, k.result);
    }

    ASSERT_EQ(host.questions.size(), k.asked ? 1u : 0u);
    if (k.asked) {
        EXPECT_EQ(host.questions[0].line1, "Нет файла");
        EXPECT_EQ(host.questions[0].line2, mainFolder + "/BASE/spisok23.dbf");
        EXPECT_EQ(host.questions[0].question, "Продолжать модификацию");
    }
    if (k.asked && k.answer != migr::kAnswerYes) {
        EXPECT_TRUE(host.progressTexts.empty());
    }
    if (k.error || !k.result) {
        // the target as it was, to the byte, and nothing left beside it
        EXPECT_EQ(inst.bytes(dbf), dbfBefore);
        EXPECT_EQ(inst.bytes(mdx), mdxBefore);
    } else {
        EXPECT_EQ(inst.read(k.target).size(), k.targetRecords);
    }
    EXPECT_EQ(inst.strays(), std::vector<std::string>{});
    // the tables are closed again whatever happened
    EXPECT_FALSE(tables.tbOld.active());
    EXPECT_FALSE(tables.tbNew.active());
    EXPECT_FALSE(tables.tbMnp.active());
}

INSTANTIATE_TEST_SUITE_P(Cases, ConversionEdge, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// The progress text and the gauge of an empty source.
TEST(ConversionFrame, ReportsProgressOfAnEmptySource) {
    Installation inst;
    inst.makeCurrentTables();
    inst.make("svbase22.dbf", svBase22Defs(), svBase22Rows(false));
    inst.addNomTag("svbase22.dbf");
    inst.make("spisok23.dbf", spisok23Defs());
    FakeHost host;
    migr::MigrationTables tables;
    migr::Converter c({inst.mainFolder(), migr::kVersion24}, host, tables);
    ASSERT_TRUE(c.ConvertSpisok23());
    ASSERT_EQ(host.progressTexts.size(), 1u);
    EXPECT_EQ(host.progressTexts[0], "Выполняется модификация -  spisok23");
    EXPECT_EQ(host.messageRounds, 1);
    EXPECT_EQ(host.gaugeMax, 0);
    EXPECT_EQ(host.gaugeProgress, 0);
}

// A target that another table object holds open cannot be replaced; it keeps its records.
TEST(ConversionFrame, TargetInUseKeepsItsRecords) {
    Installation inst;
    inst.makeCurrentTables();
    inst.make("svbase22.dbf", svBase22Defs(), svBase22Rows(false));
    inst.addNomTag("svbase22.dbf");
    inst.make("spisok23.dbf", spisok23Defs(), spisok23Rows());
    inst.append("SPISOK32.DBF", {{{"NOM", "99"}}});
    dbe::Table other;
    other.setDatabaseName(inst.base());
    other.setTableName("SPISOK32");
    other.open();
    FakeHost host;
    migr::MigrationTables tables;
    migr::Converter c({inst.mainFolder(), migr::kVersion23}, host, tables);
    try {
        c.ConvertSpisok23();
        ADD_FAILURE() << "no error";
    } catch (const dbe::Error& e) {
        EXPECT_EQ(e.code(), dbe::code::NeedExclusiveAccess);
    }
    other.close();
    EXPECT_EQ(inst.read("SPISOK32").size(), 1u);
}

// A source that lacks a field of the settings, or a missing UPI32: UPI32 keeps its record.
TEST(ConvertUpi, FailureLeavesTheSettingsRecord) {
    Installation inst;
    inst.makeCurrentTables();
    inst.append("UPI32.dbf", {upi32AsLeftByGorn()});
    Defs d = upiDefs(migr::kVersion21);
    d.pop_back();  // no EXCEL
    inst.make("Upi21.dbf", d, {oldUpiRow(d)});
    FakeHost host;
    migr::MigrationTables tables;
    migr::Converter c({inst.mainFolder(), migr::kVersion21}, host, tables);
    EXPECT_THROW(c.ConvertUpi("UPI21"), dbe::Error);
    const auto upi = inst.read("UPI32");
    ASSERT_EQ(upi.size(), 1u);
    EXPECT_EQ(upi[0].at("NAORG"), "старое");
    EXPECT_EQ(upi[0].at("GODSVED"), "2003");

    std::filesystem::remove(inst.base() + "/UPI32.dbf");
    inst.make("Upi.dbf", upiDefs(migr::kVersion20), {oldUpiRow(upiDefs(migr::kVersion20))});
    migr::Converter c0({inst.mainFolder(), migr::kVersion20}, host, tables);
    EXPECT_THROW(c0.ConvertUpi("UPI"), dbe::Error);
    EXPECT_FALSE(std::filesystem::exists(inst.base() + "/UPI32.dbf"));
}

}  // namespace
