// What we write, byte by byte: file header, tag table, tag headers (the writer checklist),
// the tag-name tree, adding and deleting tags.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>

#include "dbe/error.h"
#include "dbe/keys.h"
#include "mdx.h"
#include "temp_dir.h"
#include "mdx_raw_reader.h"

using namespace dbe;
using dbe::mdx::MdxFile;
using mdxtest::le16;
using mdxtest::le32;

namespace {

using dbe::testing::TempDir;

// Runs f and returns the code of a thrown dbe Error, or 0 when nothing is thrown. Other exception
// types pass through.
uint16_t errorCode(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.code();
    }
    return 0;
}

// Builds the three header date bytes: years since 1900 in one byte, month 1 to 12, and day. It
// uses local time through POSIX localtime_r.
std::string today() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return {char(tm.tm_year), char(tm.tm_mon + 1), char(tm.tm_mday)};
}

// A tag table entry starts at 544 + 32 * tag, and its first 32-bit value counts 512-byte units. A
// value of 4 places the tag header at byte 2048.
size_t tagHeader(const std::string& d, size_t tag) {
    return size_t(le32(d, 544 + 32 * tag)) * 512;
}

}  // namespace

TEST(MdxWrite, HeadersFollowTheWriterChecklist) {
    struct Row {
        mdx::TagInfo info;
        size_t entries;
        uint16_t itemLen, maxKeys;
        uint8_t format;
    };
    // The expected values fit this rule: item length is key length plus 4, rounded up to a
    // multiple of 4, and max keys is (1024 - 12) / item length. For example, 51 gives 56 and then
    // 18, and 12 gives 16 and then 63. The format byte is 0x10, 0x18 for the descending K7, and
    // 0x58 for CODE, which is unique, descending and filtered.
    const Row rows[] = {
        {{"RRTNNMX", "UPPER(FIO)+DTOS(BORN)", "", keys::KeyType::Char, 51, false, false},
         3,
         56,
         18,
         0x10},
        {{"summa", "SUMMA", "", keys::KeyType::Numeric, 12, false, false}, 2, 16, 63, 0x10},
        {{"BORN", "BORN", "", keys::KeyType::Date, 8, false, false}, 0, 12, 84, 0x10},
        {{"CODE", "CODE", ".NOT. DELETED()", keys::KeyType::Char, 10, true, true}, 1, 16, 63, 0x58},
        {{"K7", "A+B", "", keys::KeyType::Char, 7, false, true}, 1, 12, 84, 0x18},
    };
    TempDir dir;
    const std::string path = dir.file("test.mdx");
    auto f = MdxFile::create(path, "test");
    for (const auto& r : rows) {
        std::vector<mdx::Entry> entries;
        // Keys rise with i for each type, and recnos start at 1. Each row's entries are therefore
        // already in ascending key order. BORN gets none.
        for (size_t i = 0; i < r.entries; ++i)
            entries.push_back({r.info.type == keys::KeyType::Numeric ? keys::numericKey(double(i))
                               : r.info.type == keys::KeyType::Date
                                   ? keys::dateKey(2451545.0 + i)
                                   : std::string(r.info.keyLength, char('a' + i)),
                               uint32_t(i + 1)});
        f->addTag(r.info, entries);
    }
    // The handle is dropped so the whole file is on disk before its bytes are checked.
    f.reset();
    const std::string d = mdxtest::readAll(path);
    // File header.
    EXPECT_EQ(d[0], 2);
    EXPECT_EQ(d.substr(1, 3), today());
    // The name passed as "test" is stored as uppercase "TEST", padded with NULs to 16 bytes.
    EXPECT_EQ(d.substr(4, 16), std::string("TEST") + std::string(12, '\0'));
    EXPECT_EQ(le16(d, 20), 2);
    EXPECT_EQ(le16(d, 22), 1024);
    EXPECT_EQ(d[24], 1);
    EXPECT_EQ(uint8_t(d[25]), 0x30);
    EXPECT_EQ(d[26], 0x20);
    EXPECT_EQ(le16(d, 28), std::size(rows));
    // The 32-bit value at 32 counts 512-byte units and must match the file length exactly.
    EXPECT_EQ(size_t(le32(d, 32)) * 512, d.size());
    EXPECT_EQ(le32(d, 36), 0u);
    EXPECT_EQ(le32(d, 40), 0u);
    EXPECT_EQ(d.substr(44, 3), today());
    EXPECT_EQ(d[529], 1);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto& r = rows[i];
        SCOPED_TRACE(r.info.name);
        const size_t e = 544 + 32 * i;
        // Tag table entry.
        std::string name = r.info.name;
        // Tag names are stored in uppercase, so "summa" must appear as SUMMA.
        for (auto& ch : name) ch = char(std::toupper(uint8_t(ch)));
        EXPECT_EQ(d.substr(e + 4, 11), name + std::string(11 - name.size(), '\0'));
        EXPECT_EQ(d[e + 15], 0x10);
        EXPECT_EQ(d[e + 19], 2);
        EXPECT_EQ(d[e + 20], char(r.info.type));
        // Bytes 16 to 18 of an entry are the name-tree links. They are checked against a sample in
        // TagsAddedAndDeleted rather than here.
        EXPECT_EQ(d.substr(e + 21, 11), std::string(11, '\0'));
        // Tag header.
        const size_t h = tagHeader(d, i);
        EXPECT_EQ(le32(d, h + 4), 0u);
        EXPECT_EQ(uint8_t(d[h + 8]), r.format);
        EXPECT_EQ(d[h + 9], char(r.info.type));
        EXPECT_EQ(le16(d, h + 10), 0);
        EXPECT_EQ(le16(d, h + 12), r.info.keyLength);
        EXPECT_EQ(le16(d, h + 14), r.maxKeys);
        // Only the date tag has 1 in the field at 16.
        EXPECT_EQ(le16(d, h + 16), r.info.type == keys::KeyType::Date ? 1 : 0);
        EXPECT_EQ(le16(d, h + 18), r.itemLen);
        EXPECT_EQ(le16(d, h + 22), r.info.unique ? 0x4000 : 0);
        EXPECT_EQ(d.substr(h + 24, r.info.expression.size() + 1), r.info.expression + '\0');
        EXPECT_EQ(d[h + 245], r.info.forExpression.empty() ? 0 : 1);
        // BORN, added with no entries, must have 0 here. The later check expects 1 after its first
        // insert.
        EXPECT_EQ(d[h + 246], r.entries ? 1 : 0);
        EXPECT_EQ(d.substr(h + 248, 12), std::string(12, '\0'));
        EXPECT_EQ(d[h + 480], 0);
        if (!r.info.forExpression.empty()) {
            EXPECT_EQ(d.substr(h + 762, r.info.forExpression.size() + 1),
                      r.info.forExpression + '\0');
        }
    }
    // The change counter moves with every change; "has keys" is set by the first key.
    f = MdxFile::open(path, true);
    // findTag ignores case: "born" finds BORN at index 2.
    const int born = f->findTag("born");
    ASSERT_EQ(born, 2);
    // The header offset comes from the old bytes d, which relies on BORN's header block staying
    // where it was.
    const uint8_t before = uint8_t(mdxtest::readAll(path)[tagHeader(d, 2) + 20]);
    // Two inserts and one remove make three changes. The byte is compared after a uint8_t cast, so
    // a start value of 254 expects 1.
    f->insert(2, keys::dateKey(keys::kEmptyDateKey), 5);
    f->insert(2, keys::dateKey(2451545.0), 6);
    EXPECT_TRUE(f->remove(2, keys::dateKey(2451545.0), 6));
    f.reset();
    const std::string d2 = mdxtest::readAll(path);
    EXPECT_EQ(uint8_t(d2[tagHeader(d2, 2) + 20]), uint8_t(before + 3));
    EXPECT_EQ(d2[tagHeader(d2, 2) + 246], 1);
    EXPECT_EQ(size_t(le32(d2, 32)) * 512, d2.size());
    // The empty date key is 1.0E300 and sorts after every date.
    f = MdxFile::open(path, false);
    // BORN now holds only the empty date key with recno 5, because the dated entry was removed.
    // That entry is therefore first.
    auto c = f->cursor(2);
    ASSERT_TRUE(c.seekFirst());
    EXPECT_EQ(c.key(), keys::dateKey(1.0e300));
    // The key's first eight bytes must equal this fixed byte pattern exactly.
    EXPECT_EQ(std::string(c.key()).substr(0, 8),
              std::string("\x9C\x75\x00\x88\x3C\xE4\x37\x7E", 8));
}

TEST(MdxWrite, TagsAddedAndDeleted) {
    // The tag names of CHANGELOG.MDX: our name tree must equal the one in that file.
    const std::string sample = mdxtest::readAll(std::string(DK_FIXTURES_DIR) +
                                                "/mdx-samples/siemens-step7/siprom/CHANGELOG.MDX");
    const char* names[] = {"ID_TAG",     "DATETIME_T", "USER_TAG",
                           "ACTION_TAG", "OBJECTID_T", "LEVEL_TAG"};
    TempDir dir;
    const std::string path = dir.file("CHANGELOG.MDX");
    std::vector<mdx::TagBuild> builds;
    for (size_t i = 0; i < 6; ++i) {
        mdx::TagBuild b{{names[i], names[i], "", keys::KeyType::Char, 20, false, false}, {}};
        for (uint32_t r = 1; r <= 150; ++r)
            b.entries.push_back({std::string(20, char('A' + (r * (i + 3)) % 26)), r});
        builds.push_back(b);
    }
    MdxFile::build(path, "CHANGELOG", builds);
    std::string d = mdxtest::readAll(path);
    for (size_t i = 0; i < 6; ++i) {
        // The three link bytes depend only on the tag names and their order, so they can be
        // compared with the sample file.
        EXPECT_EQ(d.substr(544 + 32 * i + 16, 3), sample.substr(544 + 32 * i + 16, 3)) << names[i];
        // Tag headers come right after the 2048-byte file header, each in its own 1024-byte block.
        // Tag 0 is at unit 4 (byte 2048) and tag 1 at unit 6.
        EXPECT_EQ(le32(d, 544 + 32 * i), 4 + 2 * i) << "rebuild layout: tag headers first";
    }

    auto f = MdxFile::open(path, true);
    EXPECT_EQ(errorCode([&] { f->addTag(builds[0].info, {}); }), code::IndexExists);
    mdx::TagInfo lower = builds[1].info;
    lower.name = "datetime_t";
    // Name clashes are found regardless of case.
    EXPECT_EQ(errorCode([&] { f->addTag(lower, {}); }), code::IndexExists);
    EXPECT_EQ(errorCode([&] { f->deleteTag("NO_TAG"); }), code::NoSuchIndex);
    mdx::TagInfo bad = builds[0].info;
    bad.name = "TOO_LONG_NAME";
    // "TOO_LONG_NAME" has 13 characters, more than the 11-byte name field holds.
    EXPECT_EQ(errorCode([&] { f->addTag(bad, {}); }), code::InvalidParam);
    bad = builds[0].info;
    bad.name = "NEW";
    bad.keyLength = 101;
    // A key length of 101 is refused, while 100 is accepted throughout these tests.
    EXPECT_EQ(errorCode([&] { f->addTag(bad, {}); }), code::InvalidParam);

    f->deleteTag("user_tag");
    ASSERT_EQ(f->tagCount(), 5u);
    EXPECT_EQ(f->findTag("USER_TAG"), -1);
    // Deleting USER_TAG compacts the table, so ACTION_TAG moves from index 3 to 2.
    EXPECT_EQ(f->findTag("ACTION_TAG"), 2);
    f.reset();
    d = mdxtest::readAll(path);
    EXPECT_EQ(le16(d, 28), 5);
    EXPECT_NE(le32(d, 36), 0u) << "freed blocks on the free list";
    // Compacted table and recomputed name tree: (left, right, parent) per tag.
    const std::string tree[] = {{2, 4, 0}, {3, 0, 1}, {0, 0, 2}, {5, 0, 1}, {0, 0, 4}};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(d.substr(544 + 32 * i + 16, 3), tree[i]) << i;
    // The vacated sixth slot must be all zeros.
    EXPECT_EQ(d.substr(544 + 32 * 5, 32), std::string(32, '\0'));
    std::set<uint32_t> used;
    for (size_t i = 0; i < 5; ++i) {
        mdxtest::RawReader raw(d, i, used);
        EXPECT_EQ(raw.walk().size(), 150u);
    }
    // checkSpace returns the number of blocks on the free list, which the deletion must have left
    // non-zero.
    const size_t freeBlocks = mdxtest::checkSpace(d, used);
    EXPECT_GT(freeBlocks, 0u);

    // A new tag takes the freed blocks first; the file does not grow.
    f = MdxFile::open(path, true);
    f->addTag({"NEWTAG", "X", "", keys::KeyType::Char, 20, false, false}, builds[2].entries);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(f->entries(i).size(), 150u);
    f.reset();
    const std::string d3 = mdxtest::readAll(path);
    // NEWTAG fits into the freed blocks, so the file length does not change.
    EXPECT_EQ(d3.size(), d.size());
    used.clear();
    for (size_t i = 0; i < 6; ++i) mdxtest::RawReader(d3, i, used).walk();
    mdxtest::checkSpace(d3, used);

    // rebuildAll regenerates every tag into a fresh file with no free blocks.
    f = MdxFile::open(path, true);
    std::vector<std::vector<mdx::Entry>> all;
    // Every tag is rebuilt with a single entry: 20 'Z's with recno i + 1.
    for (size_t i = 0; i < 6; ++i) all.push_back({{std::string(20, 'Z'), uint32_t(i + 1)}});
    auto cur = f->cursor(0);
    ASSERT_TRUE(cur.seekFirst());
    f->rebuildAll(all);
    ASSERT_TRUE(cur.next());  // its entry is gone: it lands on the one after it
    EXPECT_EQ(cur.key(), std::string(20, 'Z'));
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(f->entries(i).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    f.reset();
    const std::string d4 = mdxtest::readAll(path);
    EXPECT_EQ(le32(d4, 36), 0u);
    // There are six tags, each with a header block and one node block. That gives 12 blocks of
    // 1024 bytes after the 2048-byte start.
    EXPECT_EQ(d4.size(), 2048u + 12 * 1024u);
}
