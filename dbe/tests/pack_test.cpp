// Pack: deleted records dropped, every tag regenerated, the refusals with their codes and
// error information, and what the table object looks like afterwards.
#include <gtest/gtest.h>

#include <filesystem>

#include "dbe/error.h"
#include "reliability_util.h"
#include "table_test_util.h"

using namespace dbe;
using dbetest::Row;

namespace {

// Keeps rows 1 to n except every deleteEvery-th one, with 0 keeping all. For example, n 40 with
// every third deleted leaves 27 rows, and deleteEvery 1 leaves none.
std::vector<Row> liveRows(int n, int deleteEvery) {
    std::vector<Row> rows;
    for (int i = 1; i <= n; ++i)
        if (deleteEvery == 0 || i % deleteEvery != 0) rows.push_back({i, dbetest::rowName(i)});
    return rows;
}

}  // namespace

TEST(Pack, DropsDeletedRecordsAndRegeneratesEveryTag) {
    struct Case {
        int records, deleteEvery;
        bool index, closed;
    };
    // Fields are records, deleteEvery, index, closed. The cases cover all records deleted, an
    // empty table, a table without an index packed while closed, and 1000 records.
    const Case cases[] = {{40, 3, true, false}, {40, 1, true, false}, {25, 0, true, true},
                          {0, 0, true, false},  {30, 2, false, true}, {1000, 4, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.records << " records, every " << c.deleteEvery << " deleted");
        dbetest::ScratchDir dir;
        const std::string path = dir.file("K5ULI.dbf");
        dbetest::makeIndexedTable(path, c.records, c.deleteEvery, c.index);
        const auto want = liveRows(c.records, c.deleteEvery);
        Table t;
        t.setTableName(path);
        if (c.closed) {
            // Pack is called on an object that was never opened, so it must work on the file
            // alone.
            EXPECT_EQ(t.pack(), 0);
        } else {
            t.setExclusive(true);
            if (c.index) t.setIndexName("NOM");  // the pack must carry the order over too
            t.open();
            int changed = 0;
            t.addListener([&](Table&, TableEvent e, const Field*) {
                // The comparison adds 1 per DataSetChanged event. Exactly one event per pack is
                // expected.
                changed += e == TableEvent::DataSetChanged;
            });
            EXPECT_EQ(t.pack(), 0);
            EXPECT_EQ(changed, 1);
            EXPECT_EQ(t.recordCount(), want.size());
            // The pack leaves the table on record 1, or on 0 when no rows remain.
            EXPECT_EQ(t.recNo(), want.empty() ? 0u : 1u);
            if (!want.empty()) {
                EXPECT_EQ(t.field("NOM").asInteger(), want[0].nom);
            }
            size_t walked = 0;
            // The loop stops on eof or on an empty table, so a table with no rows counts 0.
            for (t.first(); !t.eof() && !t.isEmpty(); t.next()) ++walked;
            EXPECT_EQ(walked, want.size());
            // Still writable on the new file, and the header flag kept.
            EXPECT_EQ(t.productionIndexFlag(), c.index ? 1 : 0);
            // The record is appended and then deleted. It stays in the file as a deleted record,
            // which is the extra record counted below.
            t.append();
            t.field("NOM").setAsInteger(99999);
            t.post();
            t.last();
            EXPECT_EQ(t.field("NOM").asInteger(), 99999);
            t.deleteRecord();
            t.close();
        }
        EXPECT_EQ(dbetest::visibleRows(path), want);
        const auto bytes = dbetest::readBytes(path);
        const size_t extra = c.closed ? 0 : 1;  // the appended and deleted record
        // 32 + 64 + 1 bytes come before the records, then 32 bytes per record and one end byte.
        // For example, 27 rows plus 1 extra give 32 + 64 + 1 + 896 + 1 = 994 bytes.
        ASSERT_EQ(bytes.size(), 32u + 64 + 1 + (want.size() + extra) * 32 + 1);
        EXPECT_EQ(bytes.back(), 0x1A);
        // No temporary files may be left behind after a pack.
        EXPECT_EQ(dbetest::strayFiles(dir.path()), std::vector<std::string>{});
        if (c.index) {
            // The writes after a pack keep up the new index.
            EXPECT_EQ(dbetest::differences(path), "");
            auto index = mdx::MdxFile::open(dir.file("K5ULI.mdx"), false);
            ASSERT_EQ(index->tagCount(), 3u);
            const size_t rows = want.size() + extra;
            // Tag 1 must hold an entry for every record in the file, including the appended one
            // that was then deleted.
            EXPECT_EQ(index->entries(1).size(), rows);
        }
    }
}

TEST(Pack, RefusalsGiveTheirCodeAndErrorInformation) {
    dbetest::ScratchDir dir;
    const std::string path = dir.file("SPIS.dbf");
    dbetest::makeIndexedTable(path, 12, 3);
    const auto before = dbetest::readBytes(path);
    const auto indexBefore = dbetest::readBytes(dir.file("SPIS.mdx"));
    struct Case {
        const char* what;
        std::function<uint16_t()> run;
        uint16_t code;
    };
    // The cases run in order and share these objects. shared stays open through the second case,
    // and the third case closes it before its own pack.
    Table shared, other;
    shared.setTableName(path);
    other.setTableName(path);
    Table missing;
    missing.setTableName(dir.file("NOTHERE.dbf"));
    const Case cases[] = {
        {"open shared",
         [&] {
             shared.open();
             return shared.pack();
         },
         code::NeedExclusiveAccess},
        {"closed, another object has it open", [&] { return other.pack(); },
         code::NeedExclusiveAccess},
        {"closed, the file is missing",
         [&] {
             shared.close();
             return missing.pack();
         },
         code::NoSuchTable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing first makes sure the error information checked below comes from this call.
        clearLastErrorInfo();
        EXPECT_EQ(c.run(), c.code);
        const ErrorInfo info = lastErrorInfo();
        EXPECT_EQ(info.code, c.code);
        EXPECT_EQ(info.codeText, errorText(c.code));
        EXPECT_FALSE(info.context[0].empty());
    }
    EXPECT_EQ(errorText(code::NeedExclusiveAccess), "Table cannot be opened for exclusive use.");
    // None of the refusals may touch the table or its index.
    EXPECT_EQ(dbetest::readBytes(path), before);
    EXPECT_EQ(dbetest::readBytes(dir.file("SPIS.mdx")), indexBefore);

    // Context texts are cut to 127 characters.
    dbetest::ScratchDir other2;
    // The 150-character directory name pushes the path beyond 127 characters, so the context has
    // to be cut.
    const std::string deep = other2.path() + "/" + std::string(150, 'a');
    std::filesystem::create_directory(deep);
    Table longName;
    longName.setTableName(deep + "/X.dbf");
    EXPECT_EQ(longName.pack(), code::NoSuchTable);
    EXPECT_EQ(lastErrorInfo().context[0].size(), 127u);

    // A tag whose expression the engine cannot evaluate (an entry for every record, as its
    // writer keeps them): nothing is written.
    {
        // The block ends the index handle before the table opens the same file.
        auto index = mdx::MdxFile::open(dir.file("SPIS.mdx"), true);
        std::vector<mdx::Entry> entries;
        for (uint32_t r = 1; r <= 12; ++r) entries.push_back({keys::numericKey(r), r});
        index->addTag({"BAD", "NAME", "", keys::KeyType::Numeric, 12, false, false}, entries);
    }
    const auto indexBad = dbetest::readBytes(dir.file("SPIS.mdx"));
    Table t;
    t.setTableName(path);
    t.setExclusive(true);
    t.open();
    // Pack refuses before writing anything, and names the tag that failed in the context.
    EXPECT_EQ(t.pack(), code::InvalidIndexExpr);
    EXPECT_EQ(lastErrorInfo().context[0], "Tag: BAD");
    t.close();
    EXPECT_EQ(dbetest::readBytes(path), before);
    EXPECT_EQ(dbetest::readBytes(dir.file("SPIS.mdx")), indexBad);
    EXPECT_EQ(dbetest::strayFiles(dir.path()), std::vector<std::string>{});
}
