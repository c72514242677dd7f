// How a run ends short of its last person: a stop after some persons keeps what was written
// and warns; an error in the middle of a statement leaves no half statement (its lines rolled
// back, its row cancelled) and the data module's tables closed on their indexes, the settings
// table as it was, the flags as the run set them; the error passes on. A duplicate table in use
// elsewhere fails the run before anything is emptied.
#include <gtest/gtest.h>

#include "data_module.h"
#include "dbe/error.h"
#include "import_fixture.h"
#include "import_run.h"
#include "source_lines.h"
#include "statement_conversion.h"

using namespace dkimp;
using namespace imptest;

namespace {

Row dosPerson(const char* nom, const char* fam, const char* nomDok) {
    return {{"NOM", nom},    {"FAM", fam},       {"NAME", "Петр"},   {"OTC", "Сидорович"},
            {"DOK", "Паспорт, 1"}, {"STATUS", "1"}, {"ADRES", ",  ,  Москва"}, {"NOMDOK", nomDok}};
}

// The keys of the table in the order of its tag, and their number in record order.
std::pair<std::vector<std::string>, size_t> byTag(const char* table, const char* tag, const char* field) {
    dbe::Table t;
    t.setDatabaseName("DK_B");
    t.setTableName(table);
    t.setIndexName(tag);
    t.open();
    std::vector<std::string> keys;
    for (t.first(); !t.eof(); t.next()) keys.push_back(t.field(field).asString());
    return {keys, t.recordCount()};
}

}  // namespace

TEST(RunEnd, AStopKeepsThePersonsHandledAndWarns) {
    Installation inst;
    append("DK_B", "SPISOK32", {{{"NOM", "1"}, {"FAM", "Петров"}, {"NAME", "Петр"}, {"OTC", "Сидорович"},
                                 {"DKOD", "21"}, {"DNOM", "1"}, {"STATUS", "1"}}});
    createDosSource(inst.source());
    append(inst.source(), "spisok",
           {dosPerson("11", "Иванов", "5"), dosPerson("12", "Петров", "0"), dosPerson("13", "Сидоров", "6"),
            dosPerson("14", "Козлов", "7")});
    dk::TdmGORN dm;
    RecordingHost host;
    host.stopAfter = 2;  // the press is seen in the messages after the second person
    ImportFlags flags;
    ImportRun run(host, dm, flags);
    run.Run({kDosImport, inst.source(), inst.imp()});
    EXPECT_FALSE(host.completed);
    EXPECT_EQ(host.warnings,
              std::vector<std::string>{"Процесс импорта остановлен пользователем / Cписок импортирован не полностью"});
    EXPECT_EQ(host.maximum, 4);
    EXPECT_EQ(host.position, 2);
    EXPECT_EQ(read("DK_B", "SPISOK32", {"NOM", "FAM"}),
              (std::vector<Row>{{{"NOM", "1"}, {"FAM", "Петров"}}, {{"NOM", "2"}, {"FAM", "Иванов"}}}));
    EXPECT_EQ(read("DK_S", "SPIS_D32", {"NOM", "FAM"}), (std::vector<Row>{{{"NOM", "1"}, {"FAM", "Петров"}}}));
    EXPECT_EQ(read("DK_B", "SVBASE32", {"NOM", "IDDOK"}), (std::vector<Row>{{{"NOM", "2"}, {"IDDOK", "       5"}}}));
    EXPECT_TRUE(flags.spisDblFound);
    EXPECT_FALSE(dm.tbSpisok.active());
}

TEST(RunEnd, AnErrorInAStatementLeavesNoHalfStatementAndTheTablesSetBack) {
    struct Case {
        const char* what;
        bool upiOpen;        // the settings table open before the run
        const char* sum;     // the second income line of person 12: too big for SUM N(11,0)?
        const char* sgdSum;  // person 13's total income: too big for SGDSUM N(10,2)?
        size_t persons, personDuplicates;  // in Spisok32 (the existing one too) and Spis_D32
        bool spisDbl;
    };
    const Case cases[] = {
        {"a line that does not fit, the settings table closed", false, "100000000000", "1", 3, 0, false},
        {"a line that does not fit, the settings table open", true, "100000000000", "1", 3, 0, false},
        {"a duplicate row that does not fit, inside the ranges", false, "1", "100000000", 3, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Installation inst;
        // Person 13 is identical to the list's person 1, who has a statement.
        append("DK_B", "SPISOK32", {{{"NOM", "1"}, {"FAM", "Козлов"}, {"NAME", "Петр"}, {"OTC", "Сидорович"},
                                     {"DKOD", "21"}, {"DNOM", "1"}, {"STATUS", "1"}}});
        append("DK_B", "SVBASE32", {{{"NOM", "1"}, {"IDDOK", "       1"}, {"ID", "        1"}}});
        append("DK_B", "DOXOD22", {{{"ID", "        1"}, {"KOD", "1000"}}});
        const std::string src = inst.source();
        createDosSource(src);
        Row third = dosPerson("13", "Козлов", "4");
        third["SGDSUM"] = c.sgdSum;
        append(src, "spisok", {dosPerson("11", "Иванов", "2"), dosPerson("12", "Петров", "3"), third});
        append(src, "doxod", {{{"NOM", "11"}, {"KOD", "2000"}, {"SUM", "10"}},
                              {{"NOM", "12"}, {"KOD", "2000"}, {"SUM", "20"}},
                              {{"NOM", "12"}, {"KOD", "2010"}, {"SUM", c.sum}},
                              {{"NOM", "12"}, {"KOD", "2020"}, {"SUM", "30"}}});
        append(src, "vicet", {{{"NOM", "12"}, {"KOD", "01"}, {"SUM", "5"}}});
        dk::TdmGORN dm;
        if (c.upiOpen) dm.tbUPI.open();
        RecordingHost host;
        ImportFlags flags;
        ImportRun run(host, dm, flags);
        try {
            run.Run({kDosImport, src, inst.imp()});
            ADD_FAILURE() << "the run did not fail";
        } catch (const dbe::Error& e) {
            EXPECT_EQ(e.code(), dbe::code::MaxValue) << e.what();
        }
        EXPECT_FALSE(host.completed);
        EXPECT_TRUE(host.warnings.empty());
        EXPECT_EQ(read("DK_B", "SPISOK32", {"NOM"}).size(), c.persons);
        EXPECT_EQ(read("DK_S", "SPIS_D32", {"NOM"}).size(), c.personDuplicates);
        EXPECT_EQ(flags.spisDblFound, c.spisDbl);
        const bool lineFails = c.personDuplicates == 0;
        // Set, as the run sets it, before the duplicate row that failed.
        EXPECT_EQ(flags.svedDblFound, !lineFails);
        EXPECT_TRUE(read("DK_S", "SVB_32", {"NOM"}).empty());
        // Person 11's statement whole; when a line fails, person 12's neither its row nor a
        // line of it (the tags agree with the records).
        auto [ids, count] = byTag("SVBASE32", "IDX", "ID");
        EXPECT_EQ(ids, (lineFails ? std::vector<std::string>{"        1", "        2"}
                                  : std::vector<std::string>{"        1", "        2", "        3"}));
        EXPECT_EQ(count, ids.size());
        auto [lineIds, lineCount] = byTag("DOXOD22", "IDKODX", "ID");
        EXPECT_EQ(lineIds, (lineFails ? std::vector<std::string>{"        1", "        2"}
                                      : std::vector<std::string>{"        1", "        2", "        3", "        3",
                                                                 "        3"}));
        EXPECT_EQ(lineCount, lineIds.size());
        EXPECT_EQ(byTag("VICET22", "IDKODX", "ID").first.size(), lineFails ? 0u : 1u);
        // The data module as an error leaves it.
        for (dbe::Table* t : {&dm.tbSpisok, &dm.tbSved, &dm.tbDoxod, &dm.tbVicet, &dm.tbNewHome, &dm.tbDosDoxod})
            EXPECT_FALSE(t->active());
        EXPECT_EQ(dm.tbUPI.active(), c.upiOpen);
        EXPECT_EQ(dm.tbSpisok.indexName(), "FIOBORN");
        EXPECT_EQ(dm.tbSved.indexName(), "NOMX");
        EXPECT_FALSE(dm.dbGorn.inTransaction());
        EXPECT_FALSE(run.tbSpisDbl.active() || run.tbSvedDbl.active() || run.tbSpisDos.active());
    }
}

TEST(RunEnd, AStatementWhoseLineFailsIsUndoneAtOnce) {
    Installation inst;
    const std::string src = inst.source();
    createDosSource(src);
    append(src, "spisok", {dosPerson("12", "Петров", "3")});
    append(src, "doxod", {{{"NOM", "12"}, {"KOD", "2000"}, {"SUM", "20"}},
                          {{"NOM", "12"}, {"KOD", "2010"}, {"SUM", "100000000000"}}});
    dk::TdmGORN dm;
    for (dbe::Table* t : {&dm.tbSved, &dm.tbDoxod, &dm.tbVicet, &dm.tbNewHome}) t->open();
    dbe::Table list, incomes, deductions, homes;
    for (auto [t, name] : {std::pair{&list, "spisok"}, {&incomes, "doxod"}, {&deductions, "vicet"}, {&homes, "object"}}) {
        t->setDatabaseName(src);
        t->setTableName(name);
        t->open();
    }
    SourceLines lines;
    lines.Load(kDosImport, incomes, deductions, homes);
    StatementConversion statements(kDosImport, list, lines, {dm.tbDoxod, dm.tbVicet, dm.tbNewHome}, dm.dbGorn);
    list.first();
    EXPECT_THROW(statements.CopySvedRecord(dm.tbSved, 1, "       3", "        1"), dbe::Error);
    // Still open: the first line is rolled back, the row cancelled, the transaction over.
    EXPECT_FALSE(dm.dbGorn.inTransaction());
    EXPECT_EQ(dm.tbDoxod.recordCount(), 0u);
    EXPECT_EQ(dm.tbSved.state(), dbe::TableState::Browse);
    EXPECT_EQ(dm.tbSved.recordCount(), 0u);
}

// The run empties both of its duplicate tables: when another program has one of them open (its
// duplicate window), the run fails before either is emptied, and that program's rows stay.
TEST(RunEnd, ADuplicateTableInUseElsewhereEmptiesNeither) {
    for (const char* inUse : {"SPIS_D32", "SVB_32"}) {
        SCOPED_TRACE(inUse);
        Installation inst;
        append("DK_S", "SPIS_D32", {{{"NOM", "1"}, {"FAM", "Петров"}}});
        append("DK_S", "SVB_32", {{{"NOM", "1"}, {"FIO", "Петров  П."}}});
        createDosSource(inst.source());
        append(inst.source(), "spisok", {dosPerson("11", "Иванов", "0")});
        // Another program with the table open, as its duplicate window has it.
        OpenElsewhere other("DK_S", inUse);
        ASSERT_TRUE(other.opened());
        dk::TdmGORN dm;
        RecordingHost host;
        ImportFlags flags;
        ImportRun run(host, dm, flags);
        try {
            run.Run({kDosImport, inst.source(), inst.imp()});
            ADD_FAILURE() << "the run did not fail";
        } catch (const dbe::Error& e) {
            EXPECT_EQ(e.code(), dbe::code::NeedExclusiveAccess) << e.what();
        }
        EXPECT_EQ(read("DK_S", "SPIS_D32", {"FAM"}), (std::vector<Row>{{{"FAM", "Петров"}}}));
        EXPECT_EQ(read("DK_S", "SVB_32", {"FIO"}), (std::vector<Row>{{{"FIO", "Петров  П."}}}));
        EXPECT_TRUE(read("DK_B", "SPISOK32", {"FAM"}).empty()) << "no person imported";
        EXPECT_FALSE(run.tbSpisDbl.active() || run.tbSvedDbl.active());
    }
}
