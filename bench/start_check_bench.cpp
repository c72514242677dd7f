// The startup integrity check on a complete database: dkgen's data (by default 100 000
// persons, 100 000 statements, 500 000 income lines), every index file present, then the
// same database with every index file deleted (all tags rebuilt). The check's own two waits
// of 1000 ms are not taken: the host returns at once, so the figures are the check's work.
// Usage: start_check_bench [persons statements lines] [folder]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "database_writer.h"
#include "dbe/config.h"
#include "dbe/error.h"
#include "index_list.h"
#include "index_tags.h"
#include "start_check.h"
#include "start_check_host.h"

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

struct QuietHost : dk::StartCheckHost {
    int messages = 0;
    void setMessage(std::string_view) override { ++messages; }
    void processMessages() override {}
    void delay(int) override {}
};

double ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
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
    std::string root;
    if (argc >= 5) {
        root = argv[4];
    } else {
        std::string t = (fs::temp_directory_path() / "dk-bench-XXXXXX").string();
        root = ::mkdtemp(t.data());
    }
    const std::string base = root + "/BASE", sprav = root + "/SPRAV";
    const auto t0 = Clock::now();
    dkgen::WriteDatabase({base, sprav}, o);
    const auto t1 = Clock::now();
    std::printf("database: %u persons, %u statements, %llu income lines written in %.0f ms\n",
                o.persons, o.statements, static_cast<unsigned long long>(o.lines), ms(t0, t1));
    std::ofstream(root + "/dbe.ini") << "[DK_B]\nPATH=" << base << "\n[DK_S]\nPATH=" << sprav << "\n";
    dbe::config::loadFile(root + "/dbe.ini");

    // Every index file deleted: all tags rebuilt.
    QuietHost host;
    bool rebuilt = false;
    auto a = Clock::now();
    try {
        dk::StartCheck(host, "mdx");
        rebuilt = true;
    } catch (const dbe::Error& e) {
        std::printf("check with every index file missing: not measured (%s)\n", e.what());
    }
    auto b = Clock::now();
    if (rebuilt) std::printf("check with every index file missing (all tags rebuilt): %.1f ms\n", ms(a, b));

    if (!rebuilt) {
        // The check judges index files by their size; stand-ins let the rest be measured.
        for (const dk::IndexDef& e : dk::MakeIndexList().IndexDefs())
            std::ofstream((e.alias == "DK_S" ? sprav : base) + "/" + dk::IndexFileName(e.file, ".MDX")) << "index";
        std::printf("(index files are stand-ins of a few bytes: the engine writes no tags yet)\n");
    }
    const int rounds = 20;
    host.messages = 0;
    a = Clock::now();
    for (int i = 0; i < rounds; ++i) dk::StartCheck(host, "mdx");
    b = Clock::now();
    std::printf("check with every table and index file present: %.2f ms per run (%d runs, %d messages each)\n",
                ms(a, b) / rounds, rounds, host.messages / rounds);
    if (argc < 5) fs::remove_all(root);
    return 0;
}
