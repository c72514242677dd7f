// Transactions of line appends: 1 000 transactions of 1 000 appends each to an income-lines
// table (ID C(9), KOD C(4), SUM N(11,0), KODSK C(2), SK N(11,0)) through a connection,
// committed; the same appends with no transaction as the reference; and transactions of the
// same size rolled back. Usage: bench_txn [transactions] [appends] [folder]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dbe/database.h"
#include "dbe/table.h"

using namespace dbe;
using Clock = std::chrono::steady_clock;

namespace {

// Seconds from a to b, as a fraction.
double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Called at the start of every run, for the DOXOD22 table with its five fields.
void create(const std::string& folder, const std::string& name) {
    Table t;
    t.setDatabaseName(folder);
    t.setTableName(name);
    t.createTable({{"ID", LogicalType::Char, 9},
                   {"KOD", LogicalType::Char, 4},
                   {"SUM", LogicalType::Float, 11, 0},
                   {"KODSK", LogicalType::Char, 2},
                   {"SK", LogicalType::Float, 11, 0}});
}

// ID is i / 7 padded to nine digits, so seven lines in a row share an ID (i = 13 gives
// "000000001"); KOD alternates with the parity of i, and SUM is i % 100000.
void appendLine(Table& t, long i) {
    char id[24];
    std::snprintf(id, sizeof id, "%09ld", i / 7);
    t.append();
    t.field("ID").setAsString(id);
    t.field("KOD").setAsString(i % 2 ? "1010" : "2000");
    t.field("SUM").setAsFloat(static_cast<double>(i % 100000));
    t.field("KODSK").setAsString("01");
    t.field("SK").setAsFloat(0);
    t.post();
}

// Time spent in the append loop, and the record count read after it.
struct Run {
    double secs;
    uint32_t records;
};

// mode 0: no transaction; 1: each batch committed; 2: each batch rolled back.
Run run(const std::string& folder, int mode, long batches, long perBatch) {
    create(folder, "DOXOD22");
    Database db("dbGorn", folder);
    db.connect();
    Table t;
    t.setDatabaseName(mode == 0 ? folder : "dbGorn");
    t.setTableName("Doxod22");
    t.open();
    long i = 0;
    const auto t0 = Clock::now();
    for (long b = 0; b < batches; ++b) {
        if (mode) db.startTransaction();
        for (long k = 0; k < perBatch; ++k) appendLine(t, i++);
        if (mode == 1)
            db.commit();
        else if (mode == 2)
            db.rollback();
    }
    const auto t1 = Clock::now();
    // recordCount is read after the last commit or rollback; for mode 2, main expects it to be 0.
    return {seconds(t0, t1), t.recordCount()};
}

}  // namespace

int main(int argc, char** argv) {
    const long batches = argc > 1 ? std::atol(argv[1]) : 1000;
    const long perBatch = argc > 2 ? std::atol(argv[2]) : 1000;
    const std::string base = argc > 3 ? argv[3] : std::filesystem::temp_directory_path().string();
    const std::string folder = base + "/bench_txn";
    std::filesystem::create_directories(folder);
    // Computed in double, so the product of the two counts and the rates below are floating-point.
    const double n = static_cast<double>(batches) * static_cast<double>(perBatch);

    const Run plain = run(folder, 0, batches, perBatch);
    std::printf("no transaction:   %ld x %ld appends in %.3f s, %.0f appends/s (%u records)\n",
                batches, perBatch, plain.secs, n / plain.secs, plain.records);
    const Run committed = run(folder, 1, batches, perBatch);
    std::printf(
        "committed:        %ld x %ld appends in %.3f s, %.0f appends/s, %.3f ms per transaction "
        "(%u records)\n",
        batches, perBatch, committed.secs, n / committed.secs,
        1000.0 * committed.secs / double(batches), committed.records);
    std::printf("  ratio to no transaction: %.2f\n", committed.secs / plain.secs);
    // Rolled-back runs are capped at 100 batches.
    const long rbBatches = batches < 100 ? batches : 100;
    const Run rolled = run(folder, 2, rbBatches, perBatch);
    std::printf(
        "rolled back:      %ld x %ld appends in %.3f s, %.3f ms per transaction incl. its appends "
        "(%u records)\n",
        rbBatches, perBatch, rolled.secs, 1000.0 * rolled.secs / double(rbBatches), rolled.records);
    std::filesystem::remove_all(folder);
    // Exits with 0 only if the committed run kept every append (1000 x 1000 = 1 000 000 by
    // default) and the rolled-back run left no records.
    return committed.records == static_cast<uint32_t>(n) && rolled.records == 0 ? 0 : 1;
}
