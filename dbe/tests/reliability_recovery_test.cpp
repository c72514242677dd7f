// Recovery at open from each state an interrupted pack or writer can leave behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "reliability_util.h"
#include "table_test_util.h"

using namespace dbe;
using dbetest::Row;
namespace fs = std::filesystem;

TEST(ReliabilityRecovery, EveryInterruptedStateOpensAsTheOldOrTheNewTable) {
    // The old pair and, packed, the new pair.
    dbetest::ScratchDir src;
    dbetest::makeIndexedTable(src.file("T.dbf"), 30, 3);
    fs::copy_file(src.file("T.dbf"), src.file("old.dbf"));
    fs::copy_file(src.file("T.mdx"), src.file("old.mdx"));
    {
        Table t;
        t.setTableName(src.file("T.dbf"));
        ASSERT_EQ(t.pack(), 0);
    }
    const auto live = dbetest::visibleRows(src.file("T.dbf"));
    ASSERT_EQ(live.size(), 20u);
    struct Case {
        const char* what;
        // File name in the table's folder -> file of src it is a copy of ("" = a few junk bytes).
        std::vector<std::pair<std::string, std::string>> files;
        bool becomesNew;
    };
    const Case cases[] = {
        {"marker written, nothing moved",
         {{"T.dbf", "old.dbf"},
          {"T.mdx", "old.mdx"},
          {"T.dbf.tmp", "T.dbf"},
          {"T.mdx.tmp", "T.mdx"},
          {"T.dbf.swap", ""}},
         true},
        {"table moved, index not",
         {{"T.dbf", "T.dbf"}, {"T.mdx", "old.mdx"}, {"T.mdx.tmp", "T.mdx"}, {"T.dbf.swap", ""}},
         true},
        {"both moved, marker left",
         {{"T.dbf", "T.dbf"}, {"T.mdx", "T.mdx"}, {"T.dbf.swap", ""}},
         true},
        {"new files half written",
         {{"T.dbf", "old.dbf"}, {"T.mdx", "old.mdx"}, {"T.dbf.tmp", ""}, {"T.mdx.tmp", ""}},
         false},
        {"index rebuild interrupted",
         {{"T.dbf", "old.dbf"}, {"T.mdx", "old.mdx"}, {"T.mdx.tmp", ""}},
         false},
        {"writer killed, index stale",
         {{"T.dbf", "T.dbf"}, {"T.mdx", "old.mdx"}, {"T.dbf.wr-1-2-3", ""}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dbetest::ScratchDir dir;
        for (const auto& [name, from] : c.files) {
            if (from.empty())
                dbetest::writeBytes(dir.file(name), {1, 2, 3});
            else
                fs::copy_file(src.file(from), dir.file(name));
        }
        const auto rows = dbetest::visibleRows(dir.file("T.dbf"));
        EXPECT_EQ(rows, live);  // the same visible records either way
        EXPECT_EQ(fs::file_size(dir.file("T.dbf")),
                  fs::file_size(src.file(c.becomesNew ? "T.dbf" : "old.dbf")));
        EXPECT_EQ(dbetest::differences(dir.file("T.dbf")), "");
        EXPECT_EQ(dbetest::strayFiles(dir.path()), std::vector<std::string>{});
    }
}

TEST(ReliabilityRecovery, AppendCutBeforeItsCountAndTheFileTail) {
    dbetest::ScratchDir dir;
    const std::string path = dir.file("T.dbf");
    dbetest::makeIndexedTable(path, 5, 0);
    auto bytes = dbetest::readBytes(path);
    const size_t recLen = 32, end = bytes.size() - 1;
    // A killed append: record 6 and its end mark written, the count still 5, and the file
    // grown beyond (mapped files grow in steps); or record 6 written without its end mark
    // (torn: it may be incomplete, so it does not count).
    std::string rec = " " + std::string("          6") + std::string("Name 6              ");
    bytes.resize(end);
    bytes.insert(bytes.end(), rec.begin(), rec.end());
    bytes.push_back(0x1A);
    const struct {
        bool torn;
        size_t rows;
    } cases[] = {{false, 6}, {true, 5}};
    for (const auto& c : cases) {
        auto b = bytes;
        if (c.torn) b.back() = 0;
        b.insert(b.end(), 4096, 0);
        dbetest::writeBytes(path, b);
        dbetest::writeBytes(dir.file("T.dbf.wr-9-9-9"), {});
        const auto rows = dbetest::visibleRows(path);
        SCOPED_TRACE(c.torn ? "torn" : "whole");
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(rows.back(), (Row{int(c.rows), c.torn ? dbetest::rowName(5) : "Name 6"}));
        const auto after = dbetest::readBytes(path);
        EXPECT_EQ(after.size(), 32u + 64 + 1 + c.rows * recLen + 1);
        EXPECT_EQ(after[4], c.rows);
        EXPECT_EQ(after.back(), 0x1A);
        EXPECT_EQ(dbetest::differences(path), "");
        EXPECT_EQ(dbetest::strayFiles(dir.path()), std::vector<std::string>{});
    }
}

// A writer mark of a live process is left alone: only a process alone with the table repairs.
TEST(ReliabilityRecovery, NeverWhileAnotherProcessHasTheTableOpen) {
    dbetest::ScratchDir dir;
    const std::string path = dir.file("T.dbf");
    dbetest::makeIndexedTable(path, 5, 0);
    int ready[2], stop[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(stop), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Table t;
        t.setTableName(path);
        t.open();
        t.append();
        t.field("NOM").setAsInteger(6);
        t.post();  // its mark now exists
        char b = 1;
        (void)!::write(ready[1], &b, 1);
        (void)!::read(stop[0], &b, 1);
        _exit(0);
    }
    char b;
    ASSERT_EQ(::read(ready[0], &b, 1), 1);
    const auto index = dbetest::readBytes(dir.file("T.mdx"));
    EXPECT_EQ(dbetest::visibleRows(path).size(), 6u);
    EXPECT_EQ(dbetest::strayFiles(dir.path()).size(), 1u);  // the live writer's mark
    EXPECT_EQ(dbetest::readBytes(dir.file("T.mdx")), index);
    ::kill(pid, SIGKILL);
    int status;
    ::waitpid(pid, &status, 0);
    // Now the writer is gone: the next open repairs and the mark goes.
    EXPECT_EQ(dbetest::visibleRows(path).size(), 6u);
    EXPECT_EQ(dbetest::strayFiles(dir.path()), std::vector<std::string>{});
    EXPECT_EQ(dbetest::differences(path), "");
}
