// The frame of the table conversions at its edges: empty and missing sources, the checks made
// before the target is emptied, and values the target cannot take.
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
    bool throws = false;
    bool result = true;
    const char* target = "SPISOK32";
    size_t targetRecords = 0;  // afterwards; the target held one record before
    bool mainFolderElsewhere = false;  // the existence check looks in an empty folder
};

auto spisok23 = [](migr::Converter& c) { return c.ConvertSpisok23(); };

void addField129(Installation& inst) {
    Defs d = spisok23Defs();
    for (int i = static_cast<int>(d.size()); i < 129; ++i)
        d.push_back(C(("X" + std::to_string(i)).c_str(), 1));
    inst.make("spisok23.dbf", d, spisok23Rows());
}

const EdgeCase kCases[] = {
    {"EmptySourceEmptiesTarget",
     [](Installation& i) { i.make("spisok23.dbf", spisok23Defs()); }, spisok23},
    {"MissingSourceDeclined", [](Installation&) {}, spisok23, migr::kAnswerNo, true, false, false,
     "SPISOK32", 1},
    {"MissingSourceAcceptedFailsBeforeEmptying", [](Installation&) {}, spisok23, migr::kAnswerYes,
     true, true, true, "SPISOK32", 1},
    {"FoundOnlyThroughTheAliasAfterYes",
     [](Installation& i) { i.make("spisok23.dbf", spisok23Defs(), spisok23Rows()); }, spisok23,
     migr::kAnswerYes, true, false, true, "SPISOK32", 2, true},
    {"SourceFieldWithoutTargetField",
     [](Installation& i) {
         Defs d = spisok23Defs();
         d.push_back(C("XTRA", 3));
         i.make("spisok23.dbf", d, spisok23Rows());
     },
     spisok23, migr::kAnswerNo, false, true, true, "SPISOK32", 1},
    {"LookupTableMissing",
     [](Installation& i) {
         i.make("spisok23.dbf", spisok23Defs(), spisok23Rows());
         std::filesystem::remove(i.base() + "/svbase22.dbf");
     },
     spisok23, migr::kAnswerNo, false, true, true, "SPISOK32", 1},
    {"MoreThan128SourceFields", addField129, spisok23, migr::kAnswerNo, false, true, true,
     "SPISOK32", 1},
    {"ValueTheTargetCannotTakeKeepsThePostedRecords",
     [](Installation& i) {
         i.make("doxod.dbf", {C("IDDOK", 8), C("KOD", 4), F("SUM", 15, 0)},
                {{{"IDDOK", "1"}, {"SUM", "5"}}, {{"IDDOK", "2"}, {"SUM", "100000000000000"}}});
     },
     [](migr::Converter& c) { return c.ConvertDoxod(); }, migr::kAnswerNo, false, true, true,
     "Doxod22", 1},
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class ConversionEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(ConversionEdge, Behaves) {
    const EdgeCase& k = GetParam();
    Installation inst;
    inst.makeCurrentTables();
    inst.make("svbase22.dbf", svBase22Defs(), svBase22Rows(false));
    inst.append("SPISOK32.DBF", {{{"NOM", "99"}, {"FAM", "Прежний"}}});
    inst.append("Doxod22.dbf", {{{"ID", "      999"}, {"KOD", "9999"}}});
    k.setup(inst);
    std::string mainFolder = inst.mainFolder();
    if (k.mainFolderElsewhere) {
        mainFolder = inst.mainFolder() + "/elsewhere";
        std::filesystem::create_directories(mainFolder + "/BASE");
    }

    FakeHost host;
    host.answers = {k.answer};
    migr::MigrationTables tables;
    migr::Converter c({mainFolder, migr::kVersion23}, host, tables);
    bool result = false;
    if (k.throws)
        EXPECT_THROW(result = k.run(c), dbe::Error);
    else
        result = k.run(c);
    if (!k.throws) {
        EXPECT_EQ(result, k.result);
    }

    ASSERT_EQ(host.questions.size(), k.asked ? 1u : 0u);
    if (k.asked) {
        EXPECT_EQ(host.questions[0].line1, "Нет файла");
        EXPECT_EQ(host.questions[0].line2, mainFolder + "/BASE/" +
                                               (std::string(k.target) == "Doxod22"
                                                    ? "doxod.dbf"
                                                    : "spisok23.dbf"));
        EXPECT_EQ(host.questions[0].question, "Продолжать модификацию");
    }
    if (k.asked && k.answer != migr::kAnswerYes) {
        EXPECT_TRUE(host.progressTexts.empty());
    }
    EXPECT_EQ(inst.read(k.target).size(), k.targetRecords);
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

// A target that another table object holds open cannot be emptied; it keeps its records.
TEST(ConversionFrame, TargetInUseKeepsItsRecords) {
    Installation inst;
    inst.makeCurrentTables();
    inst.make("svbase22.dbf", svBase22Defs(), svBase22Rows(false));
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
