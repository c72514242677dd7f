// The data service on a dkgen database (by default 100 000 persons, 100 000 statements,
// 500 000 income lines) with every production index in place, as the startup check leaves
// it: mode 0 (reindex all data) and mode 4 (pack all), with the operations bound as the
// program binds them. Beside each the floor on tag-free copies of the same 34 tables: for
// the reindex one bulk build of each tag, for the pack copying the files plus those builds.
// The same is measured at half the size, and the ratio printed: about 2 means no step grows
// faster than the data.
// Usage: bench_data_service [persons statements lines]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data_service.h"
#include "database_writer.h"
#include "dbe/config.h"
#include "dbe/error.h"
#include "dbe/table.h"
#include "index_list.h"
#include "job_host.h"
#include "program_operations.h"
#include "start_check.h"
#include "start_check_host.h"

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

struct QuietJobHost : dksvc::JobHost {
    void setStepText(std::string_view) override {}
    void setGaugeMaximum(int) override {}
    void setGaugePosition(int) override {}
    void processMessages() override {}
};

struct QuietCheckHost : dk::StartCheckHost {
    void setMessage(std::string_view) override {}
    void processMessages() override {}
    void delay(int) override {}
};

double seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

struct Figures {
    uint64_t bytes = 0;  // of the tables of the run
    double reindex = 0, pack = 0, copy = 0, builds = 0;
};

std::string tablePath(const std::string& db, const std::string& name) {
    dbe::Table t;
    t.setDatabaseName(db);
    t.setTableName(name);
    return t.filePath();
}

Figures measure(const dkgen::GenOptions& o) {
    std::string tmp = (fs::temp_directory_path() / "bench-dataserv-XXXXXX").string();
    const std::string root = ::mkdtemp(tmp.data());
    const std::string base = root + "/BASE", sprav = root + "/SPRAV";
    const std::string fresh = root + "/FRESH", floor = root + "/FLOOR";
    dkgen::WriteDatabase({base, sprav}, o);
    std::ofstream(root + "/dbe.ini") << "[DK_B]\nPATH=" << base << "\n[DK_S]\nPATH=" << sprav << "\n";
    dbe::config::loadFile(root + "/dbe.ini");

    // Tag-free copies of the run's tables, taken before the check writes the indexes.
    const std::vector<std::string> list = dksvc::DataServiceTables(0);
    fs::create_directories(fresh);
    fs::create_directories(floor);
    std::vector<std::string> names;
    Figures f;
    for (size_t i = 0; i + 1 < list.size(); i += 2) {
        const std::string path = tablePath(list[i], list[i + 1]);
        names.push_back(fs::path(path).filename().string());
        fs::copy_file(path, fresh + "/" + names.back());
        f.bytes += fs::file_size(path);
    }
    QuietCheckHost checkHost;
    dk::StartCheck(checkHost, "mdx");

    {
        dk::IndexListUse indexes;
        QuietJobHost host;
        dksvc::DataService service(host, dksvc::ProgramTableOperations(host, {}));
        auto t0 = Clock::now();
        service.ProcessTables(0, list);
        f.reindex = seconds(t0);
        t0 = Clock::now();
        service.ProcessTables(4, list);
        f.pack = seconds(t0);
    }

    // The floor: copying the files, then one bulk build of each tag.
    const dk::IndexList indexList = dk::MakeIndexList();
    auto t0 = Clock::now();
    for (const std::string& n : names) fs::copy_file(fresh + "/" + n, floor + "/" + n);
    f.copy = seconds(t0);
    t0 = Clock::now();
    for (const std::string& n : names) {
        dbe::Table t;
        t.setDatabaseName(floor);
        t.setTableName(n);
        for (const dk::TagDef& tag : indexList.EntryOf(n).tags) t.addIndex(tag.name, tag.expression);
    }
    f.builds = seconds(t0);

    dbe::config::reset();
    std::error_code ec;
    fs::remove_all(root, ec);
    return f;
}

void print(const char* what, const dkgen::GenOptions& o, const Figures& f) {
    std::printf("%s: %u persons, %u statements, %llu income lines (%.0f MB in the 34 tables)\n", what,
                o.persons, o.statements, static_cast<unsigned long long>(o.lines), f.bytes / 1e6);
    std::printf("  mode 0, reindex all data: %7.2f s   (floor: bulk builds %.2f s; ratio %.2f)\n", f.reindex,
                f.builds, f.reindex / f.builds);
    std::printf("  mode 4, pack all:         %7.2f s   (floor: copy %.2f s + bulk builds %.2f s = %.2f s; ratio %.2f)\n",
                f.pack, f.copy, f.builds, f.copy + f.builds, f.pack / (f.copy + f.builds));
}

}  // namespace

int main(int argc, char** argv) {
    dkgen::GenOptions o;
    o.persons = 100000;
    o.statements = 100000;
    o.lines = 500000;
    if (argc >= 4) {
        o.persons = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
        o.statements = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
        o.lines = std::strtoull(argv[3], nullptr, 10);
    }
    dkgen::GenOptions half = o;
    half.persons /= 2;
    half.statements /= 2;
    half.lines /= 2;
    try {
        const Figures full = measure(o);
        print("full size", o, full);
        const Figures h = measure(half);
        print("half size", half, h);
        std::printf("full / half: reindex %.2f, pack %.2f (floor: builds %.2f, copy %.2f)\n",
                    full.reindex / h.reindex, full.pack / h.pack, full.builds / h.builds, full.copy / h.copy);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_data_service: %s\n", e.what());
        return 1;
    }
    return 0;
}
