// What the benchmarks of the import's runs share: wall-clock and processor time of a stretch
// of work (the best of several runs), a run host that shows nothing and never stops, the
// size of dkgen data with about five lines a statement, and the engine pointed at a folder.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <string>

#include "dbe/config.h"
#include "run_host.h"
#include "synthetic_data.h"

namespace impbench {

struct Time {
    double wall = 1e300, cpu = 1e300;
    void best(const Time& t) {
        wall = std::min(wall, t.wall);
        cpu = std::min(cpu, t.cpu);
    }
};

inline double cpuNow() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

class Stopwatch {
  public:
    Stopwatch() : wall_(std::chrono::steady_clock::now()), cpu_(cpuNow()) {}
    Time elapsed() const {
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count(), cpuNow() - cpu_};
    }

  private:
    std::chrono::steady_clock::time_point wall_;
    double cpu_;
};

struct QuietHost : dkimp::RunHost {
    void setGaugeMaximum(int) override {}
    void setGaugePosition(int) override {}
    void processMessages() override {}
    bool stopRequested() override { return false; }
    void warning(std::string_view, std::string_view) override {}
    void runCompleted() override {}
};

// Income lines per statement, so that with the deductions and new-housing lines dkgen adds
// a statement has about five lines.
inline constexpr double kIncomeLinesPerStatement = 3.58;

// persons persons with as many statements, about five lines each.
inline dkgen::GenOptions options(uint32_t persons, uint64_t seed = 1) {
    dkgen::GenOptions o;
    o.seed = seed;
    o.persons = persons;
    o.statements = persons;
    o.lines = static_cast<uint64_t>(persons * kIncomeLinesPerStatement);
    return o;
}

// The aliases DK_B and DK_S on root/BASE and root/SPRAV.
inline void useInstallation(const std::string& root) {
    const std::string ini = root + "/dbe.ini";
    std::ofstream(ini) << "[DK_B]\nPATH=" << root << "/BASE\n[DK_S]\nPATH=" << root << "/SPRAV\n";
    dbe::config::loadFile(ini);
}

// Wall-clock seconds (processor seconds in brackets) at full and half size, their ratio, and
// the ratio to the floor.
inline void print(const char* what, const Time& full, const Time& half, const Time& floor) {
    std::printf("%-46s %6.3f s (%6.3f)  half %6.3f s (%6.3f)  full/half %4.2f (%4.2f)  /floor %4.2f (%4.2f)\n", what,
                full.wall, full.cpu, half.wall, half.cpu, full.wall / half.wall, full.cpu / half.cpu,
                full.wall / floor.wall, full.cpu / floor.cpu);
}

}  // namespace impbench
