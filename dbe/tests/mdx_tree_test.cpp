// Incremental maintenance against a sorted reference and against a fresh bulk build of the
// same entries; cursors that live through changes; reopening.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <set>

#include "dbe/error.h"
#include "dbe/keys.h"
#include "mdx.h"
#include "temp_dir.h"
#include "mdx_raw_reader.h"

using namespace dbe;
using dbe::mdx::MdxFile;

namespace {

using dbe::testing::TempDir;

// Orders entries the way the tag is expected to walk them. Keys compare through keys::compareKeys
// over len bytes, and the sign flips for a descending tag. Equal keys fall back to ascending recno
// in both directions, so the std::set references below hold exactly the order a cursor walk must
// produce.
struct Order {
    keys::KeyType type;
    size_t len;
    bool descending;
    int keys(const std::string& a, const std::string& b) const {
        // Only the sign of the result is used. Both strings are read as len raw bytes.
        const int c = keys::compareKeys(type, reinterpret_cast<const uint8_t*>(a.data()),
                                        reinterpret_cast<const uint8_t*>(b.data()), len);
        return descending ? -c : c;
    }
    // This is a strict weak order, so std::set can use it. Example: two entries with the same key
    // and recnos 3 and 7 sort 3 before 7, even in a descending tag.
    bool operator()(const mdx::Entry& a, const mdx::Entry& b) const {
        const int c = keys(a.key, b.key);
        return c != 0 ? c < 0 : a.recno < b.recno;
    }
};

struct Case {
    const char* name;
    mdx::TagInfo info;
    // The keys drawn by makeKey number at most distinctKeys, so a small value forces many equal
    // keys that only recno separates.
    int distinctKeys;  // small: many duplicates
    int ops;
};

// Draws v in [0, distinctKeys), and the same v always gives the same key. Numeric keys come from
// the text of (v - distinctKeys/2)/4 with two decimals: distinctKeys 40 and v 3 give "-4.25". Date
// keys: v 0 gives the empty date key, and any other v gives 2451545.0 + v. Char keys start with
// "K" and seven digits of v*7919 % 1000003, padded to keyLength with letter 'a' + v%26. For
// example, v 2 gives "K0015838" followed by 'c's.
std::string makeKey(const Case& c, std::mt19937& rng) {
    const int v = std::uniform_int_distribution<int>(0, c.distinctKeys - 1)(rng);
    if (c.info.type == keys::KeyType::Numeric) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", (v - c.distinctKeys / 2) / 4.0);
        return keys::numericKeyFromText(buf);
    }
    if (c.info.type == keys::KeyType::Date)
        return keys::dateKey(v == 0 ? keys::kEmptyDateKey : 2451545.0 + v);
    char buf[32];
    std::snprintf(buf, sizeof buf, "K%07d", v * 7919 % 1000003);
    std::string k = buf;
    k.resize(c.info.keyLength, static_cast<char>('a' + v % 26));
    return k;
}

// Walks tag forward with seekFirst/next and backward with seekLast/prev. It expects the backward
// list, reversed, to equal the forward one, and returns the forward list. An empty tag gives two
// empty lists.
std::vector<mdx::Entry> walk(const MdxFile& f, size_t tag) {
    std::vector<mdx::Entry> out;
    auto c = f.cursor(tag);
    for (bool ok = c.seekFirst(); ok; ok = c.next())
        out.push_back({std::string(c.key()), c.recno()});
    std::vector<mdx::Entry> back;
    for (bool ok = c.seekLast(); ok; ok = c.prev())
        back.push_back({std::string(c.key()), c.recno()});
    EXPECT_EQ(back.size(), out.size());
    for (size_t i = 0; i < back.size() && i < out.size(); ++i) {
        EXPECT_EQ(back[back.size() - 1 - i].key, out[i].key);
        EXPECT_EQ(back[back.size() - 1 - i].recno, out[i].recno);
    }
    return out;
}

void expectSame(const std::vector<mdx::Entry>& got, const std::vector<mdx::Entry>& want,
                const char* what) {
    // A failed ASSERT here returns from this helper only, not from the calling test. Checking the
    // sizes first keeps the indexed loop in range.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].key, want[i].key) << what << " at " << i;
        ASSERT_EQ(got[i].recno, want[i].recno) << what << " at " << i;
    }
}

// The whole file: tag walks equal to the reference, tree invariants, no block lost.
void checkFile(const std::string& path, const std::vector<mdx::Entry>& want, int* depth = nullptr) {
    // Reads the file from disk through RawReader, apart from MdxFile. This way the check covers
    // what was actually written, not what the open handle holds.
    const std::string d = mdxtest::readAll(path);
    std::set<uint32_t> used;
    // The reader adds every block it visits in tag 0 to used. checkSpace then sets used against
    // the rest of the file.
    mdxtest::RawReader raw(d, 0, used);
    const auto rawEntries = raw.walk();
    ASSERT_EQ(rawEntries.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(rawEntries[i].key, want[i].key) << i;
        ASSERT_EQ(rawEntries[i].recno, want[i].recno) << i;
    }
    mdxtest::checkSpace(d, used);
    // Depth is reported only when asked for. The bulk-build check passes nullptr.
    if (depth) *depth = raw.depth();
}

}  // namespace

TEST(MdxTree, RandomChangesMatchReferenceAndBulkBuild) {
    // Each case gives a tag shape, the number of distinct keys and the number of random
    // operations. Only "unique" has the unique flag set, and only "descending" has the descending
    // flag set.
    const Case cases[] = {
        {"long char keys",
         {"LONGKEY", "NAME + ADDRESS", "", keys::KeyType::Char, 100, false, false},
         700,
         6000},
        {"descending", {"DESC", "NAME", "", keys::KeyType::Char, 100, false, true}, 400, 4000},
        {"numeric, many duplicates",
         {"NUM", "SUMMA", "", keys::KeyType::Numeric, 12, false, false},
         40,
         5000},
        {"date", {"BORN", "BORN", "", keys::KeyType::Date, 8, false, false}, 60, 3000},
        {"unique", {"UNIQ", "CODE", "", keys::KeyType::Char, 100, true, false}, 300, 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("T.MDX");
        // The tag starts empty, so every entry enters through insert and leaves through remove,
        // never through a bulk build.
        auto f = MdxFile::create(path, "T");
        f->addTag(c.info, {});
        const Order order{c.info.type, c.info.keyLength, c.info.descending};
        std::set<mdx::Entry, Order> ref(order);
        // A fixed seed makes every run draw the same operations, so a failure repeats.
        std::mt19937 rng(12345);
        uint32_t nextRec = 1;
        int maxDepth = 0;
        // live holds exactly the entries also in ref. Removals pick from it by index and fill the
        // gap with the last element.
        std::vector<mdx::Entry> live;  // what can be removed
        for (int op = 1; op <= c.ops; ++op) {
            // Grow for the first two thirds, then shrink towards empty.
            const bool grow = op < c.ops * 2 / 3 ? rng() % 4 != 0 : rng() % 4 == 0;
            if (grow || live.empty()) {
                mdx::Entry e{makeKey(c, rng), nextRec++};
                f->insert(0, e.key, e.recno);
                // recno 0 sorts before every real recno, since nextRec starts at 1. So lower_bound
                // finds the first entry with this key, if there is one.
                auto same = ref.lower_bound({e.key, 0});
                const bool present = same != ref.end() && order.keys(same->key, e.key) == 0;
                // In a unique tag, a repeated key leaves ref unchanged. The later walk comparisons
                // therefore require the tag to keep the earlier entry and ignore the new one.
                if (!c.info.unique || !present) {
                    ref.insert(e);
                    live.push_back(e);
                }
            } else {
                const size_t i = rng() % live.size();
                // remove must report true for an entry that is present.
                EXPECT_TRUE(f->remove(0, live[i].key, live[i].recno));
                ref.erase(live[i]);
                live[i] = live.back();
                live.pop_back();
            }
            // Checks every 500 operations and after the last one: the cursor walk, the raw file,
            // and a bulk build of the same entries.
            if (op % 500 == 0 || op == c.ops) {
                const std::vector<mdx::Entry> want(ref.begin(), ref.end());
                expectSame(walk(*f, 0), want, "walk");
                int depth = 0;
                f->flush();  // the open file may be longer on disk than its contents
                checkFile(path, want, &depth);
                maxDepth = std::max(maxDepth, depth);
                // A fresh bulk build of the same entries has the same walk.
                auto fresh = MdxFile::build(dir.file("B.MDX"), "B", {{c.info, want}});
                expectSame(walk(*fresh, 0), want, "bulk");
                // The fresh handle is dropped before its file is read raw, so B.MDX is complete on
                // disk.
                fresh.reset();
                checkFile(dir.file("B.MDX"), want);
            }
        }
        // recno 999999 is never handed out, because nextRec stays far below it. So remove must
        // find nothing and return false.
        EXPECT_FALSE(f->remove(0, makeKey(c, rng), 999999));
        // Removing nearly everything merges the tree back to a single leaf.
        while (live.size() > 5) {
            const size_t i = rng() % live.size();
            ASSERT_TRUE(f->remove(0, live[i].key, live[i].recno));
            ref.erase(live[i]);
            live[i] = live.back();
            live.pop_back();
        }
        f->flush();
        int depth = 0;
        checkFile(path, std::vector<mdx::Entry>(ref.begin(), ref.end()), &depth);
        EXPECT_EQ(depth, 1);
        // Only the non-unique 100-byte char cases are required to have reached depth 3. Numeric
        // and date keys are short, and the unique case holds at most 300 entries.
        if (c.info.type == keys::KeyType::Char && !c.info.unique) {
            EXPECT_GE(maxDepth, 3);
        }
        // Reopen: the same entries, and changes go on (reusing freed blocks).
        f.reset();
        // Reopening reads everything from disk. The inserts that follow check that a reopened file
        // still takes changes.
        f = MdxFile::open(path, true);
        const std::vector<mdx::Entry> want(ref.begin(), ref.end());
        expectSame(walk(*f, 0), want, "reopened");
        for (int i = 0; i < 300; ++i) {
            mdx::Entry e{makeKey(c, rng), nextRec++};
            f->insert(0, e.key, e.recno);
            auto same = ref.lower_bound({e.key, 0});
            // Uses the same unique-key rule as the main loop. live is not kept up to date because
            // no removals follow.
            if (!c.info.unique || same == ref.end() || order.keys(same->key, e.key) != 0)
                ref.insert(e);
        }
        f.reset();
        // Dropping the handle writes it out, so no flush is needed before the raw check.
        checkFile(path, std::vector<mdx::Entry>(ref.begin(), ref.end()));
    }
}

TEST(MdxTree, CursorKeepsItsPlaceWhileTheTagChanges) {
    TempDir dir;
    auto f = MdxFile::create(dir.file("C.MDX"), "C");
    const mdx::TagInfo info{"NAME", "NAME", "", keys::KeyType::Char, 100, false, false};
    f->addTag(info, {});
    const Order order{keys::KeyType::Char, 100, false};
    std::set<mdx::Entry, Order> ref(order);
    std::mt19937 rng(7);
    Case c{"", info, 200, 0};
    uint32_t rec = 1;
    // There are 1500 inserts over 200 distinct keys, so most keys repeat. The cursor's place then
    // depends on recno as well as key.
    for (int i = 0; i < 1500; ++i) {
        mdx::Entry e{makeKey(c, rng), rec++};
        f->insert(0, e.key, e.recno);
        ref.insert(e);
    }
    auto cur = f->cursor(0);
    for (int round = 0; round < 200; ++round) {
        // Put the cursor on a random entry, change the tag around it, then step.
        auto it = ref.begin();
        std::advance(it, rng() % ref.size());
        // Seeking with the full 100-byte key and the recno must land on that exact entry.
        ASSERT_TRUE(cur.seek(it->key, 100, it->recno));
        ASSERT_EQ(cur.recno(), it->recno);
        const mdx::Entry here = *it;
        const bool removeOwn = round % 3 == 0;
        for (int k = 0; k < 20; ++k) {
            if (rng() % 2) {
                mdx::Entry e{makeKey(c, rng), rec++};
                f->insert(0, e.key, e.recno);
                ref.insert(e);
            } else {
                auto victim = ref.begin();
                std::advance(victim, rng() % ref.size());
                // The cursor's own entry is skipped here, so only removeOwn decides whether it
                // goes. A skipped step still counts as one of the 20.
                if (victim->recno == here.recno) continue;
                f->remove(0, victim->key, victim->recno);
                ref.erase(victim);
            }
        }
        if (removeOwn) {
            f->remove(0, here.key, here.recno);
            ref.erase(here);
        }
        const bool forward = round % 2 == 0;
        const bool ok = forward ? cur.next() : cur.prev();
        // Forward: the next entry is the first one greater than here, whether or not here is still
        // present. Backward: it is the last entry less than here, or none when lower_bound is
        // already at the start.
        auto want = ref.upper_bound(here);
        if (!forward) {
            want = ref.lower_bound(here);
            want = want == ref.begin() ? ref.end() : std::prev(want);
        }
        // At either end the cursor reports false, matching ref.end().
        ASSERT_EQ(ok, want != ref.end()) << round;
        if (ok) {
            EXPECT_EQ(cur.key(), want->key) << round;
            EXPECT_EQ(cur.recno(), want->recno) << round;
        }
    }
}

TEST(MdxTree, SecondHandleTakesInChangesOfTheFirst) {
    TempDir dir;
    const std::string path = dir.file("S.MDX");
    auto writer = MdxFile::create(path, "S");
    const mdx::TagInfo info{"NAME", "NAME", "", keys::KeyType::Char, 100, false, false};
    writer->addTag(info, {});
    // The second argument false opens a second handle that only reads. It watches the same file
    // the writer changes.
    auto reader = MdxFile::open(path, false);
    // Nothing has changed since the reader opened, so refresh reports no change.
    EXPECT_FALSE(reader->refresh());
    Case c{"", info, 300, 0};
    std::mt19937 rng(11);
    for (uint32_t r = 1; r <= 2000; ++r) writer->insert(0, makeKey(c, rng), r);
    // The first refresh after the writer's 2000 inserts reports a change. The next one reports
    // none, because the reader is now up to date.
    EXPECT_TRUE(reader->refresh());
    EXPECT_FALSE(reader->refresh());
    const auto want = walk(*writer, 0);
    expectSame(walk(*reader, 0), want, "after refresh");
    // Tags added and deleted elsewhere reload the tag list.
    writer->addTag({"OTHER", "X", "", keys::KeyType::Numeric, 12, false, false},
                   {{keys::numericKey(1), 1}});
    writer->deleteTag("NAME");
    EXPECT_TRUE(reader->refresh());
    // After NAME is deleted, OTHER is the only tag and sits at index 0.
    ASSERT_EQ(reader->tagCount(), 1u);
    EXPECT_EQ(reader->tag(0).name, "OTHER");
    EXPECT_EQ(reader->entries(0).size(), 1u);
}
