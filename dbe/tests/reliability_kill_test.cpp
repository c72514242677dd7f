// A child process regenerates the index of a table, then appends, edits, deletes and packs, and is
// killed (SIGKILL) at seeded random moments; it reports every step that returned through a
// pipe. After each kill the table must open, agree with its index, and hold every record the
// child reported, as reported (only the step in flight may be either way).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <random>
#include <sstream>

#include "dbe/error.h"
#include "reliability_util.h"
#include "shared_table.h"
#include "table_test_util.h"

using namespace dbe;

namespace {

void report(int fd, const std::string& line) {
    const std::string s = line + "\n";
    (void)!::write(fd, s.data(), s.size());
}

void reindex(const std::string& path) {
    auto shared = SharedTable::acquire(path, true);
    try {
        regenerateProductionIndex(path, shared->file(), shared->header(), shared->recordCount());
    } catch (...) {
        shared->release(true);
        throw;
    }
    shared->release(true);
}

[[noreturn]] void child(const std::string& path, int fd, unsigned seed, int firstNom) {
    try {
        std::mt19937 rng(seed);
        // The table is consistent when a child starts: regenerating its index may be killed.
        if (rng() % 3 == 0) reindex(path);
        Table t;
        t.setTableName(path);
        t.setExclusive(true);
        t.open();
        for (int nom = firstNom;;) {
            const unsigned action = rng() % 100;
            if (action < 60) {
                t.append();
                t.field("NOM").setAsInteger(nom);
                t.field("NAME").setAsString(dbetest::rowName(nom));
                t.post();
                report(fd, "A " + std::to_string(nom++));
            } else if (action < 85) {
                if (t.isEmpty()) continue;
                t.first();
                for (unsigned skip = rng() % 50; skip > 0 && !t.eof(); --skip) t.next();
                const int which = t.field("NOM").asInteger();
                if (action < 75) {
                    t.deleteRecord();
                    report(fd, "D " + std::to_string(which));
                } else {
                    const std::string name = "Edit " + std::to_string(rng() % 1000);
                    t.edit();
                    t.field("NAME").setAsString(name);
                    t.post();
                    report(fd, "E " + std::to_string(which) + " " + name);
                }
            } else if (t.pack() != 0) {
                _exit(3);
            }
        }
    } catch (...) {
        _exit(2);
    }
}

}  // namespace

TEST(ReliabilityKill, ChildKilledWhileWritingLosesNothingPosted) {
    dbetest::ScratchDir dir;
    const std::string path = dir.file("K5ULI.dbf");
    dbetest::makeIndexedTable(path, 300, 4);
    std::map<int, std::string> live;  // NOM -> NAME of every visible record
    for (const auto& r : dbetest::visibleRows(path)) live[r.nom] = r.name;
    std::mt19937 rng(20261215);
    const int kills = 15;
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE(::testing::Message() << "kill " << round + 1);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const unsigned seed = rng();
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            child(path, fds[1], seed, 100000 * (round + 1));
        }
        ::close(fds[1]);
        ::usleep(20000 + rng() % 200000);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself, status " << status;
        std::string text;
        char buf[4096];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
        ::close(fds[0]);
        std::istringstream in(text);
        std::string line;
        int steps = 0;
        while (std::getline(in, line)) {
            ++steps;
            std::istringstream l(line);
            char kind;
            int nom;
            l >> kind >> nom;
            if (kind == 'A') live[nom] = dbetest::rowName(nom);
            if (kind == 'D') live.erase(nom);
            if (kind == 'E') {
                std::string name;
                std::getline(l, name);
                live[nom] = name.substr(1);
            }
        }
        std::vector<dbetest::Row> rows;
        ASSERT_NO_THROW(rows = dbetest::visibleRows(path));
        EXPECT_EQ(dbetest::differences(path), "");
        // The step in flight may have changed one record (or added one).
        std::map<int, std::string> found;
        int duplicates = 0;
        for (const auto& r : rows) duplicates += !found.emplace(r.nom, r.name).second;
        EXPECT_EQ(duplicates, 0);
        int off = 0;
        for (const auto& [nom, name] : live) {
            auto it = found.find(nom);
            off += it == found.end() || it->second != name;
        }
        for (const auto& [nom, name] : found) off += !live.count(nom);
        EXPECT_LE(off, 1) << steps << " steps reported";
        live = found;
    }
}
