// An index entry that contradicts its record (another record number, no such record, another
// key, a record its FOR condition leaves out) is a damaged index: a walk in that tag's order
// raises IndexCorrupt naming the table and the tag instead of leaving the record out. So does
// the open of a tree that lost whole branches.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "dbe/error.h"
#include "mdx_raw_reader.h"
#include "reliability_util.h"
#include "table_test_util.h"

using namespace dbe;

namespace {

void put32(std::string& d, size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[off + i] = char(v >> (8 * i));
}

// Offset of the leaf item of record recno in tag tag.
size_t itemOf(const std::string& d, size_t tag, uint32_t recno) {
    for (size_t off : mdxtest::leafItemOffsets(d, tag))
        if (mdxtest::le32(d, off) == recno) return off;
    ADD_FAILURE() << "no entry of record " << recno;
    return 0;
}

void writeAll(const std::string& path, const std::string& d) {
    dbetest::writeBytes(path, std::vector<uint8_t>(d.begin(), d.end()));
}

// Walks the whole table in the tag's order; the error it raised, or none.
std::optional<Error> walk(const std::string& path, const char* tag, bool exclusive) {
    try {
        Table t;
        t.setTableName(path);
        t.setExclusive(exclusive);
        t.setIndexName(tag);
        t.open();
        for (t.first(); !t.eof(); t.next()) {
        }
    } catch (const Error& e) {
        return e;
    }
    return std::nullopt;
}

// The table T.dbf with the given bytes of its files in dir; its path.
std::string placeTable(const dbetest::ScratchDir& dir, const std::string& mdx,
                       const std::vector<uint8_t>& dbf) {
    writeAll(dir.file("T.mdx"), mdx);
    dbetest::writeBytes(dir.file("T.dbf"), dbf);
    return dir.file("T.dbf");
}

void expectCorruptNaming(const std::optional<Error>& error, const std::string& path,
                         const char* tag) {
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), code::IndexCorrupt);
    const std::string text = error->what();
    EXPECT_NE(text.find(path), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("Index: ") + tag), std::string::npos) << text;
}

}  // namespace

TEST(IndexDamage, EntriesThatContradictTheirRecordRaiseIndexCorrupt) {
    // Tags: 0 NAMEU = UPPER(NAME), 1 NOM = NOM, 2 LIVE = STR(NOM,11)+NAME FOR .NOT. DELETED().
    struct Row {
        const char* what;
        const char* tag;
        std::function<void(std::string& mdx, std::vector<uint8_t>& dbf)> damage;
    };
    const Row rows[] = {
        {"a record number changed in a leaf", "NOM",
         [](std::string& d, auto&) { put32(d, itemOf(d, 1, 5), 6); }},
        {"a record number beyond the table", "NAMEU",
         [](std::string& d, auto&) { put32(d, itemOf(d, 0, 7), 4000); }},
        {"a key changed in a leaf", "LIVE",
         [](std::string& d, auto&) { d[itemOf(d, 2, 3) + 4 + 30] = 'z'; }},
        {"a record the FOR condition leaves out", "LIVE",
         [](std::string&, std::vector<uint8_t>& dbf) {
             const size_t headerLen = 32 + 2 * 32 + 1, recordLen = 1 + 11 + 20;
             dbf[headerLen + 8 * recordLen] = '*';  // record 9 deleted behind the index
         }},
    };
    dbetest::ScratchDir src;
    dbetest::makeIndexedTable(src.file("T.dbf"), 40, 0);
    const std::string goodMdx = mdxtest::readAll(src.file("T.mdx"));
    const auto goodDbf = dbetest::readBytes(src.file("T.dbf"));
    for (const auto& r : rows)
        for (bool exclusive : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << r.what << (exclusive ? ", exclusive" : ", shared"));
            dbetest::ScratchDir dir;
            std::string mdx = goodMdx;
            auto dbf = goodDbf;
            r.damage(mdx, dbf);
            const std::string path = placeTable(dir, mdx, dbf);
            expectCorruptNaming(walk(path, r.tag, exclusive), path, r.tag);
            // The table itself and its other tags are still read.
            EXPECT_FALSE(walk(path, "", exclusive).has_value());
            EXPECT_FALSE(
                walk(path, std::string(r.tag) == "NOM" ? "NAMEU" : "NOM", exclusive).has_value());
        }
}

namespace {

// A tag's tree of two levels as byte offsets: its header, its root and the root's children.
struct Tree {
    size_t header, root;
    std::vector<size_t> children;
    uint16_t itemLen;
};

Tree treeOf(const std::string& d, size_t tag) {
    Tree t;
    t.header = size_t(mdxtest::le32(d, 544 + 32 * tag)) * 512;
    t.root = size_t(mdxtest::le32(d, t.header)) * 512;
    t.itemLen = mdxtest::le16(d, t.header + 18);
    const uint32_t n = mdxtest::le32(d, t.root);
    for (uint32_t i = 0; i <= n; ++i)
        t.children.push_back(size_t(mdxtest::le32(d, t.root + 8 + size_t(i) * t.itemLen)) * 512);
    return t;
}

void emptyLeaf(std::string& d, size_t tag) {
    const size_t leaf = treeOf(d, tag).children[1];
    put32(d, leaf, 0);
    put32(d, leaf + 8, 0);
}

}  // namespace

// A tree that lost whole branches and is otherwise well formed (every pointer inside the file,
// every leaf at one depth, a record number in every entry) holds fewer entries than the table
// has records: the open raises IndexCorrupt naming the table and the tag, instead of a walk
// that leaves records out without a word. A tag with a FOR condition may hold fewer.
TEST(IndexDamage, ATreeThatLostBranchesIsRefusedAtOpen) {
    // 200 records, every fifth deleted (their entries stay in the tags without FOR); tags:
    // 0 NAMEU (42 entries a leaf), 1 NOM (63 a leaf), 2 LIVE FOR .NOT. DELETED().
    struct Row {
        const char* what;
        const char* tag;  // the tag named by the error; nullptr: the table opens
        std::function<void(std::string& d)> damage;
    };
    const Row rows[] = {
        {"sound", nullptr, [](std::string&) {}},
        {"the root moved to an inner page", "NOM",
         [](std::string& d) {
             const Tree t = treeOf(d, 1);
             put32(d, t.header, uint32_t(t.children[0] / 512));
         }},
        {"a lowered entry count with the leaf mark kept", "NAMEU",
         [](std::string& d) {
             const Tree t = treeOf(d, 0);
             const size_t leaf = t.children[1];
             const uint32_t n = mdxtest::le32(d, leaf) - 10;
             put32(d, leaf, n);
             put32(d, leaf + 8 + size_t(n) * t.itemLen, 0);
         }},
        {"an emptied leaf", "NOM", [](std::string& d) { emptyLeaf(d, 1); }},
        {"a FOR tag that lost a leaf", nullptr, [](std::string& d) { emptyLeaf(d, 2); }},
        // A unique tag may hold fewer entries than records: one damaged byte saying "unique"
        // must not hide the lost leaf. The flag stands in the key format byte (0x40, beside
        // 0x10, which every writer sets) and in bytes 22-23.
        {"an emptied leaf, the key format byte made unique", "NOM",
         [](std::string& d) {
             emptyLeaf(d, 1);
             d[treeOf(d, 1).header + 8] |= 0x40;
         }},
        {"an emptied leaf, bytes 22-23 made unique", "NOM",
         [](std::string& d) {
             emptyLeaf(d, 1);
             d[treeOf(d, 1).header + 23] = 0x40;
         }},
        {"an emptied leaf, bytes 22-23 made unique in another writer's form", "NOM",
         [](std::string& d) {
             emptyLeaf(d, 1);
             d[treeOf(d, 1).header + 23] = 0x01;
         }},
        {"an emptied leaf, a key format byte without 0x10", "NAMEU",
         [](std::string& d) {
             emptyLeaf(d, 0);
             d[treeOf(d, 0).header + 8] = char(0xE1);
         }},
    };
    dbetest::ScratchDir src;
    dbetest::makeIndexedTable(src.file("T.dbf"), 200, 5);
    const std::string goodMdx = mdxtest::readAll(src.file("T.mdx"));
    const auto dbf = dbetest::readBytes(src.file("T.dbf"));
    for (size_t tag = 0; tag < 3; ++tag) ASSERT_GE(treeOf(goodMdx, tag).children.size(), 3u);
    for (const auto& r : rows)
        for (bool exclusive : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << r.what << (exclusive ? ", exclusive" : ", shared"));
            dbetest::ScratchDir dir;
            std::string mdx = goodMdx;
            r.damage(mdx);
            const std::string path = placeTable(dir, mdx, dbf);
            const auto error = walk(path, "", exclusive);
            if (r.tag)
                expectCorruptNaming(error, path, r.tag);
            else
                EXPECT_FALSE(error.has_value()) << (error ? error->what() : "");
        }
}
