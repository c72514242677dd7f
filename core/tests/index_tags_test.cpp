// Reindexing one table from the index list.
#include "index_tags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "dbe/cp1251.h"
#include "dbe/error.h"
#include "dbe/file.h"
#include "index_list.h"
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

namespace {

// K4NAS with a few records and its five tags, as CreateIndexes gives them.
void k4nasWithRecords(const IndexList& list) {
    ClosedTable t("DK_S", "K4NAS");
    CreateIndexes(t, list);
    t.open();
    for (const char* name : {"Липки", "Авдеево", "Березки"}) {
        t.append();
        t.field("NAME").setAsString(dbe::cp1251::fromUtf8(name));
        t.field("KODREG").setAsString("01");
        t.post();
    }
}

// The names of K4NAS in the order of tag NAMEX.
std::vector<std::string> namesInNameOrder() {
    ClosedTable t("DK_S", "K4NAS");
    t.setIndexName("NAMEX");
    t.open();
    std::vector<std::string> names;
    for (t.first(); !t.eof(); t.next())
        names.push_back(dbe::cp1251::toUtf8(t.field("NAME").asString()));
    return names;
}

void patch(const std::string& file, size_t off, char value) {
    std::string d = Installation::bytes(file);
    d.at(off) = value;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << d;
}

size_t le32(const std::string& d, size_t o) {
    return size_t(uint8_t(d[o])) | size_t(uint8_t(d[o + 1])) << 8 |
           size_t(uint8_t(d[o + 2])) << 16 | size_t(uint8_t(d[o + 3])) << 24;
}

}  // namespace

// A damaged index file (the engine raises IndexCorrupt for it) does not stop the reindexing:
// the file goes as a whole, as if it had been missing, and every tag is built again.
TEST(IndexTags, ADamagedIndexFileIsDroppedWholeAndItsTagsBuiltAgain) {
    struct Case {
        const char* what;
        bool fileRefused;  // the file itself is refused, before any tree is read
        std::function<void(const std::string& mdx)> damage;
    };
    const Case cases[] = {
        {"a tag header of unknown key type", true,
         [](const std::string& mdx) {
             const std::string d = Installation::bytes(mdx);
             patch(mdx, le32(d, 544 + 32) * 512 + 9, 'L');  // REGNASX
         }},
        {"a next new block a terabyte beyond the end of the file", true,
         [](const std::string& mdx) { patch(mdx, 35, 0x7F); }},
        {"an entry of another record", false,
         [](const std::string& mdx) {
             // NAMEX holds records 2, 3, 1 (by name): its first entry now names record 1.
             const std::string d = Installation::bytes(mdx);
             const size_t root = le32(d, le32(d, 544) * 512) * 512;
             patch(mdx, root + 8, 1);
         }},
        {"a tree that lost entries", false,
         [](const std::string& mdx) {
             // NAMEX's only leaf keeps its first entry and still reads as a leaf.
             const std::string d = Installation::bytes(mdx);
             const size_t header = le32(d, 544) * 512, root = le32(d, header) * 512;
             const size_t itemLen = size_t(uint8_t(d[header + 18])) | size_t(uint8_t(d[header + 19])) << 8;
             patch(mdx, root, 1);
             for (size_t i = 0; i < 4; ++i) patch(mdx, root + 8 + itemLen + i, 0);
         }},
    };
    const std::vector<std::string> byName = {"Авдеево", "Березки", "Липки"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Installation inst;
        inst.createAllTables();
        const IndexList list = MakeIndexList();
        k4nasWithRecords(list);
        ASSERT_EQ(namesInNameOrder(), byName);
        const std::string mdx = inst.path("DK_S", "K4NAS.MDX");
        c.damage(mdx);
        std::string message;
        try {
            namesInNameOrder();
        } catch (const dbe::Error& e) {
            message = e.what();
            EXPECT_EQ(e.code(), dbe::code::IndexCorrupt);
        }
        EXPECT_NE(message.find("K4NAS"), std::string::npos) << message;
        if (!c.fileRefused) {
            EXPECT_NE(message.find("NAMEX"), std::string::npos) << message;
        }

        ClosedTable t("DK_S", "K4NAS");
        int processed = 0;
        DropIndexes(t, list, [&] { ++processed; });
        EXPECT_EQ(processed, c.fileRefused ? 1 : 5);
        EXPECT_FALSE(dbe::fileExists(mdx));
        EXPECT_EQ(Installation::bytes(inst.path("DK_S", "K4NAS.DBF"))[28], 0);
        CreateIndexes(t, list);
        EXPECT_EQ(Installation::mdxTags(mdx), kK4nasTags);
        EXPECT_EQ(namesInNameOrder(), byName);
    }
}
