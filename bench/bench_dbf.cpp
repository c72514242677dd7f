// Appends 1 000 000 records of the street table's layout to a new table through dbe::Table,
// reads them all back, and compares with the floor: the same bytes written and read with one
// buffered stream. Usage: bench_dbf [records] [folder]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dbe/table.h"
#include "street_layout.h"

using namespace dbe;
using Clock = std::chrono::steady_clock;

namespace {

// Returns the span from a to b in seconds, so the figures below can divide the record count by it.
double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

const std::vector<FieldDef>& kLayout = kStreetLayout;  // 69-byte records

// Values of record i, one text per field.
void values(long i, std::string v[9]) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Street number %ld", i);
    v[0] = buf;
    v[1] = "ul";
    std::snprintf(buf, sizeof buf, "%02ld", i % 90);
    v[2] = buf;
    std::snprintf(buf, sizeof buf, "%03ld", i % 1000);
    // Fields 3, 4 and 5 share one text, and fields 6 and 8 share another, so each record costs
    // only five snprintf calls.
    v[3] = v[4] = v[5] = buf;
    std::snprintf(buf, sizeof buf, "%04ld", i % 10000);
    v[6] = v[8] = buf;
    std::snprintf(buf, sizeof buf, "%06ld", i % 1000000);
    v[7] = buf;
}

}  // namespace

int main(int argc, char** argv) {
    // The record count comes from the first argument, else one million; the folder comes from the
    // second, else the system temporary folder.
    const long n = argc > 1 ? std::atol(argv[1]) : 1000000;
    const std::string folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string();
    const std::string path = folder + "/bench_k5uli.dbf";
    const std::string floorPath = folder + "/bench_floor.bin";
    std::string v[9];
    long checksum = 0;

    // Floor: format the same record bytes and write them with one buffered stream, read back.
    auto t0 = Clock::now();
    {
        FILE* f = std::fopen(floorPath.c_str(), "wb");
        // A floor record is 69 bytes: one leading blank, then the fields of kLayout back to back
        // at their widths.
        std::vector<char> rec(69);
        for (long i = 0; i < n; ++i) {
            values(i, v);
            char* p = rec.data();
            *p++ = ' ';
            for (size_t k = 0; k < kLayout.size(); ++k) {
                const size_t w = static_cast<size_t>(kLayout[k].width);
                // A value longer than its field is cut to the width, and a shorter one is padded
                // with blanks, so every record comes out exactly 69 bytes.
                const size_t len = std::min(v[k].size(), w);
                std::memcpy(p, v[k].data(), len);
                std::memset(p + len, ' ', w - len);
                p += w;
            }
            std::fwrite(rec.data(), 1, rec.size(), f);
        }
        std::fclose(f);
    }
    auto t1 = Clock::now();
    {
        FILE* f = std::fopen(floorPath.c_str(), "rb");
        std::vector<char> rec(69);
        while (std::fread(rec.data(), 1, rec.size(), f) == rec.size()) checksum += rec[1];
        std::fclose(f);
    }
    auto t2 = Clock::now();

    // Engine.
    Table t;
    t.setTableName(path);
    t.createTable(kLayout);
    t.setExclusive(true);
    t.open();
    Field* fields[9];
    // The nine field pointers are fetched once, so the timed loops index an array instead of
    // looking fields up for each record.
    for (int k = 0; k < 9; ++k) fields[k] = &t.field(k);
    auto t3 = Clock::now();
    for (long i = 0; i < n; ++i) {
        values(i, v);
        t.append();
        for (int k = 0; k < 9; ++k) fields[k]->setAsString(v[k]);
        t.post();
    }
    auto t4 = Clock::now();
    long read = 0;
    // The walk adds each field's text length to the checksum and counts records in read, which the
    // exit status compares with n.
    for (t.first(); !t.eof(); t.next()) {
        for (int k = 0; k < 9; ++k) {
            fields[k]->asString(v[k]);
            checksum += static_cast<long>(v[k].size());
        }
        ++read;
    }
    auto t5 = Clock::now();
    t.close();

    // The floor spans t0–t1 and t1–t2. The engine spans t3–t4 and t4–t5, so table creation and
    // opening are not timed.
    const double fw = seconds(t0, t1), fr = seconds(t1, t2), ew = seconds(t3, t4),
                 er = seconds(t4, t5);
    std::printf("records: %ld (read back %ld), checksum %ld\n", n, read, checksum);
    std::printf("floor  write %8.3f s  %12.0f rec/s   read %8.3f s  %12.0f rec/s\n", fw, n / fw, fr,
                n / fr);
    std::printf("engine append %7.3f s  %12.0f rec/s   read %8.3f s  %12.0f rec/s\n", ew, n / ew,
                er, n / er);
    // A ratio above 1 means the engine is slower than the plain stream, e.g. 0.9 s against 0.3 s
    // prints 3.00x.
    std::printf("ratio to the floor: append %.2fx, read %.2fx\n", ew / fw, er / fr);
    std::filesystem::remove(path);
    std::filesystem::remove(floorPath);
    return read == n ? 0 : 1;
}
