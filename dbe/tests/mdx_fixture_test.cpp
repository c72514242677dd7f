// Production indexes written by other dBase software: every tag of every sample walks in the
// order of the keys computed from its table, forwards and backwards, and key search finds
// every key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "dbe/cp1251.h"
#include "dbe/error.h"
#include "dbe/keys.h"
#include "mdx.h"
#include "mdx_sample_dbf.h"
#include "temp_dir.h"

using namespace dbe;
using dbe::mdx::MdxFile;
using dbetest::keyOf;
using dbetest::MiniDbf;

namespace {

const std::string kSamples = std::string(DK_FIXTURES_DIR) + "/mdx-samples/";

struct Sample {
    const char* mdx;
    const char* dbf;
    std::vector<std::pair<const char*, size_t>> tagCounts;  // every tag with its entry count
};

const Sample kFixtures[] = {
    {"siemens-step7/siprom/CHANGELOG.MDX",
     "siemens-step7/siprom/CHANGELOG.DBF",
     {{"ID_TAG", 3},
      {"DATETIME_T", 3},
      {"USER_TAG", 3},
      {"ACTION_TAG", 3},
      {"OBJECTID_T", 3},
      {"LEVEL_TAG", 3}}},
    {"siemens-step7/siprom/SIPROM.MDX",
     "siemens-step7/siprom/SIPROM.DBF",
     {{"ID_TAG", 2}, {"LINK_TAG", 2}}},
    {"siemens-step7/YDBs/15940/SYMLIST.MDX",
     "siemens-step7/YDBs/15940/SYMLIST.DBF",
     {{"__ID", 9}, {"__USKZ", 9}, {"__SKZ", 9}, {"__OPIEC", 9}, {"__OPHIST", 0}}},
    {"siemens-step7/ombstx/offline/00000002/BAUSTEIN.MDX",
     "siemens-step7/ombstx/offline/00000002/BAUSTEIN.DBF",
     {{"ID_TAG", 10}, {"TYPNUMBER_", 10}}},
    {"siemens-step7/XUTILS/listen/XR000001.MDX",
     "siemens-step7/XUTILS/listen/XR000001.DBF",
     {{"TAG_ID", 0}, {"TAG_USEDOP", 0}, {"TAG_REXIST", 0}, {"TAG_BLKTNU", 0}}},
    {"dbase-dos/TEST.MDX", "dbase-dos/TEST.DBF", {{"TEST1", 3}, {"TEST2", 3}}},
};

std::vector<mdx::Entry> walk(MdxFile& f, size_t tag, bool backward) {
    std::vector<mdx::Entry> out;
    auto c = f.cursor(tag);
    for (bool ok = backward ? c.seekLast() : c.seekFirst(); ok; ok = backward ? c.prev() : c.next())
        out.push_back({std::string(c.key()), c.recno()});
    if (backward) std::reverse(out.begin(), out.end());
    return out;
}

const uint8_t* bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

}  // namespace

TEST(MdxFixtures, EveryTagWalksInTheOrderOfTheTableKeys) {
    for (const auto& s : kFixtures) {
        SCOPED_TRACE(s.mdx);
        auto f = MdxFile::open(kSamples + s.mdx, false);
        const MiniDbf dbf(kSamples + s.dbf);
        ASSERT_EQ(f->tagCount(), s.tagCounts.size());
        for (size_t i = 0; i < f->tagCount(); ++i) {
            const auto& tag = f->tag(i);
            SCOPED_TRACE(tag.name);
            EXPECT_EQ(tag.name, s.tagCounts[i].first);
            EXPECT_EQ(f->findTag(cp1251::upper(tag.name)), int(i));
            const auto forward = walk(*f, i, false);
            EXPECT_EQ(forward.size(), s.tagCounts[i].second);
            // Backwards gives the same entries.
            const auto backward = walk(*f, i, true);
            ASSERT_EQ(backward.size(), forward.size());
            for (size_t k = 0; k < forward.size(); ++k) {
                EXPECT_EQ(backward[k].key, forward[k].key);
                EXPECT_EQ(backward[k].recno, forward[k].recno);
            }
            // Expected entries from the table, in key order.
            std::vector<mdx::Entry> expected;
            for (size_t r = 0; r < dbf.records.size(); ++r) {
                if (tag.forExpression == ".FALSE.") continue;
                if (tag.forExpression == ".NOT. DELETED()" && dbf.records[r][0] == '*') continue;
                expected.push_back({keyOf(dbf, r, tag.expression, tag.type), uint32_t(r + 1)});
            }
            auto cmp = [&](const mdx::Entry& a, const mdx::Entry& b) {
                return keys::compareKeys(tag.type, bytes(a.key), bytes(b.key), tag.keyLength) < 0;
            };
            std::stable_sort(expected.begin(), expected.end(), cmp);
            if (tag.unique)
                expected.erase(
                    std::unique(expected.begin(), expected.end(),
                                [&](auto& a, auto& b) { return !cmp(a, b) && !cmp(b, a); }),
                    expected.end());
            ASSERT_EQ(forward.size(), expected.size());
            std::vector<uint32_t> gotRecs, wantRecs;
            for (size_t k = 0; k < forward.size(); ++k) {
                // Equal in value (numeric keys of other writers may count digits otherwise).
                EXPECT_EQ(keys::compareKeys(tag.type, bytes(forward[k].key), bytes(expected[k].key),
                                            tag.keyLength),
                          0)
                    << k;
                gotRecs.push_back(forward[k].recno);
                wantRecs.push_back(expected[k].recno);
                // Key search finds the first entry of each key.
                auto c = f->cursor(i);
                ASSERT_TRUE(c.seek(forward[k].key, tag.keyLength, 0));
                EXPECT_EQ(keys::compareKeys(tag.type, bytes(std::string(c.key())),
                                            bytes(forward[k].key), tag.keyLength),
                          0);
                if (k == 0 || cmp(forward[k - 1], forward[k])) {
                    EXPECT_EQ(c.recno(), forward[k].recno);
                }
            }
            std::sort(gotRecs.begin(), gotRecs.end());
            std::sort(wantRecs.begin(), wantRecs.end());
            EXPECT_EQ(gotRecs, wantRecs);
        }
    }
}

TEST(MdxFixtures, KnownFactsOfTheSamples) {
    struct Fact {
        const char* mdx;
        const char* tag;
        std::vector<uint32_t> recnos;       // walk order
        std::vector<std::string> keyHeads;  // leading key bytes, walk order
    };
    const Fact facts[] = {
        // Equal keys in the writer's own order (record 2 before 1), then 13.
        {"siemens-step7/siprom/CHANGELOG.MDX",
         "ACTION_TAG",
         {2, 1, 3},
         {"\x35\x05\x20", "\x35\x05\x20", "\x36\x09\x13"}},
        {"siemens-step7/siprom/CHANGELOG.MDX",
         "ID_TAG",
         {1, 2, 3},
         {"\x35\x05\x10", "\x35\x05\x20", "\x35\x05\x30"}},
        // IDs 2..11 are in records 6..1, 8..11; record 7 is deleted and absent.
        {"siemens-step7/ombstx/offline/00000002/BAUSTEIN.MDX",
         "ID_TAG",
         {6, 5, 4, 3, 2, 1, 8, 9, 10, 11},
         {}},
        {"siemens-step7/YDBs/15940/SYMLIST.MDX", "__OPHIST", {}, {}},
        {"dbase-dos/TEST.MDX", "TEST1", {}, {"0test3", "test1", "test2"}},
        // The digit count of dBase for DOS: field capacity.
        {"dbase-dos/TEST.MDX", "TEST2", {}, {"\x36\x29\x10", "\x36\x29\x15", "\x36\x29\x20"}},
    };
    for (const auto& fact : facts) {
        SCOPED_TRACE(std::string(fact.mdx) + " " + fact.tag);
        auto f = MdxFile::open(kSamples + fact.mdx, false);
        const int t = f->findTag(fact.tag);
        ASSERT_GE(t, 0);
        const auto got = walk(*f, size_t(t), false);
        if (!fact.recnos.empty() || fact.keyHeads.empty()) {
            std::vector<uint32_t> recs;
            for (const auto& e : got) recs.push_back(e.recno);
            EXPECT_EQ(recs, fact.recnos);
        }
        if (!fact.keyHeads.empty()) {
            ASSERT_EQ(got.size(), fact.keyHeads.size());
            for (size_t k = 0; k < got.size(); ++k)
                EXPECT_EQ(got[k].key.substr(0, fact.keyHeads[k].size()), fact.keyHeads[k]) << k;
        }
    }
    auto dos = MdxFile::open(kSamples + "dbase-dos/TEST.MDX", false);
    const auto& t2 = dos->tag(1);
    EXPECT_EQ(t2.expression, "test2");
    EXPECT_EQ(t2.type, keys::KeyType::Numeric);
    // Numeric search by value whatever the stored digit count; a miss lands on the next key.
    auto c = dos->cursor(1);
    ASSERT_TRUE(c.seek(keys::numericKeyFromText("15"), 12));
    EXPECT_EQ(keys::numericKeyValue(bytes(std::string(c.key()))), 15.0);
    ASSERT_TRUE(c.seek(keys::numericKeyFromText("16"), 12));
    EXPECT_EQ(keys::numericKeyValue(bytes(std::string(c.key()))), 20.0);
    EXPECT_FALSE(c.seek(keys::numericKeyFromText("21"), 12));
    // Partial character key.
    auto p = dos->cursor(0);
    ASSERT_TRUE(p.seek("test", 4));
    EXPECT_EQ(p.key().substr(0, 5), "test1");
    ASSERT_TRUE(p.seek("test", 4, 0xFFFFFFFF) == false);
    ASSERT_TRUE(p.seek("0", 1, 1));
    EXPECT_EQ(p.key().substr(0, 5), "test1");
    EXPECT_TRUE(dos->findTag("test1") == 0 && dos->findTag("TEST3") == -1);
    EXPECT_TRUE(mdx::isSingleFieldExpression("test2") &&
                !mdx::isSingleFieldExpression("TYP + NUMMER"));
}

// The unique flag stands twice in a tag header: 0x40 in the key format byte, and bytes 22-23,
// which other writers fill in two forms (0x40 in byte 23, or 0x01 there). A unique tag of a real
// file reads as unique in either form; where the two places disagree the index is damaged.
TEST(MdxFixtures, TheUniqueFlagCountsWhereBothPlacesAgree) {
    std::ifstream in(kSamples + "siemens-step7/siprom/CHANGELOG.MDX", std::ios::binary);
    const std::string original{std::istreambuf_iterator<char>(in), {}};
    size_t header = 0;  // of ID_TAG, the first tag, unique
    for (int i = 3; i >= 0; --i) header = header << 8 | uint8_t(original[544 + i]);
    header *= 512;
    ASSERT_EQ(uint8_t(original[header + 8]), 0x50);
    struct Case {
        const char* what;
        uint8_t format, byte22, byte23;
        bool unique;  // else damaged
    } cases[] = {
        {"as written", 0x50, 0, 0x40, true},
        {"byte 23 = 1", 0x50, 0, 0x01, true},
        {"bytes 22-23 cleared", 0x50, 0, 0, false},
        {"the format byte without 0x40", 0x10, 0, 0x40, false},
        {"the format byte without 0x10", 0x40, 0, 0x40, false},
    };
    dbe::testing::TempDir dir;
    const std::string path = dir.file("CHANGELOG.MDX");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string d = original;
        d[header + 8] = char(c.format);
        d[header + 22] = char(c.byte22);
        d[header + 23] = char(c.byte23);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << d;
        try {
            auto f = MdxFile::open(path, false);
            EXPECT_TRUE(c.unique);
            EXPECT_TRUE(f->tag(0).unique);
            EXPECT_EQ(walk(*f, 0, false).size(), 3u);
        } catch (const Error& e) {
            EXPECT_FALSE(c.unique) << e.what();
            EXPECT_EQ(e.code(), code::IndexCorrupt);
            EXPECT_NE(std::string(e.what()).find("Index: ID_TAG"), std::string::npos) << e.what();
        }
    }
}
