// New contents built beside a table and put in its place: the result after a commit, the table
// untouched after a failure or without a commit, a table in use, and a process killed at any
// moment of a rebuild.
#include "dbe/table_rebuild.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>

#include "dbe/error.h"
#include "fault_fs.h"
#include "reliability_util.h"
#include "table_test_util.h"

using namespace dbe;
using dbetest::Row;

namespace {

// A Table that only names the table, for the rebuild's constructor.
struct Named {
    Table t;
    explicit Named(const std::string& path) { t.setTableName(path); }
};

std::vector<Row> newRows(int n) {
    std::vector<Row> rows;
    for (int i = 1; i <= n; ++i) rows.push_back({500 + i, "New " + std::to_string(n - i)});
    return rows;
}

void fill(Table& t, const std::vector<Row>& rows) {
    for (const Row& r : rows) {
        t.append();
        t.field("NOM").setAsInteger(r.nom);
        t.field("NAME").setAsString(r.name);
        t.post();
    }
}

std::vector<std::string> tagsOf(const std::string& path) {
    Table t;
    t.setTableName(path);
    return t.indexNames();
}

}  // namespace

TEST(TableRebuild, CommitPutsTheNewRecordsInPlaceWithTheTablesStructureAndTags) {
    dbetest::ScratchDir dir;
    const std::string path = dir.file("T.dbf");
    dbetest::makeIndexedTable(path, 12, 3);
    const auto before = dbetest::readBytes(path);
    const auto tags = tagsOf(path);
    ASSERT_EQ(tags.size(), 3u);
    const std::vector<Row> rows = newRows(7);
    {
        TableRebuild rb(Named(path).t);
        EXPECT_EQ(rb.path(), path);
        fill(rb.table(), rows);
        // the table itself is still the old one meanwhile
        EXPECT_EQ(dbetest::readBytes(path), before);
        rb.commit();
        EXPECT_FALSE(rb.table().active());
    }
    EXPECT_EQ(dbetest::visibleRows(path), rows);
    EXPECT_EQ(dbetest::differences(path), "");
    EXPECT_EQ(dbetest::strayFiles(dir.path()), std::vector<std::string>{});
    EXPECT_EQ(tagsOf(path), tags);
    const auto after = dbetest::readBytes(path);
    const size_t headerLen = before[8] | (before[9] << 8);
    ASSERT_GT(after.size(), headerLen);
    EXPECT_EQ(after[4], 7);   // the count
    EXPECT_EQ(after[28], 1);  // the production index flag
    EXPECT_EQ(std::vector<uint8_t>(after.begin() + 29, after.begin() + long(headerLen)),
              std::vector<uint8_t>(before.begin() + 29, before.begin() + long(headerLen)));
    EXPECT_EQ(after.size(), headerLen + 7 * 32 + 1);
    EXPECT_EQ(after.back(), 0x1A);
    // the tags find the new records
    Table t;
    t.setTableName(path);
    t.setIndexName("NOM");
    t.open();
    ASSERT_TRUE(t.findKey({"503"}));
    EXPECT_EQ(t.field("NAME").asString(), "New 4");
    EXPECT_FALSE(t.findKey({"1"}));
}

TEST(TableRebuild, WithoutACommitTheTableStaysByteForByte) {
    struct Case {
        const char* what;
        bool withIndex;
        std::function<void(TableRebuild&)> work;  // may throw
    };
    const Case cases[] = {
        {"abandoned after some records", true,
         [](TableRebuild& rb) { fill(rb.table(), newRows(3)); }},
        {"a value that does not fit", true,
         [](TableRebuild& rb) {
             fill(rb.table(), newRows(2));
             rb.table().append();
             rb.table().field("NOM").setAsFloat(123456789012.0);  // N(11)
         }},
        {"nothing written", false, [](TableRebuild&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dbetest::ScratchDir dir;
        const std::string path = dir.file("T.dbf");
        dbetest::makeIndexedTable(path, 12, 3, c.withIndex);
        const auto dbf = dbetest::readBytes(path);
        const auto mdx = dbetest::readBytes(dir.file("T.mdx"));
        try {
            TableRebuild rb(Named(path).t);
            c.work(rb);
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), code::MaxValue);
        }
        EXPECT_EQ(dbetest::readBytes(path), dbf);
        EXPECT_EQ(dbetest::readBytes(dir.file("T.mdx")), mdx);
        EXPECT_EQ(dbetest::strayFiles(dir.path()), std::vector<std::string>{});
        EXPECT_EQ(std::filesystem::exists(dir.file("T.mdx")), c.withIndex);
    }
}

// A file system on which files whose names end so cannot be created, as in a folder that
// refuses new files.
class RefusesNewFiles final : public ForwardingFileSystem {
public:
    explicit RefusesNewFiles(std::string ending) : ending_(std::move(ending)) {}
    std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
        if (mode == OpenMode::Create && path.ends_with(ending_))
            throw Error(code::FileNoAccess, {"File: " + path, "open: Permission denied"});
        return ForwardingFileSystem::open(path, mode);
    }

private:
    std::string ending_;
};

// The new files are the rebuild's own business: what fails while the new table is made,
// filled or put in place names the table's own files, never NAME.dbf.tmp or its index.
TEST(TableRebuild, ItsErrorsNameTheTablesFilesNotTheNewOnes) {
    struct Case {
        const char* what;
        const char* refused;  // the new file that cannot be created, or nullptr
        uint16_t code;
        const char* named;  // the table's file the error names
    };
    const Case cases[] = {
        {"the new table cannot be created", "T.dbf.tmp", code::FileNoAccess, "T.dbf"},
        {"its new index cannot be created", "T.mdx.tmp", code::FileNoAccess, "T.mdx"},
        {"a value the new table cannot take", nullptr, code::MaxValue, "T.dbf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dbetest::ScratchDir dir;
        const std::string path = dir.file("T.dbf");
        dbetest::makeIndexedTable(path, 4, 1);
        RefusesNewFiles files(c.refused ? c.refused : "\n");
        dbe::testing::ScopedFileSystem use(files);
        std::string message;
        uint16_t got = 0;
        try {
            TableRebuild rb(Named(path).t);
            try {
                fill(rb.table(), newRows(2));
                if (!c.refused) rb.table().field("NOM").setAsFloat(123456789012.0);  // N(11)
                rb.commit();
            } catch (const Error& e) {
                throw rb.tableError(e);
            }
        } catch (const Error& e) {
            got = e.code();
            message = e.what();
        }
        EXPECT_EQ(got, c.code) << message;
        EXPECT_NE(message.find(dir.file(c.named) + "\n"), std::string::npos) << message;
        EXPECT_EQ(message.find(".tmp"), std::string::npos) << message;
        EXPECT_EQ(lastErrorInfo().context[0].find(".tmp"), std::string::npos);
    }
}

TEST(TableRebuild, ATableWithoutIndexGetsNone) {
    dbetest::ScratchDir dir;
    const std::string path = dir.file("T.dbf");
    dbetest::makeIndexedTable(path, 5, 0, false);
    {
        TableRebuild rb(Named(path).t);
        fill(rb.table(), newRows(2));
        rb.commit();
    }
    EXPECT_EQ(dbetest::visibleRows(path), newRows(2));
    EXPECT_FALSE(std::filesystem::exists(dir.file("T.mdx")));
    EXPECT_EQ(dbetest::readBytes(path)[28], 0);
}

// Anyone else using the table refuses the rebuild before anything is written; a missing table
// is the open's error.
TEST(TableRebuild, ATableInUseOrMissingIsRefused) {
    dbetest::ScratchDir dir;
    const std::string path = dir.file("T.dbf");
    dbetest::makeIndexedTable(path, 5, 0);
    const auto dbf = dbetest::readBytes(path);
    Table other;
    other.setTableName(path);
    other.open();
    try {
        TableRebuild rb(Named(path).t);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), code::NeedExclusiveAccess);
    }
    other.close();
    EXPECT_EQ(dbetest::readBytes(path), dbf);
    EXPECT_EQ(dbetest::strayFiles(dir.path()), std::vector<std::string>{});
    try {
        TableRebuild rb(Named(dir.file("NONE.dbf")).t);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), code::NoSuchTable);
    }
    // while the rebuild holds the table, nobody else opens it
    TableRebuild rb(Named(path).t);
    other.setTableName(path);
    EXPECT_THROW(other.open(), Error);
}

// A child rebuilds the table again and again with another number of records each time and is
// killed at seeded moments: afterwards the table holds one complete set of records (the last
// one committed or the one being committed), agrees with its index and nothing is left over.
TEST(TableRebuild, AKilledRebuildLeavesTheOldOrTheNewTable) {
    dbetest::ScratchDir dir;
    const std::string path = dir.file("T.dbf");
    dbetest::makeIndexedTable(path, 40, 0);
    std::mt19937 rng(20260105);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(::testing::Message() << "kill " << round + 1);
        const auto before = dbetest::visibleRows(path);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            try {
                for (int n = 1500;; n += 500) {
                    TableRebuild rb(Named(path).t);
                    fill(rb.table(), newRows(n));
                    rb.commit();
                }
            } catch (...) {
                _exit(2);
            }
        }
        ::usleep(5000 + rng() % 150000);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself, status " << status;
        std::vector<Row> rows;
        ASSERT_NO_THROW(rows = dbetest::visibleRows(path));
        EXPECT_EQ(dbetest::differences(path), "");
        EXPECT_EQ(dbetest::strayFiles(dir.path()), std::vector<std::string>{});
        const bool complete =
            rows == before || (rows.size() >= 1500 && rows == newRows(int(rows.size())));
        EXPECT_TRUE(complete) << rows.size() << " rows";
    }
}
