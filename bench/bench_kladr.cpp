// The KLADR job on a dkgen classifier, with the structure operations bound as the program
// binds them: the import with every region chosen, the import of half the regions over an
// installed classifier, and the removal of three regions. Beside the import the floor:
// reading both sources and appending the same records to the five address books without
// tags, then one bulk build of each of their tags. Everything is measured again at half the
// input, and the ratio printed: about 2 means no step grows faster than the data.
// Usage: bench_kladr [kladr records] [street records] (default 200000 and 1500000).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "classifier_writer.h"
#include "dbe/config.h"
#include "dbe/cp1251.h"
#include "dbe/table.h"
#include "engine_fields.h"
#include "index_list.h"
#include "index_tags.h"
#include "job_host.h"
#include "kladr_job.h"
#include "program_operations.h"
#include "reference_books.h"
#include "table_dictionary.h"

namespace fs = std::filesystem;

namespace {

// Implements the job host's progress and message hooks as empty bodies, so the timed job runs
// without a window and its progress reports do no work.
struct QuietHost : dksvc::JobHost {
    void setStepText(std::string_view) override {}
    void setGaugeMaximum(int) override {}
    void setGaugePosition(int) override {}
    void processMessages() override {}
};

// Elapsed steady-clock seconds from `from` to the moment of the call, as a double.
double seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// All seven books are created in DK_S; the floor uses only the five from K2RAI to K6DOM, which the
// job fills from the sources.
const char* const kBooks[] = {"K1REG", "K2RAI", "K3TOW", "K4NAS", "K5ULI", "K6DOM", "K7SOCR"};

// Creates the empty table `name` in database db with the field layout of its dictionary
// definition; FindTableDef's result is dereferenced, so name must be one the dictionary knows.
void create(const std::string& db, const char* name) {
    dbe::Table t;
    t.setDatabaseName(db);
    t.setTableName(name);
    t.createTable(dk::EngineFieldDefs(*dk::FindTableDef(name)));
}

// The seven books with their tags, as the startup check leaves them, the regions and the
// abbreviations of level 1 filled.
void books() {
    // Tables are created empty first, K1REG and K7SOCR are filled next, and only then are the tags
    // of every book built, so those two get their tags over rows already in place.
    for (const char* b : kBooks) create("DK_S", b);
    dbe::Table reg;
    reg.setDatabaseName("DK_S");
    reg.setTableName("K1REG");
    reg.open();
    for (const dkgen::RegionInfo& r : dkgen::Regions()) {
        reg.append();
        reg.field("KODREG").setAsString(r.code);
        reg.field("NAME").setAsString(r.name);
        reg.field("TIP").setAsString(r.tip);
        reg.post();
    }
    reg.close();
    dbe::Table tip;
    tip.setDatabaseName("DK_S");
    tip.setTableName("K7SOCR");
    tip.open();
    for (const dkgen::Row& row : dkgen::AbbreviationRows()) {
        tip.append();
        // Each cell is read with std::get as a string, which throws std::bad_variant_access for
        // any other alternative; main reports it through the std::exception handler.
        for (const auto& [f, v] : row.cells) tip.field(f).setAsString(std::get<std::string>(v));
        tip.post();
    }
    tip.close();
    dk::IndexListUse indexes;
    for (const char* b : kBooks) {
        dbe::Table t;
        t.setDatabaseName("DK_S");
        t.setTableName(b);
        dk::CreateIndexes(t, indexes.list());
    }
}

// Chooses the regions whose number (1 to 89) passes the test.
template <typename Pred>
void choose(Pred chosen) {
    dbe::Table reg;
    reg.setDatabaseName("DK_S");
    reg.setTableName("K1REG");
    reg.open();
    // Walks K1REG in record order and sets YES2INS from the predicate on KODREG as an integer;
    // std::stoi throws if a code is not numeric.
    for (reg.first(); !reg.eof(); reg.next()) {
        reg.edit();
        reg.field("YES2INS").setAsBoolean(chosen(std::stoi(reg.field("KODREG").asString())));
        reg.post();
    }
}

double runJob(const std::string& folder) {
    QuietHost host;
    dbe::Table reg, tip;
    reg.setDatabaseName("DK_S");
    reg.setTableName("K1REG");
    // Both tables are opened on the tags named here before the clock starts, so only the job
    // itself is timed.
    reg.setIndexName("KODREGX");
    reg.open();
    tip.setDatabaseName("DK_S");
    tip.setTableName("K7SOCR");
    tip.setIndexName("CODEX");  // as the data module opens them
    tip.open();
    const auto t0 = std::chrono::steady_clock::now();
    // The second argument is true only when a source folder is given; measure passes an empty
    // folder for the removal pass.
    dksvc::KladrJob(host, dksvc::ProgramTableOperations(host, {}), reg, tip).run(folder, !folder.empty());
    return seconds(t0);
}

struct Floor {
    double append = 0, builds = 0;
};

// Reading both sources and appending every record to the book of its kind (fresh tables
// without tags in a folder of their own), then one bulk build of each of the books' tags.
Floor floorTime(const std::string& source, const std::string& folder) {
    fs::create_directories(folder);
    const char* const five[] = {"K2RAI", "K3TOW", "K4NAS", "K5ULI", "K6DOM"};
    for (const char* b : five) create(folder, b);
    const auto t0 = std::chrono::steady_clock::now();
    // Each new level-and-abbreviation key gets the next code from 101 up: after the first emplace
    // the map holds one entry, so it gets "101", the second distinct key "102", and a repeated key
    // keeps its first code.
    std::map<std::string, std::string> tips;  // level and abbreviation -> code
    const auto tipOf = [&tips](const std::string& key) {
        const auto [it, added] = tips.emplace(key, "");
        if (added) it->second = std::to_string(100 + tips.size());
        return it->second;
    };
    dbe::Table out[5];
    // Field pointers are resolved once per book so the record loop does no lookups by name; TIP
    // and the four codes come from findField, and the loop only touches those its book uses.
    struct Bound {
        dbe::Field *name, *tip, *kodreg, *pindex, *gninmb;
        dbe::Field* codes[4];
    } to[5];
    for (int i = 0; i < 5; ++i) {
        dbe::Table& d = out[i];
        d.setDatabaseName(folder);
        d.setTableName(five[i]);
        d.setExclusive(true);
        d.open();
        to[i] = {&d.field("NAME"), d.findField("TIP"), &d.field("KODREG"), &d.field("PINDEX"), &d.field("GNINMB"),
                 {d.findField("KODRAI"), d.findField("KODTOW"), d.findField("KODNAS"), d.findField("KODULI")}};
    }
    // The literal is converted to cp1251 once, so each street's SOCR can be compared after
    // upper-casing in the tables' own encoding.
    const std::string house = dbe::cp1251::fromUtf8("ДОМ");
    for (const char* src : {"KLADR", "STREET"}) {
        const bool streets = src[0] == 'S';
        dbe::Table s;
        s.setDatabaseName(source);
        s.setTableName(src);
        s.setExclusive(true);
        s.open();
        dbe::Field &sn = s.field("NAME"), &ss = s.field("SOCR"), &sc = s.field("CODE"), &si = s.field("INDEX"),
                   &sg = s.field("GNINMB");
        for (s.first(); !s.eof(); s.next()) {
            const std::string c = sc.asString();
            const std::string socr = ss.asString();
            // Streets go to book 4 (K6DOM) when SOCR is the house abbreviation, else book 3
            // (K5ULI), both with four codes. A KLADR code with zeros in positions 2 to 10 is a
            // region and is skipped, as K1REG already holds regions. Otherwise nonzero positions 8
            // to 10 give book 2 with depth 3, nonzero 5 to 7 give book 1 with depth 2, and the
            // rest book 0 with depth 1.
            int book = 0, depth = 4;
            if (streets) {
                book = dbe::cp1251::upper(socr) == house ? 4 : 3;
            } else if (c.compare(2, 9, "000000000") == 0) {
                continue;
            } else {
                book = c.compare(8, 3, "000") != 0 ? 2 : c.compare(5, 3, "000") != 0 ? 1 : 0;
                depth = book + 1;
            }
            const Bound& b = to[book];
            out[book].append();
            b.name->setAsString(sn.asString());
            if (book != 4) b.tip->setAsString(tipOf(std::to_string(book) + socr));
            b.kodreg->setAsString(c.substr(0, 2));
            // Code k starts at 2 + 3k and is 3 bytes long, the fourth 4: with depth 2, CODE
            // positions 2 to 4 go to KODRAI and 5 to 7 to KODTOW.
            for (int k = 0; k < depth; ++k) b.codes[k]->setAsString(c.substr(2 + 3 * k, k == 3 ? 4 : 3));
            b.pindex->setAsString(si.asString());
            b.gninmb->setAsString(sg.asString());
            out[book].post();
        }
    }
    // The tables are closed before the append time is taken, so their writing out counts in it.
    for (dbe::Table& t : out) t.close();
    Floor f;
    f.append = seconds(t0);
    const auto t1 = std::chrono::steady_clock::now();
    const dk::IndexList list = dk::MakeIndexList();
    for (const char* b : five) {
        dbe::Table t;
        t.setDatabaseName(folder);
        t.setTableName(b);
        // Each addIndex on the closed table is one bulk build of one tag over the rows appended
        // above.
        for (const dk::TagDef& tag : list.EntryOf(b).tags) t.addIndex(tag.name, tag.expression);
    }
    f.builds = seconds(t1);
    return f;
}

struct Figures {
    double written = 0, import = 0, half = 0, removal = 0;
    Floor floor;
};

// Each call gets a fresh temporary root whose dbe.ini points DK_S at root/SPRAV, and loads it
// before any table is made. The runs are ordered: the half import goes over the classifier the
// full import installed, and the removal comes after both. The configuration is reset and the
// folder removed, with removal errors swallowed by ec.
Figures measure(const dkgen::ClassifierOptions& o) {
    std::string t = (fs::temp_directory_path() / "bench-kladr-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in t's buffer in place, which is why t is passed through data().
    const std::string root = ::mkdtemp(t.data());
    fs::create_directories(root + "/SPRAV");
    {
        std::ofstream ini(root + "/dbe.ini");
        ini << "[DK_S]\nPATH=" << root << "/SPRAV\n";
    }
    dbe::config::loadFile(root + "/dbe.ini");
    books();
    Figures f;
    auto t0 = std::chrono::steady_clock::now();
    dkgen::WriteClassifier(root + "/KLADR", o);
    f.written = seconds(t0);
    f.floor = floorTime(root + "/KLADR", root + "/FLOOR");
    choose([](int) { return true; });
    f.import = runJob(root + "/KLADR");
    // Odd region numbers from 1 to 89 are chosen: 45 regions, as the printed label says.
    choose([](int r) { return r % 2 == 1; });
    f.half = runJob(root + "/KLADR");
    // Regions 1, 2 and 3 are chosen, and the job runs with no source folder: the pass printed as
    // the removal of 3 of 89.
    choose([](int r) { return r <= 3; });
    f.removal = runJob("");
    dbe::config::reset();
    std::error_code ec;
    fs::remove_all(root, ec);
    return f;
}

void print(const dkgen::ClassifierOptions& o, const Figures& f) {
    // The floor is append plus builds; the printed ratio is import time over it.
    const double floor = f.floor.append + f.floor.builds;
    std::printf("classifier of %llu + %llu records (written in %.2f s)\n",
                static_cast<unsigned long long>(o.kladrRecords), static_cast<unsigned long long>(o.streetRecords),
                f.written);
    std::printf("  import, every region chosen:  %7.2f s   (floor %.2f s = append %.2f + builds %.2f; ratio %.2f)\n",
                f.import, floor, f.floor.append, f.floor.builds, f.import / floor);
    std::printf("  import, 45 of 89 regions:     %7.2f s   (over the installed classifier)\n", f.half);
    std::printf("  removal of 3 of 89 regions:   %7.2f s\n", f.removal);
}

}  // namespace

int main(int argc, char** argv) {
    dkgen::ClassifierOptions o;
    o.kladrRecords = argc > 1 ? std::stoull(argv[1]) : 200000;
    o.streetRecords = argc > 2 ? std::stoull(argv[2]) : 1500000;
    // The half input divides both counts by integer division: 200000 and 1500000 become 100000 and
    // 750000, an odd count rounding down.
    dkgen::ClassifierOptions h = o;
    h.kladrRecords /= 2;
    h.streetRecords /= 2;
    try {
        const Figures full = measure(o);
        print(o, full);
        const Figures half = measure(h);
        print(h, half);
        // Each figure is full time over half time; near 2 means that step grows in step with the
        // data.
        std::printf("full / half: import %.2f (floor %.2f), 45 regions %.2f, removal %.2f\n", full.import / half.import,
                    (full.floor.append + full.floor.builds) / (half.floor.append + half.floor.builds),
                    full.half / half.half, full.removal / half.removal);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_kladr: %s\n", e.what());
        return 1;
    }
    return 0;
}
