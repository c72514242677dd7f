// A journal found in a folder is input: it is applied once and only where it belongs (a journal
// this program cannot end is not applied at all, and the last change comes back only over
// bytes its interrupted write could have left), one that cannot be read holds back the tables
// instead of being skipped, files that are not the engine's journals are left as they are, a
// FIFO named like a journal makes nobody wait, and a huge journal is read as a stream.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "dbe/database.h"
#include "dbe/error.h"
#include "fault_fs.h"
#include "journal.h"
#include "journal_test_util.h"

using namespace dbe;
using namespace dbetest::journal_tests;
namespace fs = std::filesystem;

namespace {

using JournalFaults = dbe::testing::RefusingFileSystem;

// Faults of the journals of a folder.
JournalFaults journalFaults() {
    return JournalFaults([](const std::string& path) { return path.ends_with(".jnl"); });
}

std::vector<std::string> journalFiles(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".jnl") out.push_back(e.path().string());
    return out;
}

// The error an open of the table raises ("" when it opens).
std::string openError(const std::string& folder, const std::string& name) {
    Table t;
    try {
        openOn(t, folder, name);
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

// A connect goes through whatever the journals of the folder are.
void expectConnects(const std::string& folder) {
    Database db("dbGorn", folder);
    EXPECT_NO_THROW(db.connect());
}

std::string recordBytes(const std::string& path, uint32_t recno) {
    auto f = posixFileSystem().open(path, OpenMode::ReadOnly);
    const DbfHeader h = readDbfHeader(*f, path);
    std::string s(h.recordLen, '\0');
    f->read(h.headerLen + uint64_t(recno - 1) * h.recordLen, s.data(), s.size());
    return s;
}

std::string nameOf(const std::string& folder, int nom) {
    Table t;
    openOn(t, folder, "LINES");
    if (!t.findKey({std::to_string(nom)})) return "(none)";
    return t.field("NAME").asString();
}

// A journal written by the engine's own writer, with one change of LINES, held by nobody.
std::string writeJournal(const std::string& folder, uint32_t count, uint32_t recno,
                         const std::string& before, const std::string& after) {
    auto j = journal::JournalFile::create(folder, "dbGorn");
    j->addTable(0, "LINES.dbf", uint16_t(before.size()), count);
    j->addChange(0, recno, reinterpret_cast<const uint8_t*>(before.data()),
                 reinterpret_cast<const uint8_t*>(after.data()), before.size());
    j->keep();
    const std::string path = j->path();
    j.reset();
    return path;
}

// Runs f in a child process: its exit status, or -1 when it has not ended within 90 seconds
// (it is killed then; it needs a fraction of a second even on a busy machine), so that a hang
// fails the test instead of stopping it.
int statusOfChild(const std::function<int()>& f) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int status = 3;
        try {
            status = f();
        } catch (...) {
        }
        ::_exit(status);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        if (r < 0) return -3;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        ::usleep(10000);
    }
}

// The growth of the peak memory (kilobytes) of a child process over f; -1 when f fails.
long peakGrowthInChild(const std::function<void()>& f) {
    int out[2];
    if (::pipe(out) != 0) return -1;
    const int status = statusOfChild([&] {
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        f();
        ::getrusage(RUSAGE_SELF, &after);
        const long grown = after.ru_maxrss - before.ru_maxrss;
        return ::write(out[1], &grown, sizeof grown) == sizeof grown ? 0 : 1;
    });
    ::close(out[1]);
    long grown = -1;
    if (::read(out[0], &grown, sizeof grown) != ssize_t(sizeof grown) || status != 0) grown = -1;
    ::close(out[0]);
    return grown;
}

}  // namespace

// A dead journal that this program cannot end (write it, so that it is never applied again) is
// not applied: the tables it names do not open, with the reason, and nothing of them changes
// until a program that can write it rolls it back. One that can be written but not removed (a
// folder with the sticky bit) is applied once and ended: a change made afterwards stays.
TEST(ReliabilityJournalInput, AJournalIsAppliedOnlyWhereItCanBeEnded) {
    struct Case {
        const char* what;
        std::function<void(JournalFaults&)> fault;
        bool applied;
    };
    const Case cases[] = {
        {"write-protected, its removal refused",
         [](JournalFaults& f) { f.refuseWriteOpen = f.refuseRemove = true; }, false},
        {"write-protected", [](JournalFaults& f) { f.refuseWriteOpen = true; }, false},
        {"its writes fail", [](JournalFaults& f) { f.failWrites = true; }, false},
        {"its removal refused", [](JournalFaults& f) { f.refuseRemove = true; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Tables t;
        const Tables::State before = t.state();
        waitForExit(dyingChild(t.dir.path(),
                               [](Table& l, Table&) {
                                   appendRow(l, 1001);
                                   editRow(l, 7, "Child 7");
                               }),
                    0);
        const std::string left = rawRecords(t.lines);
        const std::vector<std::string> journal = journalFiles(t.dir.path());
        ASSERT_EQ(journal.size(), 1u);
        {
            JournalFaults faults = journalFaults();
            c.fault(faults);
            dbe::testing::ScopedFileSystem use(faults);
            expectConnects(t.dir.path());
            if (!c.applied) {
                for (int round = 0; round < 2; ++round) {
                    const std::string error = openError(t.dir.path(), "LINES");
                    EXPECT_NE(error.find("Journal: " + journal[0]), std::string::npos) << error;
                    EXPECT_NE(error.find("cannot be written"), std::string::npos) << error;
                }
                EXPECT_EQ(rawRecords(t.lines), left);
                EXPECT_EQ(openError(t.dir.path(), "OTHER"), "") << "a table it does not name";
            } else {
                EXPECT_EQ(nameOf(t.dir.path(), 7), dbetest::rowName(7));
                Table lines;
                openOn(lines, t.dir.path(), "LINES");
                editRow(lines, 7, "User 7");
                lines.close();
                EXPECT_EQ(nameOf(t.dir.path(), 7), "User 7");
                EXPECT_EQ(nameOf(t.dir.path(), 1001), "(none)");
            }
            EXPECT_EQ(journalFiles(t.dir.path()), journal);
        }
        // Once the journal can be ended, the next open does so.
        if (!c.applied) {
            EXPECT_EQ(t.state(), before);
        } else {
            EXPECT_EQ(nameOf(t.dir.path(), 7), "User 7");
        }
        EXPECT_EQ(journalsIn(t.dir.path()), 0u);
        EXPECT_EQ(dbetest::differences(t.lines), "");
    }
}

// The last change of a journal comes back only over a record that holds at every byte the
// transaction's earlier or later byte: a journal copied from another folder, or one with a
// valid checksum naming bytes the folder never held, changes nothing.
TEST(ReliabilityJournalInput, TheLastChangeComesBackOnlyOverBytesItsWriteCouldLeave) {
    {
        SCOPED_TRACE("a journal copied from another folder");
        const Tables from, to;
        waitForExit(dyingChild(from.dir.path(),
                               [](Table& l, Table&) {
                                   editRow(l, 8, "Child 8");
                                   editRow(l, 7, "Child 7");
                               }),
                    0);
        {
            Table t;
            openOn(t, to.dir.path(), "LINES");
            editRow(t, 7, "Other 7");
        }
        const std::string held = rawRecords(to.lines);
        for (const auto& j : journalFiles(from.dir.path()))
            fs::copy_file(j, to.dir.file(fs::path(j).filename().string()));
        EXPECT_EQ(recordsOf(to.lines), held);
        EXPECT_EQ(nameOf(to.dir.path(), 7), "Other 7");
        EXPECT_EQ(dbetest::differences(to.lines), "");
    }
    {
        SCOPED_TRACE("a journal naming bytes the folder never held");
        const Tables t;
        const std::string held = rawRecords(t.lines);
        const std::string record = recordBytes(t.lines, 2);
        const std::string never = " " + std::string("       9999") + "Never held          ";
        const std::string later = " " + std::string("       8888") + "Never held either   ";
        ASSERT_EQ(never.size(), record.size());
        writeJournal(t.dir.path(), 60, 2, never, later);
        EXPECT_EQ(recordsOf(t.lines), held);
        EXPECT_EQ(journalsIn(t.dir.path()), 0u);
        EXPECT_EQ(dbetest::differences(t.lines), "");
    }
}

// A dead journal that cannot be opened or read may hold any table of its folder half rolled
// back: none opens, with the reason, until it can be read; the connect goes through. A journal
// that cannot be opened while a process of the id in its name runs is taken for a running
// program's, whose transaction is left alone.
TEST(ReliabilityJournalInput, ADeadJournalThatCannotBeReadHoldsBackEveryTableOfItsFolder) {
    struct Case {
        const char* what;
        std::function<void(JournalFaults&)> fault;
    };
    const Case cases[] = {
        {"its open refused", [](JournalFaults& f) { f.refuseOpen = true; }},
        {"its reads fail", [](JournalFaults& f) { f.failReads = true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Tables t;
        dbetest::makeIndexedTable(t.dir.file("THIRD.dbf"), 5, 0);
        const Tables::State before = t.state();
        const std::string third = rawRecords(t.dir.file("THIRD.dbf"));
        waitForExit(dyingChild(t.dir.path(),
                               [](Table& l, Table& o) {
                                   appendRow(l, 1001);
                                   appendRow(l, 1002);
                                   editRow(o, 3, "Child 3");
                               }),
                    0);
        const Tables::State left{rawRecords(t.lines), rawRecords(t.other)};
        const std::vector<std::string> journal = journalFiles(t.dir.path());
        ASSERT_EQ(journal.size(), 1u);
        {
            JournalFaults faults = journalFaults();
            c.fault(faults);
            dbe::testing::ScopedFileSystem use(faults);
            expectConnects(t.dir.path());
            for (const char* name : {"LINES", "OTHER", "THIRD"}) {
                const std::string error = openError(t.dir.path(), name);
                EXPECT_NE(error.find("Journal: " + journal[0]), std::string::npos)
                    << name << ": " << error;
                EXPECT_NE(error.find("cannot be read"), std::string::npos) << name << ": " << error;
            }
            EXPECT_EQ((Tables::State{rawRecords(t.lines), rawRecords(t.other)}), left);
            EXPECT_EQ(journalFiles(t.dir.path()), journal);
        }
        EXPECT_EQ(t.state(), before);
        EXPECT_EQ(recordsOf(t.dir.file("THIRD.dbf")), third);
        EXPECT_EQ(journalsIn(t.dir.path()), 0u);
    }
    {
        SCOPED_TRACE("its open refused while its program runs");
        const Tables t;
        RunningChild child(t.dir.path(), [](Table& l) { editRow(l, 6, "Running 6"); });
        ASSERT_TRUE(child.started());
        {
            JournalFaults faults = journalFaults();
            faults.refuseOpen = true;
            dbe::testing::ScopedFileSystem use(faults);
            EXPECT_EQ(openError(t.dir.path(), "OTHER"), "");
            EXPECT_EQ(nameOf(t.dir.path(), 6), "Running 6") << "its change is read";
        }
        child.kill();
        EXPECT_EQ(nameOf(t.dir.path(), 6), dbetest::rowName(6));
        EXPECT_EQ(journalsIn(t.dir.path()), 0u);
    }
}

// The names the engine gives its journals: <label>.<process id>-<salt>-<serial>.jnl.
TEST(ReliabilityJournalInput, JournalNames) {
    const std::pair<const char*, bool> names[] = {
        {"dbGorn.123-0badf00d-1.jnl", true},
        {"db_2.1-00000000-4294967295.jnl", true},
        {"backup.jnl", false},
        {"other.jnl", false},
        {".123-0badf00d-1.jnl", false},
        {"dbGorn.123-0BADF00D-1.jnl", false},
        {"dbGorn.123-0badf00-1.jnl", false},
        {"dbGorn.123-0badf00d0-1.jnl", false},
        {"dbGorn.x123-0badf00d-1.jnl", false},
        {"db-x.123-0badf00d-1.jnl", false},
        {"db.x.123-0badf00d-1.jnl", false},
        {"dbGorn.123-0badf00d-.jnl", false},
        {"dbGorn.123-0badf00d-1-2.jnl", false},
        {"dbGorn.123-0badf00d-1.jnl.bak", false},
        {"dbGorn.123-0badf00d-1.JNL", false},
        {"dbGorn.-0badf00d-1.jnl", false},
    };
    for (const auto& [name, ok] : names) EXPECT_EQ(journal::isJournalName(name), ok) << name;
    long pid = 0;
    EXPECT_TRUE(journal::isJournalName("dbGorn.4711-0badf00d-1.jnl", &pid));
    EXPECT_EQ(pid, 4711);
    dbetest::ScratchDir dir;
    auto j = journal::JournalFile::create(dir.path(), "db Горн-1");
    EXPECT_TRUE(journal::isJournalName(fs::path(j->path()).filename().string())) << j->path();
}

// Only a file with a journal's name that starts with the journal's header (or, no longer than
// a header, holds zeros alone) is taken for a journal: no other file of the folder is changed
// or removed, also one that holds a journal under another name.
TEST(ReliabilityJournalInput, OnlyTheEnginesOwnJournalsAreTakenForJournals) {
    const Tables t;
    waitForExit(dyingChild(t.dir.path(), [](Table& l, Table&) { editRow(l, 6, "Child 6"); }), 0);
    const std::vector<std::string> journal = journalFiles(t.dir.path());
    ASSERT_EQ(journal.size(), 1u);
    fs::rename(journal[0], t.dir.file("saved.jnl"));
    const Tables::State left{rawRecords(t.lines), rawRecords(t.other)};
    const std::string zeros(64, '\0');
    const std::map<std::string, std::string> kept = {
        {"backup.jnl", ""},
        {"other.jnl", zeros},
        {"short.jnl", std::string(32, '\0')},
        {"notes.jnl", "notes of the user\n"},
        {"dbGorn.123-0badf00d-1.jnl", zeros},
        {"dbGorn.123-0badf00d-2.jnl", "DBEJRNL0" + std::string(56, '\1')},
        {"saved.jnl", std::string()},  // the journal under another name: its bytes as they are
    };
    std::map<std::string, std::vector<uint8_t>> bytes;
    for (const auto& [name, content] : kept) {
        if (name != "saved.jnl")
            dbetest::writeBytes(t.dir.file(name), {content.begin(), content.end()});
        bytes[name] = dbetest::readBytes(t.dir.file(name));
    }
    // Named like journals and no longer than a header: left by a program that ended before it
    // wrote the header.
    const std::vector<std::string> blank = {"dbGorn.123-0badf00d-3.jnl",
                                            "dbGorn.123-0badf00d-4.jnl"};
    dbetest::writeBytes(t.dir.file(blank[0]), {});
    dbetest::writeBytes(t.dir.file(blank[1]), std::vector<uint8_t>(32, 0));
    {
        Database db("dbGorn", t.dir.path());
        db.connect();
        Table lines, other;
        openOn(lines, "dbGorn", "LINES");
        openOn(other, "dbGorn", "OTHER");
    }
    EXPECT_EQ((Tables::State{rawRecords(t.lines), rawRecords(t.other)}), left);
    for (const auto& [name, b] : bytes) {
        ASSERT_TRUE(fs::exists(t.dir.file(name))) << name;
        EXPECT_EQ(dbetest::readBytes(t.dir.file(name)), b) << name;
    }
    for (const auto& name : blank) EXPECT_FALSE(fs::exists(t.dir.file(name))) << name;
}

// A name of a journal that is no regular file (a FIFO nobody writes, a folder, a link to a FIFO
// or to a device) is not a journal: nothing waits for it, nothing is done to it, and the
// tables open. The file seam opens no FIFO either, even for reading.
TEST(ReliabilityJournalInput, AJournalNameThatIsNoRegularFileMakesNobodyWait) {
    const Tables t;
    const std::string fifo = t.dir.file("dbGorn.1-0badf00d-1.jnl");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(t.dir.file("dbGorn.1-0badf00d-2.jnl"));
    fs::create_symlink(fifo, t.dir.file("dbGorn.1-0badf00d-3.jnl"));
    fs::create_symlink("/dev/null", t.dir.file("dbGorn.1-0badf00d-4.jnl"));
    const Tables::State before = t.state();
    // A program that cannot write the FIFO would open it for reading.
    EXPECT_EQ(statusOfChild([&] {
                  JournalFaults faults = journalFaults();
                  faults.refuseWriteOpen = true;
                  dbe::testing::ScopedFileSystem use(faults);
                  Database db("dbGorn", t.dir.path());
                  db.connect();
                  Table lines;
                  openOn(lines, "dbGorn", "LINES");
                  return lines.active() ? 0 : 1;
              }),
              0);
    EXPECT_EQ(t.state(), before);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_directory(t.dir.file("dbGorn.1-0badf00d-2.jnl")));
    EXPECT_TRUE(fs::is_symlink(t.dir.file("dbGorn.1-0badf00d-4.jnl")));
    for (const OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
        SCOPED_TRACE(mode == OpenMode::ReadOnly ? "read-only" : "read-write");
        EXPECT_EQ(statusOfChild([&] {
                      try {
                          posixFileSystem().open(fifo, mode);
                      } catch (const Error& e) {
                          return std::string(e.what()).find("not a regular file") !=
                                         std::string::npos
                                     ? 0
                                     : 1;
                      }
                      return 2;
                  }),
                  0);
    }
}

// A journal of several megabytes is read in runs, newest first: a chain of 28 000 changes of
// two records, each over the one before, comes back to the records' first bytes.
TEST(ReliabilityJournalInput, AJournalOfManyRunsIsWalkedNewestFirst) {
    const Tables t;
    const std::map<uint32_t, std::string> original = {{6, recordBytes(t.lines, 6)},
                                                      {7, recordBytes(t.lines, 7)}};
    // The record with NAME (bytes 12 to 31) set to "Step <n>" (n 0: as it was).
    auto step = [&](uint32_t recno, int n) {
        std::string r = original.at(recno);
        if (n > 0) {
            const std::string name = "Step " + std::to_string(n);
            r.replace(12, 20, name + std::string(20 - name.size(), ' '));
        }
        return r;
    };
    const int steps = 14000;
    {
        Table lines;
        openOn(lines, t.dir.path(), "LINES");
        editRow(lines, 6, "Step " + std::to_string(steps));
        editRow(lines, 7, "Step " + std::to_string(steps));
    }
    std::string path;
    {
        auto j = journal::JournalFile::create(t.dir.path(), "dbGorn");
        j->addTable(0, "LINES.dbf", 32, 60);
        for (int n = 1; n <= steps; ++n)
            for (uint32_t recno : {6u, 7u}) {
                const std::string before = step(recno, n - 1), after = step(recno, n);
                j->addChange(0, recno, reinterpret_cast<const uint8_t*>(before.data()),
                             reinterpret_cast<const uint8_t*>(after.data()), 32);
            }
        j->keep();
        path = j->path();
    }
    ASSERT_GT(fs::file_size(path), 2u << 20);
    EXPECT_EQ(nameOf(t.dir.path(), 6), dbetest::rowName(6));
    EXPECT_EQ(recordBytes(t.lines, 6), original.at(6));
    EXPECT_EQ(recordBytes(t.lines, 7), original.at(7));
    EXPECT_EQ(journalsIn(t.dir.path()), 0u);
    EXPECT_EQ(dbetest::differences(t.lines), "");
}

// A journal of 4 GiB (sparse: it costs no disk) with a valid header, one change and garbage
// after it is read no further than its entries: the open that rolls it back stays within a
// few megabytes of memory. So does a walk over 64 MB of entries.
TEST(ReliabilityJournalInput, AHugeJournalIsReadAsAStream) {
    const Tables t;
    const std::string original = recordBytes(t.lines, 6);
    {
        Table lines;
        openOn(lines, t.dir.path(), "LINES");
        editRow(lines, 6, "Edited 6");
    }
    const std::string edited = recordBytes(t.lines, 6);
    const std::string path = writeJournal(t.dir.path(), 60, 6, original, edited);
    {
        const uint64_t end = fs::file_size(path);
        auto f = posixFileSystem().open(path, OpenMode::ReadWrite);
        const std::vector<uint8_t> garbage(4096, 0xFF);
        f->write(end, garbage.data(), garbage.size());
    }
    fs::resize_file(path, uint64_t(4) << 30);
    const long opening = peakGrowthInChild([&] {
        Database db("dbGorn", t.dir.path());
        db.connect();
        Table lines;
        openOn(lines, "dbGorn", "LINES");
    });
    EXPECT_GE(opening, 0) << "the open failed";
    EXPECT_LT(opening, 64 * 1024) << "kilobytes";
    EXPECT_EQ(recordBytes(t.lines, 6), original) << "its change is rolled back";
    EXPECT_EQ(journalsIn(t.dir.path()), 0u);

    // Entries of 2 016 bytes: each smaller than a read that skips the file's mapping.
    const std::string record(1000, 'r');
    size_t changes = 0;
    {
        auto j = journal::JournalFile::create(t.dir.path(), "dbGorn");
        j->addTable(0, "BIG.dbf", uint16_t(record.size()), 0);
        for (size_t n = 0; n < (64u << 20) / (2 * record.size()); ++n, ++changes)
            j->addChange(0, 1, reinterpret_cast<const uint8_t*>(record.data()),
                         reinterpret_cast<const uint8_t*>(record.data()), record.size());
        j->keep();
        const std::string big = j->path();
        j.reset();
        size_t walked = 0;
        const long walking = peakGrowthInChild([&] {
            auto f = posixFileSystem().open(big, OpenMode::ReadOnly);
            journal::read(*f).newestFirst([&](const journal::Change&) { ++walked; });
            if (walked != changes) throw std::runtime_error("changes missed");
        });
        EXPECT_GE(walking, 0) << "the walk failed";
        EXPECT_LT(walking, 32 * 1024) << "kilobytes";
        fs::remove(big);
    }
}
