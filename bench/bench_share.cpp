// Appends through a table opened shared (the way several programs use one table at a time)
// against the same appends through an exclusive open, each by one process alone: a table of
// the street layout without an index, and the same with two tags kept up. Then four processes
// append to one shared indexed table at once (records per second of all of them together).
// Usage: bench_share [records] [folder]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dbe/table.h"
#include "street_layout.h"

using namespace dbe;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void makeTable(const std::string& path, bool indexed) {
    Table t;
    t.setTableName(path);
    t.createTable(kStreetLayout);
    if (indexed) {
        t.addIndex("NAMEX", "UPPER(NAME)");
        t.addIndex("KODX", "KODREG+KODRAI+KODTOW+KODNAS+KODULI");
    }
}

void appendRecords(const std::string& path, bool exclusive, long from, long n) {
    Table t;
    t.setTableName(path);
    t.setExclusive(exclusive);
    t.open();
    Field& name = t.field("NAME");
    Field& reg = t.field("KODREG");
    Field& uli = t.field("KODULI");
    char buf[64];
    for (long i = from; i < from + n; ++i) {
        t.append();
        std::snprintf(buf, sizeof buf, "Street %ld", (i * 7919) % 1000003);
        name.setAsString(buf);
        std::snprintf(buf, sizeof buf, "%02ld", i % 90);
        reg.setAsString(buf);
        std::snprintf(buf, sizeof buf, "%04ld", i % 10000);
        uli.setAsString(buf);
        t.post();
    }
}

double timeAppends(const std::string& path, bool indexed, bool exclusive, long n) {
    makeTable(path, indexed);
    const auto t0 = Clock::now();
    appendRecords(path, exclusive, 0, n);
    return since(t0);
}

// Walks the table in the order of each tag; returns the records seen.
long walkTags(const std::string& path, bool exclusive) {
    Table t;
    t.setTableName(path);
    t.setExclusive(exclusive);
    t.open();
    long seen = 0;
    for (const char* tag : {"NAMEX", "KODX"}) {
        t.setIndexName(tag);
        for (t.first(); !t.eof(); t.next()) ++seen;
    }
    return seen;
}

uint32_t countOf(const std::string& path) {
    Table t;
    t.setTableName(path);
    t.open();
    return t.recordCount();
}

}  // namespace

int main(int argc, char** argv) {
    const long n = argc > 1 ? std::atol(argv[1]) : 200000;
    const std::string folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string();
    const std::string path = folder + "/bench_share.dbf";
    std::printf("%ld appends by one process alone, records per second (median of 3)\n", n);
    for (const bool indexed : {false, true}) {
        for (const bool exclusive : {true, false}) {
            std::vector<double> runs;
            for (int i = 0; i < 3; ++i) runs.push_back(timeAppends(path, indexed, exclusive, n));
            std::sort(runs.begin(), runs.end());
            std::printf("  %-18s %-9s %8.3f s  %10.0f rec/s\n", indexed ? "two tags" : "no index",
                        exclusive ? "exclusive" : "shared", runs[1], n / runs[1]);
        }
    }
    // The last table (two tags) read in the order of each tag.
    std::printf(
        "%ld records read in the order of each of two tags, records per second (median of 3)\n", n);
    for (const bool exclusive : {true, false}) {
        std::vector<double> runs;
        long seen = 0;
        for (int i = 0; i < 3; ++i) {
            const auto t0 = Clock::now();
            seen = walkTags(path, exclusive);
            runs.push_back(since(t0));
        }
        std::sort(runs.begin(), runs.end());
        std::printf("  %-18s %-9s %8.3f s  %10.0f rec/s\n", "two tags",
                    exclusive ? "exclusive" : "shared", runs[1], seen / runs[1]);
    }
    // Four processes at once on one shared indexed table.
    const int writers = 4;
    const long each = n / writers;
    makeTable(path, true);
    const auto t0 = Clock::now();
    std::vector<pid_t> pids;
    for (int w = 0; w < writers; ++w) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            int rc = 0;
            try {
                appendRecords(path, false, w * each, each);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "writer %d: %s\n", w, e.what());
                rc = 1;
            }
            ::_exit(rc);
        }
        pids.push_back(pid);
    }
    bool ok = true;
    for (pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    const double secs = since(t0);
    const uint32_t count = ok ? countOf(path) : 0;
    std::printf("  %d processes at once, two tags: %8.3f s  %10.0f rec/s  (%u of %ld records%s)\n",
                writers, secs, writers * each / secs, count, writers * each,
                ok && count == uint32_t(writers * each) ? "" : ", FAILED");
    std::filesystem::remove(path);
    std::filesystem::remove(folder + "/bench_share.mdx");
    return ok && count == uint32_t(writers * each) ? 0 : 1;
}
