// Reindexing one table from the index list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dbe/error.h"
#include "dbe/file.h"
#include "index_list.h"
#include "index_tags.h"
#include "installation.h"

using namespace dk;
using dktest::Installation;
namespace fs = std::filesystem;

TEST(IndexTags, ATableWithoutAnEntryFailsBeforeAnythingChanges) {
    Installation inst;
    inst.createAllTables();
    std::ofstream(inst.path("DK_B", "UPI32.MDX")) << "index";
    const IndexList list = MakeIndexList();
    int processed = 0;
    for (auto op : {&DropIndexes, &CreateIndexes}) {
        dbe::Table t;
        t.setDatabaseName("DK_B");
        t.setTableName("UPI32");
        try {
            op(t, list, [&] { ++processed; });
            ADD_FAILURE() << "no error";
        } catch (const dbe::Error& e) {
            EXPECT_EQ(e.code(), dbe::code::OutOfRange);
            EXPECT_NE(std::string(e.what()).find("(-1)"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(processed, 0);
    EXPECT_TRUE(fs::exists(inst.path("DK_B", "UPI32.MDX")));
}

TEST(IndexTags, DropThenCreateGivesTheTableItsTagsAgain) {
    Installation inst;
    inst.createAllTables();
    const IndexList list = MakeIndexList();
    dbe::Table t;
    t.setDatabaseName("DK_S");
    t.setTableName("k4nas.dbf");
    CreateIndexes(t, list);
    ASSERT_GT(dbe::fileSizeOf(inst.path("DK_S", "K4NAS.MDX")), 0);
    int processed = 0;
    DropIndexes(t, list, [&] { ++processed; });
    EXPECT_EQ(processed, 5);
    EXPECT_FALSE(dbe::fileExists(inst.path("DK_S", "K4NAS.MDX")));
    CreateIndexes(t, list, [&] { ++processed; });
    EXPECT_EQ(processed, 10);
    EXPECT_GT(dbe::fileSizeOf(inst.path("DK_S", "K4NAS.MDX")), 0);
}
