// The run behind "Выполнить": the last warning, the chain, the deletions and the end steps,
// for a completed, a declined, a stopped and a failed run.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "earlier_files.h"
#include "fake_host.h"
#include "installation.h"
#include "migration_run.h"
#include "versions_data.h"

using namespace migrtest;

namespace {

// One full run. It holds the version and the box state, the scripted answers in order, and an
// optional change made to the installation before the run. It also holds the expected outcome and
// the entries to check afterwards.
struct RunCase {
    const char* name;
    int version;
    bool ticked;
    std::deque<int> answers;  // the last warning first
    std::function<void(Installation&)> spoil;
    migr::RunOutcome outcome;
    std::vector<std::string> deleted, kept;   // entries below the main folder
    // These are forward-slash paths used directly, unlike deleted and kept, which pass through
    // slashed.
    std::vector<std::string> untouched = {};  // files below the main folder left byte for byte
    const char* errorHas = "";                // in the error shown
};

// A Yes to the first question, or closing it by its close box, declines the run.
// StoppedAtAMissingSource supplies a second No for the further question the run asks once
// vicet.dbf is gone.
const RunCase kRuns[] = {
    {"DeclinedAtTheWarning",
     migr::kVersion20,
     true,
     {migr::kAnswerYes},
     nullptr,
     migr::RunOutcome::Declined,
     {},
     {"\\BASE\\spisok.mdx", "\\SPRAV\\k5uli.mdx"}},
    {"OldestVersionUnticked",
     migr::kVersion201,
     false,
     {migr::kAnswerNo},
     nullptr,
     migr::RunOutcome::Completed,
     {"\\BASE\\spisok.mdx", "\\SPRAV\\k5uli.mdx"},
     {"\\BASE\\Upi.dbf", "\\dk_serv.exe"}},
    {"Version21Ticked",
     migr::kVersion21,
     true,
     {migr::kAnswerNo},
     nullptr,
     migr::RunOutcome::Completed,
     {"\\dkws21.exe", "\\BASE\\Upi21.dbf", "\\BASE\\svbase.dbf"},
     {"\\SPRAV\\k5uli.mdx"}},
    {"StoppedAtAMissingSource",
     migr::kVersion20,
     true,
     {migr::kAnswerNo, migr::kAnswerNo},
     [](Installation& i) { std::filesystem::remove(i.base() + "/vicet.dbf"); },
     migr::RunOutcome::Stopped,
     {},
     {"\\BASE\\spisok.mdx", "\\SPRAV\\k5uli.mdx", "\\BASE\\Upi.dbf"}},
    {"WarningClosedByItsCloseBox",
     migr::kVersion24,
     true,
     {migr::kAnswerClosed},
     nullptr,
     migr::RunOutcome::Declined,
     {},
     {"\\dkws24.exe", "\\SPRAV\\kldoc23.dbf"},
     {"/BASE/SPISOK32.DBF", "/BASE/SvBase32.dbf", "/BASE/UPI32.dbf"}},
    {"FailedInAConversion",
     migr::kVersion30,
     true,
     {migr::kAnswerNo},
     [](Installation& i) {
         // a sum that SvBase32's N(9,2) cannot take, in the second statement
         Defs d = svBase30Defs();
         // SUMRASH is widened to 12, so 123456789.01 fits the source field but not SvBase32's
         // width-9 field. The second record's copy then fails after the first succeeded.
         for (FieldDef& f : d)
             if (f.name == "SUMRASH") f.width = 12;
         i.make("svbase30.dbf", d,
                {{{"IDDOK", "1"}, {"NOM", "1"}}, {{"IDDOK", "2"}, {"SUMRASH", "123456789.01"}}});
         // Adds the NomX tag on NOM, as the earlier versions kept it.
         i.addNomTag("svbase30.dbf");
     },
     migr::RunOutcome::Failed,
     {},
     {"\\dkws30.exe", "\\migr31.exe"},
     {"/BASE/SvBase32.dbf", "/BASE/SvBase32.mdx"}},
    {"TargetMissing",
     migr::kVersion31,
     true,
     {migr::kAnswerNo},
     [](Installation& i) { std::filesystem::remove(i.base() + "/SvBase32.dbf"); },
     migr::RunOutcome::Failed,
     {},
     {"\\dkws30.exe", "\\migr31.exe"}},
    {"TruncatedSource",
     migr::kVersion20,
     false,
     {migr::kAnswerNo},
     [](Installation& i) { i.cutShort("svbase.dbf", 20); },
     migr::RunOutcome::Failed,
     {},
     {"\\BASE\\svbase.dbf", "\\BASE\\spisok.mdx", "\\SPRAV\\k5uli.mdx"},
     {"/BASE/SvBase32.dbf", "/BASE/SvBase32.mdx", "/BASE/svbase.dbf"},
     "Corrupt table"},
};

std::string slashed(std::string e) {
    for (char& c : e)
        if (c == '\\') c = '/';
    return e;
}

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

class Run : public ::testing::TestWithParam<RunCase> {};

TEST_P(Run, EndsAsItShould) {
    const RunCase& k = GetParam();
    Installation inst;
    // The order matters. First the current tables and the UPI32 row are created, then the earlier
    // version is built. Next any missing check entries are created, then the spoiler runs. Finally
    // a snapshot is taken, so it records what the run itself starts from.
    inst.makeCurrentTables();
    inst.append("UPI32.dbf", {upi32AsLeftByGorn()});
    buildEarlierVersion(inst, k.version);
    // Creating any check entry that does not yet exist makes each deleted or kept check
    // meaningful.
    for (const auto* list : {&k.deleted, &k.kept})
        for (const auto& e : *list)
            if (!inst.exists(slashed(e))) inst.touch(slashed(e));
    if (k.spoil) k.spoil(inst);
    std::vector<std::vector<char>> before;
    for (const auto& f : k.untouched) before.push_back(inst.bytes(f));

    FakeHost host;
    host.ticked = k.ticked;
    host.answers = k.answers;
    std::vector<bool> busyAtMessages;
    // Records Busy at each processMessages round, to see when the run holds it.
    host.onMessages = [&] { busyAtMessages.push_back(host.busy); };
    migr::MigrationTables tables;
    const auto outcome = migr::ExecuteMigration({inst.mainFolder(), k.version}, host, tables);
    EXPECT_EQ(outcome, k.outcome);

    // Every outcome asks the warning first, disables the execute button first and closes the
    // window last.
    ASSERT_FALSE(host.questions.empty());
    EXPECT_EQ(host.questions[0].line1, "Если Вы не уверены в своих действиях");
    EXPECT_EQ(host.questions[0].line2, "закройте программу и сохраните каталог ВASE");
    EXPECT_EQ(host.questions[0].question, "Закрыть программу ?");
    EXPECT_TRUE(host.closed);
    EXPECT_EQ(host.events.front(), "disable");
    EXPECT_EQ(host.events.back(), "close");

    if (k.outcome == migr::RunOutcome::Declined) {
        EXPECT_EQ(host.events, (std::vector<std::string>{"disable", "close"}));
        EXPECT_TRUE(host.notices.empty());
        // A declined run must leave the UPI32 row exactly as the setup wrote it.
        EXPECT_EQ(inst.read("UPI32")[0].at("NAORG"), "старое");
    } else {
        EXPECT_EQ(host.notices, std::vector<std::string>{k.outcome == migr::RunOutcome::Failed
                                                             ? std::string("|") + migr::kFailedText
                                                             : std::string("|") + migr::kDoneText});
        EXPECT_EQ(host.errors.size(), k.outcome == migr::RunOutcome::Failed ? 1u : 0u);
        // the panel is hidden and Busy cleared before the final notice
        const auto n = host.events.size();
        ASSERT_GE(n, 4u);
        // The notice is second to last, so only the close follows it.
        EXPECT_EQ(host.events[n - 2], "notice");
        EXPECT_FALSE(host.busy);
        // Busy holds during the chain for 2.0w and 2.01w only (not at the panel's own round)
        ASSERT_GE(busyAtMessages.size(), 2u);
        const bool oldest = k.version <= migr::kVersion201;
        // The first round comes with the panel, before Busy is set. The second shows whether Busy
        // holds during the chain, which it does only for version indices up to kVersion201.
        EXPECT_FALSE(busyAtMessages.front());
        EXPECT_EQ(busyAtMessages[1], oldest);
    }
    for (size_t i = 0; i < k.untouched.size(); ++i) {
        // An empty snapshot would mean the file was missing, which would make the byte comparison
        // pass for nothing.
        EXPECT_FALSE(before[i].empty()) << k.untouched[i];
        EXPECT_EQ(inst.bytes(k.untouched[i]), before[i]) << k.untouched[i];
    }
    if (*k.errorHas) {
        ASSERT_EQ(host.errors.size(), 1u);
        EXPECT_NE(host.errors[0].find(k.errorHas), std::string::npos) << host.errors[0];
    }
    for (const auto& e : k.deleted) EXPECT_FALSE(inst.exists(slashed(e))) << e;
    for (const auto& e : k.kept) EXPECT_TRUE(inst.exists(slashed(e))) << e;
}

// Names each instance after its case, so failures read as, for example,
// "Cases/Run.EndsAsItShould/TruncatedSource".
INSTANTIATE_TEST_SUITE_P(Cases, Run, ::testing::ValuesIn(kRuns),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
