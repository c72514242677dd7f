// Transactions through a connection survive the end of their program: a child process runs
// transactions on two indexed tables and is killed right before one of its file operations,
// each in turn; a journal torn while it was written; a record torn while it was written; a
// transaction still open in a running program, which nobody rolls back; a table that cannot
// be rolled back yet; a record changed by another program after the kill.
// Afterwards every table opens as it was before a transaction or after its commit, every tag
// agrees with the records, and nothing of the journal is left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "dbe/database.h"
#include "dbe/error.h"
#include "fault_fs.h"
#include "journal.h"
#include "journal_test_util.h"
#include "shared_table.h"

using namespace dbe;
using namespace dbetest::journal_tests;
using Fault = dbe::testing::FaultyFileSystem::Fault;

namespace {

struct Transaction {
    std::function<void(Table& lines, Table& other)> changes;
    bool commit;
};

// Opens both tables through a connection on folder, calls armed(), runs the transactions and
// closes everything; right before each commit or rollback ending(), after it ended(), if given.
void runTransactions(const std::string& folder, const std::vector<Transaction>& txs,
                     const std::function<void()>& armed, const std::function<void()>& ended = {},
                     const std::function<void()>& ending = {}) {
    Database db("dbGorn", folder);
    Table lines, other;
    openOn(lines, "dbGorn", "LINES");
    openOn(other, "dbGorn", "OTHER");
    armed();
    for (const auto& tx : txs) {
        db.startTransaction();
        tx.changes(lines, other);
        if (ending) ending();
        if (tx.commit)
            db.commit();
        else
            db.rollback();
        if (ended) ended();
    }
    lines.close();
    other.close();
    db.disconnect();
}

// New records: an append (the journal's first entry) and an edit of the appended record.
const auto kNewRecords = [](Table& l, Table&) {
    appendRow(l, 1001);
    editRow(l, 1001, "Edited 1001");
};

// Records that were there: an edit (the journal's first entry), and a delete in a second
// table.
const auto kOldRecords = [](Table& l, Table& o) {
    editRow(l, 6, "Edited 6");
    deleteRow(o, 3);
};

// Ends the process as a kill would, right after the journal's next write has written part of
// its bytes (or right after a table's next write has, for tearAt ".dbf").
class TearingFileSystem final : public ForwardingFileSystem {
  public:
    static constexpr int kTornStatus = 76;
    std::string suffix;  // the files whose next write is torn
    size_t keep = 0;     // bytes of it written (SIZE_MAX: all but the last)
    bool armed = false;

    std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
        return std::make_unique<Handle>(posixFileSystem().open(path, mode), *this);
    }

  private:
    class Handle final : public ForwardingFile {
      public:
        Handle(std::unique_ptr<File> f, TearingFileSystem& fs)
            : ForwardingFile(std::move(f)), fs_(fs) {}
        void write(uint64_t off, const void* buf, size_t n) override {
            if (fs_.armed && path().ends_with(fs_.suffix)) {
                const size_t k = fs_.keep == SIZE_MAX ? n - 1 : std::min(fs_.keep, n);
                inner().write(off, buf, k);
                ::_exit(kTornStatus);
            }
            inner().write(off, buf, n);
        }

      private:
        TearingFileSystem& fs_;
    };
};

}  // namespace

// Where a sweep begins: the kills before lie in the same operations of another case (one that
// runs the same transactions and ends the last one the other way, or runs its first one
// alone), which sweeps them.
enum class From { Start, LastEnd, LastTransaction };

struct SweepCase {
    const char* name;
    std::vector<Transaction> txs;
    From from = From::Start;
};

void PrintTo(const SweepCase& c, std::ostream* os) {
    *os << c.name;
}

class KillSweep : public ::testing::TestWithParam<SweepCase> {};

// The child is killed right before the n-th file operation (through the file seam: what it
// wrote stays, nothing after runs) from the first change (or where the case begins) to the end
// of the disconnect.
TEST_P(KillSweep, EveryTableIsAsBeforeATransactionOrAsAfterItsCommit) {
    const SweepCase& c = GetParam();
    const Tables start;
    // The states the tables may be found in: before, and after each transaction.
    std::vector<Tables::State> states{start.state()};
    {
        dbetest::ScratchDir dir(memoryFolder());
        dbetest::copyFiles(start.dir.path(), dir.path());
        runTransactions(
            dir.path(), c.txs, [] {}, [&] { states.push_back(Tables::stateIn(dir.path())); });
    }
    if (c.txs.back().commit) {
        ASSERT_NE(states.front(), states.back()) << "the transactions changed nothing";
    }
    // The file operations, and how many of them lie before the end of each transaction and
    // before each commit or rollback.
    long total = 0;
    std::vector<long> ends, endings;
    {
        dbetest::ScratchDir dir(memoryFolder());
        dbetest::copyFiles(start.dir.path(), dir.path());
        dbe::testing::FaultyFileSystem fs;
        {
            dbe::testing::ScopedFileSystem use(fs);
            runTransactions(
                dir.path(), c.txs, [&] { fs.arm(0, Fault::Kill); },
                [&] { ends.push_back(fs.calls()); }, [&] { endings.push_back(fs.calls()); });
        }
        total = fs.calls();
    }
    const long first = c.from == From::LastEnd           ? endings.back() + 1
                       : c.from == From::LastTransaction ? ends[ends.size() - 2] + 1
                                                         : 1;
    ASSERT_GT(total, first);
    for (long n = first; n <= total; ++n) {
        SCOPED_TRACE(::testing::Message()
                     << "killed before file operation " << n << " of " << total);
        dbetest::ScratchDir dir(memoryFolder());
        dbetest::copyFiles(start.dir.path(), dir.path());
        ASSERT_EQ(dbe::testing::killedRunStatus(
                      n, [&](const auto& armed) { runTransactions(dir.path(), c.txs, armed); }),
                  dbe::testing::FaultyFileSystem::kKilledStatus);
        Tables::State now;
        ASSERT_NO_THROW(now = Tables::stateIn(dir.path()));
        // The transactions that had ended before the kill stay as they ended; the one in
        // progress is found as before it or as after it.
        const size_t ended =
            size_t(std::count_if(ends.begin(), ends.end(), [&](long e) { return e < n; }));
        const bool asBefore = now == states[ended];
        const bool asAfter = ended + 1 < states.size() && now == states[ended + 1];
        EXPECT_TRUE(asBefore || asAfter)
            << ended << " transactions ended before the kill; the tables are as after "
            << std::find(states.begin(), states.end(), now) - states.begin();
        EXPECT_EQ(dbetest::differences(dir.file("LINES.dbf")), "");
        EXPECT_EQ(dbetest::differences(dir.file("OTHER.dbf")), "");
        EXPECT_EQ(dbetest::strayFiles(dir.path()), std::vector<std::string>{});
        if (::testing::Test::HasFailure()) break;
    }
}

// Small transactions, so that each sweep stays short, which together go through every kind of
// file operation: the journal made and written (its first entry an append or a change), a
// second table joining, appends, edits and deletes written and undone, the commit, the cut of
// the room, a second transaction over the first one's entries, the disconnect.
INSTANTIATE_TEST_SUITE_P(
    Journal, KillSweep,
    ::testing::Values(SweepCase{"NewRecordsCommitted", {{kNewRecords, true}}},
                      SweepCase{"NewRecordsRolledBack", {{kNewRecords, false}}, From::LastEnd},
                      SweepCase{"OldRecordsCommitted", {{kOldRecords, true}}},
                      SweepCase{"OldRecordsRolledBack", {{kOldRecords, false}}, From::LastEnd},
                      SweepCase{"TwoCommitted",
                                {{kNewRecords, true},
                                 {[](Table& l, Table&) {
                                      deleteRow(l, 11);
                                      appendRow(l, 1002);
                                  },
                                  true}},
                                From::LastTransaction}),
    [](const ::testing::TestParamInfo<SweepCase>& p) { return std::string(p.param.name); });

// The journal's next write, or the next write of a record, is cut short by the end of its
// program: the torn entry is recognised and ignored (the change it was to describe was never
// made), the torn record gets its earlier bytes back, and everything before is rolled back.
TEST(ReliabilityJournal, ATornJournalEntryOrRecordIsRolledBack) {
    struct Case {
        const char* what;
        const char* file;                                      // whose next write is torn
        size_t keep;                                           // bytes of it written
        std::function<void(Table& lines, Table& other)> torn;  // the change whose write is torn
    };
    const Case cases[] = {
        {"an edit's entry, after one byte", ".jnl", 1,
         [](Table& l, Table&) { editRow(l, 8, "Torn"); }},
        {"an append's entry, after half", ".jnl", 20, [](Table& l, Table&) { appendRow(l, 1009); }},
        {"an edit's entry, inside the record's earlier bytes", ".jnl", 22,
         [](Table& l, Table&) { editRow(l, 8, "Torn"); }},
        {"a delete's entry, all but its checksum's last byte", ".jnl", SIZE_MAX,
         [](Table& l, Table&) { deleteRow(l, 8); }},
        {"the first entry of a second table", ".jnl", 10,
         [](Table&, Table& o) { editRow(o, 2, "Torn"); }},
        {"the record of an edit, after half", "LINES.dbf", 16,
         [](Table& l, Table&) { editRow(l, 8, "Torn"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Tables t;
        const Tables::State before = t.state();
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            TearingFileSystem fs;
            fs.suffix = c.file;
            fs.keep = c.keep;
            dbe::testing::ScopedFileSystem use(fs);
            try {
                runTransactions(t.dir.path(),
                                {{[&](Table& l, Table& o) {
                                      appendRow(l, 1001);
                                      editRow(l, 6, "Edited 6");
                                      fs.armed = true;
                                      c.torn(l, o);
                                  },
                                  true}},
                                [] {});
            } catch (...) {
                _exit(2);
            }
            _exit(0);
        }
        waitForExit(pid, TearingFileSystem::kTornStatus);
        EXPECT_EQ(Tables::stateIn(t.dir.path()), before);
        EXPECT_EQ(dbetest::differences(t.lines), "");
        EXPECT_EQ(dbetest::differences(t.other), "");
        EXPECT_EQ(dbetest::strayFiles(t.dir.path()), std::vector<std::string>{});
    }
}

// A transaction open in a program that is running is nobody else's to roll back: other
// programs read its changes (dirty read) and leave its journal; once the program is killed
// the next open rolls it back, while another table object of the reader still has the table
// open; a commit before the kill stays.
TEST(ReliabilityJournal, ATransactionOfARunningProgramIsLeftAlone) {
    for (const bool commits : {false, true}) {
        SCOPED_TRACE(commits ? "the program commits, then is killed" : "the program is killed");
        const Tables t;
        const Tables::State before = t.state();
        RunningChild child(t.dir.path(), [](Table& l) {
            appendRow(l, 1001);
            editRow(l, 6, "Running 6");
        });
        ASSERT_TRUE(child.started());
        Table reader;
        openOn(reader, t.dir.path(), "LINES");
        EXPECT_TRUE(reader.findKey({"1001"})) << "its uncommitted append is read";
        EXPECT_TRUE(reader.findKey({"6"}));
        EXPECT_EQ(reader.field("NAME").asString(), "Running 6");
        {
            Database other("dbOther", t.dir.path());
            other.connect();
        }
        EXPECT_EQ(journalsIn(t.dir.path()), 1u) << "its journal stays";
        if (commits) {
            ASSERT_TRUE(child.commit());
        }
        child.kill();
        Table second;
        openOn(second, t.dir.path(), "LINES");  // the reader still has the table open
        EXPECT_EQ(journalsIn(t.dir.path()), 0u);
        EXPECT_EQ(second.findKey({"1001"}), commits);
        reader.first();
        EXPECT_EQ(reader.findKey({"1001"}), commits);
        ASSERT_TRUE(reader.findKey({"6"}));
        EXPECT_EQ(reader.field("NAME").asString(), commits ? "Running 6" : dbetest::rowName(6));
        second.close();
        reader.close();
        if (!commits) {
            EXPECT_EQ(t.state(), before);
        }
        EXPECT_EQ(dbetest::differences(t.lines), "");
    }
}

// A table of the journal that cannot be written does not open (nobody reads it half rolled
// back) and loses nothing; the other table is rolled back meanwhile; once the table can be
// written, its next open rolls it back.
TEST(ReliabilityJournal, ATableThatCannotBeRolledBackYetDoesNotOpen) {
    const Tables t;
    const Tables::State before = t.state();
    waitForExit(dyingChild(t.dir.path(),
                           [](Table& l, Table& o) {
                               appendRow(l, 1001);
                               editRow(l, 6, "Edited 6");
                               editRow(o, 2, "Edited 2");
                           }),
                0);
    const std::string left = rawRecords(t.lines);
    {
        // Opening the table for writing fails as it does for a file without write permission.
        dbe::testing::RefusingFileSystem protectedLines([&](const std::string& path) {
            return SharedTable::realPath(path) == SharedTable::realPath(t.lines);
        });
        protectedLines.refuseWriteOpen = true;
        const dbe::testing::ScopedFileSystem use(protectedLines);
        Table other;
        openOn(other, t.dir.path(), "OTHER");
        ASSERT_TRUE(other.findKey({"2"}));
        EXPECT_EQ(other.field("NAME").asString(), dbetest::rowName(2));
        other.close();
        Table lines;
        try {
            openOn(lines, t.dir.path(), "LINES");
            ADD_FAILURE() << "the table opened";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), code::ReadOnlyTable);
            EXPECT_NE(std::string(e.what()).find("interrupted transaction"), std::string::npos)
                << e.what();
        }
        EXPECT_FALSE(lines.active());
        EXPECT_EQ(rawRecords(t.lines), left);
        EXPECT_EQ(journalsIn(t.dir.path()), 1u);
    }
    EXPECT_EQ(t.state(), before);
    EXPECT_EQ(journalsIn(t.dir.path()), 0u);
    EXPECT_EQ(dbetest::differences(t.lines), "");
    EXPECT_EQ(dbetest::differences(t.other), "");
}

// A record that another program changed after the kill keeps that change; the rest of the
// transaction is rolled back around it.
TEST(ReliabilityJournal, ARecordChangedByAnotherProgramAfterTheKillKeepsThatChange) {
    const Tables t;
    Table outside;
    openOn(outside, t.dir.path(), "LINES");
    waitForExit(dyingChild(t.dir.path(),
                           [](Table& l, Table&) {
                               editRow(l, 8, "Child 8");
                               appendRow(l, 1001);
                               editRow(l, 9, "Child 9");
                           }),
                0);
    editRow(outside, 8, "Outside 8");
    Table again;
    openOn(again, t.dir.path(), "LINES");
    EXPECT_EQ(journalsIn(t.dir.path()), 0u);
    ASSERT_TRUE(again.findKey({"8"}));
    EXPECT_EQ(again.field("NAME").asString(), "Outside 8");
    ASSERT_TRUE(again.findKey({"9"}));
    EXPECT_EQ(again.field("NAME").asString(), dbetest::rowName(9));
    EXPECT_FALSE(again.findKey({"1001"}));
    again.close();
    outside.close();
    EXPECT_EQ(dbetest::differences(t.lines), "");
}

// A journal names its tables relative to its folder, and a name that would lead out of it (a
// journal written by something else) is not followed.
TEST(ReliabilityJournal, TableNamesStayInTheJournalsFolder) {
    const std::pair<const char*, bool> names[] = {
        {"LINES.dbf", true},   {"SUB/LINES.dbf", true}, {"..LINES.dbf", true},   {"", false},
        {"/etc/x.dbf", false}, {"../x.dbf", false},     {"SUB/../x.dbf", false}, {"./x.dbf", false},
        {"SUB//x.dbf", false}, {"SUB/", false},         {"..", false},
    };
    for (const auto& [name, ok] : names) EXPECT_EQ(journal::isTableName(name), ok) << name;
}
