// Broken index files give Error(IndexCorrupt), never a crash, a hang or a read out of bounds
// (these tests run under AddressSanitizer).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "dbe/error.h"
#include "dbe/keys.h"
#include "mdx.h"
#include "temp_dir.h"
#include "mdx_raw_reader.h"

using namespace dbe;
using dbe::mdx::MdxFile;
using mdxtest::le32;

namespace {

using dbe::testing::TempDir;

// Writes v little-endian, low byte first, into d[off..off+3]. It does not grow d, so every caller
// must aim inside the file as it stands.
void put32(std::string& d, size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[off + i] = char(v >> (8 * i));
}
// Writes the 16-bit value little-endian into d[off] and d[off+1], with the same bounds rule as
// put32.
void put16(std::string& d, size_t off, uint16_t v) {
    d[off] = char(v);
    d[off + 1] = char(v >> 8);
}
// Truncating replaces the whole file with d, so a shorter d leaves no old tail behind; the
// truncation rows depend on this.
void writeAll(const std::string& path, const std::string& d) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(d.data(), std::streamsize(d.size()));
}

// A valid file: a three-level tag of 100-byte keys and a numeric tag.
std::string goodFile(const TempDir& dir) {
    // Each character key is 100 copies of the letter 'A' + r % 26 with the record number appended,
    // then cut back to 100 bytes, which drops the number again. Only 26 distinct keys remain,
    // shared by seven or eight records each; for example, records 1 and 27 both get a key of all
    // 'B'. Numeric keys repeat the 17 values of r % 17.
    std::vector<mdx::Entry> chars, nums;
    for (uint32_t r = 1; r <= 200; ++r) {
        chars.push_back({std::string(100, char('A' + r % 26)) + std::to_string(r), r});
        chars.back().key.resize(100);
        nums.push_back({keys::numericKey(double(r % 17)), r});
    }
    // The file is read back whole as the template that every damage row copies.
    MdxFile::build(dir.file("GOOD.MDX"), "GOOD",
                   {{{"NAME", "NAME", "", keys::KeyType::Char, 100, false, false}, chars},
                    {{"NUM", "NUM", "", keys::KeyType::Numeric, 12, false, false}, nums}});
    return mdxtest::readAll(dir.file("GOOD.MDX"));
}

// The tag table starts at byte 544 with 32-byte slots, and the first four bytes of a slot are a
// block number scaled by 512. For example, tag 1 is read at byte 576, the slot that the
// shared-header row overwrites.
size_t tagHeader(const std::string& d, size_t tag) {
    return size_t(le32(d, 544 + 32 * tag)) * 512;
}
// The first four bytes of a tag header are read as the root's block number.
size_t rootOf(const std::string& d, size_t tag) {
    return size_t(le32(d, tagHeader(d, tag))) * 512;
}
// First item pointer of the node at byte offset node.
size_t child0(const std::string& d, size_t node) {
    // The count at node+0 is not consulted, so this returns a pointer even from an empty or
    // damaged node.
    return size_t(le32(d, node + 8)) * 512;
}
// The right-most child of the branch at byte offset node of tag tag.
size_t lastChild(const std::string& d, size_t tag, size_t node) {
    // Items follow the pointer area at node+8 in strides of the item length stored at tag header
    // +18. With count n, the pointer after the n-th item is the closing one: a count of 3 with
    // 104-byte items reads node+8+312.
    const size_t itemLen = mdxtest::le16(d, tagHeader(d, tag) + 18);
    return size_t(le32(d, node + 8 + le32(d, node) * itemLen)) * 512;
}

// Opens and uses the file as a table would; returns the error code (0: no error).
uint16_t useFile(const std::string& path, bool writable) {
    // Only Error is caught and turned into its code; any other exception or a crash fails the
    // test. The step caps, 100000 forwards and 200000 in total because n carries over into the
    // backward loop, stop a cycle that goes undetected from hanging the test.
    try {
        auto f = MdxFile::open(path, writable);
        for (size_t t = 0; t < f->tagCount(); ++t) {
            auto c = f->cursor(t);
            size_t n = 0;
            for (bool ok = c.seekFirst(); ok && n < 100000; ok = c.next()) ++n;
            for (bool ok = c.seekLast(); ok && n < 200000; ok = c.prev()) ++n;
            const std::string key(f->tag(t).keyLength, 'M');
            if (f->tag(t).type == keys::KeyType::Char) c.seek(key, 3, 0);
            // Writable passes insert and then remove 39 entries under one key of the tag's type,
            // so that node splits and merges reach the damaged nodes.
            if (writable) {
                const std::string k = f->tag(t).type == keys::KeyType::Numeric ? keys::numericKey(5)
                                      : f->tag(t).type == keys::KeyType::Date
                                          ? keys::dateKey(2451545)
                                          : key;
                for (uint32_t r = 1; r < 40; ++r) f->insert(t, k, 1000 + r);
                for (uint32_t r = 1; r < 40; ++r) f->remove(t, k, 1000 + r);
            }
        }
    } catch (const Error& e) {
        return e.code();
    }
    // Reaching this point means every walk, seek and change finished without an error.
    return 0;
}

}  // namespace

TEST(MdxCorrupt, BrokenFilesAreReportedAsCorrupt) {
    TempDir dir;
    const std::string good = goodFile(dir);
    // The undamaged file must pass first, so each failure below can only come from that row's
    // damage.
    ASSERT_EQ(useFile(dir.file("GOOD.MDX"), false), 0);
    struct Row {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    const Row rows[] = {
        {"empty file", [](std::string& d) { d.clear(); }},
        {"shorter than the header", [](std::string& d) { d.resize(1500); }},
        {"truncated in the nodes", [](std::string& d) { d.resize(d.size() - 3000); }},
        {"truncated inside the last block", [](std::string& d) { d.resize(d.size() - 100); }},
        {"unknown version", [](std::string& d) { d[0] = 3; }},
        {"zero block size",
         [](std::string& d) {
             // Both 16-bit fields are zeroed; the next row sets only the field at 22, so the two
             // disagree.
             put16(d, 20, 0);
             put16(d, 22, 0);
         }},
        {"block sizes disagree", [](std::string& d) { put16(d, 22, 512); }},
        {"tag count 200", [](std::string& d) { put16(d, 28, 200); }},
        {"tag header outside the file", [](std::string& d) { put32(d, 544, 100000); }},
        {"tag header in the file header", [](std::string& d) { put32(d, 544, 1); }},
        {"two tags share a header", [](std::string& d) { put32(d, 576, le32(d, 544)); }},
        {"root pointer zero", [](std::string& d) { put32(d, tagHeader(d, 0), 0); }},
        {"unknown key type", [](std::string& d) { d[tagHeader(d, 0) + 9] = 'L'; }},
        {"key length zero", [](std::string& d) { put16(d, tagHeader(d, 0) + 12, 0); }},
        {"key length 200", [](std::string& d) { put16(d, tagHeader(d, 0) + 12, 200); }},
        {"numeric key length 10", [](std::string& d) { put16(d, tagHeader(d, 1) + 12, 10); }},
        {"item length below key length",
         [](std::string& d) { put16(d, tagHeader(d, 0) + 18, 50); }},
        {"node capacity beyond the block",
         [](std::string& d) { put16(d, tagHeader(d, 0) + 14, 60); }},
        {"node capacity zero", [](std::string& d) { put16(d, tagHeader(d, 0) + 14, 0); }},
        {"node pointer outside the file",
         [](std::string& d) { put32(d, rootOf(d, 0) + 8, 0x7FFFFFFF); }},
        {"node pointer into the header", [](std::string& d) { put32(d, rootOf(d, 0) + 8, 2); }},
        {"entry count beyond capacity",
         [](std::string& d) { put32(d, child0(d, child0(d, rootOf(d, 0))), 10); }},
        {"huge entry count", [](std::string& d) { put32(d, rootOf(d, 1), 0xFFFFFFFF); }},
        // A count one off moves the closing pointer: the node changes its kind.
        {"branch count one higher: a leaf above the leaves",
         [](std::string& d) {
             // In this three-level tree the root's right-most child is a branch. One more in its
             // count makes the reader treat its closing pointer as an ordinary item.
             const size_t n = lastChild(d, 0, rootOf(d, 0));
             put32(d, n, le32(d, n) + 1);
         }},
        {"leaf count one lower: a branch at the leaves",
         [](std::string& d) {
             // Following the first pointer twice from the root reaches the left-most leaf of tag
             // 0.
             const size_t n = child0(d, child0(d, rootOf(d, 0)));
             put32(d, n, le32(d, n) - 1);
         }},
        {"leaf count one higher: an entry without a record",
         [](std::string& d) {
             const size_t n = lastChild(d, 1, rootOf(d, 1));
             put32(d, n, le32(d, n) + 1);
         }},
        {"cycle to the root",
         [](std::string& d) { put32(d, child0(d, rootOf(d, 0)) + 8, le32(d, tagHeader(d, 0))); }},
        {"node pointing to itself",
         [](std::string& d) {
             // The block number of the node's own offset, offset / 512, makes it its own first
             // child.
             put32(d, child0(d, rootOf(d, 0)) + 8, uint32_t(child0(d, rootOf(d, 0)) / 512));
         }},
        {"node shared by two parents",
         [](std::string& d) { put32(d, rootOf(d, 0) + 8 + 104, le32(d, rootOf(d, 0) + 8)); }},
        {"node shared by two tags",
         [](std::string& d) { put32(d, tagHeader(d, 1), le32(d, tagHeader(d, 0))); }},
        {"tree deeper than any index",
         [](std::string& d) {
             // A chain of single-child branches through every block of the first tag.
             const uint32_t pages = uint32_t(d.size() / 512);
             // From block 8 in steps of two, each block becomes a branch with count 0 whose only
             // pointer names the block two further on. The condition p + 2 < pages keeps the last
             // pointer inside the file.
             for (uint32_t p = 8; p + 2 < pages; p += 2) {
                 put32(d, size_t(p) * 512, 0);
                 put32(d, size_t(p) * 512 + 8, p + 2);
             }
             // Tag 0 is rooted at the chain's start, and the tag count drops to 1 with slot 1
             // cleared, so the chain is the only tree left.
             put32(d, tagHeader(d, 0), 8);
             put32(d, 544 + 32, 0);
             put16(d, 28, 1);
         }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // A fresh copy per row keeps damage from piling up across rows.
        std::string d = good;
        r.damage(d);
        const std::string path = dir.file("BAD.MDX");
        writeAll(path, d);
        EXPECT_EQ(useFile(path, false), code::IndexCorrupt);
        // The file is rewritten so the writable pass starts from exactly the damaged bytes.
        writeAll(path, d);
        EXPECT_EQ(useFile(path, true), code::IndexCorrupt);
        // An error thrown at open must name the file. If open succeeds because the damage only
        // shows while walking, nothing is checked here.
        try {
            MdxFile::open(path, false);
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("BAD.MDX"), std::string::npos) << e.what();
        }
    }
}

TEST(MdxCorrupt, RandomDamageEndsCleanly) {
    TempDir dir;
    const std::string good = goodFile(dir);
    std::mt19937 rng(99);
    const std::string path = dir.file("FUZZ.MDX");
    size_t opened = 0;
    // 400 rounds with 1 to 4 damaged bytes each, from a fixed seed so failures repeat.
    for (int round = 0; round < 400; ++round) {
        std::string d = good;
        const int hits = 1 + int(rng() % 4);
        for (int h = 0; h < hits; ++h) {
            size_t off;
            switch (rng() % 4) {
                case 0:  // file header and tag table
                    off = rng() % 640;
                    break;
                case 1:  // start of a tag header
                    off = tagHeader(good, rng() % 2) + rng() % 24;
                    break;
                default: {  // a node's count or an item pointer
                    // Picks a 1024-byte-aligned offset from byte 2048 up to the file's end. The
                    // file must be longer than 3072 bytes, or the modulus would be zero.
                    const size_t block = 2048 + (rng() % ((d.size() - 2048) / 1024)) * 1024;
                    // Aims at either the first eight bytes of the block or the first four bytes of
                    // one of its first ten 104-byte items.
                    off =
                        rng() % 2 ? block + rng() % 8 : block + 8 + (rng() % 10) * 104 + rng() % 4;
                }
            }
            // Two thirds of hits write any byte. The rest write 0 to 39, small values that pass as
            // counts or block numbers and so reach deeper checks.
            d[off] = rng() % 3 ? char(rng()) : char(rng() % 40);
        }
        writeAll(path, d);
        const uint16_t c = useFile(path, rng() % 2);
        EXPECT_TRUE(c == 0 || c == code::IndexCorrupt) << round << ": code " << c;
        opened += c == 0;
    }
    // Some damage must leave a usable file, so the test cannot pass by rejecting everything.
    EXPECT_GT(opened, 0u);
}
