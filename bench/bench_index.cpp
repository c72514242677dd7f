// Index figures through the table layer: bulk build of the single street tag on 1 000 000
// records against std::sort of the same keys, then deleting five tags of that table one by one,
// the five settlement tags on 1 000 000 records,
// 200 000 appends with two tags maintained, and 100 000 random key searches.
// Usage: bench_index [folder for the files]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dbe/table.h"
#include "expr.h"
#include "production_index.h"
#include "shared_table.h"

using namespace dbe;
using Clock = std::chrono::steady_clock;

namespace {

// Returns the seconds elapsed since t0 on the steady clock.
double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Returns an n-digit, zero-padded number below range, e.g. n = 3 and range = 40 give "000" to
// "039".
std::string digits(std::mt19937_64& rng, int n, int range) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", n, int(rng() % uint64_t(range)));
    return buf;
}

// A name of Cyrillic words in mixed case, blank-padded to width.
std::string name(std::mt19937_64& rng, size_t width) {
    std::string s;
    // A name has one to three words of 3 to 10 letters each. resize then pads it with blanks to
    // width, or cuts a longer one.
    const int words = 1 + int(rng() % 3);
    for (int w = 0; w < words; ++w) {
        if (w) s += ' ';
        const int len = 3 + int(rng() % 8);
        for (int i = 0; i < len; ++i) {
            unsigned char c = static_cast<unsigned char>(0xE0 + rng() % 32);  // а-я
            if (i == 0) c = static_cast<unsigned char>(c - 32);               // А-Я
            s += static_cast<char>(c);
        }
    }
    s.resize(width, ' ');
    return s;
}

struct Col {
    const char* name;
    int width;
};

// A table of character fields filled with n generated records; returns its path.
std::string makeTable(const std::string& path, const std::vector<Col>& cols, uint32_t n,
                      uint64_t seed) {
    Table t;
    t.setTableName(path);
    std::vector<FieldDef> defs;
    // Every field is a Char field of the given width.
    for (const auto& c : cols) defs.push_back({c.name, LogicalType::Char, c.width});
    t.createTable(defs);
    // Records are written straight through SharedTable, below Table's field layer, one
    // appendRecord per record.
    auto shared = SharedTable::acquire(path, true);
    std::mt19937_64 rng(seed);
    std::vector<uint8_t> rec(shared->recordLen());
    for (uint32_t r = 0; r < n; ++r) {
        // A record is a blank byte 0 followed by the fields in order. Each generator returns
        // exactly c.width characters, so the memcpy fills the field.
        rec[0] = ' ';
        size_t off = 1;
        for (const auto& c : cols) {
            std::string v;
            // NAME gets a generated name, KODREG two digits below 90, other KOD* fields digits
            // below 40, and every other field digits below 1000.
            if (std::strcmp(c.name, "NAME") == 0)
                v = name(rng, size_t(c.width));
            else if (std::strcmp(c.name, "KODREG") == 0)
                v = digits(rng, 2, 90);
            else if (std::strncmp(c.name, "KOD", 3) == 0)
                v = digits(rng, c.width, 40);
            else
                v = digits(rng, c.width, 1000);
            std::memcpy(&rec[off], v.data(), size_t(c.width));
            off += size_t(c.width);
        }
        shared->appendRecord(rec.data());
    }
    shared->release(true);
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir = argc > 1 ? argv[1] : std::filesystem::temp_directory_path();
    const uint32_t n = 1000000;

    // K5ULI: the single tag RRTNNMX.
    const std::string uli = (dir / "K5ULI.dbf").string();
    const std::string uliExpr = "KODREG+KODRAI+KODTOW+KODNAS+UPPER(NAME)";
    makeTable(uli,
              {{"NAME", 40},
               {"TIP", 3},
               {"KODREG", 2},
               {"KODRAI", 3},
               {"KODTOW", 3},
               {"KODNAS", 3},
               {"KODULI", 4},
               {"PINDEX", 6},
               {"GNINMB", 4}},
              n, 1);
    std::vector<std::string> keys;
    {
        auto shared = SharedTable::acquire(uli, false);
        // The keys are computed with the same expression the tag is built from, reading records 1
        // to n.
        const auto key = expr::KeyExpr::compile(uliExpr, fieldInfos(shared->fields()));
        std::vector<uint8_t> rec(shared->recordLen());
        keys.resize(n);
        for (uint32_t r = 1; r <= n; ++r) {
            shared->readRecord(r, rec.data());
            key.evaluate(rec.data(), keys[r - 1]);
        }
        shared->release(false);
    }
    // Best of three runs each: the machine is shared.
    double sortSecs = 1e9, buildSecs = 1e9;
    Table t;
    t.setTableName(uli);
    for (int run = 0; run < 3; ++run) {
        // Each run sorts a fresh copy of the unsorted keys, so every sort does the same work.
        std::vector<std::string> sorted = keys;
        auto t0 = Clock::now();
        std::sort(sorted.begin(), sorted.end());
        sortSecs = std::min(sortSecs, since(t0));
        // The copy is freed before the build, so its memory is not held while the tag is built.
        sorted = {};
        // The tag from the previous run is deleted before rebuilding; on run 0 there is none yet.
        if (run > 0) t.deleteIndex("RRTNNMX");
        t0 = Clock::now();
        t.addIndex("RRTNNmX", uliExpr);
        buildSecs = std::min(buildSecs, since(t0));
    }
    std::printf("K5ULI RRTNNMX, %u records (%zu-byte keys):\n", n, keys[0].size());
    std::printf("  std::sort of the keys         %7.3f s\n", sortSecs);
    std::printf("  Table::addIndex (bulk build)  %7.3f s  = %.2fx the sort\n", buildSecs,
                buildSecs / sortSecs);

    // Key search: whole keys of existing records, split into their five fields.
    t.setIndexName("RRTNNMX");
    t.open();
    std::mt19937_64 rng(7);
    const int searches = 100000;
    std::vector<std::vector<std::string>> probes;
    for (int i = 0; i < searches; ++i) {
        // Each key is split at offsets 0, 2, 5 and 8 into KODREG, KODRAI, KODTOW and KODNAS (2 + 3
        // + 3 + 3 bytes), with the rest, from offset 11, being UPPER(NAME).
        const std::string& k = keys[rng() % n];
        probes.push_back(
            {k.substr(0, 2), k.substr(2, 3), k.substr(5, 3), k.substr(8, 3), k.substr(11)});
    }
    int hits = 0;
    auto t0 = Clock::now();
    for (const auto& p : probes) hits += t.findKey(p) ? 1 : 0;
    const double findSecs = since(t0);
    std::printf("  %d findKey calls (%d hits)  %7.3f s  = %.2f us each\n", searches, hits, findSecs,
                findSecs / searches * 1e6);
    // Partial keys: the two leading fields.
    t0 = Clock::now();
    // This loop keeps adding to hits from the full-key loop, and only its time is printed.
    for (const auto& p : probes) hits += t.findKey({p[0], p[1]}) ? 1 : 0;
    const double partialSecs = since(t0);
    std::printf("  %d findKey, 2 of 5 fields   %7.3f s  = %.2f us each\n", searches, partialSecs,
                partialSecs / searches * 1e6);
    t0 = Clock::now();
    uint32_t walked = 0;
    for (t.first(); !t.eof(); t.next()) ++walked;
    std::printf("  walk in index order (%u)   %7.3f s\n", walked, since(t0));
    t.close();
    keys.clear();

    // Five tags on the same table, deleted one by one in the order they were built (what the
    // reindex of the data service and the KLADR job do before they build).
    const std::pair<const char*, const char*> moreTags[] = {
        {"NAMEX", "UPPER(NAME)"},
        {"REGNAMX", "KODREG+UPPER(NAME)"},
        {"CODEX", "KODREG+KODRAI+KODTOW+KODNAS+KODULI"},
        {"PINDEXX", "PINDEX"},
    };
    for (const auto& [tag, e] : moreTags) t.addIndex(tag, e);
    // indexNames returns RRTNNMX plus the four tags just added, which is five in all.
    const std::vector<std::string> five = t.indexNames();
    t0 = Clock::now();
    for (const std::string& tag : five) t.deleteIndex(tag);
    const double dropSecs = since(t0);
    std::printf("  deleting its %zu tags one by one %7.3f s  = %.2fx building RRTNNMX\n",
                five.size(), dropSecs, dropSecs / buildSecs);
    std::filesystem::remove(uli);
    // The production index file is found from the table path and removed together with the table.
    std::filesystem::remove(ProductionIndex::findFile(uli));

    // K4NAS: five tags.
    const std::string nas = (dir / "K4NAS.dbf").string();
    makeTable(nas,
              {{"NAME", 30},
               {"TIP", 3},
               {"KODREG", 2},
               {"KODRAI", 3},
               {"KODTOW", 3},
               {"KODNAS", 3},
               {"PINDEX", 6},
               {"GNINMB", 4}},
              n, 2);
    const std::pair<const char*, const char*> nasTags[] = {
        {"NAMEX", "UPPER(NAME)"},
        {"REGNASX", "KODREG+UPPER(NAME)"},
        {"REGRAINASX", "KODREG+KODRAI+UPPER(NAME)"},
        {"REGRTNASX", "KODREG+KODRAI+KODTOW+UPPER(NAME)"},
        {"KODRRTNX", "KODREG+KODRAI+KODTOW+KODNAS"},
    };
    Table k4;
    k4.setTableName(nas);
    t0 = Clock::now();
    for (const auto& [tag, e] : nasTags) k4.addIndex(tag, e);
    std::printf("K4NAS, five tags on %u records:  %7.3f s\n", n, since(t0));
    std::filesystem::remove(nas);
    std::filesystem::remove(ProductionIndex::findFile(nas));

    // Appends with two tags maintained.
    const std::string app = (dir / "K4APP.dbf").string();
    // The table is created with no records, so the two tags are added to an empty table and every
    // later post maintains both of them.
    makeTable(app,
              {{"NAME", 30},
               {"TIP", 3},
               {"KODREG", 2},
               {"KODRAI", 3},
               {"KODTOW", 3},
               {"KODNAS", 3},
               {"PINDEX", 6},
               {"GNINMB", 4}},
              0, 3);
    Table a;
    a.setTableName(app);
    a.addIndex("NAMEX", "UPPER(NAME)");
    a.addIndex("KODRRTNX", "KODREG+KODRAI+KODTOW+KODNAS");
    // NAMEX is the active index while appending, and KODRRTNX is kept up to date too.
    a.setIndexName("NAMEX");
    a.open();
    Field& fName = a.field("NAME");
    Field& fReg = a.field("KODREG");
    Field& fRai = a.field("KODRAI");
    Field& fTow = a.field("KODTOW");
    Field& fNas = a.field("KODNAS");
    const int appends = 200000;
    t0 = Clock::now();
    for (int i = 0; i < appends; ++i) {
        a.append();
        // rng continues from the search probes, so these values differ from the ones makeTable
        // wrote.
        fName.setAsString(name(rng, 30));
        fReg.setAsString(digits(rng, 2, 90));
        fRai.setAsString(digits(rng, 3, 40));
        fTow.setAsString(digits(rng, 3, 40));
        fNas.setAsString(digits(rng, 3, 40));
        a.post();
    }
    const double appendSecs = since(t0);
    std::printf("%d appends, two tags maintained: %7.3f s  = %.2f us each\n", appends, appendSecs,
                appendSecs / appends * 1e6);
    a.close();
    std::filesystem::remove(app);
    std::filesystem::remove(ProductionIndex::findFile(app));
    return 0;
}
