// The import run on dkgen data: (a) a DOS 2.* import into an empty database, (b) the same DOS
// import into a database that holds the same persons already (every person identical, every
// statement a duplicate row), (c) a Win 3.2 import of the same size into an empty database.
// Beside them the floor: appending the records that (a) wrote (persons, statements, their
// lines) to the same tables with their tags maintained, from memory. Everything again at half
// the size; the ratio of full to half should stay near 2.
//
// The Win 3.2 source is a dkgen installation with its indexes; the DOS source is dkgen's DOS
// data (code page 866) whose persons repeat those of that installation (--same), so that (b)
// meets every one of them.
// Usage: bench_import [persons] [runs] (default 100000, as many statements with about five lines
// each; each figure the best of 3 runs).
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <memory>
#include <string>
#include <variant>

#include "data_module.h"
#include "database_writer.h"
#include "dos_writer.h"
#include "dbe/config.h"
#include "dbe/table.h"
#include "import_bench.h"
#include "import_reference.h"
#include "import_run.h"
#include "same_persons.h"
#include "synthetic_data.h"

namespace fs = std::filesystem;
using dbe::LogicalType;

namespace {

using impbench::options;
using impbench::QuietHost;
using impbench::Stopwatch;
using impbench::Time;
using impbench::useInstallation;

// A served database with its tags; persons 0 gives empty working tables.
void writeInstallation(const std::string& root, const dkgen::GenOptions& o) {
    dkgen::WriteDatabase({root + "/BASE", root + "/SPRAV", true}, o);
}

struct Counts {
    uint64_t persons = 0, statements = 0, lines = 0, personDuplicates = 0, statementDuplicates = 0;
};

uint64_t count(const char* db, const char* name) {
    dbe::Table t;
    t.setDatabaseName(db);
    t.setTableName(name);
    t.open();
    return t.recordCount();
}

Counts counts() {
    return {count("DK_B", "SPISOK32"), count("DK_B", "SVBASE32"),
            count("DK_B", "DOXOD22") + count("DK_B", "VICET22") + count("DK_B", "NH22"), count("DK_S", "SPIS_D32"),
            count("DK_S", "SVB_32")};
}

Time runImport(uint8_t kind, const std::string& source, const std::string& imp) {
    dk::TdmGORN dm;
    QuietHost host;
    dkimp::ImportFlags flags;
    dkimp::ImportRun run(host, dm, flags);
    const Stopwatch watch;
    run.Run({kind, source, imp});
    return watch.elapsed();
}

// The records of the tables as typed values, field by field.
struct Column {
    dbe::FieldType type;
    std::vector<std::string> texts;
    std::vector<double> numbers;
    std::vector<int32_t> dates;  // 0: empty
    std::vector<int8_t> logicals;  // -1: empty
};
struct Records {
    std::string table;
    std::vector<std::string> names;
    std::vector<Column> columns;
    size_t rows = 0;
};

Records load(const char* name) {
    dbe::Table t;
    t.setDatabaseName("DK_B");
    t.setTableName(name);
    t.open();
    Records r{name, {}, {}, t.recordCount()};
    for (dbe::Field* f : t.fields()) {
        r.names.push_back(f->name());
        r.columns.push_back({f->type(), {}, {}, {}, {}});
    }
    for (t.first(); !t.eof(); t.next())
        for (size_t i = 0; i < r.columns.size(); ++i) {
            const dbe::Field& f = *t.fields()[i];
            Column& c = r.columns[i];
            switch (c.type) {
                case dbe::FieldType::String: c.texts.push_back(f.asString()); break;
                case dbe::FieldType::Date: c.dates.push_back(f.isNull() ? 0 : f.asDate().serial()); break;
                case dbe::FieldType::Boolean: c.logicals.push_back(f.isNull() ? -1 : f.asBoolean()); break;
                default: c.numbers.push_back(f.isNull() ? 0 : f.asFloat()); break;
            }
        }
    return r;
}

// Appends the records to the same table of the configured database, its tags maintained.
void appendAll(const Records& r) {
    dbe::Table t;
    t.setDatabaseName("DK_B");
    t.setTableName(r.table);
    t.open();
    std::vector<dbe::Field*> to;
    for (const std::string& n : r.names) to.push_back(&t.field(n));
    for (size_t row = 0; row < r.rows; ++row) {
        t.append();
        for (size_t i = 0; i < to.size(); ++i) {
            const Column& c = r.columns[i];
            switch (c.type) {
                case dbe::FieldType::String: to[i]->setAsString(c.texts[row]); break;
                case dbe::FieldType::Date:
                    if (c.dates[row]) to[i]->setAsDate(dbe::Date(c.dates[row]));
                    break;
                case dbe::FieldType::Boolean:
                    if (c.logicals[row] >= 0) to[i]->setAsBoolean(c.logicals[row]);
                    break;
                default: to[i]->setAsFloat(c.numbers[row]); break;
            }
        }
        t.post();
    }
}

struct Figures {
    Time a, b, c, floor;
    Counts ca, cb, cc;
    uint64_t sourceLines = 0;
};

// Each figure is the best of some runs, each into a target of its own, so that other work on
// the machine counts as little as it can.
Figures measure(const std::string& root, uint32_t persons, int runs) {
    const dkgen::GenOptions full = options(persons);
    const dkgen::GenOptions empty = options(0);
    Figures f;
    // The sources: Win 3.2 as a dkgen installation, DOS written from the same records, and
    // the IMP reference tables beside the program.
    writeInstallation(root + "/win", full);
    dkgen::GenOptions dos = full;
    dos.samePersons = std::make_shared<const std::vector<dkgen::Row>>(dkgen::ReadSamePersons(root + "/win/BASE", persons));
    dkgen::WriteDosData(root + "/dos", dos);
    for (const char* t : {"doxod", "vicet", "object"}) f.sourceLines += count((root + "/dos").c_str(), t);
    dkgen::WriteImportReference(root + "/program/IMP");
    const std::string imp = root + "/program/IMP";
    writeInstallation(root + "/empty", empty);
    auto fresh = [&root](const std::string& name, const char* from) {
        const std::string dir = root + "/" + name;
        fs::remove_all(dir);
        fs::copy(root + "/" + from, dir, fs::copy_options::recursive);
        ::sync();  // what is written before a run is not written back during it
        useInstallation(dir);
    };
    std::vector<Records> lists;
    for (int run = 0; run < runs; ++run) {
        fresh("a", "empty");
        f.a.best(runImport(dkimp::kDosImport, root + "/dos", imp));
        if (run == 0) {
            f.ca = counts();
            for (const char* t : {"SPISOK32", "SVBASE32", "DOXOD22", "VICET22", "NH22"}) lists.push_back(load(t));
        }
        fresh("b", "win");
        f.b.best(runImport(dkimp::kDosImport, root + "/dos", imp));
        if (run == 0) f.cb = counts();
        fresh("c", "empty");
        f.c.best(runImport(dkimp::kWinImport, root + "/win/BASE", ""));
        if (run == 0) f.cc = counts();
        fresh("floor", "empty");
        const Stopwatch watch;
        for (const Records& r : lists) appendAll(r);
        f.floor.best(watch.elapsed());
    }
    dbe::config::reset();
    return f;
}

using impbench::print;

}  // namespace

int main(int argc, char** argv) {
    const uint32_t persons = argc > 1 ? static_cast<uint32_t>(std::stoul(argv[1])) : 100000;
    const int runs = argc > 2 ? std::stoi(argv[2]) : 3;
    std::string t = (fs::temp_directory_path() / "bench-import-XXXXXX").string();
    const std::string root = ::mkdtemp(t.data());
    Figures full, half;
    try {
        full = measure(root + "/full", persons, runs);
        fs::remove_all(root + "/full");  // written back while the half size is measured otherwise
        ::sync();
        half = measure(root + "/half", persons / 2, runs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_import: %s\n", e.what());
        fs::remove_all(root);
        return 1;
    }
    fs::remove_all(root);
    std::printf("source: %u persons, %u statements, %llu lines (half: %u, %u, %llu)\n", persons, persons,
                static_cast<unsigned long long>(full.sourceLines), persons / 2, persons / 2,
                static_cast<unsigned long long>(half.sourceLines));
    auto show = [](const char* what, const Counts& c) {
        std::printf("%s: %llu persons, %llu statements, %llu lines, %llu person and %llu statement duplicates\n", what,
                    static_cast<unsigned long long>(c.persons), static_cast<unsigned long long>(c.statements),
                    static_cast<unsigned long long>(c.lines), static_cast<unsigned long long>(c.personDuplicates),
                    static_cast<unsigned long long>(c.statementDuplicates));
    };
    show("(a) wrote", full.ca);
    show("(b) leaves", full.cb);
    show("(c) wrote", full.cc);
    print("floor: appending (a)'s records, tags kept", full.floor, half.floor, full.floor);
    print("(a) DOS import into an empty database", full.a, half.a, full.floor);
    print("(b) DOS import, every person a duplicate", full.b, half.b, full.floor);
    print("(c) Win 3.2 import into an empty database", full.c, half.c, full.floor);
    std::printf("ratio %.2f\n", full.a.wall / full.floor.wall);
    return 0;
}
