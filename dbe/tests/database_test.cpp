// Database connections and their transactions: what commit keeps and rollback undoes, byte
// for byte, with tables outside the transaction writing to the same file; the rules for
// starting, closing and disconnecting; dirty reads; a program dying inside a transaction.
#include "dbe/database.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "dbe/config.h"
#include "dbe/error.h"
#include "dbe/table.h"
#include "fault_fs.h"
#include "temp_dir.h"

using namespace dbe;

namespace {

uint16_t errorCode(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.code();
    }
    return 0;
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The file without its last-update date (bytes 1-3), which a write may change.
std::vector<uint8_t> contentOf(const std::string& path) {
    auto b = readBytes(path);
    if (b.size() > 4) b[1] = b[2] = b[3] = 0;
    return b;
}

// An alias DK_B on a scratch folder holding LINES (NOM N(11,0), NAME C(20)) with a, b, c
// and OTHER with x.
class Transactions : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ofstream(dir.file("dbe.ini")) << "[DK_B]\nPATH=" << dir.path() << "\n";
        config::loadFile(dir.file("dbe.ini"));
        make("LINES", {"a", "b", "c"});
        make("OTHER", {"x"});
    }
    void TearDown() override { config::reset(); }

    void make(const std::string& name, const std::vector<std::string>& names) {
        Table t;
        t.setDatabaseName("DK_B");
        t.setTableName(name);
        t.createTable({{"NOM", LogicalType::Int32}, {"NAME", LogicalType::Char, 20}});
        t.open();
        for (const auto& s : names) {
            t.append();
            t.field("NOM").setAsInteger(static_cast<int64_t>(t.recordCount() + 1));
            t.field("NAME").setAsString(s);
            t.post();
        }
    }

    static void openOn(Table& t, const std::string& db, const std::string& name) {
        t.setDatabaseName(db);
        t.setTableName(name);
        t.open();
    }

    // The header's record count, read by opening the table.
    uint32_t recordsOf(const std::string& name) {
        Table t;
        t.setDatabaseName("DK_B");
        t.setTableName(name);
        t.open();
        uint32_t n = 0;
        const auto b = readBytes(dir.file(name + ".dbf"));
        for (int i = 3; i >= 0; --i) n = n * 256 + b[static_cast<size_t>(4 + i)];
        return n;
    }

    // Visible names in natural order, and the header's record count.
    std::string names(const std::string& name) {
        Table t;
        openOn(t, "DK_B", name);
        std::string s;
        for (t.first(); !t.isEmpty() && !t.eof(); t.next()) s += t.field("NAME").asString() + " ";
        return s + "/ " + std::to_string(readBytes(dir.file(name + ".dbf"))[4]);
    }

    dbe::testing::TempDir dir;
};

// Runs a script on LINES: "A<x>" appends x, "E<n><x>" sets record n's name to x, "D<n>"
// deletes record n; a lower-case letter does it through a table outside the transaction.
void run(Table& in, Table& out, const std::string& script) {
    for (size_t i = 0; i < script.size();) {
        const char op = script[i];
        Table& t = (op >= 'a' && op <= 'z') ? out : in;
        const char o = static_cast<char>(op & ~0x20);
        size_t end = script.find(' ', i);
        if (end == std::string::npos) end = script.size();
        const std::string arg = script.substr(i + 1, end - i - 1);
        if (o == 'A') {
            t.append();
            t.field("NAME").setAsString(arg);
            t.post();
        } else {
            const uint32_t recno = static_cast<uint32_t>(arg[0] - '0');
            for (t.first(); t.recNo() != recno; t.next()) ASSERT_FALSE(t.eof());
            if (o == 'E') {
                t.edit();
                t.field("NAME").setAsString(arg.substr(1));
                t.post();
            } else {
                t.deleteRecord();
            }
        }
        i = end + 1;
    }
}

}  // namespace

TEST_F(Transactions, CommitKeepsAndRollbackUndoesOnlyTheParticipatingWrites) {
    struct Case {
        const char* script;      // upper case: through the connection; lower case: outside it
        const char* committed;   // LINES after commit: visible names / header count
        const char* rolledBack;  // after rollback; "" = byte for byte as before
    };
    const Case cases[] = {
        {"Ad Ae", "a b c d e / 5", ""},
        {"E2x E2y E1z", "z y c / 3", ""},
        {"D2 D1", "c / 3", ""},
        // Edits and deletes of appended records, in every order.
        {"Ad E4dd D1 Ae D5 E2q", "q c dd / 5", ""},
        {"D3 Ad D4 Ae", "a b e / 5", ""},
        // An outsider appends between: the participant's earlier append can no longer be
        // taken out of the file and is marked deleted; the outsider's record stays.
        {"Ad ao Ae E1z", "z b c d o e / 6", "a b c o / 5"},
        // The outsider edits and deletes records the transaction does not touch.
        {"Ad e2w d3 Ae", "a w d e / 5", "a w / 3"},
    };
    for (const auto& c : cases) {
        for (const bool commit : {true, false}) {
            SCOPED_TRACE(std::string(c.script) + (commit ? " commit" : " rollback"));
            make("LINES", {"a", "b", "c"});
            const auto before = contentOf(dir.file("LINES.dbf"));
            Database db("dbGorn", "DK_B");
            db.connect();
            Table in, out;
            openOn(in, "dbGorn", "lines");
            openOn(out, "DK_B", "LINES");
            db.startTransaction();
            run(in, out, c.script);
            if (commit)
                db.commit();
            else
                db.rollback();
            EXPECT_FALSE(db.inTransaction());
            in.close();
            out.close();
            if (commit) {
                EXPECT_EQ(names("LINES"), c.committed);
            } else if (*c.rolledBack) {
                EXPECT_EQ(names("LINES"), c.rolledBack);
            } else {
                EXPECT_EQ(contentOf(dir.file("LINES.dbf")), before);
            }
        }
    }
}

TEST_F(Transactions, TransactionRules) {
    Database db("dbGorn", "DK_B");
    EXPECT_EQ(errorCode([&] { db.commit(); }), code::NoTransaction);
    EXPECT_EQ(errorCode([&] { db.rollback(); }), code::NoTransaction);
    db.startTransaction();  // connects
    EXPECT_TRUE(db.connected());
    EXPECT_EQ(errorCode([&] { db.startTransaction(); }), code::TransactionActive);
    EXPECT_TRUE(db.inTransaction());
    db.commit();
    db.startTransaction();
    db.rollback();

    // Names are unique in the program, in any letter case; a connection is no alias elsewhere.
    EXPECT_EQ(errorCode([] { Database other("DBGORN", "DK_B"); }), code::InvalidParam);
    Database bad("dbBad", "NO_SUCH_ALIAS");
    EXPECT_EQ(errorCode([&] { bad.connect(); }), code::UnknownDatabase);
    Table t;
    EXPECT_EQ(errorCode([&] { openOn(t, "dbBad", "LINES"); }), code::UnknownDatabase);
    EXPECT_EQ(errorCode([&] { db.setAliasName("DK_S"); }), code::InvalidParam);
}

TEST_F(Transactions, DirtyReadAndTablesOutsideTheTransaction) {
    Database db("dbGorn", "DK_B");
    Table in, reader, other;
    openOn(in, "dbGorn", "LINES");
    openOn(reader, "DK_B", "LINES");
    openOn(other, "DK_B", "OTHER");
    EXPECT_EQ(db.tables(), std::vector<Table*>{&in});
    db.startTransaction();
    in.append();
    in.field("NAME").setAsString("new");
    in.post();
    other.append();
    other.field("NAME").setAsString("kept");
    other.post();
    // Seen at once by another cursor, without a refresh.
    reader.last();
    EXPECT_EQ(reader.field("NAME").asString(), "new");
    EXPECT_EQ(reader.recordCount(), 4u);
    db.rollback();
    // The cursor on the rolled-back record moves to its neighbour when it next moves.
    EXPECT_EQ(in.field("NAME").asString(), "c");
    reader.refresh();
    EXPECT_EQ(reader.field("NAME").asString(), "c");
    EXPECT_EQ(reader.recordCount(), 3u);
    EXPECT_EQ(other.recordCount(), 2u);
}

TEST_F(Transactions, ClosingOrDisconnectingRollsBack) {
    const auto before = contentOf(dir.file("LINES.dbf"));
    auto appendThrough = [](Table& t) {
        t.append();
        t.field("NAME").setAsString("z");
        t.post();
    };
    {
        // A participant that only read leaves the transaction alone; one that wrote rolls
        // it back when it closes.
        Database db("dbGorn", "DK_B");
        Table writer, looker;
        openOn(writer, "dbGorn", "LINES");
        openOn(looker, "dbGorn", "OTHER");
        db.startTransaction();
        appendThrough(writer);
        looker.close();
        EXPECT_TRUE(db.inTransaction());
        writer.close();
        EXPECT_FALSE(db.inTransaction());
        EXPECT_EQ(contentOf(dir.file("LINES.dbf")), before);
    }
    {
        Database db("dbGorn", "DK_B");
        Table t;
        openOn(t, "dbGorn", "LINES");
        db.startTransaction();
        appendThrough(t);
        db.disconnect();
        EXPECT_FALSE(t.active());
        EXPECT_EQ(contentOf(dir.file("LINES.dbf")), before);
    }
    {
        Table t;
        {
            Database db("dbGorn", "DK_B");
            openOn(t, "dbGorn", "LINES");
            db.startTransaction();
            appendThrough(t);
            // Emptying cannot be undone: refused inside the transaction.
            EXPECT_EQ(errorCode([&] { t.emptyTable(); }), code::TransactionActive);
        }
        EXPECT_FALSE(t.active());
        EXPECT_EQ(contentOf(dir.file("LINES.dbf")), before);
    }
}

// The undo information lives in memory: a program that dies in a transaction leaves its
// appended lines in a table that opens and reads.
TEST_F(Transactions, ProgramDyingInsideATransactionLeavesReadableTablesWithItsLines) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        try {
            Database db("dbGorn", "DK_B");
            Table t;
            openOn(t, "dbGorn", "LINES");
            db.startTransaction();
            for (const char* s : {"d", "e"}) {
                t.append();
                t.field("NAME").setAsString(s);
                t.post();
            }
            t.first();
            t.deleteRecord();
            ::_exit(0);  // no destructors, no rollback: as if killed
        } catch (...) {
        }
        ::_exit(2);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(names("LINES"), "b c d e / 5");
}

// A write that fails at any point of a rollback: the rollback goes on with the other table,
// raises the failure, ends the transaction, and both tables open afterwards with every record
// they had before it.
TEST_F(Transactions, FailingWriteDuringRollback) {
    using dbe::testing::FaultyFileSystem;
    int runs = 0;
    for (const auto fault : {FaultyFileSystem::Fault::Fail, FaultyFileSystem::Fault::ShortWrite}) {
        bool fired = true;
        for (long at = 1; fired; ++at) {
            SCOPED_TRACE("write call " + std::to_string(at));
            make("LINES", {"a", "b", "c"});
            make("OTHER", {"x"});
            const auto lines = contentOf(dir.file("LINES.dbf"));
            const auto other = contentOf(dir.file("OTHER.dbf"));
            FaultyFileSystem fs;
            dbe::testing::ScopedFileSystem installed(fs);
            std::string failedFile;
            {
                Database db("dbGorn", "DK_B");
                Table l, o;
                openOn(l, "dbGorn", "LINES");
                openOn(o, "dbGorn", "OTHER");
                db.startTransaction();
                run(l, l, "Ad E1z D2 Ae");
                run(o, o, "E1y Aw");
                fs.arm(at, fault);
                try {
                    db.rollback();
                } catch (const Error& e) {
                    failedFile = e.context()[0];
                }
                fired = fs.fired();
                EXPECT_EQ(failedFile.empty(), !fired);
                EXPECT_FALSE(db.inTransaction());
                fs.arm(0);
            }
            // The table the fault did not hit is rolled back completely; the other one keeps
            // its records (the header count never drops below what was there).
            if (failedFile.find("LINES") == std::string::npos) {
                EXPECT_EQ(contentOf(dir.file("LINES.dbf")), lines);
            }
            if (failedFile.find("OTHER") == std::string::npos) {
                EXPECT_EQ(contentOf(dir.file("OTHER.dbf")), other);
            }
            EXPECT_GE(recordsOf("LINES"), 3u);
            EXPECT_GE(recordsOf("OTHER"), 1u);
            ++runs;
        }
    }
    EXPECT_GT(runs, 10);  // the rollback's writes were all reached
}
