// Table and file procedures.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "dbe/error.h"
#include "installation.h"
#include "refusing_fs.h"
#include "table_procedures.h"

using namespace dk;
using dktest::Installation;
namespace fs = std::filesystem;

namespace {

// Returns byte 28 as a value from 0 to 255, or -1 when the file has 28 bytes or fewer. A missing
// or cut-short file therefore never meets an expected 0 or 1.
int byte28(const std::string& path) {
    const std::string b = Installation::bytes(path);
    return b.size() > 28 ? static_cast<unsigned char>(b[28]) : -1;
}

// A closed table object; a temporary, as the procedures take it for the call.
struct TableObject : dbe::Table {
    // Only names the table and never opens it, so each procedure below is handed a closed table.
    TableObject(const std::string& database, const std::string& name) {
        setDatabaseName(database);
        setTableName(name);
    }
};

}  // namespace

// A slash is added only when the folder is not empty and does not already end in one.
TEST(DkProcTable, JoinPath) {
    EXPECT_EQ(JoinPath("", "kladr.dbf"), "kladr.dbf");
    EXPECT_EQ(JoinPath("/data/", "kladr.dbf"), "/data/kladr.dbf");
    EXPECT_EQ(JoinPath("/data", "kladr.dbf"), "/data/kladr.dbf");
}

// The alias is matched without regard to letter case: "dk_s" gives the DK_S folder. File names are
// also looked up without regard to case, so "EMPTY.mdx" finds "Empty.MDX". An empty file gives 0,
// and a missing one gives -1.
TEST(DkProcTable, AliasPathAndFileSize) {
    Installation inst;
    EXPECT_EQ(GetAliasPath("dk_s"), inst.sprav());
    try {
        GetAliasPath("DK_X");
        ADD_FAILURE() << "no error";
    } catch (const dbe::Error& e) {
        EXPECT_EQ(e.code(), dbe::code::UnknownDatabase);
    }
    std::ofstream(inst.path("DK_B", "Empty.MDX")).close();
    std::ofstream(inst.path("DK_B", "five.txt")) << "12345";
    EXPECT_EQ(FileSizeOf(inst.path("DK_B", "EMPTY.mdx")), 0);
    EXPECT_EQ(FileSizeOf(inst.path("DK_B", "FIVE.TXT")), 5);
    EXPECT_EQ(FileSizeOf(inst.path("DK_B", "none.mdx")), -1);
}

TEST(DkProcTable, MdxFlagIsWrittenIntoTheTablesOwnFileOnly) {
    // A long folder: the path is used whole.
    Installation inst(std::string(80, 'x'));
    inst.createTable("DK_S", "K7Socr.dbf", {{"CODE", dbe::LogicalType::Char, 3}});
    const std::string dbf = inst.path("DK_S", "K7Socr.dbf");
    // The whole file is kept so that, after setting the flag, every byte but byte 28 can be
    // compared with it.
    const std::string before = Installation::bytes(dbf);
    SetMdxFlag(TableObject("DK_S", "K7SOCR"));
    EXPECT_EQ(byte28(dbf), 1);
    std::string after = Installation::bytes(dbf);
    after[28] = before[28];
    EXPECT_EQ(after, before) << "only byte 28 changes";
    // The database name may be a folder path, and the table name may have any letter case and
    // carry its extension.
    ClearMdxFlag(TableObject(inst.sprav(), "k7socr.DBF"));  // a folder as database name
    EXPECT_EQ(byte28(dbf), 0);

    // Missing, read-only and non-dBase files: nothing happens and nothing is reported.
    EXPECT_NO_THROW(ClearMdxFlag(TableObject("DK_S", "MISSING")));
    EXPECT_FALSE(fs::exists(inst.path("DK_S", "MISSING.dbf")));
    // A 40-byte file of text named .DBF is not a dBase file, so setting the flag must leave its
    // bytes as they were.
    const std::string text = inst.path("DK_S", "NOTES.DBF");
    std::ofstream(text) << std::string(40, 'a');
    EXPECT_NO_THROW(SetMdxFlag(TableObject("DK_S", "NOTES")));
    EXPECT_EQ(Installation::bytes(text), std::string(40, 'a'));
    {
        // Read-only whoever runs the test (root may write into a file without permission).
        dktest::RefusingFileSystem files;
        // The file system refuses writes to this path, so the call must end quietly and leave the
        // flag at 0.
        files.readOnly = {dbf};
        EXPECT_NO_THROW(SetMdxFlag(TableObject("DK_S", "K7SOCR")));
        EXPECT_EQ(byte28(dbf), 0);
    }
    // Skipped for root, because root can still write into a file that only its owner may read.
    if (::geteuid() != 0) {
        fs::permissions(dbf, fs::perms::owner_read);
        EXPECT_NO_THROW(SetMdxFlag(TableObject("DK_S", "K7SOCR")));
        EXPECT_EQ(byte28(dbf), 0);
    }
    // An unknown alias is the one failure that is reported.
    EXPECT_THROW(SetMdxFlag(TableObject("DK_X", "K7SOCR")), dbe::Error);
}
