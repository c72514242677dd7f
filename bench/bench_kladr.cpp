// The KLADR job on a dkgen classifier: the import with every region chosen, the import of
// half the regions over an installed classifier, and the removal of three regions. Beside
// each import the floor: reading the same source and appending the same records to the
// address books without a job around it. Usage: bench_kladr [kladr records] [street records]
// (default 200000 and 1500000).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "classifier_writer.h"
#include "dbe/config.h"
#include "dbe/table.h"
#include "engine_fields.h"
#include "job_host.h"
#include "kladr_job.h"
#include "reference_books.h"
#include "table_dictionary.h"

namespace fs = std::filesystem;

namespace {

struct QuietHost : dksvc::JobHost {
    void setStepText(std::string_view) override {}
    void setGaugeMaximum(int) override {}
    void setGaugePosition(int) override {}
    void processMessages() override {}
};

double seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void create(const char* name) {
    dbe::Table t;
    t.setDatabaseName("DK_S");
    t.setTableName(name);
    t.createTable(dk::EngineFieldDefs(*dk::FindTableDef(name)));
}

void books() {
    for (const char* b : {"K1REG", "K2RAI", "K3TOW", "K4NAS", "K5ULI", "K6DOM", "K7SOCR"}) create(b);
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
    dbe::Table tip;
    tip.setDatabaseName("DK_S");
    tip.setTableName("K7SOCR");
    tip.open();
    for (const dkgen::Row& row : dkgen::AbbreviationRows()) {
        tip.append();
        for (const auto& [f, v] : row.cells) tip.field(f).setAsString(std::get<std::string>(v));
        tip.post();
    }
}

// Chooses the regions whose number (1 to 89) passes the test.
template <typename Pred>
void choose(Pred chosen) {
    dbe::Table reg;
    reg.setDatabaseName("DK_S");
    reg.setTableName("K1REG");
    reg.open();
    for (reg.first(); !reg.eof(); reg.next()) {
        reg.edit();
        reg.field("YES2INS").setAsBoolean(chosen(std::stoi(reg.field("KODREG").asString())));
        reg.post();
    }
}

double runJob(const std::string& folder) {
    QuietHost host;
    dksvc::TableOperations ops;
    // This engine version writes no index tags; the tables are packed by the engine.
    ops.dropIndexes = [](dbe::Table&, const dk::IndexList&) {};
    ops.createIndexes = [](dbe::Table&, const dk::IndexList&) {};
    ops.pack = [](dbe::Table& t) {
        const bool wasOpen = t.active(), wasExclusive = t.exclusive();
        t.close();
        t.setExclusive(true);
        if (t.pack() != 0) throw std::runtime_error("pack failed");
        t.setExclusive(wasExclusive);
        if (wasOpen) t.open();
    };
    dbe::Table reg, tip;
    reg.setDatabaseName("DK_S");
    reg.setTableName("K1REG");
    reg.open();
    tip.setDatabaseName("DK_S");
    tip.setTableName("K7SOCR");
    tip.open();
    const auto t0 = std::chrono::steady_clock::now();
    dksvc::KladrJob(host, ops, reg, tip).run(folder, !folder.empty());
    return seconds(t0);
}

// Reading both sources and appending every record to a copy of the book it goes to.
double floorTime(const std::string& folder) {
    for (const char* b : {"K4NAS", "K5ULI"}) {
        dbe::Table t;
        t.setDatabaseName(folder);
        t.setTableName(std::string("F") + b);
        t.createTable(dk::EngineFieldDefs(*dk::FindTableDef(b)));
    }
    const auto t0 = std::chrono::steady_clock::now();
    for (const auto& [src, to] : {std::pair{"KLADR", "FK4NAS"}, std::pair{"STREET", "FK5ULI"}}) {
        dbe::Table s, d;
        s.setDatabaseName(folder);
        s.setTableName(src);
        s.open();
        d.setDatabaseName(folder);
        d.setTableName(to);
        d.setExclusive(true);
        d.open();
        dbe::Field &sn = s.field("NAME"), &sc = s.field("CODE"), &si = s.field("INDEX");
        dbe::Field &dn = d.field("NAME"), &dr = d.field("KODREG"), &dra = d.field("KODRAI"),
                   &dt = d.field("KODTOW"), &dnas = d.field("KODNAS"), &dp = d.field("PINDEX");
        for (s.first(); !s.eof(); s.next()) {
            const std::string c = sc.asString();
            d.append();
            dn.setAsString(sn.asString());
            dr.setAsString(c.substr(0, 2));
            dra.setAsString(c.substr(2, 3));
            dt.setAsString(c.substr(5, 3));
            dnas.setAsString(c.substr(8, 3));
            dp.setAsString(si.asString());
            d.post();
        }
    }
    return seconds(t0);
}

}  // namespace

int main(int argc, char** argv) {
    dkgen::ClassifierOptions o;
    o.kladrRecords = argc > 1 ? std::stoull(argv[1]) : 200000;
    o.streetRecords = argc > 2 ? std::stoull(argv[2]) : 1500000;
    std::string t = (fs::temp_directory_path() / "bench-kladr-XXXXXX").string();
    const std::string root = ::mkdtemp(t.data());
    fs::create_directories(root + "/SPRAV");
    {
        std::ofstream ini(root + "/dbe.ini");
        ini << "[DK_S]\nPATH=" << root << "/SPRAV\n";
    }
    dbe::config::loadFile(root + "/dbe.ini");
    books();
    auto t0 = std::chrono::steady_clock::now();
    dkgen::WriteClassifier(root + "/KLADR", o);
    std::printf("classifier of %llu + %llu records written in %.2f s\n",
                static_cast<unsigned long long>(o.kladrRecords),
                static_cast<unsigned long long>(o.streetRecords), seconds(t0));

    const double floor = floorTime(root + "/KLADR");
    choose([](int) { return true; });
    std::printf("import, every region chosen:  %8.2f s   (floor %.2f s)\n", runJob(root + "/KLADR"), floor);
    choose([](int r) { return r % 2 == 1; });
    std::printf("import, 45 of 89 regions:     %8.2f s   (floor %.2f s for all)\n", runJob(root + "/KLADR"), floor);
    choose([](int r) { return r <= 3; });
    std::printf("removal of 3 of 89 regions:   %8.2f s\n", runJob(""));
    dbe::config::reset();
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
