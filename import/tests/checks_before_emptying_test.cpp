// What an import opens and checks before it empties anything (ImportRun::Open): every source
// table of the kind and the IMP reference tables, the settings table, the duplicate tables
// taken exclusively and checked writable, and the working tables it writes, checked writable.
// A table that fails any of it fails the import with the engine's error, and no table has lost
// a record: neither the 21 working tables (when they were to be emptied first) nor the two
// duplicate tables, which every run empties.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <optional>

#include "data_module.h"
#include "dbe/error.h"
#include "dbe/file.h"
#include "import_fixture.h"
#include "import_run.h"

using namespace dkimp;
using namespace imptest;

namespace {

// The working tables the fixture does not make; the import may empty them.
const char* const kOtherWorkingTables[] = {
    "DKM32",  "KV32",   "PVS32",  "VM32",    "NHK32",   "AV32",  "KD32", "K5_32",
    "K51_32", "K52_32", "K5CU32", "K51CU32", "K52CU32", "MVC32", "FC32", "KART32"};

// The tables whose records are counted afterwards: the first and the last to be emptied, the
// others the run writes, and the duplicate tables.
const std::pair<const char*, const char*> kCounted[] = {
    {"DK_B", "DOXOD22"},  {"DK_B", "VICET22"}, {"DK_B", "NH22"},     {"DK_B", "SVBASE32"},
    {"DK_B", "SPISOK32"}, {"DK_B", "KART32"},  {"DK_S", "SPIS_D32"}, {"DK_S", "SVB_32"}};

void emptyTable(const char* db, const char* name) {
    dbe::Table t;
    t.setDatabaseName(db);
    t.setTableName(name);
    t.emptyTable();
}

// One record in every counted table and in every source table of both kinds (which share the
// source folder: their names differ).
void fill(const Installation& inst) {
    for (const auto& [db, name] : kCounted) emptyTable(db, name);
    append("DK_B", "DOXOD22", {{{"ID", id9(1)}, {"KOD", "1000"}}});
    append("DK_B", "VICET22", {{{"ID", id9(1)}, {"KOD", "01"}}});
    append("DK_B", "NH22", {{{"ID", id9(1)}, {"NAME", "Дом"}}});
    append("DK_B", "SVBASE32", {{{"ID", id9(1)}, {"IDDOK", dok8(1)}, {"NOM", "1"}}});
    append("DK_B", "SPISOK32", {{{"NOM", "1"}, {"FAM", "Антонов"}}});
    append("DK_B", "KART32", {{{"ID", id9(1)}, {"NOM", "1"}}});
    append("DK_S", "SPIS_D32", {{{"NOM", "1"}, {"FAM", "Антонов"}}});
    append("DK_S", "SVB_32", {{{"NOM", "1"}, {"FIO", "Антонов  А."}}});
    const std::string src = inst.source();
    createDosSource(src);
    append(src, "spisok", {{{"NOM", "11"}, {"FAM", "Новиков"}, {"NOMDOK", "5"}}});
    append(src, "doxod", {{{"NOM", "11"}, {"KOD", "2000"}}});
    append(src, "vicet", {{{"NOM", "11"}, {"KOD", "01"}}});
    append(src, "object", {{{"NOM", "11"}, {"OBJECT", "Дом"}}});
    createWinSource(src);
    append(src, "SPISOK32", {{{"NOM", "11"}, {"FAM", "Новиков"}}});
    append(src, "SVBASE32", {{{"NOM", "11"}, {"ID", id9(71)}, {"IDDOK", dok8(3)}}});
    append(src, "DOXOD22", {{{"ID", id9(71)}, {"KOD", "2000"}}});
    append(src, "VICET22", {{{"ID", id9(71)}, {"KOD", "01"}}});
    append(src, "NH22", {{{"ID", id9(71)}, {"NAME", "Дом"}}});
    createReference(inst.imp());
}

std::vector<size_t> counts() {
    std::vector<size_t> n;
    for (const auto& [db, name] : kCounted) n.push_back(read(db, name, {}).size());
    return n;
}

using Fault = TableFault;

struct Case {
    uint8_t kind;
    std::string where;  // "source", "imp", or an alias
    std::string table;  // a table, or "<table>.mdx" for its index file
    Fault fault;
    uint16_t code;  // of the engine's error
};

std::vector<Case> cases() {
    std::vector<Case> out;
    // every table the run reads, of each kind: cut short, or held by another program
    struct Sources {
        uint8_t kind;
        const char* where;
        std::vector<const char*> tables;
    };
    const Sources sources[] = {
        {kDosImport, "source", {"spisok", "doxod", "vicet", "object"}},
        {kDosImport, "imp", {"kldok", "k0str", "k1reg"}},
        {kWinImport, "source", {"SPISOK32", "SVBASE32", "DOXOD22", "VICET22", "NH22"}}};
    for (const Sources& s : sources) {
        for (const char* t : s.tables) {
            out.push_back({s.kind, s.where, t, Fault::Truncated, dbe::code::FileCorrupt});
            out.push_back({s.kind, s.where, t, Fault::HeldExclusively, dbe::code::TableLocked});
        }
    }
    // the duplicate tables: in another program's duplicate window, or write-protected
    for (const std::string t : {"SPIS_D32", "SVB_32"}) {
        out.push_back(
            {kDosImport, "DK_S", t, Fault::OpenElsewhere, dbe::code::NeedExclusiveAccess});
        out.push_back({kDosImport, "DK_S", t, Fault::ReadOnly, dbe::code::ReadOnlyTable});
        out.push_back({kDosImport, "DK_S", t + ".mdx", Fault::ReadOnly, dbe::code::ReadOnlyTable});
    }
    // the working tables the run writes, write-protected; the settings table in use elsewhere
    for (const std::string t : {"SPISOK32", "SVBASE32", "DOXOD22", "VICET22", "NH22"}) {
        out.push_back({kDosImport, "DK_B", t, Fault::ReadOnly, dbe::code::ReadOnlyTable});
        out.push_back({kWinImport, "DK_B", t + ".mdx", Fault::ReadOnly, dbe::code::ReadOnlyTable});
    }
    out.push_back({kDosImport, "DK_B", "UPI32", Fault::HeldExclusively, dbe::code::TableLocked});
    return out;
}

// Whether another program could take the file exclusively now: the lock it would take, on a
// handle of its own (flock locks of two handles conflict within one process as well).
bool lockableExclusively(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return locked;
}

}  // namespace

TEST(ChecksBeforeEmptying, ATableThatCannotBeUsedFailsTheImportWithNothingEmptied) {
    const Installation inst;
    for (const char* t : kOtherWorkingTables) createDictionaryTable("DK_B", t);
    fill(inst);
    const std::vector<size_t> before = counts();
    for (const Case& c : cases()) {
        for (const bool emptyFirst : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << "kind " << int(c.kind) << ", " << c.where << "/" << c.table
                         << ", fault " << int(c.fault) << (emptyFirst ? ", emptied first" : ""));
            const std::string db = c.where == "source" ? inst.source()
                                   : c.where == "imp"  ? inst.imp()
                                                       : c.where;
            std::optional<FaultyTable> fault(std::in_place, db, c.table, c.fault);
            ASSERT_TRUE(fault->holds());
            const std::string file = fault->file();
            dk::TdmGORN dm;
            RecordingHost host;
            ImportFlags flags;
            ImportRun run(host, dm, flags);
            try {
                run.Open({c.kind, inst.source(), inst.imp()}, emptyFirst);
                ADD_FAILURE() << "the import opened";
            } catch (const dbe::Error& e) {
                EXPECT_EQ(e.code(), c.code) << e.what();
                EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
            }
            EXPECT_FALSE(run.isOpen());
            EXPECT_FALSE(dm.tbSpisok.active() || dm.tbSved.active() || dm.tbUPI.active() ||
                         run.tbSpisDbl.active() || run.tbSvedDbl.active() ||
                         run.tbSpisDos.active());
            fault.reset();
            EXPECT_EQ(counts(), before);
            if (::testing::Test::HasFailure()) return;  // the tables are no longer as filled
        }
    }
}

// What Open holds stays held until the run: another program cannot take a source or a
// duplicate table in between, and the run then imports as usual.
TEST(ChecksBeforeEmptying, WhatOpenChecksIsHeldUntilTheRun) {
    const Installation inst;
    for (const char* t : kOtherWorkingTables) createDictionaryTable("DK_B", t);
    fill(inst);
    dk::TdmGORN dm;
    RecordingHost host;
    ImportFlags flags;
    ImportRun run(host, dm, flags);
    run.Open({kDosImport, inst.source(), inst.imp()}, true);
    for (const auto& [db, name] : kCounted) {
        if (db == std::string("DK_B")) {
            EXPECT_TRUE(read(db, name, {}).empty()) << name << " emptied";
        }
    }
    for (const auto& [db, name] :
         std::vector<std::pair<std::string, std::string>>{{inst.source(), "spisok"},
                                                          {inst.source(), "doxod"},
                                                          {inst.imp(), "kldok"},
                                                          {"DK_S", "SPIS_D32"},
                                                          {"DK_S", "SVB_32"}}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(lockableExclusively(dbe::tableFilePath(db, name)))
            << "another program could take it";
    }
    run.Run();
    EXPECT_TRUE(host.completed);
    EXPECT_EQ(read("DK_B", "SPISOK32", {"FAM"}), (std::vector<Row>{{{"FAM", "Новиков"}}}));
    EXPECT_EQ(read("DK_B", "SVBASE32", {"IDDOK"}), (std::vector<Row>{{{"IDDOK", dok8(5)}}}));
    EXPECT_TRUE(read("DK_S", "SPIS_D32", {}).empty());
    EXPECT_FALSE(run.isOpen());
}
