// Tables in index order: the tags of other dBase software walked through Table, and tags kept
// right by random changes through two cursors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>

#include "dbe/cp1251.h"
#include "dbe/error.h"
#include "dbe/file.h"
#include "dbe/keys.h"
#include "dbe/table.h"
#include "mdx.h"
#include "mdx_sample_dbf.h"
#include "reliability_util.h"
#include "shared_table.h"
#include "table_test_util.h"

using namespace dbe;

namespace {

const std::string kSamples = std::string(DK_FIXTURES_DIR) + "/mdx-samples/";

// Views the string's bytes as the unsigned buffer that keys::compareKeys takes. The pointer stays
// valid only while s is alive and unchanged.
const uint8_t* bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// Copies a sample table with its index (and memo) into dir; returns the .dbf copy.
std::string copySample(const dbetest::ScratchDir& dir, const std::string& dbf) {
    // Copies the .dbt and .mdx companions first, when resolveCaseInsensitive finds them (an empty
    // result means there is none). The .dbf is copied last, and its path in dir is returned.
    const std::string src = kSamples + dbf;
    for (const char* ext : {".dbt", ".mdx"}) {
        const std::string other = resolveCaseInsensitive(replaceExtension(src, ext));
        if (!other.empty()) std::filesystem::copy_file(other, dir.file(fileNameOf(other)));
    }
    std::filesystem::copy_file(src, dir.file(fileNameOf(src)));
    return dir.file(fileNameOf(src));
}

// Collects record numbers in the current index order until eof or bof. The backward walk is
// reversed, so for a consistent index both directions return the same vector.
std::vector<uint32_t> walk(Table& t, bool backward) {
    std::vector<uint32_t> out;
    if (backward) {
        for (t.last(); !t.bof(); t.prior()) out.push_back(t.recNo());
        std::reverse(out.begin(), out.end());
    } else {
        for (t.first(); !t.eof(); t.next()) out.push_back(t.recNo());
    }
    return out;
}

// Runs f and returns the code of a thrown dbe Error, or 0 when nothing was thrown. Exceptions of
// any other type pass through.
template <class F>
uint16_t errorCode(F&& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.code();
    }
    return 0;
}

}  // namespace

// For each sample and tag, checks four things: the forward and backward walks agree, keys never
// decrease, the set of records matches what the tag should admit, and findKey lands on a matching
// key.
TEST(IndexTable, EveryTagOfEverySampleWalksInKeyOrderThroughTable) {
    const char* const tables[] = {
        "siemens-step7/siprom/CHANGELOG.DBF",
        "siemens-step7/siprom/SIPROM.DBF",
        "siemens-step7/YDBs/15940/SYMLIST.DBF",
        "siemens-step7/ombstx/offline/00000002/BAUSTEIN.DBF",
        "siemens-step7/XUTILS/listen/XR000001.DBF",
        "dbase-dos/TEST.DBF",
    };
    for (const char* name : tables) {
        SCOPED_TRACE(name);
        dbetest::ScratchDir dir;
        const std::string path = copySample(dir, name);
        const dbetest::MiniDbf dbf(path);
        Table t;
        t.setTableName(path);
        t.setReadOnly(true);
        // The tag names are read before open(), from the companion index.
        const std::vector<std::string> tags = t.indexNames();
        ASSERT_FALSE(tags.empty());
        // Opens the index file directly to get each tag's expression, type, key length, FOR text
        // and unique flag, which the checks below recompute from.
        auto mdx =
            mdx::MdxFile::open(resolveCaseInsensitive(replaceExtension(path, ".mdx")), false);
        for (const std::string& tag : tags) {
            SCOPED_TRACE(tag);
            const mdx::TagInfo& info = mdx->tag(size_t(mdx->findTag(tag)));
            std::string lower = tag;  // letter case of tag names does not matter
            for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
            t.setIndexName(lower);
            t.open();
            const auto forward = walk(t, false);
            // Reversing the backward walk must give the forward walk, and the record count must
            // equal the number of records the walk visits.
            EXPECT_EQ(walk(t, true), forward);
            EXPECT_EQ(t.recordCount(), forward.size());
            // Keys computed from the table's own bytes never go down along the walk.
            std::vector<std::string> keys;
            // Record numbers are 1-based, while dbf.records is 0-based, hence r - 1.
            for (uint32_t r : forward)
                keys.push_back(dbetest::keyOf(dbf, r - 1, info.expression, info.type));
            for (size_t k = 1; k < keys.size(); ++k)
                EXPECT_LE(keys::compareKeys(info.type, bytes(keys[k - 1]), bytes(keys[k]),
                                            info.keyLength),
                          0)
                    << k;
            // Exactly the live records the FOR condition admits (the first of a key when unique).
            std::vector<uint32_t> want;
            // Holds the keys already admitted. On a unique tag, a later record whose key compares
            // equal to one of them is skipped, so of records 2 and 7 with equal keys only 2 is
            // expected.
            std::vector<std::string> seen;
            for (size_t r = 0; r < dbf.records.size(); ++r) {
                // A '*' in the first record byte marks a deleted record. A FOR text of exactly
                // .FALSE. admits nothing; any other FOR text is treated here as admitting every
                // live record.
                if (dbf.records[r][0] == '*' || info.forExpression == ".FALSE.") continue;
                const std::string k = dbetest::keyOf(dbf, r, info.expression, info.type);
                if (info.unique && std::any_of(seen.begin(), seen.end(), [&](const std::string& s) {
                        return keys::compareKeys(info.type, bytes(s), bytes(k), info.keyLength) ==
                               0;
                    }))
                    continue;
                seen.push_back(k);
                want.push_back(uint32_t(r + 1));
            }
            auto got = forward;
            // The walk is in key order, while want is built in ascending record order, so the walk
            // is sorted before comparing.
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, want);
            // Every record is found by its key (the first of equal keys in index order).
            bool found = false;
            // The lookup is only tried on Char tags with at least one record. Otherwise, and when
            // findKey throws NotSupported, the check is skipped.
            const uint16_t code = forward.empty() || info.type != keys::KeyType::Char
                                      ? code::NotSupported
                                      : errorCode([&] { found = t.findKey({keys.back()}); });
            if (code != code::NotSupported) {  // expressions that are no fields joined by '+'
                EXPECT_EQ(code, 0);
                EXPECT_TRUE(found);
                // The record found must carry an equal key, though with duplicate keys it need not
                // be the record the key was taken from.
                EXPECT_EQ(keys::compareKeys(
                              info.type, bytes(keys.back()),
                              bytes(dbetest::keyOf(dbf, t.recNo() - 1, info.expression, info.type)),
                              info.keyLength),
                          0);
            }
            // The table is closed before the next tag is set.
            t.close();
        }
    }
}

// Reading a table changes none of its files, whatever the table object's mode: bytes 48-55 of
// a dBase for DOS index header hold that program's own values, and trailing room is not ours.
TEST(IndexTable, ReadingASampleLeavesItsFilesByteForByte) {
    // The three modes tried are: read-only shared, writable shared, and writable exclusive.
    struct Mode {
        bool readOnly, exclusive;
    };
    for (const char* name : {"dbase-dos/TEST.DBF", "siemens-step7/siprom/SIPROM.DBF"}) {
        for (const Mode m : {Mode{true, false}, Mode{false, false}, Mode{false, true}}) {
            SCOPED_TRACE(testing::Message() << name << (m.readOnly ? " read-only" : "")
                                            << (m.exclusive ? " exclusive" : " shared"));
            dbetest::ScratchDir dir;
            const std::string path = copySample(dir, name);
            const std::string mdxPath = resolveCaseInsensitive(replaceExtension(path, ".mdx"));
            const auto dbfBefore = dbetest::readBytes(path);
            const auto mdxBefore = dbetest::readBytes(mdxPath);
            {
                Table t;
                t.setTableName(path);
                t.setReadOnly(m.readOnly);
                t.setExclusive(m.exclusive);
                const std::vector<std::string> tags = t.indexNames();
                ASSERT_FALSE(tags.empty());
                t.setIndexName(tags.front());
                t.open();
                EXPECT_FALSE(walk(t, false).empty());
                t.close();
            }
            EXPECT_EQ(dbetest::readBytes(path), dbfBefore);
            EXPECT_EQ(dbetest::readBytes(mdxPath), mdxBefore);
        }
    }
}

TEST(IndexTable, DeleteAndRecallFollowTheForCondition) {
    // BAUSTEIN: both tags FOR .NOT. DELETED(); deleting removes the key, recalling adds it.
    dbetest::ScratchDir dir;
    const std::string path = copySample(dir, "siemens-step7/ombstx/offline/00000002/BAUSTEIN.DBF");
    const std::string mdxPath = resolveCaseInsensitive(replaceExtension(path, ".mdx"));
    Table t;
    t.setTableName(path);
    t.setIndexName("id_tag");
    t.open();
    // The sample's id_tag order; record 7 is absent because it is deleted in the sample file.
    EXPECT_EQ(walk(t, false), (std::vector<uint32_t>{6, 5, 4, 3, 2, 1, 8, 9, 10, 11}));
    t.first();
    // The second record in index order is record 5.
    t.next();  // record 5
    t.deleteRecord();
    // After deleting, the cursor stands on the next record in index order, because 5 has left the
    // tag.
    EXPECT_EQ(t.recNo(), 4u);
    EXPECT_EQ(walk(t, false), (std::vector<uint32_t>{6, 4, 3, 2, 1, 8, 9, 10, 11}));
    t.close();
    {
        // Reads the index file directly after close and checks that no tag still holds an entry
        // for record 5.
        auto f = mdx::MdxFile::open(mdxPath, false);
        for (size_t tag = 0; tag < f->tagCount(); ++tag)
            for (const auto& e : f->entries(tag)) EXPECT_NE(e.recno, 5u);
    }
    {
        auto shared = SharedTable::acquire(path, true);
        shared->setDeleted(5, false);
        shared->setDeleted(7, false);  // deleted by its writer: the key comes back too
        shared->release(true);
    }
    // After reopening, records 5 and 7 are back in their key positions.
    t.open();
    EXPECT_EQ(walk(t, false), (std::vector<uint32_t>{7, 6, 5, 4, 3, 2, 1, 8, 9, 10, 11}));
    // Switching the tag on an open table; the record count is then 11 under TYPNUMBER_.
    t.setIndexName("TYPNUMBER_");
    EXPECT_EQ(t.recordCount(), 11u);
}

TEST(IndexTable, RandomChangesThroughTwoCursorsKeepEveryTagRight) {
    dbetest::ScratchDir dir;
    const std::string path = dir.file("SPIS.dbf");
    {
        Table c;
        c.setTableName(path);
        c.createTable({{"NAME", LogicalType::Char, 20},
                       {"NOM", LogicalType::Int32},
                       {"D", LogicalType::Date}});
        // D is never set in this test, so the DTOS part of the name key is eight spaces, as the
        // reference below builds it.
        c.addIndex("NAMEX", "UPPER(NAME)+DTOS(D)");
        c.addIndex("NOMX", "NOM");
    }
    struct Rec {
        std::string name;
        int nom;
        bool deleted;
    };
    // Maps each record number to the name, number and deleted flag the table is expected to hold.
    std::map<uint32_t, Rec> model;
    // A fixed seed makes every run perform the same sequence of operations.
    std::mt19937 rng(20261215);
    auto randomName = [&] {
        // The heads mix high bytes, both letter cases and leading spaces, so uppercasing and byte
        // order are exercised.
        static const char* const heads[] = {"\xE8\xE2\xE0\xED", "\xCF\xC5\xD2\xD0", "ivan", "Olga",
                                            "  x"};
        // Suffixes from 0 to 399 make names repeat, which gives duplicate keys in NAMEX.
        return std::string(heads[rng() % 5]) + std::to_string(rng() % 400);
    };
    Table a, b;
    a.setTableName(path);
    a.setIndexName("NOMX");
    b.setTableName(path);
    b.setIndexName("namex");
    a.open();
    b.open();
    int nextNom = 1;
    // Builds the expected entries of a tag: keys made the way the tag makes them, ordered by key
    // and then by record number. For example, two records named ivan5 at 3 and 9 sort as 3 then 9.
    auto reference = [&](bool byName, bool withDeleted) {
        std::vector<std::pair<std::string, uint32_t>> keyed;
        for (const auto& [r, rec] : model) {
            if (rec.deleted && !withDeleted) continue;
            std::string k;
            if (byName) {
                k = cp1251::upper(rec.name);
                // The name is padded to the 20-character field width, followed by eight spaces for
                // the empty date.
                k.resize(20, ' ');
                k += "        ";
            } else {
                k = keys::numericKeyFromText(std::to_string(rec.nom));
            }
            keyed.push_back({k, r});
        }
        std::sort(keyed.begin(), keyed.end(), [&](const auto& x, const auto& y) {
            const int c = byName ? x.first.compare(y.first)
                                 : keys::compareNumeric(bytes(x.first), bytes(y.first));
            return c != 0 ? c < 0 : x.second < y.second;
        });
        return keyed;
    };
    // Walks through Table leave deleted records out, so both cursors are compared, in both
    // directions, with the reference built without deleted records.
    auto check = [&] {
        for (bool byName : {true, false}) {
            Table& t = byName ? b : a;
            std::vector<uint32_t> want;
            for (const auto& e : reference(byName, false)) want.push_back(e.second);
            EXPECT_EQ(walk(t, false), want);
            EXPECT_EQ(walk(t, true), want);
        }
    };
    // The first 600 operations append. After that, kinds 0 to 4 append, 5 to 7 edit one field, and
    // 8 and 9 delete.
    for (int op = 0; op < 4000; ++op) {
        Table& t = rng() % 2 ? a : b;
        const int kind = op < 600 ? 0 : int(rng() % 10);
        std::vector<uint32_t> live;
        for (const auto& [r, rec] : model)
            if (!rec.deleted) live.push_back(r);
        // An empty live list also forces an append, since edits and deletes need a target.
        if (kind < 5 || live.empty()) {
            const Rec rec{randomName(), nextNom++, false};
            t.append();
            t.field("NAME").setAsString(rec.name);
            t.field("NOM").setAsInteger(rec.nom);
            t.post();
            // The model is keyed by the record number the post assigned.
            model[t.recNo()] = rec;
            continue;
        }
        const Rec& target = model[live[rng() % live.size()]];
        // findKey on a name prefix can land on another record with the same name, so the record
        // actually reached is taken from recNo() rather than from target.
        if (&t == &a)
            ASSERT_TRUE(a.findKey({std::to_string(target.nom)}));
        else
            ASSERT_TRUE(b.findKey({cp1251::upper(target.name)}));
        const uint32_t r = t.recNo();
        // Whatever record the search reached must be live.
        ASSERT_FALSE(model[r].deleted);
        if (kind < 8) {
            t.edit();
            if (rng() % 2) {
                model[r].name = randomName();
                t.field("NAME").setAsString(model[r].name);
            } else {
                model[r].nom = nextNom++;
                t.field("NOM").setAsInteger(model[r].nom);
            }
            t.post();
            // After the post, the cursor stays on the edited record even though its key moved.
            EXPECT_EQ(t.recNo(), r);
        } else {
            t.deleteRecord();
            model[r].deleted = true;
        }
        // The other cursor moves on from where it stood, whatever changed under it.
        Table& other = &t == &a ? b : a;
        // The other cursor moves on over entries that may have changed; only the periodic and
        // final checks judge it.
        other.next();
        // A full check runs after every 1000th operation.
        if (op % 1000 == 999) check();
    }
    check();
    a.close();
    b.close();

    // The maintained tags hold the same entries as a fresh bulk build and as a sorted list
    // (deleted records included: the tags have no FOR condition).
    const std::string mdxPath = resolveCaseInsensitive(replaceExtension(path, ".mdx"));
    std::vector<std::vector<mdx::Entry>> maintained;
    {
        auto f = mdx::MdxFile::open(mdxPath, false);
        // Tag 0 is compared with the name reference and tag 1 with the number reference, in the
        // order the tags were added.
        for (size_t tag = 0; tag < 2; ++tag) maintained.push_back(f->entries(tag));
    }
    for (size_t tag = 0; tag < 2; ++tag) {
        const auto want = reference(tag == 0, true);
        ASSERT_EQ(maintained[tag].size(), want.size());
        for (size_t k = 0; k < want.size(); ++k) {
            EXPECT_EQ(maintained[tag][k].recno, want[k].second) << k;
            // Keys are compared as strings only for the name tag; the number tag is checked by
            // record order alone.
            if (tag == 0) {
                EXPECT_EQ(maintained[tag][k].key, want[k].first) << k;
            }
        }
    }
    // Dropping and re-adding both tags yields a bulk build, whose entries must equal the
    // incrementally maintained ones key for key.
    Table s;
    s.setTableName(path);
    s.deleteIndex("NAMEX");
    s.deleteIndex("NOMX");
    s.addIndex("NAMEX", "UPPER(NAME)+DTOS(D)");
    s.addIndex("NOMX", "NOM");
    auto fresh = mdx::MdxFile::open(mdxPath, false);
    for (size_t tag = 0; tag < 2; ++tag) {
        const auto built = fresh->entries(tag);
        ASSERT_EQ(built.size(), maintained[tag].size());
        for (size_t k = 0; k < built.size(); ++k) {
            EXPECT_EQ(built[k].key, maintained[tag][k].key);
            EXPECT_EQ(built[k].recno, maintained[tag][k].recno);
        }
    }
}
