// A child process adds or drops a tag and is killed right before one of its file operations,
// each in turn (through the file seam: what it wrote stays, nothing after runs). Afterwards
// the table opens, agrees with its index, holds the tag completely or not at all, and the
// operation can be done again.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "dbe/error.h"
#include "fault_fs.h"
#include "reliability_util.h"
#include "table_test_util.h"

using namespace dbe;
using Fault = dbe::testing::FaultyFileSystem::Fault;

namespace {

std::vector<std::string> tagsOf(const std::string& path) {
    Table t;
    t.setTableName(path);
    return t.indexNames();
}

struct Case {
    const char* what;
    std::function<void(const std::string& path)> setup;
    std::function<void(const std::string& path)> run;
};

void drop(const std::string& path, const char* tag) {
    Table t;
    t.setTableName(path);
    t.deleteIndex(tag);
}

void add(const std::string& path, const char* tag, const char* expression) {
    Table t;
    t.setTableName(path);
    t.addIndex(tag, expression);
}

}  // namespace

TEST(ReliabilityTagSweep, KillBeforeEveryFileOperationOfAddingOrDroppingATag) {
    // makeIndexedTable's tags: NAMEU, NOM, LIVE.
    const Case cases[] = {
        {"drop a tag between two others",
         [](const std::string& p) { dbetest::makeIndexedTable(p, 150, 4); },
         [](const std::string& p) { drop(p, "NOM"); }},
        {"drop the first tag", [](const std::string& p) { dbetest::makeIndexedTable(p, 150, 4); },
         [](const std::string& p) { drop(p, "NAMEU"); }},
        {"drop the only tag",
         [](const std::string& p) {
             dbetest::makeIndexedTable(p, 150, 4);
             drop(p, "NAMEU");
             drop(p, "LIVE");
         },
         [](const std::string& p) { drop(p, "NOM"); }},
        {"add a tag", [](const std::string& p) { dbetest::makeIndexedTable(p, 150, 4); },
         [](const std::string& p) { add(p, "NAMENOM", "NAME+STR(NOM,11)"); }},
        {"add the first tag",
         [](const std::string& p) { dbetest::makeIndexedTable(p, 150, 4, false); },
         [](const std::string& p) { add(p, "NAMENOM", "NAME+STR(NOM,11)"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file operations of the operation, and the tags before and after it.
        long total = 0;
        std::vector<std::string> before, after;
        std::vector<dbetest::Row> rows;
        dbetest::ScratchDir start;  // the table before the operation
        c.setup(start.file("T.dbf"));
        {
            dbetest::ScratchDir dir;
            const std::string path = dir.file("T.dbf");
            dbetest::copyFiles(start.path(), dir.path());
            before = tagsOf(path);
            rows = dbetest::visibleRows(path);
            dbe::testing::FaultyFileSystem fs;
            fs.arm(0, Fault::Kill);
            {
                dbe::testing::ScopedFileSystem use(fs);
                c.run(path);
            }
            total = fs.calls();
            after = tagsOf(path);
            ASSERT_NE(before, after);
        }
        ASSERT_GT(total, 0);
        for (long n = 1; n <= total; ++n) {
            SCOPED_TRACE(::testing::Message()
                         << "killed before file operation " << n << " of " << total);
            dbetest::ScratchDir dir;
            const std::string path = dir.file("T.dbf");
            dbetest::copyFiles(start.path(), dir.path());
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                dbe::testing::FaultyFileSystem fs;
                fs.arm(n, Fault::Kill);
                dbe::testing::ScopedFileSystem use(fs);
                try {
                    c.run(path);
                } catch (...) {
                    _exit(2);
                }
                _exit(0);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_EQ(WEXITSTATUS(status), dbe::testing::FaultyFileSystem::kKilledStatus);
            std::vector<std::string> tags;
            ASSERT_NO_THROW(tags = tagsOf(path));
            EXPECT_TRUE(tags == before || tags == after) << tags.size() << " tags";
            EXPECT_EQ(dbetest::visibleRows(path), rows);
            EXPECT_EQ(dbetest::differences(path), "");
            EXPECT_EQ(dbetest::strayFiles(dir.path()), std::vector<std::string>{});
            // The interrupted operation can be done again.
            if (tags == before) {
                ASSERT_NO_THROW(c.run(path));
                EXPECT_EQ(tagsOf(path), after);
                EXPECT_EQ(dbetest::differences(path), "");
            }
        }
    }
}
