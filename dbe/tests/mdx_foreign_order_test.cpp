// Tags of other software that keep equal keys out of record-number order (reversed, as the
// Siemens files do, or mixed): read as they stand, and on the first change rewritten in
// (key, record number) order, after which finding an entry reads a few blocks, not the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "consistency.h"
#include "dbe/error.h"
#include "dbe/file.h"
#include "dbe/keys.h"
#include "dbe/table.h"
#include "fault_fs.h"
#include "mdx.h"
#include "mdx_raw_reader.h"
#include "table_test_util.h"
#include "temp_dir.h"

using namespace dbe;
using dbe::mdx::MdxFile;

namespace {

using dbe::testing::TempDir;

// Counts the blocks the index reads (direct views and copies).
class CountingFile final : public ForwardingFile {
  public:
    CountingFile(std::unique_ptr<File> f, long& reads)
        : ForwardingFile(std::move(f)), reads_(reads) {}
    void read(uint64_t off, void* buf, size_t n) const override {
        ++reads_;
        inner().read(off, buf, n);
    }
    const uint8_t* view(uint64_t off, size_t n) const override {
        ++reads_;
        return inner().view(off, n);
    }

  private:
    long& reads_;
};

class CountingFileSystem final : public ForwardingFileSystem {
  public:
    long reads = 0;
    std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
        return std::make_unique<CountingFile>(posixFileSystem().open(path, mode), reads);
    }
};

void put32(std::string& d, size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[off + i] = char(v >> (8 * i));
}

std::string keyOf(int run) {
    std::string k = "RUN" + std::to_string(run);
    k.resize(10, ' ');
    return k;
}

using Pairs = std::vector<std::pair<std::string, uint32_t>>;

Pairs walk(const MdxFile& f) {
    Pairs out;
    for (const auto& e : f.entries(0)) out.push_back({e.key, e.recno});
    return out;
}

}  // namespace

TEST(MdxForeignOrder, RunsOutOfRecordOrderAreReadAsTheyStandAndRewrittenOnTheFirstChange) {
    TempDir dir;
    const std::string path = dir.file("F.MDX");
    // Record r has key RUN(r % 3); 6000 records, three runs of 2000 entries each.
    const uint32_t n = 6000;
    std::vector<mdx::Entry> entries;
    for (uint32_t r = 1; r <= n; ++r) entries.push_back({keyOf(int(r % 3)), r});
    const mdx::TagInfo info{"RUN", "RUN", "", keys::KeyType::Char, 10, false, false};
    MdxFile::build(path, "F", {{info, entries}}).reset();
    // By hand, as other software leaves it: run 0 reversed, run 1 mixed, run 2 in order.
    std::string d = mdxtest::readAll(path);
    const auto items = mdxtest::leafItemOffsets(d, 0);
    ASSERT_EQ(items.size(), n);
    std::map<std::string, std::vector<size_t>> runs;
    for (size_t off : items) runs[d.substr(off + 4, 10)].push_back(off);
    std::mt19937 rng(17);
    Pairs foreign;
    for (int run = 0; run < 3; ++run) {
        auto& offs = runs[keyOf(run)];
        std::vector<uint32_t> recs;
        for (size_t off : offs) recs.push_back(mdxtest::le32(d, off));
        if (run == 0) std::reverse(recs.begin(), recs.end());
        if (run == 1) std::shuffle(recs.begin(), recs.end(), rng);
        for (size_t i = 0; i < offs.size(); ++i) {
            put32(d, offs[i], recs[i]);
            foreign.push_back({keyOf(run), recs[i]});
        }
    }
    dbetest::writeBytes(path, std::vector<uint8_t>(d.begin(), d.end()));

    // Read as it stands.
    {
        auto f = MdxFile::open(path, false);
        EXPECT_FALSE(f->equalKeysInRecordOrder(0));
        EXPECT_EQ(walk(*f), foreign);
        auto c = f->cursor(0);
        const auto& some = foreign[2500];
        ASSERT_TRUE(c.seek(some.first, 10, 0));
        EXPECT_EQ(c.key(), some.first);
    }

    // Changed: every entry is found; after the first change each costs a few blocks.
    std::set<std::pair<std::string, uint32_t>> ref(foreign.begin(), foreign.end());
    CountingFileSystem fs;
    {
        dbe::testing::ScopedFileSystem use(fs);
        auto f = MdxFile::open(path, true);
        ASSERT_TRUE(f->remove(0, keyOf(0), 3000));
        ref.erase({keyOf(0), 3000});
        EXPECT_TRUE(f->equalKeysInRecordOrder(0));
        fs.reads = 0;
        const int edits = 300;
        for (int i = 0; i < edits; ++i) {
            // A record of one run moves to another run.
            uint32_t r;
            do r = 1 + rng() % n;
            while (!ref.count({keyOf(int(r % 3)), r}));
            ASSERT_TRUE(f->remove(0, keyOf(int(r % 3)), r)) << r;
            ref.erase({keyOf(int(r % 3)), r});
            f->insert(0, keyOf(3 + i % 2), r);
            ref.insert({keyOf(3 + i % 2), r});
        }
        EXPECT_LT(fs.reads, edits * 40);
        EXPECT_FALSE(f->remove(0, keyOf(1), 999999));
        EXPECT_EQ(walk(*f), Pairs(ref.begin(), ref.end()));
    }
    // The file holds the rewritten tag, its old blocks free for reuse.
    size_t freeBlocks = 0;
    EXPECT_EQ(mdxtest::rawWalk(path, &freeBlocks), Pairs(ref.begin(), ref.end()));
    EXPECT_GT(freeBlocks, 0u);
    EXPECT_TRUE(MdxFile::open(path, false)->equalKeysInRecordOrder(0));
}

TEST(MdxForeignOrder, SiemensTagWithReversedDuplicatesThroughTable) {
    // CHANGELOG's ACTION_TAG holds records 2 and 1 (equal keys) in this order, then 3.
    dbetest::ScratchDir dir;
    const std::string samples = std::string(DK_FIXTURES_DIR) + "/mdx-samples/siemens-step7/siprom/";
    for (const char* name : {"CHANGELOG.DBF", "CHANGELOG.DBT", "CHANGELOG.MDX"})
        std::filesystem::copy_file(samples + name, dir.file(name));
    const std::string path = dir.file("CHANGELOG.DBF");
    {
        Table t;
        t.setTableName(path);
        t.setReadOnly(true);
        t.open();
        t.first();  // record 1, then the foreign tag keeps it current
        t.setIndexName("ACTION_TAG");
        EXPECT_EQ(t.recNo(), 1u);
        std::vector<uint32_t> order;
        for (t.first(); !t.eof(); t.next()) order.push_back(t.recNo());
        EXPECT_EQ(order, (std::vector<uint32_t>{2, 1, 3}));
    }
    Table t;
    t.setTableName(path);
    t.setIndexName("ACTION_TAG");
    t.open();
    t.first();
    t.edit();
    t.field("COMPUTER").setAsString("ANOTHER");  // a field of no tag: the tags stay as they are
    t.post();
    std::vector<uint32_t> order;
    for (t.first(); !t.eof(); t.next()) order.push_back(t.recNo());
    EXPECT_EQ(order, (std::vector<uint32_t>{2, 1, 3}));
    t.last();
    t.edit();
    t.field("ACTION").setAsInteger(2);  // record 3 joins the run
    t.post();
    order.clear();
    for (t.first(); !t.eof(); t.next()) order.push_back(t.recNo());
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 2, 3}));
    t.close();
    std::string diffs;
    for (const auto& e : checkTableConsistency(path)) diffs += describe(e) + "\n";
    EXPECT_EQ(diffs, "");
}

// Bytes 48-55 of an index header hold this engine's change counter in shared use; other
// software leaves values of its own there, odd ones too. Such an index is read and changed as
// it stands, never taken for one whose change a writer of ours left unfinished: reading it
// changes no byte, and a change keeps the foreign order of its equal keys (a rebuild would
// put them in record order).
TEST(MdxForeignOrder, ValuesOfOtherSoftwareInTheChangeCounterBytesAreLeftAlone) {
    const std::string samples = std::string(DK_FIXTURES_DIR) + "/mdx-samples/siemens-step7/siprom/";
    for (const std::string& junk : {std::string("\x33\0\0\0\0\0\0\0", 8), std::string("\x9D\x1B\x77 dBAS", 8),
                                   std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8)}) {
        SCOPED_TRACE(::testing::Message() << "byte 48: " << int(uint8_t(junk[0])));
        dbetest::ScratchDir dir;
        for (const char* name : {"CHANGELOG.DBF", "CHANGELOG.DBT", "CHANGELOG.MDX"})
            std::filesystem::copy_file(samples + name, dir.file(name));
        const std::string path = dir.file("CHANGELOG.DBF"), mdxPath = dir.file("CHANGELOG.MDX");
        std::string d = mdxtest::readAll(mdxPath);
        d.replace(48, 8, junk);
        dbetest::writeBytes(mdxPath, std::vector<uint8_t>(d.begin(), d.end()));
        auto order = [](Table& t) {
            std::vector<uint32_t> o;
            for (t.first(); !t.eof(); t.next()) o.push_back(t.recNo());
            return o;
        };
        Table t;
        t.setTableName(path);
        t.setIndexName("ACTION_TAG");
        t.open();  // shared: every read and change goes by the change counter
        EXPECT_EQ(order(t), (std::vector<uint32_t>{2, 1, 3}));
        t.close();
        EXPECT_EQ(mdxtest::readAll(mdxPath), d);
        t.open();
        t.first();
        t.edit();
        t.field("COMPUTER").setAsString("ANOTHER");  // a field of no tag
        t.post();
        EXPECT_EQ(order(t), (std::vector<uint32_t>{2, 1, 3}));
        t.close();
        std::string diffs;
        for (const auto& e : checkTableConsistency(path)) diffs += describe(e) + "\n";
        EXPECT_EQ(diffs, "");
    }
}
