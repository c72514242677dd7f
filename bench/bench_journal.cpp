// Recovery of large journals left by a program that ended, each by a connect in a process of
// its own: a sparse journal of 4 GiB with a valid header and one change (read no further than
// its entries); journals of many changes of a table of 1 000 records, all rolled back through the
// table's write path, or all left alone (the records hold other bytes: read and compared only).
// Prints the time and the growth of the peak memory of each connect.
// Usage: bench_journal [changes] [folder]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dbe/database.h"
#include "dbe/file.h"
#include "dbe/table.h"
#include "journal.h"

using namespace dbe;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kRecords = 1000;
constexpr size_t kRecordLen = 32;  // deletion mark, NOM N(11,0), NAME C(20)

std::string record(uint32_t nom, const std::string& name) {
    std::string r = " " + std::string(11 - std::to_string(nom).size(), ' ') + std::to_string(nom);
    return r + name + std::string(20 - name.size(), ' ');
}

std::string stepName(long step) {
    return step == 0 ? "First" : "Step " + std::to_string(step);
}

// T.dbf with NOM = 1..1000, each NAME the one of its step `last` (0: "First").
void makeTable(const std::string& folder, long last) {
    Table t;
    t.setDatabaseName(folder);
    t.setTableName("T");
    t.createTable({{"NOM", LogicalType::Float, 11, 0}, {"NAME", LogicalType::Char, 20}});
    t.open();
    for (uint32_t i = 1; i <= kRecords; ++i) {
        t.append();
        t.field("NOM").setAsInteger(int(i));
        t.field("NAME").setAsString(stepName(last));
        t.post();
    }
}

// A journal of `changes` changes of T, record after record, each from one step to the next.
void makeJournal(const std::string& folder, long changes) {
    auto j = journal::JournalFile::create(folder, "dbGorn");
    j->addTable(0, "T.dbf", kRecordLen, kRecords);
    for (long k = 0; k < changes; ++k) {
        const uint32_t nom = uint32_t(k % kRecords) + 1;
        const long step = k / kRecords;
        const std::string before = record(nom, stepName(step)),
                          after = record(nom, stepName(step + 1));
        j->addChange(0, nom, reinterpret_cast<const uint8_t*>(before.data()),
                     reinterpret_cast<const uint8_t*>(after.data()), kRecordLen);
    }
    j->keep();
}

struct Figures {
    double secs = -1;
    long grownKb = -1;
};

// A connect on folder in a child process: its time and the growth of its peak memory.
Figures connectInChild(const std::string& folder) {
    int out[2];
    if (::pipe(out) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        const auto t0 = Clock::now();
        {
            Database db("dbGorn", folder);
            db.connect();
        }
        Figures f;
        f.secs = std::chrono::duration<double>(Clock::now() - t0).count();
        ::getrusage(RUSAGE_SELF, &after);
        f.grownKb = after.ru_maxrss - before.ru_maxrss;
        (void)!::write(out[1], &f, sizeof f);
        ::_exit(0);
    }
    ::close(out[1]);
    Figures f;
    if (::read(out[0], &f, sizeof f) != ssize_t(sizeof f)) f = {};
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return f;
}

// The first record's name after the connect.
std::string firstName(const std::string& folder) {
    Table t;
    t.setDatabaseName(folder);
    t.setTableName("T");
    t.open();
    return t.field("NAME").asString();
}

// Both passes over the journal of folder, with nothing done for the changes: the time.
double readAlone(const std::string& folder, long& changes) {
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().extension() != ".jnl") continue;
        auto file = posixFileSystem().open(e.path().string(), OpenMode::ReadOnly);
        const auto t0 = Clock::now();
        const journal::Contents c = journal::read(*file);
        changes = 0;
        c.newestFirst([&](const journal::Change&) { ++changes; });
        return std::chrono::duration<double>(Clock::now() - t0).count();
    }
    return -1;
}

long journalBytes(const std::string& folder) {
    long n = 0;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".jnl") n += long(fs::file_size(e.path()));
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    const long changes = argc > 1 ? std::atol(argv[1]) : 2000000;
    const std::string base = argc > 2 ? argv[2] : fs::temp_directory_path().string();
    const std::string folder = base + "/bench_journal";
    int failed = 0;

    {
        fs::remove_all(folder);
        fs::create_directories(folder);
        makeTable(folder, 1);
        makeJournal(folder, 1);
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().extension() == ".jnl") fs::resize_file(e.path(), uint64_t(4) << 30);
        const Figures f = connectInChild(folder);
        const bool ok = firstName(folder) == stepName(0);
        failed += !ok;
        std::printf("4 GiB journal, 1 change:        %8.3f s, peak memory +%ld KB%s\n", f.secs,
                    f.grownKb, ok ? "" : "  (NOT ROLLED BACK)");
    }
    for (const bool applied : {true, false}) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        const long steps = (changes + kRecords - 1) / kRecords;
        makeTable(folder, applied ? steps : steps + 7);
        makeJournal(folder, steps * kRecords);
        const long bytes = journalBytes(folder);
        if (applied) {
            long walked = 0;
            const double secs = readAlone(folder, walked);
            std::printf("%ld changes (%.0f MB), read alone: %8.3f s (%.2f us a change)\n", walked,
                        double(bytes) / 1e6, secs, 1e6 * secs / double(walked));
        }
        const Figures f = connectInChild(folder);
        const bool ok = firstName(folder) == stepName(applied ? 0 : steps + 7);
        failed += !ok;
        std::printf("%ld changes (%.0f MB), %s %8.3f s (%.2f us a change), peak memory +%ld KB%s\n",
                    steps * long(kRecords), double(bytes) / 1e6,
                    applied ? "rolled back:" : "left alone: ", f.secs,
                    1e6 * f.secs / double(steps * kRecords), f.grownKb, ok ? "" : "  (WRONG)");
    }
    fs::remove_all(folder);
    return failed ? 1 : 0;
}
