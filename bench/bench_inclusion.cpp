// The two inclusion runs on dkgen data: the person run over N rows of Spis_D32 (half "з",
// half "д") and the statement run over N rows of Svb_32 (half "з", half "д") whose imported
// statements have about 5 N lines in a Win 3.2 source. Beside each the floor: the same edits,
// appends, line deletions and line appends done directly on the same tables with their tags
// (no marks, no numbering searches, no transactions, the rows in record order). Everything
// again at half the size; the ratio of full to half should stay near 2.
// Usage: bench_inclusion [rows] [runs] (default 100000 and 3; each figure the best of the runs).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "../import/tests/statement_window_tables.h"
#include "data_module.h"
#include "database_writer.h"
#include "dbe/config.h"
#include "dbe/table.h"
#include "duplicate_marks.h"
#include "import_bench.h"
#include "person_inclusion.h"
#include "run_host.h"
#include "statement_inclusion.h"
#include "table_keys.h"
#include "text_procedures.h"

namespace fs = std::filesystem;

namespace {

using impbench::options;
using impbench::print;
using impbench::QuietHost;
using impbench::Stopwatch;
using impbench::Time;
using impbench::useInstallation;

// The database, table and index names are set before open(), so the table opens with that index
// active.
void open(dbe::Table& t, const std::string& db, const char* name, const char* index = "") {
    t.setDatabaseName(db);
    t.setTableName(name);
    t.setIndexName(index);
    t.open();
}

// Each field of from is copied into the field of the same name in to. Fields that to lacks are
// passed over, so tables of different layouts share only their common columns.
void copyFields(dbe::Table& from, dbe::Table& to) {
    for (dbe::Field* f : from.fields())
        if (dbe::Field* d = to.findField(f->name())) d->assign(*f);
}

// The duplicate rows: every person of the target once in Spis_D32 and every target statement
// paired with the source statement of the same number in Svb_32, marked "з" and "д" in turn.
void writeDuplicates(const std::string& source) {
    dbe::Table persons;
    open(persons, "DK_B", "SPISOK32");
    dbe::Table personRows;
    open(personRows, "DK_S", "SPIS_D32");
    // n counts from 0; even n gets Replace and odd n gets Add, so the marks alternate starting
    // with Replace.
    uint32_t n = 0;
    for (persons.first(); !persons.eof(); persons.next(), ++n) {
        personRows.append();
        copyFields(persons, personRows);
        personRows.field("INCL").setAsString(dkimp::MarkText(n % 2 ? dkimp::Mark::Add : dkimp::Mark::Replace));
        personRows.post();
    }
    dbe::Table existing;
    open(existing, "DK_B", "SVBASE32");
    dbe::Table imported;
    open(imported, source, "SVBASE32");
    dbe::Table statementRows;
    open(statementRows, "DK_S", "SVB_32");
    n = 0;
    // Target and source statements are walked in step, pairing the k-th of each, until the shorter
    // of the two ends.
    for (existing.first(), imported.first(); !existing.eof() && !imported.eof();
         existing.next(), imported.next(), ++n) {
        statementRows.append();
        copyFields(imported, statementRows);
        // The row's own ID is cleared. NOM and IDDOK come from the target statement, while
        // IDDOK_I, IDWIN_I and NOMDOS keep the source statement's IDDOK, ID and NOM; IDWIN_I is
        // what statementFloor later uses to find the source lines.
        statementRows.field("ID").clear();
        statementRows.field("NOM").assign(existing.field("NOM"));
        statementRows.field("IDDOK").assign(existing.field("IDDOK"));
        statementRows.field("IDDOK_I").assign(imported.field("IDDOK"));
        statementRows.field("IDWIN_I").assign(imported.field("ID"));
        statementRows.field("NOMDOS").assign(imported.field("NOM"));
        statementRows.field("INCL").setAsString(dkimp::MarkText(n % 2 ? dkimp::Mark::Add : dkimp::Mark::Replace));
        statementRows.post();
    }
}

Time personRun() {
    dk::TdmGORN dm;
    dbe::Table rows;
    open(rows, "DK_S", "SPIS_D32", "FIOX");
    dm.tbSpisok.setIndexName("NomX");
    dm.tbSpisok.open();
    QuietHost host;
    // Only PersonInclusion::Run is timed; opening the rows and the list happens before the
    // stopwatch starts.
    const Stopwatch watch;
    dkimp::PersonInclusion(host, rows, dm.tbSpisok).Run();
    const Time t = watch.elapsed();
    // Closing the list and setting its index name back to FIOBORN comes after the elapsed time is
    // taken, so it is not counted.
    dm.tbSpisok.close();
    dm.tbSpisok.setIndexName("FIOBORN");
    return t;
}

// The person floor: each row's edit or append with the same 17 fields, then its deletion.
Time personFloor() {
    dbe::Table rows;
    open(rows, "DK_S", "SPIS_D32");
    dbe::Table list;
    open(list, "DK_B", "SPISOK32", "NOMX");
    const char* const fields[] = {"FAM",     "NAME",   "OTC",     "INNFL",  "GNI",   "DKOD",
                                  "ISSPRAV", "DNOM",   "DATEROG", "JOBSTATUS", "STATUS", "STRCODE",
                                  "ADRES",   "ISKART", "DOLJN",   "DATADOLJN", "TABNMB"};
    std::vector<std::pair<dbe::Field*, const dbe::Field*>> copies;
    for (const char* f : fields) copies.push_back({&list.field(f), &rows.field(f)});
    // The list is opened on NOMX and positioned at its last record, so nom starts at the highest
    // NOM; appended persons then take the next numbers, e.g. 1500 gives 1501, 1502.
    list.last();
    double nom = list.field("NOM").asFloat();
    const Stopwatch watch;
    // There is no next(): each pass deletes the row it handled, and the loop runs until the table
    // reports empty.
    for (rows.first(); !rows.isEmpty();) {
        // A Replace row finds the existing person by NOM and edits it; any other mark appends a
        // new person with a fresh number.
        if (dkimp::MarkOf(rows.field("INCL").asString()) == dkimp::Mark::Replace) {
            list.findKey({rows.field("NOM").asString()});
            list.edit();
        } else {
            list.append();
            list.field("NOM").setAsFloat(++nom);
        }
        // The field pairs were built once before timing, so each pass only assigns the 17 fields.
        for (const auto& [to, from] : copies) to->assign(*from);
        list.post();
        rows.deleteRecord();
    }
    return watch.elapsed();
}

Time statementRun(const std::string& source) {
    dk::TdmGORN dm;
    const imptest::StatementWindowTables tables(dm, source, 3);
    dbe::Table rows;
    open(rows, "DK_S", "SVB_32", "FIOX");
    QuietHost host;
    const Stopwatch watch;
    // Only the StatementInclusion run is timed; the window tables and the rows are set up before
    // the stopwatch starts.
    dkimp::StatementInclusion(host, dm, rows, 3).Run();
    return watch.elapsed();
}

// The statement floor: the source lines read into memory by statement key, then each row's
// statement edited or appended with the same fields, the old lines of a replaced statement
// deleted, the new lines appended, and the row deleted.
Time statementFloor(const std::string& source) {
    dbe::Table rows;
    open(rows, "DK_S", "SVB_32");
    dbe::Table statements;
    // Each target table is opened on the index the floor searches by: IDDOKX to find a replaced
    // statement, and the line tables on their statement key, so setRange can select one
    // statement's lines.
    open(statements, "DK_B", "SVBASE32", "IDDOKX");
    dbe::Table incomes;
    open(incomes, "DK_B", "DOXOD22", "IDKODX");
    dbe::Table deductions;
    open(deductions, "DK_B", "VICET22", "IDKODX");
    dbe::Table homes;
    open(homes, "DK_B", "NH22", "IDX");
    struct Line {
        std::vector<std::string> texts;
        std::vector<double> numbers;
    };
    const Stopwatch watch;
    // The stopwatch is already running here, so reading the source lines into memory counts toward
    // the floor.
    std::map<std::string, std::vector<Line>> incomeLines, deductionLines, homeLines;
    {
        dbe::Table t;
    open(t, source, "DOXOD22");
        // Income lines are grouped by their ID text, which is the source statement's ID; the
        // deduction and home lines below are grouped the same way.
        for (t.first(); !t.eof(); t.next())
            incomeLines[t.field("ID").asString()].push_back(
                {{t.field("KOD").asString(), t.field("KODSK").asString()}, {t.field("SUM").asFloat(), t.field("SK").asFloat()}});
        dbe::Table v;
    open(v, source, "VICET22");
        for (v.first(); !v.eof(); v.next())
            deductionLines[v.field("ID").asString()].push_back({{v.field("KOD").asString()}, {v.field("SUM").asFloat()}});
        dbe::Table h;
    open(h, source, "NH22");
        for (h.first(); !h.eof(); h.next()) homeLines[h.field("ID").asString()].push_back({{h.field("NAME").asString()}, {}});
    }
    // The highest ID is read through IDX, then the highest IDDOK through IDDOKX. IDDOKX stays
    // active for the findKey calls in the loop.
    statements.setIndexName("IDX");
    statements.last();
    long long id = std::stoll(statements.field("ID").asString());
    statements.setIndexName("IDDOKX");
    statements.last();
    long long iddok = std::stoll(statements.field("IDDOK").asString());
    std::vector<std::pair<dbe::Field*, const dbe::Field*>> copies;
    for (dbe::Field* f : statements.fields()) {
        const std::string& n = f->name();
        // These five fields are left out of the copy: ID and IDDOK are numbered here, and SUMRASH,
        // VICHSUM and OSNNOTPAY are not taken from the row.
        if (n != "ID" && n != "IDDOK" && n != "SUMRASH" && n != "VICHSUM" && n != "OSNNOTPAY")
            copies.push_back({f, &rows.field(n)});
    }
    // This deletes every line whose key equals key by narrowing the table to [key, key] and
    // deleting until it is empty. It then cancels the range so later appends work on the whole
    // table.
    auto deleteLines = [](dbe::Table& t, const std::string& key) {
        t.setRange({key}, {key});
        while (!t.isEmpty()) t.deleteRecord();
        t.cancelRange();
    };
    for (rows.first(); !rows.isEmpty();) {
        std::string key;
        if (dkimp::MarkOf(rows.field("INCL").asString()) == dkimp::Mark::Replace) {
            statements.findKey({rows.field("IDDOK").asString()});
            statements.edit();
            key = statements.field("ID").asString();
            deleteLines(incomes, key);
            deleteLines(deductions, key);
            deleteLines(homes, key);
        } else {
            statements.append();
            // New keys are padded on the left with blanks, to 9 characters for ID and 8 for IDDOK,
            // e.g. id 4567 becomes five blanks followed by "4567".
            key = dk::PadLeft(std::to_string(++id), ' ', 9);
            statements.field("ID").setAsString(key);
            statements.field("IDDOK").setAsString(dk::PadLeft(std::to_string(++iddok), ' ', 8));
        }
        for (const auto& [to, from] : copies) to->assign(*from);
        // The lines come from the source statement named by IDWIN_I. operator[] on the map gives
        // an empty list for a statement without lines, so nothing is appended for it.
        const std::string from = rows.field("IDWIN_I").asString();
        for (const Line& l : incomeLines[from]) {
            incomes.append();
            incomes.field("ID").setAsString(key);
            incomes.field("KOD").setAsString(l.texts[0]);
            incomes.field("KODSK").setAsString(l.texts[1]);
            incomes.field("SUM").setAsFloat(l.numbers[0]);
            incomes.field("SK").setAsFloat(l.numbers[1]);
            incomes.post();
        }
        for (const Line& l : deductionLines[from]) {
            deductions.append();
            deductions.field("ID").setAsString(key);
            deductions.field("KOD").setAsString(l.texts[0]);
            deductions.field("SUM").setAsFloat(l.numbers[0]);
            deductions.post();
        }
        for (const Line& l : homeLines[from]) {
            homes.append();
            homes.field("ID").setAsString(key);
            homes.field("NAME").setAsString(l.texts[0]);
            homes.post();
        }
        // The statement is posted only after its new lines are appended, all of them under the key
        // set above.
        statements.post();
        rows.deleteRecord();
    }
    return watch.elapsed();
}

struct Figures {
    Time persons, personsFloor, statements, statementsFloor;
    uint64_t sourceLines = 0;
};

uint64_t count(const std::string& db, const char* name) {
    dbe::Table t;
    open(t, db, name);
    return t.recordCount();
}

// The source is built with options(rows, 2) and the prepared target with options(rows, 1). The
// duplicate rows are written once into prepared, and each run copies prepared afresh, so every run
// starts from the same rows.
Figures measure(const std::string& root, uint32_t rows, int runs) {
    Figures f;
    const std::string source = root + "/win/BASE";
    dkgen::WriteDatabase({source, root + "/win/SPRAV", true}, options(rows, 2));
    for (const char* t : {"DOXOD22", "VICET22", "NH22"}) f.sourceLines += count(source, t);
    dkgen::WriteDatabase({root + "/prepared/BASE", root + "/prepared/SPRAV", true}, options(rows, 1));
    useInstallation(root + "/prepared");
    writeDuplicates(source);
    auto fresh = [&root] {
        const std::string dir = root + "/target";
        fs::remove_all(dir);
        fs::copy(root + "/prepared", dir, fs::copy_options::recursive);
        ::sync();  // what is written before a run is not written back during it
        useInstallation(dir);
    };
    // Every row carried out, or a figure would measure rows passed over.
    auto done = [](const char* table, const char* what) {
        // This throws if rows remain, which ends the whole benchmark through main's catch.
        if (count("DK_S", table) != 0) throw std::runtime_error(std::string(what) + " left rows in " + table);
    };
    // Every measurement gets a fresh target copy, and each figure keeps the best of the runs.
    for (int run = 0; run < runs; ++run) {
        fresh();
        f.persons.best(personRun());
        done("SPIS_D32", "the person run");
        fresh();
        f.personsFloor.best(personFloor());
        fresh();
        f.statements.best(statementRun(source));
        done("SVB_32", "the statement run");
        fresh();
        f.statementsFloor.best(statementFloor(source));
    }
    dbe::config::reset();
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const uint32_t rows = argc > 1 ? static_cast<uint32_t>(std::stoul(argv[1])) : 100000;
    const int runs = argc > 2 ? std::stoi(argv[2]) : 3;
    std::string t = (fs::temp_directory_path() / "bench-inclusion-XXXXXX").string();
    const std::string root = ::mkdtemp(t.data());
    Figures full, half;
    try {
        full = measure(root + "/full", rows, runs);
        // The full-size tree is removed and synced before the half size is measured, so its
        // write-back does not land in those runs.
        fs::remove_all(root + "/full");
        ::sync();
        half = measure(root + "/half", rows / 2, runs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_inclusion: %s\n", e.what());
        fs::remove_all(root);
        return 1;
    }
    fs::remove_all(root);
    std::printf("rows: %u persons and %u statements (half: %u), source lines %llu (half: %llu)\n", rows, rows,
                rows / 2, static_cast<unsigned long long>(full.sourceLines),
                static_cast<unsigned long long>(half.sourceLines));
    std::printf("wall-clock seconds (processor seconds)\n");
    print("floor: the person edits and appends", full.personsFloor, half.personsFloor, full.personsFloor);
    print("person inclusion run", full.persons, half.persons, full.personsFloor);
    print("floor: the statement edits, appends and lines", full.statementsFloor, half.statementsFloor,
          full.statementsFloor);
    print("statement inclusion run", full.statements, half.statements, full.statementsFloor);
    // The last line is the statement run over its floor at full size, e.g. 12 s against 4 s prints
    // 3.00.
    std::printf("ratio %.2f\n", full.statements.wall / full.statementsFloor.wall);
    return 0;
}
