// Several processes on one indexed table opened shared: four writers append, edit and delete at
// once while a reader walks every tag; afterwards every change a writer saw confirmed is there
// exactly once, as the engine, its consistency check and python3-dbfread read the files. A
// process that closes the table never cuts it under another that still writes; one that opens
// it during another's append sees the whole table; a record one program edits is locked for
// the others.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <utility>

#include "dbe/database.h"
#include "dbe/error.h"
#include "fault_fs.h"
#include "mdx_layout.h"
#include "reliability_util.h"
#include "table_lock.h"
#include "table_test_util.h"

using namespace dbe;

namespace {

constexpr int kStable = 200;  // records 1..200: no writer touches them

void say(int fd, const std::string& line) {
    const std::string s = line + "\n";
    (void)!::write(fd, s.data(), s.size());
}

std::string readAll(int fd) {
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    return text;
}

// Waits for one byte on fd (false at end of file).
bool await(int fd) {
    char c;
    return ::read(fd, &c, 1) == 1;
}

// Reads one line (without its newline) from fd; false at end of file.
bool readLine(int fd, std::string& line) {
    line.clear();
    for (char c; ::read(fd, &c, 1) == 1;) {
        if (c == '\n') return true;
        line += c;
    }
    return false;
}

// Waits for a whole line on fd (false at end of file).
bool awaitLine(int fd) {
    std::string line;
    return readLine(fd, line);
}

std::string describeStatus(int status) {
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// Runs body in a child process, which ends with body's result (2 when it throws); then, when
// given, `after` runs in the child whatever body did (to tell the parent it has ended).
pid_t forkChild(const std::function<int()>& body, const std::function<void()>& after = {}) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    int rc = 2;
    try {
        rc = body();
    } catch (...) {
    }
    if (after) after();
    ::_exit(rc);
}

// Waits for a child process and expects it to have ended with status 0.
void expectCleanExit(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describeStatus(status);
}

void openShared(Table& t, const std::string& path, const std::string& tag = {}) {
    t.setTableName(path);
    t.setIndexName(tag);
    t.open();
}

// One writer: appends records of its own (NOM from base up), edits and deletes records it
// appended, and reports each change once it returned: "A nom", "E nom name", "D nom".
[[noreturn]] void writer(const std::string& path, int fd, int id, int steps) {
    try {
        std::mt19937 rng(1000 + id);
        Table t;
        openShared(t, path, "NOM");
        std::vector<int> mine;
        int next = 10000 * (id + 1);
        for (int step = 0; step < steps; ++step) {
            const unsigned action = rng() % 100;
            if (action < 55 || mine.empty()) {
                const int nom = next++;
                t.append();
                t.field("NOM").setAsInteger(nom);
                t.field("NAME").setAsString(std::string("W").append(std::to_string(id)) + " " + std::to_string(nom));
                t.post();
                mine.push_back(nom);
                say(fd, "A " + std::to_string(nom));
                continue;
            }
            const size_t at = rng() % mine.size();
            const int nom = mine[at];
            if (!t.findKey({std::to_string(nom)})) {
                say(fd, "X record " + std::to_string(nom) + " not found");
                ::_exit(2);
            }
            if (action < 80) {
                const std::string name = "Edit " + std::to_string(rng() % 100000);
                t.edit();
                t.field("NAME").setAsString(name);
                t.post();
                say(fd, "E " + std::to_string(nom) + " " + name);
            } else {
                t.deleteRecord();
                mine.erase(mine.begin() + long(at));
                say(fd, "D " + std::to_string(nom));
            }
        }
        t.close();
        ::_exit(0);
    } catch (const std::exception& e) {
        say(fd, std::string("X ") + e.what());
    }
    ::_exit(2);
}

// Appends record nom with its usual name.
void append(Table& t, int nom) {
    t.append();
    t.field("NOM").setAsInteger(nom);
    t.field("NAME").setAsString(dbetest::rowName(nom));
    t.post();
}

// One walk of a tag: record numbers and NOM values in the order seen.
struct Walk {
    std::vector<uint32_t> recnos;
    std::vector<int> noms;
};

Walk walkTag(Table& t) {
    Walk w;
    for (t.first(); !t.eof() && !t.isEmpty(); t.next()) {
        w.recnos.push_back(t.recNo());
        w.noms.push_back(t.field("NOM").asInteger());
    }
    return w;
}

// Every record as python3-dbfread reads the file: "L nom|name" for live ones, "D nom|name" for
// deleted ones, then the header's count.
std::string readWithDbfread(const dbetest::ScratchDir& dir, const std::string& path) {
    const std::string script = dir.file("read.py");
    {
        std::ofstream out(script);
        out << "import sys, dbfread\n"
               "t = dbfread.DBF(sys.argv[1], encoding='cp1251')\n"
               "for r in t: print('L %d|%s' % (r['NOM'], r['NAME']))\n"
               "for r in t.deleted: print('D %d|%s' % (r['NOM'], r['NAME']))\n"
               "print('N %d' % t.header.numrecords)\n";
    }
    return dbetest::runCommand("/usr/bin/python3 " + script + " " + path + " 2>&1").output;
}

// The file system of the engine with a pause at a lock that another program refuses to make
// exclusive, or at the removal of a writer mark: whatever another program does meanwhile, it
// does while this one waits there.
class PausingFileSystem final : public ForwardingFileSystem {
  public:
    // From now on, the next refusal pauses with pause().
    void arm(std::function<void()> pause) { pause_ = std::move(pause); }
    std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
        return std::make_unique<Handle>(posixFileSystem().open(path, mode), *this);
    }
    bool remove(const std::string& path) override {
        if (path.find(".wr-") != std::string::npos && markPause_) std::exchange(markPause_, {})();
        return posixFileSystem().remove(path);
    }
    // The next removal of a writer mark pauses with pause().
    void armMarkRemoval(std::function<void()> pause) { markPause_ = std::move(pause); }
    // The next refusal of the lock byte at off pauses with pause().
    void armRange(uint64_t off, std::function<void()> pause) {
        rangeOffset_ = off;
        rangePause_ = std::move(pause);
    }

  private:
    class Handle final : public ForwardingFile {
      public:
        Handle(std::unique_ptr<File> inner, PausingFileSystem& fs)
            : ForwardingFile(std::move(inner)), fs_(fs) {}
        bool tryLock(LockMode mode) override {
            const bool ok = inner().tryLock(mode);
            if (!ok && mode == LockMode::Exclusive && fs_.pause_) std::exchange(fs_.pause_, {})();
            return ok;
        }
        bool tryLockRange(uint64_t off, uint64_t len, LockMode mode) override {
            const bool ok = inner().tryLockRange(off, len, mode);
            if (!ok && off == fs_.rangeOffset_ && fs_.rangePause_)
                std::exchange(fs_.rangePause_, {})();
            return ok;
        }

      private:
        PausingFileSystem& fs_;
    };
    std::function<void()> pause_;       // once
    std::function<void()> markPause_;   // once
    std::function<void()> rangePause_;  // once
    uint64_t rangeOffset_ = 0;
};

bool haveDbfread() {
    return dbetest::runCommand("/usr/bin/python3 -c 'import dbfread; print(1)' 2>/dev/null").output == "1\n";
}

}  // namespace

TEST(SharedWriters, FourProcessesChangeOneIndexedTableWhileAReaderWalksIt) {
    dbetest::ScratchDir dir;
    const std::string path = dir.file("SHARED.dbf");
    dbetest::makeIndexedTable(path, kStable, 0);

    // The writers start before this process opens the table (no file handle is inherited).
    const int writers = 4, steps = 500;
    std::vector<pid_t> pids;
    std::vector<int> pipes;
    for (int w = 0; w < writers; ++w) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            writer(path, fds[1], w, steps);
        }
        ::close(fds[1]);
        pids.push_back(pid);
        pipes.push_back(fds[0]);
    }

    // Meanwhile: walks of every tag. The stable records are seen exactly once in each; in the
    // numeric tag (keys never change) no record is seen twice; an edited record may move on
    // in a name order and be met again there.
    int walks = 0;
    std::string trouble;
    {
        Table byName, byNom, live;
        openShared(byName, path, "NAMEU");
        openShared(byNom, path, "NOM");
        openShared(live, path, "LIVE");
        auto running = [&] {
            for (pid_t pid : pids) {
                siginfo_t info{};
                if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                    info.si_pid == 0)
                    return true;
            }
            return false;
        };
        for (bool more = true; more && trouble.empty();) {
            more = running();
            for (auto* t : {&byName, &byNom, &live}) {
                Walk w;
                try {
                    w = walkTag(*t);
                } catch (const std::exception& e) {
                    trouble = "tag " + t->indexName() + ": " + e.what();
                    break;
                }
                std::map<int, int> stableSeen;
                std::set<uint32_t> recnos;
                for (size_t i = 0; i < w.recnos.size(); ++i) {
                    if (w.noms[i] <= kStable) ++stableSeen[w.noms[i]];
                    if (!recnos.insert(w.recnos[i]).second && t == &byNom)
                        trouble = "tag NOM: record " + std::to_string(w.recnos[i]) + " seen twice";
                }
                for (int nom = 1; nom <= kStable && trouble.empty(); ++nom)
                    if (stableSeen[nom] != 1)
                        trouble = "tag " + t->indexName() + ": stable record " +
                                  std::to_string(nom) + " seen " + std::to_string(stableSeen[nom]) +
                                  " times";
            }
            ++walks;
        }
    }
    EXPECT_EQ(trouble, "") << "after " << walks << " walks";
    EXPECT_GE(walks, 2);

    // What the writers confirmed.
    std::map<int, std::string> live;
    for (int nom = 1; nom <= kStable; ++nom) live[nom] = dbetest::rowName(nom);
    std::set<int> deleted;
    size_t appended = 0;
    for (int w = 0; w < writers; ++w) {
        std::istringstream in(readAll(pipes[size_t(w)]));
        ::close(pipes[size_t(w)]);
        int status = 0;
        ::waitpid(pids[size_t(w)], &status, 0);
        std::string line, failure;
        while (std::getline(in, line)) {
            std::istringstream l(line);
            char kind = 0;
            int nom = 0;
            l >> kind;
            if (kind == 'X') {
                failure = line;
                continue;
            }
            l >> nom;
            if (kind == 'A') {
                live[nom] = "W" + std::to_string(w) + " " + std::to_string(nom);
                ++appended;
            } else if (kind == 'E') {
                std::string name;
                std::getline(l, name);
                live[nom] = name.substr(1);
            } else if (kind == 'D') {
                deleted.insert(nom);
            }
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "writer " << w << ": " << describeStatus(status) << " " << failure;
    }
    std::map<int, std::string> gone;
    for (int nom : deleted) {
        gone[nom] = live[nom];
        live.erase(nom);
    }

    // The engine reads exactly the confirmed records; the tags agree with them.
    std::map<int, std::string> found;
    int twice = 0;
    for (const auto& r : dbetest::visibleRows(path)) twice += !found.emplace(r.nom, r.name).second;
    EXPECT_EQ(twice, 0);
    EXPECT_EQ(found, live);
    EXPECT_EQ(dbetest::differences(path), "");
    {
        Table t;
        openShared(t, path, "NOM");
        EXPECT_EQ(t.recordCount(), live.size());
    }

    // The independent reader: every record once, live or deleted as confirmed, and the count.
    if (!haveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
    std::map<int, std::string> readLive, readGone;
    std::string count;
    std::istringstream in(readWithDbfread(dir, path));
    std::string line;
    int repeated = 0;
    while (std::getline(in, line)) {
        if (line.rfind("N ", 0) == 0) {
            count = line.substr(2);
            continue;
        }
        const auto bar = line.find('|');
        ASSERT_NE(bar, std::string::npos) << line;
        const int nom = std::stoi(line.substr(2, bar - 2));
        auto& into = line[0] == 'L' ? readLive : readGone;
        repeated += !into.emplace(nom, line.substr(bar + 1)).second;
        repeated += readLive.count(nom) && readGone.count(nom);
    }
    EXPECT_EQ(repeated, 0);
    EXPECT_EQ(readLive, live);
    EXPECT_EQ(readGone, gone);
    EXPECT_EQ(count, std::to_string(kStable + appended));
}

// One process reserves room at the end of both files, another writes far beyond it; the first
// closing must cut neither file under the second, which goes on reading and writing. The last
// one out leaves both files as long as their contents.
TEST(SharedWriters, CloseNeverCutsTheFileUnderAnotherProcess) {
    dbetest::ScratchDir dir;
    const std::string path = dir.file("ROOM.dbf");
    dbetest::makeIndexedTable(path, 10, 0);
    int toA[2], fromA[2], toB[2], fromB[2];
    ASSERT_EQ(::pipe(toA), 0);
    ASSERT_EQ(::pipe(fromA), 0);
    ASSERT_EQ(::pipe(toB), 0);
    ASSERT_EQ(::pipe(fromB), 0);
    const pid_t a = forkChild(
        [&] {
            Table t;
            openShared(t, path);
            append(t, 11);
            say(fromA[1], "room");
            await(toA[0]);
            t.close();
            return 0;
        },
        [&] { say(fromA[1], "closed"); });
    ASSERT_GE(a, 0);
    ASSERT_TRUE(await(fromA[0]));
    const pid_t b = forkChild([&] {
        Table t;
        openShared(t, path, "NAMEU");
        for (int nom = 12; nom <= 3000; ++nom) append(t, nom);
        say(fromB[1], "written");
        await(toB[0]);
        // The other process has closed: everything is still there and the table grows on.
        int seen = 0;
        for (t.first(); !t.eof(); t.next()) ++seen;
        for (int nom = 3001; nom <= 3100; ++nom) append(t, nom);
        return seen == 3000 ? 0 : 3;
    });
    ASSERT_GE(b, 0);
    ASSERT_TRUE(await(fromB[0]));
    say(toA[1], "close");
    ASSERT_TRUE(await(fromA[0]));
    expectCleanExit(a);
    say(toB[1], "go on");
    expectCleanExit(b);
    for (int fd : {toA[0], toA[1], fromA[0], fromA[1], toB[0], toB[1], fromB[0], fromB[1]})
        ::close(fd);

    const auto rows = dbetest::visibleRows(path);
    ASSERT_EQ(rows.size(), 3100u);
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].nom, int(i) + 1);
    EXPECT_EQ(dbetest::differences(path), "");
    // Header length, then 3100 records of 32 bytes and the end mark; the index as long as its
    // header says.
    const auto dbf = dbetest::readBytes(path);
    ASSERT_GT(dbf.size(), 12u);
    const size_t headerLen = dbf[8] | (dbf[9] << 8), recordLen = dbf[10] | (dbf[11] << 8);
    EXPECT_EQ(dbf.size(), headerLen + 3100 * recordLen + 1);
    EXPECT_EQ(dbf.back(), 0x1A);
    const auto mdx = dbetest::readBytes(dir.file("ROOM.mdx"));
    ASSERT_GT(mdx.size(), 40u);
    EXPECT_EQ(mdx.size(), size_t(mdx::layout::u32(&mdx[32])) * 512);
}

// A record that one program edits is locked for the others (dBase's record lock): their edit
// and delete fail with RecordLocked until the edit is posted; other records stay free.
TEST(SharedWriters, RecordEditedByOneProgramIsLockedForTheOthers) {
    dbetest::ScratchDir dir;
    const std::string path = dir.file("LOCKS.dbf");
    dbetest::makeIndexedTable(path, 5, 0);
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t pid = forkChild([&] {
        Table t;
        openShared(t, path);
        t.edit();  // record 1
        t.field("NAME").setAsString("Child's edit");
        say(fromChild[1], "editing");
        await(toChild[0]);
        t.post();
        say(fromChild[1], "posted");
        return 0;
    });
    ASSERT_GE(pid, 0);
    ASSERT_TRUE(await(fromChild[0]));
    Table t;
    openShared(t, path);
    ASSERT_EQ(t.recNo(), 1u);
    EXPECT_EQ(dbetest::errorCode([&] { t.edit(); }), code::RecordLocked);
    EXPECT_EQ(t.state(), TableState::Browse);
    EXPECT_EQ(dbetest::errorCode([&] { t.deleteRecord(); }), code::RecordLocked);
    EXPECT_EQ(t.recordCount(), 5u);
    // Two Tables of this program may edit one record; so may it any other record.
    t.next();
    Table same;
    openShared(same, path);
    same.next();
    t.edit();
    same.edit();
    t.field("NAME").setAsString("Parent's edit");
    t.post();
    same.cancel();
    say(toChild[1], "post");
    ASSERT_TRUE(await(fromChild[0]));
    expectCleanExit(pid);
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
    // Free again; the edit starts from what the other program posted.
    t.first();
    t.edit();
    EXPECT_EQ(t.field("NAME").asString(), "Child's edit");
    t.cancel();
    t.deleteRecord();
    EXPECT_EQ(t.recordCount(), 4u);
    t.close();
    same.close();
    const auto rows = dbetest::visibleRows(path);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].name, "Parent's edit");
    EXPECT_EQ(dbetest::differences(path), "");
}

// A program that opens the table while another one appends waits for the append to end; the
// record it then finds in the header is in the file, even when the append made the file longer
// after this program first looked at it: the table opens (no "corrupt table").
TEST(SharedWriters, OpenDuringAnAppendThatGrowsTheFileSeesTheWholeTable) {
    dbetest::ScratchDir dir;
    const std::string path = dir.file("GROW.dbf");
    dbetest::makeIndexedTable(path, 50, 0, false);
    // The other program, in the middle of an append: it holds the write lock.
    auto other = fileSystem().open(path, OpenMode::ReadWrite);
    ASSERT_TRUE(other->tryLock(LockMode::Shared));
    ASSERT_TRUE(other->tryLockRange(locks::kWriteLockOffset, 1, LockMode::Exclusive));
    int fromChild[2];
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t pid = forkChild([&] {
        ::close(fromChild[0]);
        PausingFileSystem fs;
        dbe::testing::ScopedFileSystem use(fs);
        fs.armRange(locks::kWriteLockOffset, [&] { say(fromChild[1], "waiting"); });
        std::string seen = "open failed";
        try {
            Table t;
            openShared(t, path);
            seen = std::to_string(t.recordCount());
            t.last();
            seen += " " + std::to_string(t.field("NOM").asInteger());
        } catch (const std::exception& e) {
            seen = e.what();
        }
        say(fromChild[1], seen);
        return 0;
    });
    ASSERT_GE(pid, 0);
    ::close(fromChild[1]);
    // The child has looked at the file and waits for the write lock.
    ASSERT_TRUE(awaitLine(fromChild[0]));
    // Record 51, its end mark, the count; the file grows by a record.
    const auto head = dbetest::readBytes(path);
    const size_t headerLen = head[8] | (head[9] << 8), recordLen = head[10] | (head[11] << 8);
    std::string rec = " " + std::string(11 - 2, ' ') + "51" + "Name 51";
    rec.resize(recordLen, ' ');
    rec += '\x1A';
    other->write(headerLen + 50 * recordLen, rec.data(), rec.size());
    const uint8_t count[4] = {51, 0, 0, 0};
    other->write(4, count, 4);
    ASSERT_TRUE(other->tryLockRange(locks::kWriteLockOffset, 1, LockMode::None));
    const std::string seen = readAll(fromChild[0]);
    ::close(fromChild[0]);
    expectCleanExit(pid);
    EXPECT_EQ(seen, "51 51\n");
}

// A program that finds another one in the table when it would cut or empty it goes on sharing
// the table: meanwhile the other one may close it, but must not cut the files under it (its
// next index block lies in the room at their end) nor leave it without its hold.
TEST(SharedWriters, AProgramClosingWhileAnotherTriesToCutTheTableLeavesItsFilesWhole) {
    dbetest::ScratchDir dir;
    const std::string path = dir.file("CUT.dbf");
    dbetest::makeIndexedTable(path, 10, 0);
    int toA[2], fromA[2];
    ASSERT_EQ(::pipe(toA), 0);
    ASSERT_EQ(::pipe(fromA), 0);
    // A: makes both files grow (room at their ends), then closes when asked.
    const pid_t a = forkChild(
        [&] {
            Table t;
            openShared(t, path, "NAMEU");
            for (int nom = 11; nom <= 2000; ++nom) append(t, nom);
            say(fromA[1], "grown");
            await(toA[0]);
            t.close();
            return 0;
        },
        [&] { say(fromA[1], "closed"); });
    ASSERT_GE(a, 0);
    ASSERT_TRUE(awaitLine(fromA[0]));
    // B: takes back an append of a transaction, which cuts the table if it is alone; should
    // another program be in the table, A closes right then. B then goes on appending.
    const pid_t b = forkChild([&] {
        bool asked = false, takenAway = false;
        auto closeA = [&] {
            if (asked) return;
            asked = true;
            say(toA[1], "close");
            awaitLine(fromA[0]);
            // This program has the table open: nobody else may take it exclusively.
            takenAway =
                posixFileSystem().open(path, OpenMode::ReadOnly)->tryLock(LockMode::Exclusive);
        };
        PausingFileSystem fs;
        dbe::testing::ScopedFileSystem use(fs);
        Database db("dbCut", dir.path());
        db.connect();
        Table t;
        t.setDatabaseName("dbCut");
        t.setTableName("CUT");
        t.setIndexName("NOM");
        t.open();
        fs.arm(closeA);
        db.startTransaction();
        append(t, 5000);
        db.rollback();
        closeA();
        for (int nom = 2001; nom <= 5000; ++nom) append(t, nom);
        t.close();
        return takenAway ? 3 : 0;
    });
    ASSERT_GE(b, 0);
    expectCleanExit(b);
    expectCleanExit(a);
    for (int fd : {toA[0], toA[1], fromA[0], fromA[1]}) ::close(fd);
    const auto rows = dbetest::visibleRows(path);
    ASSERT_EQ(rows.size(), 5000u);
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].nom, int(i) + 1);
    EXPECT_EQ(dbetest::differences(path), "");
}

// A program that wrote to a shared table and closes it leaves no writer mark on a table that
// nobody holds: the next program to open it alone would take it for an interrupted writer's,
// rebuild the whole index while holding the table, and other programs opening it meanwhile
// would be refused.
TEST(SharedWriters, AWriterClosingLeavesNoMarkOnAFreeTable) {
    dbetest::ScratchDir dir;
    const std::string path = dir.file("MARK.dbf");
    dbetest::makeIndexedTable(path, 10, 0);
    int fromChild[2], toChild[2];
    ASSERT_EQ(::pipe(fromChild), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t pid = forkChild([&] {
        PausingFileSystem fs;
        dbe::testing::ScopedFileSystem use(fs);
        Table t;
        openShared(t, path);
        append(t, 11);
        fs.armMarkRemoval([&] {
            say(fromChild[1], "removing");
            awaitLine(toChild[0]);
        });
        t.close();
        return 0;
    });
    ASSERT_GE(pid, 0);
    ASSERT_TRUE(awaitLine(fromChild[0]));
    // The mark is still there: its writer must still hold the table.
    EXPECT_FALSE(dbetest::strayFiles(dir.path()).empty());
    EXPECT_FALSE(fileSystem().open(path, OpenMode::ReadOnly)->tryLock(LockMode::Exclusive));
    say(toChild[1], "go on");
    expectCleanExit(pid);
    for (int fd : {fromChild[0], fromChild[1], toChild[0], toChild[1]}) ::close(fd);
    EXPECT_EQ(dbetest::strayFiles(dir.path()), std::vector<std::string>{});
    EXPECT_EQ(dbetest::visibleRows(path).size(), 11u);
}

// A rollback in shared use that takes an appended record out again cuts the file only when no
// other program has it open; trying must not cost this program its hold on the table: while it
// keeps the table open, no other program may open it exclusively (and pack or empty it).
TEST(SharedWriters, RollbackWhileAnotherProgramHasTheTableKeepsItsSharedHold) {
    dbetest::ScratchDir dir;
    const std::string path = dir.file("UNDO.dbf");
    dbetest::makeIndexedTable(path, 5, 0);
    auto other = fileSystem().open(path, OpenMode::ReadOnly);  // another program's open
    ASSERT_TRUE(other->tryLock(LockMode::Shared));
    Database db("dbUndo", dir.path());
    db.connect();
    Table t;
    t.setDatabaseName("dbUndo");
    t.setTableName("UNDO");
    t.open();
    db.startTransaction();
    t.append();
    t.field("NOM").setAsInteger(6);
    t.post();
    db.rollback();
    EXPECT_EQ(t.recordCount(), 5u);
    other.reset();  // the other program closes; this one still has the table open
    auto exclusive = fileSystem().open(path, OpenMode::ReadOnly);
    EXPECT_FALSE(exclusive->tryLock(LockMode::Exclusive));
    exclusive.reset();
    t.close();
    EXPECT_EQ(dbetest::visibleRows(path).size(), 5u);
    EXPECT_EQ(dbetest::differences(path), "");
}

// ---- a writer killed in the middle of a change ----------------------------------------------

namespace {

using Fault = dbe::testing::FaultyFileSystem::Fault;

constexpr int kRecords = 63;  // one full leaf of NOM: an append splits it, the tree grows a level

// A program that may read the table but not write it: every open for writing is refused.
class ReadOnlyFileSystem final : public ForwardingFileSystem {
  public:
    std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
        if (mode != OpenMode::ReadOnly)
            throw Error(code::FileNoAccess, {"File: " + path, "no write access"});
        return posixFileSystem().open(path, mode);
    }
};

// Runs change on the table in a child process that opens it shared (its tag NOM selected),
// then lets meanwhile run here, then changes the table and is killed right before its
// killAt-th file write (0: never). Returns the file writes of the change, or -1 when it was
// killed.
long changeInChild(const std::string& path, const std::function<void(Table&)>& change,
                   long killAt, const std::function<void()>& meanwhile = {}) {
    int up[2], down[2];
    if (::pipe(up) != 0 || ::pipe(down) != 0) {
        ADD_FAILURE() << "pipe";
        return 0;
    }
    const pid_t pid = forkChild([&] {
        ::close(up[0]);
        ::close(down[1]);
        dbe::testing::FaultyFileSystem fs;
        dbe::testing::ScopedFileSystem use(fs);
        Table t;
        openShared(t, path, "NOM");
        say(up[1], "open");
        if (!await(down[0])) return 3;
        fs.arm(killAt, Fault::Kill);
        change(t);
        say(up[1], std::to_string(fs.calls()));
        return 0;
    });
    ::close(up[1]);
    ::close(down[0]);
    const bool opened = awaitLine(up[0]);
    if (opened && meanwhile) meanwhile();
    say(down[1], "go");
    const std::string calls = readAll(up[0]);
    ::close(up[0]);
    ::close(down[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(opened) << "the child did not open the table";
    if (WIFEXITED(status) && WEXITSTATUS(status) == dbe::testing::FaultyFileSystem::kKilledStatus)
        return -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describeStatus(status);
    return calls.empty() ? 0 : std::stol(calls);
}

// Appends record nom in a child process; returns its record number.
uint32_t appendInChild(const std::string& path, int nom) {
    int up[2];
    if (::pipe(up) != 0) return 0;
    const pid_t pid = forkChild([&] {
        ::close(up[0]);
        Table t;
        openShared(t, path);
        append(t, nom);
        say(up[1], std::to_string(t.recNo()));
        return 0;
    });
    ::close(up[1]);
    const std::string recno = readAll(up[0]);
    ::close(up[0]);
    expectCleanExit(pid);
    return recno.empty() ? 0 : uint32_t(std::stoul(recno));
}

// The live records as one order of the table lists them, sorted: "recno nom name;" each.
std::string listOrder(Table& t, const std::string& tag) {
    t.setIndexName(tag);
    std::vector<std::string> rows;
    for (t.first(); !t.eof() && !t.isEmpty(); t.next())
        rows.push_back(std::to_string(t.recNo()) + " " + std::to_string(t.field("NOM").asInteger()) +
                       " " + t.field("NAME").asString());
    std::sort(rows.begin(), rows.end());
    std::string s;
    for (const auto& r : rows) s += r + ";";
    return s;
}

// Every order of the table (natural, NAMEU, NOM, LIVE), one line each, as listOrder gives it;
// "error <code>" for an order that raised an engine error (or for all when the open did).
std::string listOrders(Table& t) {
    std::string s;
    for (const char* tag : {"", "NAMEU", "NOM", "LIVE"}) {
        try {
            s += listOrder(t, tag) + "\n";
        } catch (const Error& e) {
            s += "error " + std::to_string(e.code()) + "\n";
        }
    }
    return s;
}

// listOrders of a process of its own, which may not write the table when canWrite is false.
std::string listOrdersInChild(const std::string& path, bool canWrite) {
    int up[2];
    if (::pipe(up) != 0) return {};
    const pid_t pid = forkChild([&] {
        ::close(up[0]);
        ReadOnlyFileSystem readOnly;
        std::unique_ptr<dbe::testing::ScopedFileSystem> use;
        if (!canWrite) use = std::make_unique<dbe::testing::ScopedFileSystem>(readOnly);
        std::string s;
        try {
            Table t;
            openShared(t, path);
            s = listOrders(t);
        } catch (const Error& e) {
            for (int i = 0; i < 4; ++i) s += "error " + std::to_string(e.code()) + "\n";
        }
        say(up[1], s);
        return 0;
    });
    ::close(up[1]);
    std::string s = readAll(up[0]);
    ::close(up[0]);
    expectCleanExit(pid);
    if (!s.empty()) s.pop_back();  // say()'s newline
    return s;
}

// What every order of the table must list: the records by record number (NOM, NAME).
using Records = std::map<uint32_t, std::pair<int, std::string>>;

std::string expectedOrders(const Records& live) {
    std::vector<std::string> rows;
    for (const auto& [recno, r] : live)
        rows.push_back(std::to_string(recno) + " " + std::to_string(r.first) + " " + r.second);
    std::sort(rows.begin(), rows.end());
    std::string line;
    for (const auto& r : rows) line += r + ";";
    return line + "\n" + line + "\n" + line + "\n" + line + "\n";
}

struct Change {
    const char* what;
    std::function<void(Table&)> run;
    std::function<void(Records&)> done;  // the change on the records
};

const Change kChanges[] = {
    {"an append", [](Table& t) { append(t, 5000); },
     [](Records& r) { r[kRecords + 1] = {5000, dbetest::rowName(5000)}; }},
    {"an edit that moves a record in two tags",
     [](Table& t) {
         if (!t.findKey({"17"})) throw std::runtime_error("no record 17");
         t.edit();
         t.field("NAME").setAsString("Moved far");
         t.post();
     },
     [](Records& r) { r[17].second = "Moved far"; }},
    {"a delete", [](Table& t) {
         if (!t.findKey({"17"})) throw std::runtime_error("no record 17");
         t.deleteRecord();
     },
     [](Records& r) { r.erase(17); }},
};

// The records as they were before change c and as they are after it, each with another
// program's append of nom (at recno).
std::pair<Records, Records> beforeAndAfter(const Change& c, uint32_t recno, int nom) {
    Records before;
    for (int n = 1; n <= kRecords; ++n) before[uint32_t(n)] = {n, dbetest::rowName(n)};
    Records after = before;
    c.done(after);
    before[recno] = after[recno] = {nom, dbetest::rowName(nom)};
    return {before, after};
}

// The records after the killed change and another program's append of nom (at recno): those
// before the change or those after it, whichever the natural order lists.
Records settle(const std::string& orders, const Change& c, uint32_t recno, int nom) {
    const auto [before, after] = beforeAndAfter(c, recno, nom);
    const std::string natural = orders.substr(0, orders.find('\n'));
    const std::string afterOrders = expectedOrders(after);
    return afterOrders.substr(0, afterOrders.find('\n')) == natural ? after : before;
}

// The file writes that change makes on a copy of the table KILL.dbf of folder.
long writesOf(const std::string& folder, const std::function<void(Table&)>& change) {
    dbetest::ScratchDir dir;
    dbetest::copyFiles(folder, dir.path());
    return changeInChild(dir.file("KILL.dbf"), change, 0);
}

// Another program that has the table open (from its construction on) and, when asked, lists
// its orders (listOrders) or appends a record; it may not write the table when canWrite is
// false. (Made before this process opens the table, if it ever does: a child must not inherit
// this process's open table.)
class Program {
  public:
    Program(const std::string& path, bool canWrite) {
        if (::pipe(up_) != 0 || ::pipe(down_) != 0) throw std::runtime_error("pipe");
        pid_ = forkChild([&] {
            ::close(up_[0]);
            ::close(down_[1]);
            ReadOnlyFileSystem readOnly;
            std::unique_ptr<dbe::testing::ScopedFileSystem> use;
            if (!canWrite) use = std::make_unique<dbe::testing::ScopedFileSystem>(readOnly);
            Table t;
            openShared(t, path);
            say(up_[1], "open");
            for (std::string command; readLine(down_[0], command);) {
                if (command == "list") {
                    say(up_[1], listOrders(t) + ".");
                } else {
                    try {
                        ::append(t, std::stoi(command.substr(7)));  // "append <nom>"
                        say(up_[1], std::to_string(t.recNo()));
                    } catch (const Error& e) {
                        say(up_[1], "error " + std::to_string(e.code()));
                    }
                }
            }
            return 0;
        });
        ::close(up_[1]);
        ::close(down_[0]);
        std::string line;
        if (!readLine(up_[0], line) || line != "open") ADD_FAILURE() << "the program did not open";
    }
    ~Program() {
        ::close(down_[1]);
        ::close(up_[0]);
        expectCleanExit(pid_);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    std::string list() {
        say(down_[1], "list");
        std::string out, line;
        while (readLine(up_[0], line) && line != ".") out += line + "\n";
        return out;
    }
    uint32_t append(int nom) {
        say(down_[1], "append " + std::to_string(nom));
        std::string line;
        if (readLine(up_[0], line) && !line.empty() && line[0] != 'e') return uint32_t(std::stoul(line));
        ADD_FAILURE() << "the append failed: " << line;
        return 0;
    }

  private:
    int up_[2], down_[2];
    pid_t pid_ = 0;
};

// While it lives, a write to a pipe whose reader has gone fails instead of ending this process
// (a child that failed must fail the test, not end it).
struct IgnoreBrokenPipes {
    void (*saved)(int) = ::signal(SIGPIPE, SIG_IGN);
    ~IgnoreBrokenPipes() { ::signal(SIGPIPE, saved); }
};

}  // namespace

// A writer killed right before each file write of an append, an edit and a delete, while
// another program holds the table (so that no program is ever alone with it, and no open
// repairs it the way a lone open does). Whoever comes next finds the change unfinished and
// repairs the index first: the next writer, or a reader that can write, whether it had the
// table open before the kill or opens it after; a reader that cannot write gets an error
// rather than a walk that leaves records out. Afterwards every order lists every record
// exactly once, and the next append gets a record number of its own. One ctest entry for each
// change, so that each stays short.
class AWriterKilledInTheMiddleOfAChange : public ::testing::TestWithParam<size_t> {};

TEST_P(AWriterKilledInTheMiddleOfAChange, LeavesNoWrongIndexBehind) {
    IgnoreBrokenPipes ignore;
    dbetest::ScratchDir start;
    const std::string startPath = start.file("KILL.dbf");
    dbetest::makeIndexedTable(startPath, kRecords, 0);
    enum class Next { Writer, Reader, ReaderThatCannotWrite };
    struct Who {
        Next next;
        bool openBefore;  // had the table open before the kill
        const char* what;
    };
    const Who whos[] = {
        {Next::Writer, true, "the next writer, open before"},
        {Next::Writer, false, "the next writer, opening after"},
        {Next::Reader, true, "a reader, open before"},
        {Next::Reader, false, "a reader, opening after"},
        {Next::ReaderThatCannotWrite, true, "a reader that cannot write, open before"},
        {Next::ReaderThatCannotWrite, false, "a reader that cannot write, opening after"},
    };
    const std::string corrupt = "error " + std::to_string(code::IndexCorrupt);
    // Each kill point once, the programs that come next taking turns (a round of them for every
    // change would take minutes: each program is a process that opens the table).
    size_t turn = 0;
    const Change& c = kChanges[GetParam()];
    const long total = writesOf(start.path(), c.run);
    ASSERT_GT(total, 5) << c.what;
    for (long n = 1; n <= total; ++n) {
        const Who& who = whos[turn++ % std::size(whos)];
        SCOPED_TRACE(::testing::Message() << c.what << " killed before file write " << n << " of "
                                          << total << ", then " << who.what);
        dbetest::ScratchDir dir;
        dbetest::copyFiles(start.path(), dir.path());
        const std::string path = dir.file("KILL.dbf");
        const bool canWrite = who.next != Next::ReaderThatCannotWrite;
        auto holder = std::make_unique<Program>(path, true);
        std::unique_ptr<Program> reader;
        if (who.next != Next::Writer && who.openBefore)
            reader = std::make_unique<Program>(path, canWrite);
        ASSERT_EQ(changeInChild(path, c.run, n), -1);
        // What comes next: a reader's listing (perhaps), then an append.
        std::string first;
        bool endMarkAfterCount = false;
        if (who.next != Next::Writer) {
            first = reader ? reader->list() : listOrdersInChild(path, canWrite);
            const auto dbf = dbetest::readBytes(path);
            const size_t end = (dbf[8] | dbf[9] << 8) +
                               size_t(mdx::layout::u32(&dbf[4])) * (dbf[10] | dbf[11] << 8);
            endMarkAfterCount = end < dbf.size() && dbf[end] == 0x1A;
        }
        const uint32_t recno = who.next == Next::Writer && who.openBefore
                                   ? holder->append(6000)
                                   : appendInChild(path, 6000);
        const std::string orders = holder->list();
        const Records live = settle(orders, c, recno, 6000);
        EXPECT_EQ(orders, expectedOrders(live));
        // The first free record number: after the killed append's record when its
        // count was written.
        const bool killedAppendStays = std::any_of(
            live.begin(), live.end(), [](const auto& r) { return r.second.first == 5000; });
        EXPECT_EQ(recno, uint32_t(kRecords + 1 + (killedAppendStays ? 1 : 0)));
        Records beforeAppend = live;
        beforeAppend.erase(recno);
        if (who.next == Next::Reader) {
            EXPECT_EQ(first, expectedOrders(beforeAppend));
            EXPECT_TRUE(endMarkAfterCount) << "no end-of-file mark after the last record";
        }
        if (who.next == Next::ReaderThatCannotWrite) {
            // Each order raised IndexCorrupt or listed the records right; once the
            // next writer repaired the index, every order lists them.
            std::istringstream got(first), want(expectedOrders(beforeAppend));
            std::string g, w;
            while (std::getline(want, w)) {
                std::getline(got, g);
                EXPECT_TRUE(g == w || g == corrupt) << g;
            }
            EXPECT_EQ(reader ? reader->list() : listOrdersInChild(path, false),
                      expectedOrders(live));
        }
        reader.reset();
        holder.reset();
        EXPECT_EQ(dbetest::differences(path), "");
    }
}

INSTANTIATE_TEST_SUITE_P(SharedWriters, AWriterKilledInTheMiddleOfAChange,
                         ::testing::Values(size_t(0), size_t(1), size_t(2)),
                         [](const ::testing::TestParamInfo<size_t>& p) {
                             return std::string(p.param == 0   ? "Append"
                                                : p.param == 1 ? "Edit"
                                                               : "Delete");
                         });

// The program that repairs after a writer killed in an edit is killed too, right before each
// file write of its repair (a reader that had the table open, repairing before it walks):
// the next program repairs again, and every order lists every record exactly once.
TEST(SharedWriters, ARepairKilledHalfWayIsDoneAgainByTheNextProgram) {
    IgnoreBrokenPipes ignore;
    dbetest::ScratchDir start;
    const std::string startPath = start.file("KILL.dbf");
    dbetest::makeIndexedTable(startPath, kRecords, 0);
    const Change& edit = kChanges[1];
    const long editWrites = writesOf(start.path(), edit.run);
    ASSERT_GT(editWrites, 5);
    const long editKill = editWrites / 2;
    const auto walk = [](Table& t) { (void)listOrders(t); };
    // The repairing program has the table open before the edit is killed, and so has a program
    // that holds it throughout.
    auto killBoth = [&](const std::string& path, std::unique_ptr<Program>& holder, long repairKill) {
        return changeInChild(path, walk, repairKill, [&] {
            holder = std::make_unique<Program>(path, true);
            EXPECT_EQ(changeInChild(path, edit.run, editKill), -1);
        });
    };
    long repairWrites = 0;
    {
        dbetest::ScratchDir dir;
        dbetest::copyFiles(start.path(), dir.path());
        std::unique_ptr<Program> holder;
        repairWrites = killBoth(dir.file("KILL.dbf"), holder, 0);
    }
    ASSERT_GT(repairWrites, 10);  // every tree written anew
    for (long n = 1; n <= repairWrites; ++n) {
        SCOPED_TRACE(::testing::Message() << "the repair killed before file write " << n << " of "
                                          << repairWrites);
        dbetest::ScratchDir dir;
        dbetest::copyFiles(start.path(), dir.path());
        const std::string path = dir.file("KILL.dbf");
        std::unique_ptr<Program> holder;
        ASSERT_EQ(killBoth(path, holder, n), -1);
        const uint32_t recno = appendInChild(path, 7000);
        EXPECT_EQ(recno, uint32_t(kRecords + 1));
        const std::string orders = holder->list();
        const auto [before, after] = beforeAndAfter(edit, recno, 7000);
        EXPECT_TRUE(orders == expectedOrders(before) || orders == expectedOrders(after)) << orders;
        holder.reset();
        EXPECT_EQ(dbetest::differences(path), "");
    }
}

// A writer dies in the middle of an edit, and the program that wrote before it closes the
// table last without having taken the write lock since: the odd counter stays as the dead
// writer left it. A program that then opens the table while yet another has just opened it
// (so that the full recovery of a lone open cannot run) repairs the index at its open.
TEST(SharedWriters, AnUnfinishedChangeOutlivesTheCloseOfTheLastProgram) {
    IgnoreBrokenPipes ignore;
    dbetest::ScratchDir dir;
    const std::string path = dir.file("KILL.dbf");
    dbetest::makeIndexedTable(path, kRecords, 0);
    const Change& edit = kChanges[1];
    const long editWrites = writesOf(dir.path(), edit.run);
    ASSERT_GT(editWrites, 5);
    auto writer = std::make_unique<Program>(path, true);
    const uint32_t recno = writer->append(6000);
    ASSERT_EQ(changeInChild(path, edit.run, editWrites / 2), -1);
    writer.reset();
    auto other = posixFileSystem().open(path, OpenMode::ReadOnly);
    ASSERT_TRUE(other->tryLock(LockMode::Shared));
    const auto [before, after] = beforeAndAfter(edit, recno, 6000);
    const std::string orders = listOrdersInChild(path, true);
    EXPECT_TRUE(orders == expectedOrders(before) || orders == expectedOrders(after)) << orders;
    other.reset();
    EXPECT_EQ(dbetest::differences(path), "");
}
