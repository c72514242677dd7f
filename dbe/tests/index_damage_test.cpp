// An index entry that contradicts its record (another record number, no such record, another
// key, a record its FOR condition leaves out) is a damaged index: a walk in that tag's order
// raises IndexCorrupt naming the table and the tag instead of leaving the record out.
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
            const std::string path = dir.file("T.dbf");
            std::string mdx = goodMdx;
            auto dbf = goodDbf;
            r.damage(mdx, dbf);
            writeAll(dir.file("T.mdx"), mdx);
            dbetest::writeBytes(path, dbf);
            const auto error = walk(path, r.tag, exclusive);
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->code(), code::IndexCorrupt);
            const std::string text = error->what();
            EXPECT_NE(text.find(path), std::string::npos) << text;
            EXPECT_NE(text.find(std::string("Index: ") + r.tag), std::string::npos) << text;
            // The table itself and its other tags are still read.
            EXPECT_FALSE(walk(path, "", exclusive).has_value());
            EXPECT_FALSE(
                walk(path, std::string(r.tag) == "NOM" ? "NAMEU" : "NOM", exclusive).has_value());
        }
}
