// Bulk builds of character tags against a reference sort: keys compared as unsigned bytes
// (in reverse for descending tags), equal keys by record number, the first record of a key
// only in unique tags. Key sets with long shared prefixes, few distinct keys, bytes above
// 0x7F, widths around the eight bytes a sort step takes, input in any record order; built
// into a new file (blocks written in sequence) and into one with free blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "dbe/keys.h"
#include "mdx.h"
#include "mdx_raw_reader.h"
#include "temp_dir.h"

using namespace dbe;
using dbe::mdx::MdxFile;

namespace {

using dbe::testing::TempDir;
using Pairs = std::vector<std::pair<std::string, uint32_t>>;

Pairs reference(std::vector<mdx::Entry> entries, bool descending, bool unique) {
    std::stable_sort(entries.begin(), entries.end(), [&](const mdx::Entry& a, const mdx::Entry& b) {
        // std::string compares char by char as unsigned char (char_traits<char>::lt).
        const int c = a.key.compare(b.key);
        if (c != 0) return descending ? c > 0 : c < 0;
        return a.recno < b.recno;
    });
    Pairs out;
    for (const auto& e : entries) {
        if (unique && !out.empty() && out.back().first == e.key) continue;
        out.push_back({e.key, e.recno});
    }
    return out;
}

}  // namespace

TEST(MdxBulk, CharacterTagsAreBuiltInReferenceOrder) {
    struct Case {
        const char* what;
        uint16_t keyLen;
        bool descending, unique;
        std::function<std::string(std::mt19937&, uint32_t)> key;
    };
    auto digits = [](std::mt19937& rng, int n, unsigned range) {
        std::string s = std::to_string(rng() % range);
        return std::string(size_t(n) - std::min<size_t>(size_t(n), s.size()), '0') + s;
    };
    const Case cases[] = {
        {"address codes and Cyrillic names", 51, false, false,
         [&](std::mt19937& rng, uint32_t) {
             std::string k = digits(rng, 2, 3) + digits(rng, 3, 4) + digits(rng, 3, 3) + "000";
             for (int i = 0; i < 1 + int(rng() % 12); ++i) k += char(0xC0 + rng() % 64);
             k.resize(51, ' ');
             return k;
         }},
        {"the same, descending", 51, true, false,
         [&](std::mt19937& rng, uint32_t) {
             std::string k = digits(rng, 2, 3) + digits(rng, 3, 4);
             for (int i = 0; i < int(rng() % 6); ++i)
                 k += char(rng() % 2 ? 'A' + rng() % 3 : 0xE0 + rng() % 3);
             k.resize(51, ' ');
             return k;
         }},
        {"one byte, few values", 1, false, false,
         [](std::mt19937& rng, uint32_t) { return std::string(1, char(0x7E + rng() % 4)); }},
        {"eight bytes", 8, false, false,
         [&](std::mt19937& rng, uint32_t) { return digits(rng, 8, 300); }},
        {"nine bytes, unique", 9, false, true,
         [&](std::mt19937& rng, uint32_t) { return digits(rng, 9, 500); }},
        {"100 bytes differing in the last", 100, false, false,
         [](std::mt19937& rng, uint32_t) {
             std::string k(100, 'K');
             k[99] = char(0x80 + rng() % 5);
             return k;
         }},
        {"100 bytes, descending, unique", 100, true, true,
         [](std::mt19937& rng, uint32_t) {
             std::string k(100, char(0xFF));
             k[60] = char('a' + rng() % 20);
             k[99] = char(rng() % 3);
             return k;
         }},
        {"all equal", 20, false, false,
         [](std::mt19937&, uint32_t) { return std::string(20, 'Z'); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937 rng(2027);
        std::vector<mdx::Entry> entries;
        const uint32_t n = 3000;  // enough for the radix passes of the sort
        for (uint32_t r = 1; r <= n; ++r) entries.push_back({c.key(rng, r), r});
        std::shuffle(entries.begin(), entries.end(), rng);  // record numbers in any order
        const Pairs want = reference(entries, c.descending, c.unique);
        const mdx::TagInfo info{"T",      "T",      "",          keys::KeyType::Char,
                                c.keyLen, c.unique, c.descending};
        for (bool freeBlocks : {false, true}) {
            SCOPED_TRACE(freeBlocks ? "file with free blocks" : "new file");
            TempDir dir;
            const std::string path = dir.file("B.MDX");
            auto f = MdxFile::create(path, "B");
            if (freeBlocks) {
                f->addTag({"OLD", "OLD", "", keys::KeyType::Char, 30, false, false},
                          std::vector<mdx::Entry>(3000, {std::string(30, 'o'), 1}));
                f->deleteTag("OLD");
            }
            std::string packed;
            std::vector<uint32_t> recnos;
            for (const auto& e : entries) {
                packed += e.key;
                recnos.push_back(e.recno);
            }
            f->addTag(info, packed, recnos);
            Pairs got;
            for (const auto& e : f->entries(0)) got.push_back({e.key, e.recno});
            EXPECT_EQ(got, want);
            f.reset();
            // The independent reader sees the same, in a tree without lost blocks.
            EXPECT_EQ(mdxtest::rawWalk(path), want);
        }
    }
}
