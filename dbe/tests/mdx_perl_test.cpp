// An independent reader reads what we write: Perl's XBase module (Debian libdbd-xbase-perl)
// walks our tags through a table and must see the records in our order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "command_output.h"
#include "dbe/keys.h"
#include "mdx.h"
#include "temp_dir.h"

using namespace dbe;
using dbe::mdx::MdxFile;

namespace {

using dbe::testing::TempDir;

// Runs the command and returns what commandOutput gives back for it; the module check and both
// Perl comparisons below go through it.
std::string run(const std::string& cmd) { return dbetest::commandOutput(cmd); }

// One field descriptor for writeDbf: the name (at most 11 bytes fit the descriptor), the dBase
// type letter and the length in bytes.
struct Field {
    const char* name;
    char type;
    uint8_t len;
};

// A dBase IV table with the production-index flag set.
void writeDbf(const std::string& path, const std::vector<Field>& fields,
              const std::vector<std::string>& records) {
    std::string h(32, '\0');
    h[0] = 0x03;
    // Bytes 1-3 hold a fixed last-update stamp, so the output does not depend on when the test
    // runs.
    h[1] = 124, h[2] = 1, h[3] = 1;
    const uint32_t n = uint32_t(records.size());
    for (int i = 0; i < 4; ++i) h[4 + i] = char(n >> (8 * i));
    // Starts at 1 for the deletion-flag byte that begins every record; NAME (100) plus NUM (8)
    // gives 109.
    size_t recLen = 1;
    for (const auto& f : fields) recLen += f.len;
    // A 32-byte file header, one 32-byte descriptor per field and the 0x0D terminator: two fields
    // give 97.
    const size_t headerLen = 32 + 32 * fields.size() + 1;
    h[8] = char(headerLen), h[9] = char(headerLen >> 8);
    h[10] = char(recLen), h[11] = char(recLen >> 8);
    h[28] = 1;
    for (const auto& f : fields) {
        std::string d(32, '\0');
        std::copy_n(f.name, std::strlen(f.name), d.begin());
        d[11] = f.type;
        // The name is copied into a zeroed descriptor without its terminator, so the zeros after
        // it end the name.
        d[16] = char(f.len);
        h += d;
    }
    h += '\x0D';
    // Each record gets a blank flag (not deleted); every record string must be exactly recLen - 1
    // bytes, or the following records are misplaced.
    for (const auto& r : records) h += ' ' + r;
    h += '\x1A';
    std::ofstream(path, std::ios::binary).write(h.data(), std::streamsize(h.size()));
}

std::string pad(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}

}  // namespace

TEST(MdxPerl, PerlXBaseWalksOurTagsInOurOrder) {
    // The one-liner prints 1 only if the XBase module loads; otherwise the test is skipped rather
    // than failed.
    if (run("perl -MXBase -e 'print 1' 2>/dev/null") != "1")
        GTEST_SKIP() << "perl XBase module not installed";
    TempDir dir;
    const int count = 2500;  // the bulk build's radix sort takes over from 2048 keys
    std::vector<std::string> names, nums, records;
    for (int r = 1; r <= count; ++r) {
        char buf[32];
        // 37 and 113 share no factor, so the names cycle through all 113 values: 2500 records give
        // each name 22 or 23 times, and equal keys then order by record number (record 1 gets
        // NAME00037).
        std::snprintf(buf, sizeof buf, "NAME%05d", (r * 37) % 113);  // duplicates
        names.push_back(pad(buf, 100));
        // Values from -500 to 499, right-aligned in 8 columns as an N field stores them; record 1
        // gets 7919 % 1000 - 500 = 419.
        std::snprintf(buf, sizeof buf, "%8d", (r * 7919) % 1000 - 500);
        nums.push_back(buf);
        records.push_back(names.back() + nums.back());
    }
    writeDbf(dir.file("people.dbf"), {{"NAME", 'C', 100}, {"NUM", 'N', 8}}, records);

    // NAME maintained record by record (splits, merges), NUM and NAMEB built in bulk.
    auto f = MdxFile::create(dir.file("people.mdx"), "people");
    // Created empty, so every NAME entry arrives by insert below and the tree grows through splits
    // instead of a bulk build.
    f->addTag({"NAME", "NAME", "", keys::KeyType::Char, 100, false, false}, {});
    std::vector<mdx::Entry> numEntries;
    for (int r = 1; r <= count; ++r)
        numEntries.push_back({keys::numericKeyFromText(nums[r - 1]), uint32_t(r)});
    f->addTag({"NUM", "NUM", "", keys::KeyType::Numeric, 12, false, false}, numEntries);
    // NAMEB: the same keys as NAME, built in bulk.
    std::vector<mdx::Entry> nameEntries;
    for (int r = 1; r <= count; ++r) nameEntries.push_back({names[r - 1], uint32_t(r)});
    f->addTag({"NAMEB", "NAME", "", keys::KeyType::Char, 100, false, false}, nameEntries);
    std::vector<uint32_t> order(count);
    for (int i = 0; i < count; ++i) order[i] = uint32_t(i + 1);
    std::mt19937 rng(5);
    // Inserting in shuffled record order spreads the splits across the tree; removing and
    // reinserting the first 150 of that order then exercises merges, leaving NAME with the same
    // entries as NAMEB.
    std::shuffle(order.begin(), order.end(), rng);
    for (uint32_t r : order) f->insert(0, names[r - 1], r);
    for (int i = 0; i < 150; ++i) f->remove(0, names[order[i] - 1], order[i]);
    for (int i = 0; i < 150; ++i) f->insert(0, names[order[i] - 1], order[i]);

    for (size_t tag = 0; tag < 3; ++tag) {
        SCOPED_TRACE(f->tag(tag).name);
        std::ostringstream want;
        auto c = f->cursor(tag);
        // The expected output is our cursor's record numbers, one per line, in the order our tag
        // holds them.
        for (bool ok = c.seekFirst(); ok; ok = c.next()) want << c.recno() << '\n';
        const std::string script =
            "my $t = XBase->new(q{" + dir.file("people.dbf") +
            "}) or die XBase->errstr;"
            "my $c = $t->prepare_select_with_index([q{" +
            dir.file("people.mdx") + "}, q{" + f->tag(tag).name +
            "}], q{NAME}) or die $t->errstr;"
            "while (my @r = $c->fetch) { print $c->last_fetched + 1, qq{\\n} }";
        // The script adds one to last_fetched to get a record number; stderr is merged so that any
        // Perl error text shows in the mismatch.
        EXPECT_EQ(run("perl -MXBase -e '" + script + "' 2>&1"), want.str());
    }
    // Perl's key search through our branch keys finds our first entry of a key.
    const std::string key = names[41];
    // names[41] is record 42's name, (42*37) % 113 = 85, i.e. NAME00085, a key with many equal
    // entries.
    auto c = f->cursor(0);
    ASSERT_TRUE(c.seek(key, 100, 0));
    const std::string script = "my $t = XBase->new(q{" + dir.file("people.dbf") +
                               "}) or die; my $c = $t->prepare_select_with_index([q{" +
                               dir.file("people.mdx") +
                               "}, q{NAME}], q{NAME}) or die; $c->find_eq(q{" + key +
                               "}); $c->fetch; print $c->last_fetched + 1";
    EXPECT_EQ(run("perl -MXBase -e '" + script + "' 2>&1"), std::to_string(c.recno()));
}
