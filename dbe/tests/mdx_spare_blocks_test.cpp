// Blocks of an index file that nothing names (a tag's after its deletion, or those a deletion
// or addition killed half-way left) are taken again by the next program that opens the table
// exclusively and changes it: its new blocks come from them first, and what is left goes onto
// the file's free list when it closes. A program that only reads changes nothing, and programs
// sharing the table never take them (each of them would take the same ones).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>

#include "dbe/table.h"
#include "mdx.h"
#include "mdx_raw_reader.h"
#include "reliability_util.h"
#include "table_test_util.h"

using namespace dbe;
using mdxtest::le16;
using mdxtest::le32;

namespace {

// Blocks of the file bytes d that no tag uses and the free list does not hold.
size_t lostBlocks(const std::string& d) {
    std::set<uint32_t> used;
    for (size_t t = 0; t < le16(d, 28); ++t) mdxtest::RawReader(d, t, used).walk();
    for (uint32_t p = le32(d, 36); p != 0 && used.insert(p).second;)
        p = le32(d, size_t(p) * 512 + 4);
    return (d.size() - 2048) / 1024 - used.size();
}

// The tag table as a deletion of the last tag leaves it when it is killed right after writing
// it: one tag fewer, the tag's blocks untouched.
void dropLastTagEntry(const std::string& path) {
    std::string d = mdxtest::readAll(path);
    const size_t n = le16(d, 28);
    d[28] = char(n - 1);
    for (size_t i = 0; i + 1 < n; ++i)
        for (size_t link : {16, 17})
            if (size_t(uint8_t(d[544 + 32 * i + link])) == n) d[544 + 32 * i + link] = 0;
    std::fill_n(d.begin() + long(544 + 32 * (n - 1)), 32, '\0');
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(d.data(), std::streamsize(d.size()));
}

}  // namespace

TEST(MdxSpareBlocks, TheNextExclusiveChangeTakesThemAndFreesTheRest) {
    struct Row {
        const char* what;
        std::function<void(const std::string& path)> run;
        bool changes;
        bool adds = false;  // a new tag, last in the tag table
    };
    const Row rows[] = {
        {"only read, exclusively",
         [](const std::string& p) {
             Table t;
             t.setTableName(p);
             t.setExclusive(true);
             t.setIndexName("NAMEU");
             t.open();
             for (t.first(); !t.eof(); t.next()) {
             }
         },
         false},
        {"an append",
         [](const std::string& p) {
             Table t;
             t.setTableName(p);
             t.setExclusive(true);
             t.open();
             t.append();
             t.field("NOM").setAsInteger(1000);
             t.field("NAME").setAsString("Appended");
             t.post();
         },
         true},
        {"a new tag",
         [](const std::string& p) {
             Table t;
             t.setTableName(p);
             t.addIndex("NAMENOM", "NAME+STR(NOM,11)");
         },
         true, true},
        {"a tag deleted, then a new one",
         [](const std::string& p) {
             Table t;
             t.setTableName(p);
             t.deleteIndex("NOM");
             t.addIndex("NAMENOM", "NAME+STR(NOM,11)");
         },
         true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        dbetest::ScratchDir dir;
        const std::string path = dir.file("T.dbf");
        dbetest::makeIndexedTable(path, 150, 4);  // tags NAMEU, NOM, LIVE
        const std::string mdx = replaceExtension(path, ".mdx");
        dropLastTagEntry(mdx);
        const std::string before = mdxtest::readAll(mdx);
        const size_t lost = lostBlocks(before);
        ASSERT_GT(lost, 0u) << "the blocks of LIVE";
        r.run(path);
        const std::string after = mdxtest::readAll(mdx);
        EXPECT_EQ(dbetest::differences(path), "");
        if (!r.changes) {
            EXPECT_TRUE(after == before) << "the index file changed";
            continue;
        }
        EXPECT_EQ(lostBlocks(after), 0u);
        EXPECT_EQ(size_t(le32(after, 32)) * 512, after.size());
        // A new tag took them first: the file grew by what it needs beyond them at most.
        std::set<uint32_t> added;
        if (r.adds) mdxtest::RawReader(after, le16(after, 28) - 1u, added).walk();
        const size_t need = added.size() > lost ? added.size() - lost : 0;
        EXPECT_LE(after.size(), before.size() + need * 1024);
    }
}

// Two programs sharing the table both find the same unnamed blocks when they open it; taking
// them would give one block to both.
TEST(MdxSpareBlocks, SharedWritersLeaveThemAlone) {
    dbetest::ScratchDir dir;
    const std::string path = dir.file("S.MDX");
    const mdx::TagInfo name{"NAME", "NAME", "", keys::KeyType::Char, 100, false, false};
    std::vector<mdx::Entry> entries, others;
    for (uint32_t r = 1; r <= 40; ++r) {
        entries.push_back({"key " + std::to_string(1000 + r), r});
        others.push_back({"other " + std::to_string(r), r});
    }
    mdx::MdxFile::build(
        path, "S",
        {{name, entries}, {{"OTHER", "X", "", keys::KeyType::Char, 100, false, false}, others}});
    dropLastTagEntry(path);
    ASSERT_GT(lostBlocks(mdxtest::readAll(path)), 0u);

    auto first = mdx::MdxFile::open(path, true);
    auto second = mdx::MdxFile::open(path, true);
    first->setSharedUse(true);
    second->setSharedUse(true);
    std::set<std::pair<std::string, uint32_t>> want;
    for (const auto& e : entries)
        want.insert({e.key + std::string(100 - e.key.size(), ' '), e.recno});
    // 100-byte keys, nine to a node: the inserts of both split nodes again and again.
    for (uint32_t r = 41; r <= 140; ++r) {
        mdx::MdxFile& f = r % 2 ? *first : *second;
        f.refresh();
        f.beginChange();
        const std::string key = "key " + std::to_string(1000 + (r * 37) % 100);
        f.insert(0, key, r);
        f.endChange();
        want.insert({key + std::string(100 - key.size(), ' '), r});
    }
    first.reset();
    second.reset();
    std::set<uint32_t> used;
    std::set<std::pair<std::string, uint32_t>> got;
    for (const auto& e : mdxtest::RawReader(mdxtest::readAll(path), 0, used).walk())
        got.insert({e.key, e.recno});
    EXPECT_EQ(got, want);
}
