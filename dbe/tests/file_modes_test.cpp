// Permissions of a table's files: a table shared by a group stays writable for the group after
// the engine has rebuilt it, new files follow the umask, and a write-protected index makes
// its table read-only instead of unreadable, and a change then refused names the index file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "dbe/error.h"
#include "dbe/file.h"
#include "dbe/table_rebuild.h"
#include "reliability_util.h"
#include "table_test_util.h"

using namespace dbe;

namespace {

mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

struct Umask {
    mode_t old;
    explicit Umask(mode_t m) : old(::umask(m)) {}
    ~Umask() { ::umask(old); }
};

// Refuses to open index files for writing, as for a user without the right to write them
// (the tests run as root, whom file modes do not stop).
class WriteProtectedIndexes final : public ForwardingFileSystem {
  public:
    WriteProtectedIndexes() { setFileSystem(this); }
    ~WriteProtectedIndexes() override { setFileSystem(nullptr); }
    std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
        const bool index = path.size() > 4 && (path.ends_with(".mdx") || path.ends_with(".MDX"));
        if (index && mode != OpenMode::ReadOnly)
            throw Error(code::FileNoAccess, {"File: " + path, "Permission denied"});
        return posixFileSystem().open(path, mode);
    }
};

}  // namespace

TEST(FileModes, AWriteProtectedIndexMakesItsTableReadOnly) {
    for (const bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "shared");
        dbetest::ScratchDir dir;
        const std::string path = dir.file("KLDOK.dbf");
        dbetest::makeIndexedTable(path, 10, 0);
        const auto dbfBefore = dbetest::readBytes(path);
        const WriteProtectedIndexes protectedIndexes;
        Table t;
        t.setTableName(path);
        t.setExclusive(exclusive);
        t.setIndexName("NOM");
        t.open();
        size_t walked = 0;
        for (t.first(); !t.eof(); t.next()) ++walked;
        EXPECT_EQ(walked, 10u);
        t.first();
        uint16_t refused = 0;
        std::string message;
        try {
            t.edit();
        } catch (const Error& e) {
            refused = e.code();
            message = e.what();
        }
        EXPECT_EQ(refused, code::ReadOnlyTable);
        // The refusal names the file that cannot be written: the index, not the table.
        const std::string mdx = resolveCaseInsensitive(dir.file("KLDOK.mdx"));
        ASSERT_FALSE(mdx.empty());
        EXPECT_NE(message.find("File: " + mdx), std::string::npos) << message;
        EXPECT_NE(message.find("the index file is read-only"), std::string::npos) << message;
        t.close();
        EXPECT_EQ(dbetest::readBytes(path), dbfBefore);
    }
}

TEST(FileModes, ATableRebuiltInPlaceKeepsThePermissionsOfItsFiles) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> rebuild;
    };
    const Case cases[] = {
        {"pack",
         [](const std::string& path) {
             Table t;
             t.setTableName(path);
             t.setExclusive(true);
             t.open();
             t.pack();
         }},
        {"rebuild",
         [](const std::string& path) {
             Table named;
             named.setTableName(path);
             TableRebuild rb(named);
             rb.table().append();
             rb.table().field("NOM").setAsInteger(1);
             rb.table().post();
             rb.commit();
         }},
    };
    const Umask umask(022);  // the files' own modes must win over the umask
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dbetest::ScratchDir dir;
        const std::string path = dir.file("SPISOK32.dbf");
        const std::string mdx = dir.file("SPISOK32.mdx");
        dbetest::makeIndexedTable(path, 20, 3);
        ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
        ASSERT_EQ(::chmod(mdx.c_str(), 0640), 0);
        c.rebuild(path);
        EXPECT_EQ(modeOf(path), 0660u);
        EXPECT_EQ(modeOf(mdx), 0640u);
    }
}

TEST(FileModes, NewFilesFollowTheUmask) {
    for (const mode_t mask : {mode_t(002), mode_t(022)}) {
        const Umask umask(mask);
        dbetest::ScratchDir dir;
        const std::string path = dir.file("NEW.dbf");
        dbetest::makeIndexedTable(path, 3, 0);
        EXPECT_EQ(modeOf(path), 0666u & ~mask) << std::oct << mask;
        EXPECT_EQ(modeOf(dir.file("NEW.mdx")), 0666u & ~mask) << std::oct << mask;
    }
}
