// Database connections and their transactions: what commit keeps and rollback undoes, byte
// for byte, with tables outside the transaction writing to the same file; the rules for
// starting, closing and disconnecting; dirty reads; a program dying inside a transaction; a
// journal that cannot be written; tables enlisted for one transaction.
#include "dbe/database.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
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
        t.close();
        t.addIndex("NAMES", "NAME");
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
        std::vector<std::string> natural, tagged;
        for (t.first(); !t.isEmpty() && !t.eof(); t.next()) {
            natural.push_back(t.field("NAME").asString());
            s += natural.back() + " ";
        }
        // The tag holds exactly the visible records, in key order.
        Table byName;
        byName.setIndexName("NAMES");
        openOn(byName, "DK_B", name);
        for (byName.first(); !byName.isEmpty() && !byName.eof(); byName.next())
            tagged.push_back(byName.field("NAME").asString());
        std::sort(natural.begin(), natural.end());
        EXPECT_EQ(tagged, natural) << name;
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
                EXPECT_EQ(names("LINES"), "a b c / 3");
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
        EXPECT_EQ(names("LINES"), "a b c / 3") << "the refused emptying left the tag alone";
    }
}

namespace {

// The journals in a folder.
std::vector<std::string> journalsIn(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().extension() == ".jnl") out.push_back(e.path().filename().string());
    return out;
}

// Runs body in a child process, which body ends itself with ::_exit(0) (no destructors run:
// as if killed), and waits for it.
void endsAsIfKilled(const std::function<void()>& body) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        try {
            body();
        } catch (...) {
        }
        ::_exit(2);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
}

// Journals cannot be made (a folder that takes no new file), or once full is set every write to
// one fails (a full disk); the tables are written as usual.
class JournalRefusing final : public ForwardingFileSystem {
  public:
    bool refuseNew = false;
    bool full = false;

    std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
        const bool journal = path.ends_with(".jnl");
        if (journal && refuseNew && mode == OpenMode::Create)
            throw Error(code::FileNoAccess, {"File: " + path, "open: Permission denied"});
        auto f = posixFileSystem().open(path, mode);
        if (!journal) return f;
        return std::make_unique<Limited>(std::move(f), *this);
    }

  private:
    class Limited final : public ForwardingFile {
      public:
        Limited(std::unique_ptr<File> f, JournalRefusing& fs)
            : ForwardingFile(std::move(f)), fs_(fs) {}
        void write(uint64_t off, const void* buf, size_t n) override {
            if (fs_.full)
                throw Error(code::NoDiskSpace, {"File: " + path(), "extend: No space left on device"});
            inner().write(off, buf, n);
        }

      private:
        JournalRefusing& fs_;
    };
};

}  // namespace

// A program that ends without running a destructor (as if killed) inside a transaction or
// after it leaves its journal behind; the next connection on the folder, or the next open of
// one of its tables, rolls an open transaction back before the table is read, and removes
// the journal.
TEST_F(Transactions, ProgramEndingInsideATransactionIsRolledBackBeforeItsTablesAreRead) {
    enum class End { Inside, AfterCommit, AfterRollback };
    struct Case {
        const char* what;
        End end;
        bool byConnect;  // recovered by a connection connecting, else by a table opened by alias
        const char* lines;
    };
    const Case cases[] = {
        {"inside, a table opened by alias", End::Inside, false, "a b c / 3"},
        {"inside, a connection connects", End::Inside, true, "a b c / 3"},
        {"after its commit", End::AfterCommit, false, "b c d e / 5"},
        {"after its rollback", End::AfterRollback, true, "a b c / 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make("LINES", {"a", "b", "c"});
        make("OTHER", {"x"});
        const auto before = contentOf(dir.file("LINES.dbf"));
        endsAsIfKilled([&] {
            Database db("dbGorn", "DK_B");
            Table t, o;
            openOn(t, "dbGorn", "LINES");
            openOn(o, "dbGorn", "OTHER");
            db.startTransaction();
            run(t, t, "Ad Ae D1");
            run(o, o, "E1y");
            if (c.end == End::AfterCommit) db.commit();
            if (c.end == End::AfterRollback) db.rollback();
            ::_exit(0);
        });
        ASSERT_EQ(journalsIn(dir.path()).size(), 1u) << "the journal stays behind";
        if (c.byConnect) {
            Database other("dbOther", "DK_B");
            other.connect();
            EXPECT_EQ(journalsIn(dir.path()), std::vector<std::string>{});
        }
        EXPECT_EQ(names("LINES"), c.lines);
        EXPECT_EQ(journalsIn(dir.path()), std::vector<std::string>{});
        if (c.end != End::AfterCommit) {
            EXPECT_EQ(contentOf(dir.file("LINES.dbf")), before);
            EXPECT_EQ(names("OTHER"), "x / 1");
        } else {
            EXPECT_EQ(names("OTHER"), "y / 1");
        }
    }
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

// A change whose journal entry cannot be written is refused with the file system's error
// naming the table and the connection, before anything of it reaches the table or its tag;
// the transaction stays open and rolls back what came before.
TEST_F(Transactions, AJournalThatCannotBeWrittenRefusesTheChangeBeforeItIsMade) {
    struct Case {
        const char* what;
        bool refuseNew;      // the journal cannot be made
        const char* before;  // changes made before the disk fills
        uint16_t code;
        const char* names;  // LINES after the refused change "Az"
    };
    const Case cases[] = {
        {"the journal cannot be made", true, "", code::FileNoAccess, "a b c / 3"},
        {"the disk fills after two changes", false, "Ad E1y", code::NoDiskSpace, "y b c d / 4"},
        {"the disk fills after a delete", false, "D2", code::NoDiskSpace, "a c / 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make("LINES", {"a", "b", "c"});
        const auto before = contentOf(dir.file("LINES.dbf"));
        JournalRefusing fs;
        fs.refuseNew = c.refuseNew;
        dbe::testing::ScopedFileSystem installed(fs);
        Database db("dbGorn", "DK_B");
        Table t;
        openOn(t, "dbGorn", "LINES");
        db.startTransaction();
        run(t, t, c.before);
        fs.full = !c.refuseNew;
        t.append();
        t.field("NAME").setAsString("z");
        try {
            t.post();
            ADD_FAILURE() << "the change was made";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_NE(std::string(e.what()).find("LINES"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("dbGorn"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("journal"), std::string::npos) << e.what();
        }
        t.cancel();
        EXPECT_TRUE(db.inTransaction());
        EXPECT_EQ(names("LINES"), c.names);
        fs.full = false;
        db.rollback();
        t.close();
        EXPECT_EQ(contentOf(dir.file("LINES.dbf")), before);
        EXPECT_EQ(names("LINES"), "a b c / 3");
    }
}

// A table opened outside the connection takes part in one transaction when enlisted for it:
// rolled back with it and after a crash; after the transaction it writes at once again.
TEST_F(Transactions, AnEnlistedTableTakesPartInOneTransaction) {
    const auto before = contentOf(dir.file("LINES.dbf"));
    Database db("dbGorn", "DK_B");
    Table lines, closed, elsewhere;
    openOn(lines, "DK_B", "LINES");
    closed.setDatabaseName("DK_B");
    closed.setTableName("OTHER");
    dbe::testing::TempDir other;
    {
        Table t;
        t.setDatabaseName(other.path());
        t.setTableName("FAR");
        t.createTable({{"NAME", LogicalType::Char, 20}});
    }
    openOn(elsewhere, other.path(), "FAR");
    EXPECT_EQ(errorCode([&] { db.enlist(lines); }), code::NoTransaction);
    db.startTransaction();
    EXPECT_EQ(errorCode([&] { db.enlist(closed); }), code::TableNotOpen);
    EXPECT_EQ(errorCode([&] { db.enlist(elsewhere); }), code::InvalidParam);
    db.enlist(lines);
    db.enlist(lines);  // once is enough
    run(lines, lines, "Ad E1z D2");
    db.rollback();
    EXPECT_EQ(contentOf(dir.file("LINES.dbf")), before);
    EXPECT_EQ(lines.recordCount(), 3u);
    db.startTransaction();
    run(lines, lines, "Ad");
    db.rollback();
    EXPECT_EQ(names("LINES"), "a b c d / 4");
    lines.close();

    endsAsIfKilled([] {
        Database child("dbChild", "DK_B");
        Table t;
        openOn(t, "DK_B", "LINES");
        child.startTransaction();
        child.enlist(t);
        run(t, t, "Ae E1q");
        ::_exit(0);
    });
    EXPECT_EQ(names("LINES"), "a b c d / 4");
}

// A table of the folder opened through another spelling of it (a link) takes part too.
TEST_F(Transactions, ATableEnlistedThroughALinkToTheFolderTakesPart) {
    dbe::testing::TempDir links;
    const std::string link = links.file("base");
    std::filesystem::create_directory_symlink(dir.path(), link);
    const auto before = contentOf(dir.file("LINES.dbf"));
    Database db("dbGorn", "DK_B");
    Table lines;
    openOn(lines, link, "LINES");
    db.startTransaction();
    db.enlist(lines);
    run(lines, lines, "Ad E1z");
    db.rollback();
    lines.close();
    EXPECT_EQ(contentOf(dir.file("LINES.dbf")), before);
}

// The recovery finds a table by its name in the journal's folder: a table opened through the
// connection from outside that folder is refused its first change in a transaction, with
// nothing of the change written.
TEST_F(Transactions, ATableOutsideTheFolderCannotTakePart) {
    dbe::testing::TempDir other;
    {
        Table t;
        t.setDatabaseName(other.path());
        t.setTableName("FAR");
        t.createTable({{"NAME", LogicalType::Char, 20}});
    }
    const auto before = contentOf(other.file("FAR.dbf"));
    Database db("dbGorn", "DK_B");
    Table far;
    openOn(far, "dbGorn", "../" + std::filesystem::path(other.path()).filename().string() + "/FAR");
    db.startTransaction();
    far.append();
    far.field("NAME").setAsString("z");
    EXPECT_EQ(errorCode([&] { far.post(); }), code::InvalidParam);
    far.cancel();
    db.rollback();
    far.close();
    EXPECT_EQ(contentOf(other.file("FAR.dbf")), before);
}
