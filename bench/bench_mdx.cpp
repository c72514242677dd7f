// Production index figures: bulk build of 1 000 000 random 51-byte character keys against
// std::sort of the same keys in memory, opening (full validation), key search, walking,
// incremental maintenance of two tags, and edits in a long run of one key stored in record
// order and reversed (as other software may leave it). Usage: bench_mdx [folder for the files]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "mdx.h"

using namespace dbe;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::string randomKey(std::mt19937_64& rng, size_t len) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 \xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8";
    std::string k(len, ' ');
    // Keys of real tables share long prefixes and end in blanks: vary the first 30 bytes.
    for (size_t i = 0; i < 30 && i < len; ++i) k[i] = alphabet[rng() % (sizeof alphabet - 1)];
    return k;
}

// 1 000 edits, each moving a record out of a run of 200 000 entries of one key to another key;
// the run in record order, and reversed in the file (by hand, as other software leaves it).
void equalKeyRun(const std::string& path) {
    const uint32_t run = 200000;
    const int edits = 1000;
    const std::string key(20, 'A'), other(20, 'B');
    const mdx::TagInfo info{"NAME", "NAME", "", keys::KeyType::Char, 20, false, false};
    for (bool reversed : {false, true}) {
        std::vector<mdx::Entry> entries;
        for (uint32_t r = 1; r <= run; ++r) entries.push_back({key, r});
        mdx::MdxFile::build(path, "RUN", {{info, std::move(entries)}}).reset();
        if (reversed) {
            std::string d;
            {
                std::ifstream in(path, std::ios::binary);
                d.assign(std::istreambuf_iterator<char>(in), {});
            }
            auto u32 = [&](size_t o) {
                return uint32_t(uint8_t(d[o])) | uint32_t(uint8_t(d[o + 1])) << 8 |
                       uint32_t(uint8_t(d[o + 2])) << 16 | uint32_t(uint8_t(d[o + 3])) << 24;
            };
            // Every block after the tag header is a node of the tag; leaves end in pointer 0.
            const size_t itemLen = 24;
            for (size_t b = 6 * 512; b + 1024 <= d.size(); b += 1024) {
                const uint32_t n = u32(b);
                if (u32(b + 8 + n * itemLen) != 0) continue;
                for (uint32_t i = 0; i < n; ++i) {
                    const size_t o = b + 8 + i * itemLen;
                    const uint32_t r = run + 1 - u32(o);
                    for (int k = 0; k < 4; ++k) d[o + k] = char(r >> (8 * k));
                }
            }
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                .write(d.data(), std::streamsize(d.size()));
        }
        auto f = mdx::MdxFile::open(path, true);
        std::mt19937 rng(5);
        std::vector<uint32_t> recs(run);
        for (uint32_t r = 0; r < run; ++r) recs[r] = r + 1;
        std::shuffle(recs.begin(), recs.end(), rng);
        double first = 0;
        auto t0 = Clock::now();
        for (int i = 0; i < edits; ++i) {
            f->remove(0, key, recs[size_t(i)]);
            f->insert(0, other, recs[size_t(i)]);
            if (i == 0) first = since(t0);
        }
        std::printf("%d edits in a %u-entry run of one key, %s: %.3f s (the first %.3f s)\n", edits,
                    run, reversed ? "reversed" : "in record order", since(t0), first);
        f.reset();
        std::filesystem::remove(path);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir = argc > 1 ? argv[1] : std::filesystem::temp_directory_path();
    const std::string path = (dir / "BENCH.MDX").string();
    const size_t n = 1000000, keyLen = 51;
    std::mt19937_64 rng(2024);
    std::vector<mdx::Entry> entries;
    entries.reserve(n);
    for (size_t i = 0; i < n; ++i) entries.push_back({randomKey(rng, keyLen), uint32_t(i + 1)});

    std::vector<std::string> plain;
    for (const auto& e : entries) plain.push_back(e.key);
    auto t0 = Clock::now();
    std::sort(plain.begin(), plain.end());
    const double sortSecs = since(t0);

    const mdx::TagInfo info{
        "RRTNNMX", "UPPER(FIO)+DTOS(BORN)", "", keys::KeyType::Char, uint16_t(keyLen), false,
        false};
    std::vector<mdx::Entry> copy = entries;
    t0 = Clock::now();
    {
        auto f = mdx::MdxFile::create(path, "BENCH");
        f->addTag(info, std::move(copy));
    }
    const double buildSecs = since(t0);
    std::printf(
        "bulk build, %zu keys of %zu bytes: %.3f s; std::sort of the same keys: %.3f s; ratio "
        "%.2f\n",
        n, keyLen, buildSecs, sortSecs, buildSecs / sortSecs);
    std::printf("index file: %.1f MB\n", double(std::filesystem::file_size(path)) / 1e6);

    t0 = Clock::now();
    auto f = mdx::MdxFile::open(path, true);
    std::printf("open with full validation: %.3f s\n", since(t0));

    const size_t searches = 100000;
    std::vector<std::string> probes;
    for (size_t i = 0; i < searches; ++i)
        probes.push_back(i % 2 ? entries[rng() % n].key : randomKey(rng, keyLen));
    auto cursor = f->cursor(0);
    size_t hits = 0;
    t0 = Clock::now();
    for (const auto& p : probes) hits += cursor.seek(p, keyLen, 0) && cursor.key() == p;
    const double searchSecs = since(t0);
    std::printf("%zu key searches (half of them hits, %zu found): %.3f us each\n", searches, hits,
                searchSecs / double(searches) * 1e6);
    t0 = Clock::now();
    size_t partialHits = 0;
    for (const auto& p : probes) partialHits += cursor.seek(p.substr(0, 3), 3, 0);
    std::printf("%zu partial key searches (3 bytes): %.3f us each\n", searches,
                since(t0) / double(searches) * 1e6);

    t0 = Clock::now();
    size_t walked = 0;
    for (bool ok = cursor.seekFirst(); ok; ok = cursor.next()) ++walked;
    std::printf("walk of %zu entries: %.3f s\n", walked, since(t0));

    // Appending records to a table with two tags: one entry per tag per record.
    f->addTag({"SUMMA", "SUMMA", "", keys::KeyType::Numeric, 12, false, false}, {});
    const size_t appends = 200000;
    std::vector<std::string> newNames, newSums;
    for (size_t i = 0; i < appends; ++i) {
        newNames.push_back(randomKey(rng, keyLen));
        newSums.push_back(keys::numericKey(double(rng() % 100000) / 100.0));
    }
    t0 = Clock::now();
    for (size_t i = 0; i < appends; ++i) {
        const uint32_t rec = uint32_t(n + i + 1);
        f->insert(0, newNames[i], rec);
        f->insert(1, newSums[i], rec);
    }
    const double insertSecs = since(t0);
    std::printf("%zu appends with two tags maintained: %.3f s (%.2f us per record)\n", appends,
                insertSecs, insertSecs / double(appends) * 1e6);
    t0 = Clock::now();
    for (size_t i = 0; i < appends; ++i) f->remove(0, entries[i * 5].key, entries[i * 5].recno);
    const double removeSecs = since(t0);
    std::printf("%zu removes: %.3f s (%.2f us each)\n", appends, removeSecs,
                removeSecs / double(appends) * 1e6);
    f.reset();
    std::filesystem::remove(path);

    equalKeyRun((dir / "RUN.MDX").string());
    return 0;
}
