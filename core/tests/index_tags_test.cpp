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

namespace {

struct ClosedTable : dbe::Table {
    ClosedTable(const std::string& alias, const std::string& name) {
        setDatabaseName(alias);
        setTableName(name);
    }
};

// The tags of K4NAS in the index list, as the file must hold them.
const std::vector<std::string> kK4nasTags = {
    "NAMEX <UPPER(NAME)>",
    "REGNASX <KODREG+UPPER(NAME)>",
    "REGRAINASX <KODREG+KODRAI+UPPER(NAME)>",
    "REGRTNASX <KODREG+KODRAI+KODTOW+UPPER(NAME)>",
    "KODRRTNX <KODREG+KODRAI+KODTOW+KODNAS>",
};

}  // namespace

TEST(IndexTags, DropThenCreateGivesTheTableItsTagsAgain) {
    Installation inst;
    inst.createAllTables();
    const IndexList list = MakeIndexList();
    ClosedTable t("DK_S", "k4nas.dbf");
    CreateIndexes(t, list);
    const std::string mdx = inst.path("DK_S", "K4NAS.MDX");
    EXPECT_EQ(Installation::mdxTags(mdx), kK4nasTags);
    int processed = 0;
    DropIndexes(t, list, [&] { ++processed; });
    EXPECT_EQ(processed, 5);
    EXPECT_FALSE(dbe::fileExists(mdx));
    CreateIndexes(t, list, [&] { ++processed; });
    EXPECT_EQ(processed, 10);
    EXPECT_EQ(Installation::mdxTags(mdx), kK4nasTags);
}

TEST(IndexTags, DropDeletesTheTagsInListOrderAndThenTheIndexFile) {
    Installation inst;
    inst.createAllTables();
    const IndexList list = MakeIndexList();
    ClosedTable t("DK_S", "K7SOCR.DBF");
    CreateIndexes(t, list);
    const std::string mdx = inst.path("DK_S", "K7SOCR.MDX");
    EXPECT_EQ(Installation::mdxTags(mdx), (std::vector<std::string>{"CODEX <CODE>", "LEVNAME <LEV+UPPER(NAME)>"}));
    // What the file holds each time the messages are processed, that is before each tag goes.
    std::vector<std::vector<std::string>> seen;
    DropIndexes(t, list, [&] { seen.push_back(Installation::mdxTags(mdx)); });
    EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{
                        {"CODEX <CODE>", "LEVNAME <LEV+UPPER(NAME)>"},
                        {"LEVNAME <LEV+UPPER(NAME)>"},
                    }));
    EXPECT_FALSE(dbe::fileExists(mdx));
}

// A missing tag ends the dropping: the tags before it are gone, the ones after it and the
// index file stay. A tag that is there already ends the creating: the ones before it are
// made, the ones after it are not.
TEST(IndexTags, AMissingOrExistingTagEndsTheOperationWhereItStands) {
    Installation inst;
    inst.createAllTables();
    const IndexList list = MakeIndexList();
    const std::string mdx = inst.path("DK_S", "K4NAS.MDX");
    ClosedTable t("DK_S", "K4NAS");
    for (size_t i : {0, 1, 3, 4}) {  // all but REGRAINASX
        const std::string& tag = kK4nasTags[i];
        AddExpressionIndex(t, tag.substr(0, tag.find(' ')), tag.substr(tag.find('<') + 1, tag.size() - tag.find('<') - 2));
    }
    try {
        DropIndexes(t, list);
        ADD_FAILURE() << "no error";
    } catch (const dbe::Error& e) {
        EXPECT_EQ(e.code(), dbe::code::NoSuchIndex);
    }
    EXPECT_EQ(Installation::mdxTags(mdx), (std::vector<std::string>{kK4nasTags[3], kK4nasTags[4]}));

    DeleteIndexTag(t, "REGRTNASX");
    DeleteIndexTag(t, "KODRRTNX");
    AddExpressionIndex(t, "REGRAINASX", "KODREG+KODRAI+UPPER(NAME)");
    try {
        CreateIndexes(t, list);
        ADD_FAILURE() << "no error";
    } catch (const dbe::Error& e) {
        EXPECT_EQ(e.code(), dbe::code::IndexExists);
    }
    EXPECT_EQ(Installation::mdxTags(mdx), (std::vector<std::string>{kK4nasTags[2], kK4nasTags[0], kK4nasTags[1]}));
}
