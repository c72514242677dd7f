// Bounded random mutation of the foreign table and index fixtures and of SQL text (seeded, a
// few seconds): reading what comes out must end in success or dbe::Error (run under the
// sanitizers by ./test). Longer runs: the libFuzzer targets of dbe/fuzz.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "fuzz_exercise.h"
#include "table_test_util.h"

namespace fs = std::filesystem;

namespace {

// Works on its own copy of the bytes; an empty input comes back as it is, because the offset below
// is taken modulo the span, which would then be zero.
std::vector<uint8_t> mutate(std::vector<uint8_t> b, std::mt19937& rng) {
    if (b.empty()) return b;
    static const uint8_t special[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0x0D, 0x1A, '*', ' ', '0'};
    // Between 1 and 8 edits per call; each edit draws its span from the current size, so a
    // truncation earlier in the loop narrows the later ones.
    const int edits = 1 + int(rng() % 8);
    for (int i = 0; i < edits; ++i) {
        // Headers, descriptors and tag tables sit in the first kilobytes: hit them more often.
        const size_t span = rng() % 4 ? std::min<size_t>(b.size(), 2048) : b.size();
        const size_t at = rng() % span;
        // Four kinds of edit: a random byte, one flipped bit, a byte from the special list, or
        // (one time in four of the default branch) truncation.
        switch (rng() % 4) {
            case 0:
                b[at] = static_cast<uint8_t>(rng());
                break;
            case 1:
                b[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
                break;
            case 2:
                b[at] = special[rng() % sizeof special];
                break;
            default:
                // Keeping the byte at at means the buffer never becomes empty, so the next edit's
                // modulo stays valid.
                if (rng() % 4 == 0) b.resize(at + 1);  // cut short
                break;
        }
    }
    return b;
}

}  // namespace

TEST(ReliabilityFuzz, MutatedTablesAndIndexesReadToAnEnd) {
    std::vector<fs::path> tables;
    for (const auto& e :
         fs::recursive_directory_iterator(std::string(DK_FIXTURES_DIR) + "/mdx-samples")) {
        std::string ext = e.path().extension().string();
        // The extension is upper-cased so that fixtures named .dbf and .DBF are both collected.
        for (auto& ch : ext) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (ext == ".DBF") tables.push_back(e.path());
    }
    ASSERT_FALSE(tables.empty());
    // The fixed seed repeats the same sequence of files and edits, but how many runs fit before
    // the deadline depends on the machine.
    std::mt19937 rng(4242);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    int runs = 0;
    for (; std::chrono::steady_clock::now() < deadline; ++runs) {
        const fs::path& src = tables[rng() % tables.size()];
        fs::path mdx = src;
        // Only an exact ".dbf" gets ".mdx"; any other spelling, ".DBF" or ".Dbf", looks for
        // ".MDX".
        mdx.replace_extension(src.extension() == ".dbf" ? ".mdx" : ".MDX");
        const bool hasIndex = fs::exists(mdx);
        dbetest::ScratchDir dir;
        const std::string dbfPath = dir.file("T.dbf"), mdxPath = dir.file("T.mdx");
        auto dbf = dbetest::readBytes(src.string());
        std::vector<uint8_t> index =
            hasIndex ? dbetest::readBytes(mdx.string()) : std::vector<uint8_t>{};
        // 0 mutates the table, 1 the index, 2 both; with no index the table is mutated whatever
        // was drawn, so every run changes something.
        const unsigned what = rng() % 3;  // table, index or both mutated
        if (what != 1 || !hasIndex) dbf = mutate(dbf, rng);
        if (what != 0 && hasIndex) index = mutate(index, rng);
        dbefuzz::writeFile(dbfPath, dbf.data(), dbf.size());
        if (hasIndex) dbefuzz::writeFile(mdxPath, index.data(), index.size());
        SCOPED_TRACE(::testing::Message() << "run " << runs << " of " << src.filename());
        dbefuzz::exerciseTable(dbfPath);
        if (hasIndex) dbefuzz::exerciseIndex(mdxPath);
    }
    // At least 21 runs must fit in the four seconds.
    EXPECT_GT(runs, 20);
}

TEST(ReliabilityFuzz, MutatedSqlParsesOrIsRefused) {
    const std::string seeds[] = {
        "UpDate Spis_D32 Set Incl=\"\xE7\"", "SELECT Count(*) Qt From Spis_D32 Where Incl <> \"\"",
        "update SvB_32 set INCL = \"a\"\"b\"", "select count ( * ) from X where Y<>\"\""};
    // sizeof pieces - 1 drops only the literal's implicit terminator, so the explicit NUL byte can
    // still be drawn.
    static const char pieces[] = "\"*()<>=, \t\nSELECTUPDATEFROMWHERECOUNTSET\xE7\x00";
    std::mt19937 rng(99);
    for (int i = 0; i < 5000; ++i) {
        std::string s = seeds[rng() % 4];
        for (int e = 1 + int(rng() % 5); e > 0; --e) {
            // at may equal the size, which lets an insert append at the end; erase and replace
            // need a position inside the string.
            const size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
            const char c = pieces[rng() % (sizeof pieces - 1)];
            switch (rng() % 3) {
                case 0:
                    s.insert(at, 1, c);
                    break;
                case 1:
                    // Removes 1 to 4 characters; std::string::erase stops at the end when fewer
                    // remain.
                    if (at < s.size()) s.erase(at, 1 + rng() % 4);
                    break;
                default:
                    if (at < s.size()) s[at] = c;
                    break;
            }
        }
        dbefuzz::exerciseSql(s);
    }
}
