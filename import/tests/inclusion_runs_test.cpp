// Both inclusion runs without a window: the marks that act, the numbering of added persons
// and statements, every field a carried-out row writes, dates copied only when set, the lines
// of a replaced statement replaced whatever their codes, rows left in place, an imported
// statement written once per person, the end of the walk, a stop, and an engine error in the
// middle of a row (the row stays, what was done before stays done, nothing half written).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "data_module.h"
#include "dbe/error.h"
#include "import_fixture.h"
#include "person_inclusion.h"
#include "statement_inclusion.h"
#include "statement_window_tables.h"

using namespace imptest;

namespace {

const std::string kRepl = "з", kAdd = "д";

// The list of persons by NOM, as "NOM FAM NAME OTC INNFL DATEROG DATADOLJN ISSPRAV".
std::vector<std::string> persons() {
    std::vector<std::string> out;
    for (const Row& r : read("DK_B", "SPISOK32", {"NOM", "FAM", "NAME", "OTC", "INNFL", "DATEROG", "DATADOLJN", "ISSPRAV"}))
        out.push_back(r.at("NOM") + " " + r.at("FAM") + " " + r.at("NAME") + " " + r.at("OTC") + " " + r.at("INNFL") +
                      " " + r.at("DATEROG") + " " + r.at("DATADOLJN") + " " + r.at("ISSPRAV"));
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        return std::stoll(a) < std::stoll(b);
    });
    return out;
}

// The rows left in Spis_D32 (or Svb_32), "FAM:INCL" (or "FIO:INCL").
std::vector<std::string> leftRows(const char* table, const char* name) {
    std::vector<std::string> out;
    for (const Row& r : read("DK_S", table, {name, "INCL"})) out.push_back(r.at(name) + ":" + r.at("INCL"));
    std::sort(out.begin(), out.end());
    return out;
}

class InclusionRuns : public ::testing::Test {
  protected:
    // The duplicate table as the window has it: open in FIOX order.
    static void openDuplicates(dbe::Table& t, const char* name) {
        t.setDatabaseName("DK_S");
        t.setTableName(name);
        t.setIndexName("FIOX");
        t.open();
    }
    dk::TdmGORN& dm() {
        if (!dm_) dm_ = std::make_unique<dk::TdmGORN>();
        return *dm_;
    }
    // The person run as its window runs it: the list open on NomX, set back afterwards.
    void runPersons(RecordingHost& host) {
        dbe::Table dup;
        openDuplicates(dup, "SPIS_D32");
        dbe::Table& list = dm().tbSpisok;
        list.setIndexName("NomX");
        list.open();
        struct Back {
            dbe::Table& l;
            ~Back() {
                l.close();
                l.setIndexName("FIOBORN");
            }
        } back{list};
        dkimp::PersonInclusion(host, dup, list).Run();
    }

    static void emptyTables(std::initializer_list<std::pair<const char*, const char*>> tables) {
        for (const auto& [db, name] : tables) {
            dbe::Table t;
            t.setDatabaseName(db);
            t.setTableName(name);
            t.emptyTable();
        }
    }

    Installation inst_;
    std::unique_ptr<dk::TdmGORN> dm_;
};

}  // namespace

TEST_F(InclusionRuns, PersonRunCarriesOutTheMarksAndLeavesTheRest) {
    append("DK_B", "SPISOK32",
           {{{"NOM", "3"}, {"FAM", "Антонов"}, {"NAME", "Антон"}, {"OTC", "Антонович"}, {"INNFL", "111111111111"},
             {"DATEROG", "01.01.1960"}, {"DATADOLJN", "02.02.1990"}, {"ISSPRAV", "T"}},
            {{"NOM", "7"}, {"FAM", "Борисов"}, {"NAME", "Борис"}, {"INNFL", "222222222222"}, {"DATEROG", "03.03.1963"}},
            {{"NOM", "5"}, {"FAM", "Петров"}, {"NAME", "Петр"}}});
    // Each row in FIOX order; NOM is the number of the existing person.
    append("DK_S", "SPIS_D32",
           {// "з" with blanks and without dates: the texts are overwritten, the dates stay
            {{"NOM", "3"}, {"FAM", "Антонова"}, {"NAME", "Анна"}, {"INCL", kRepl}},
            // "з" with dates: they replace the existing ones; ISSPRAV false written as false
            {{"NOM", "7"}, {"FAM", "Борисов"}, {"NAME", "Борис"}, {"OTC", "Б."}, {"DATEROG", "04.04.1964"},
             {"DATADOLJN", "05.05.1995"}, {"INCL", kRepl}},
            // "з" whose person is gone: left in place with its mark
            {{"NOM", "99"}, {"FAM", "Васильев"}, {"NAME", "Василий"}, {"INCL", kRepl}},
            // two "д": greatest + 1 and + 2; without a date, none
            {{"NOM", "5"}, {"FAM", "Григорьев"}, {"NAME", "Григорий"}, {"INCL", kAdd}},
            {{"NOM", "5"}, {"FAM", "Дмитриев"}, {"NAME", "Дмитрий"}, {"DATEROG", "06.06.1966"}, {"ISSPRAV", "T"},
             {"INCL", kAdd}},
            // other marks and none act as none
            {{"NOM", "5"}, {"FAM", "Егоров"}, {"NAME", "Егор"}, {"INCL", "З"}},
            {{"NOM", "5"}, {"FAM", "Жуков"}, {"NAME", "Жук"}, {"INCL", "x"}},
            {{"NOM", "5"}, {"FAM", "Зайцев"}, {"NAME", "Заяц"}}});
    RecordingHost host;
    runPersons(host);
    EXPECT_EQ(persons(), (std::vector<std::string>{
                             "3 Антонова Анна   01.01.1960 02.02.1990 F",
                             "5 Петров Петр     F",
                             "7 Борисов Борис Б.  04.04.1964 05.05.1995 F",
                             "8 Григорьев Григорий     F",
                             "9 Дмитриев Дмитрий   06.06.1966  T",
                         }));
    EXPECT_EQ(leftRows("SPIS_D32", "FAM"),
              (std::vector<std::string>{"Васильев:з", "Егоров:З", "Жуков:x", "Зайцев:"}));
    EXPECT_TRUE(host.completed);
    EXPECT_EQ(host.maximum, 8);
    EXPECT_EQ(host.position, 8);
    EXPECT_EQ(host.turns, 8) << "the message loop runs after every row";
    EXPECT_TRUE(host.warnings.empty());
}

TEST_F(InclusionRuns, PersonRunOnAnEmptyListNumbersFromOne) {
    append("DK_S", "SPIS_D32", {{{"NOM", "4"}, {"FAM", "Антонов"}, {"NAME", "Антон"}, {"INCL", kAdd}}});
    RecordingHost host;
    runPersons(host);
    EXPECT_EQ(persons(), (std::vector<std::string>{"1 Антонов Антон     F"}));
    EXPECT_TRUE(leftRows("SPIS_D32", "FAM").empty());
    EXPECT_TRUE(host.completed);
}

TEST_F(InclusionRuns, PersonRunStopsBetweenRows) {
    append("DK_S", "SPIS_D32",
           {{{"NOM", "1"}, {"FAM", "Антонов"}, {"INCL", kAdd}},
            {{"NOM", "1"}, {"FAM", "Борисов"}, {"INCL", kAdd}},
            {{"NOM", "1"}, {"FAM", "Васильев"}, {"INCL", kAdd}}});
    RecordingHost host;
    host.stopAfter = 1;  // the stop is seen after the first row
    runPersons(host);
    EXPECT_EQ(persons(), (std::vector<std::string>{"1 Антонов      F"}));
    EXPECT_EQ(leftRows("SPIS_D32", "FAM"), (std::vector<std::string>{"Борисов:д", "Васильев:д"}));
    EXPECT_FALSE(host.completed);
    EXPECT_EQ(host.warnings, (std::vector<std::string>{"Процесс включения остановлен пользователем / "}));
}

TEST_F(InclusionRuns, PersonRunErrorLeavesTheRowAndResumesTheDisplay) {
    // The greatest number does not leave room for one more in NOM's 11 places.
    append("DK_B", "SPISOK32",
           {{{"NOM", "99999999999"}, {"FAM", "Последний"}}, {{"NOM", "2"}, {"FAM", "Антонов"}, {"NAME", "Антон"}}});
    append("DK_S", "SPIS_D32",
           {{{"NOM", "2"}, {"FAM", "Антонов"}, {"NAME", "Антоний"}, {"INCL", kRepl}},
            {{"NOM", "2"}, {"FAM", "Борисов"}, {"INCL", kAdd}},
            {{"NOM", "2"}, {"FAM", "Васильев"}, {"INCL", kRepl}}});
    dbe::Table dup;
    openDuplicates(dup, "SPIS_D32");
    dbe::Table& list = dm().tbSpisok;
    list.setIndexName("NomX");
    list.open();
    RecordingHost host;
    EXPECT_THROW(dkimp::PersonInclusion(host, dup, list).Run(), dbe::Error);
    EXPECT_FALSE(dup.controlsDisabled()) << "the display follows its table again";
    EXPECT_EQ(list.state(), dbe::TableState::Browse) << "the append was cancelled";
    EXPECT_EQ(list.recordCount(), 2u);
    list.close();
    list.setIndexName("FIOBORN");
    EXPECT_EQ(leftRows("SPIS_D32", "FAM"), (std::vector<std::string>{"Борисов:д", "Васильев:з"}));
    EXPECT_EQ(persons()[0], "2 Антонов Антоний     F") << "the row before was carried out";
    EXPECT_FALSE(host.completed);
}

// Every one of the 17 fields a carried-out row writes, each with a value of its own, read back
// after "з" (into the existing person, who keeps its number) and after "д" (a new person with
// the next number, the existing one untouched).
TEST_F(InclusionRuns, PersonRunWritesEachOfItsFieldsFromTheRow) {
    const std::vector<std::string> fields = {"NOM",     "FAM",    "NAME",    "OTC",   "INNFL",     "GNI",
                                             "DKOD",    "ISSPRAV", "DNOM",   "DATEROG", "JOBSTATUS", "STATUS",
                                             "STRCODE", "ADRES",  "ISKART",  "DOLJN", "DATADOLJN", "TABNMB"};
    const Row existing = {{"NOM", "3"},          {"FAM", "Старов"},       {"NAME", "Степан"},   {"OTC", "Ильич"},
                          {"INNFL", "111111111111"}, {"GNI", "7701"},     {"DKOD", "03"},       {"ISSPRAV", "F"},
                          {"DNOM", "II-АБ 000001"},  {"DATEROG", "01.01.1950"}, {"JOBSTATUS", "2"}, {"STATUS", "1"},
                          {"STRCODE", ""},        {"ADRES", ",  101000,  77"}, {"ISKART", "F"},  {"DOLJN", "Кассир"},
                          {"DATADOLJN", "02.02.1980"}, {"TABNMB", "Т-1"}};
    const Row imported = {{"NOM", "3"},          {"FAM", "Новиков"},      {"NAME", "Николай"},  {"OTC", "Петрович"},
                          {"INNFL", "500100732259"}, {"GNI", "5001"},     {"DKOD", "21"},       {"ISSPRAV", "T"},
                          {"DNOM", "45 01 123456"},  {"DATEROG", "03.04.1970"}, {"JOBSTATUS", "1"}, {"STATUS", "2"},
                          {"STRCODE", "804"},     {"ADRES", ",  01001,  Киев"}, {"ISKART", "T"}, {"DOLJN", "Бухгалтер"},
                          {"DATADOLJN", "05.06.1999"}, {"TABNMB", "Т-7"}};
    struct Case {
        const std::string& mark;
        std::vector<Row> list;  // by record
    };
    Row added = imported;
    added["NOM"] = "4";
    const Case cases[] = {{kRepl, {imported}}, {kAdd, {existing, added}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark);
        emptyTables({{"DK_B", "SPISOK32"}, {"DK_S", "SPIS_D32"}});
        append("DK_B", "SPISOK32", {existing});
        Row row = imported;
        row["INCL"] = c.mark;
        append("DK_S", "SPIS_D32", {row});
        RecordingHost host;
        runPersons(host);
        EXPECT_EQ(read("DK_B", "SPISOK32", fields), c.list);
        EXPECT_TRUE(leftRows("SPIS_D32", "FAM").empty());
    }
}

// The walk ends at the last row: when it carries out the last row and the engine then stands
// on a row passed over before, that row is not taken again ("з" whose person is missing would
// find the person the last row just added under that number).
TEST_F(InclusionRuns, PersonRunEndsWithTheLastRow) {
    append("DK_B", "SPISOK32", {{{"NOM", "1"}, {"FAM", "Антонов"}}});
    append("DK_S", "SPIS_D32", {{{"NOM", "2"}, {"FAM", "Борисов"}, {"INCL", kRepl}},   // nobody has 2: passed
                                {{"NOM", "1"}, {"FAM", "Васильев"}, {"INCL", kAdd}}});  // added as 2, the last row
    RecordingHost host;
    runPersons(host);
    EXPECT_EQ(persons(), (std::vector<std::string>{"1 Антонов      F", "2 Васильев      F"}));
    EXPECT_EQ(leftRows("SPIS_D32", "FAM"), (std::vector<std::string>{"Борисов:з"}));
    EXPECT_EQ(host.turns, 2) << "each row once, the message loop after each";
    EXPECT_TRUE(host.completed);
}

namespace {

// The statements by ID as "ID|IDDOK|NOM|FIO|DSVED|DATAVID|SUMRASH", and the lines of every
// statement key in file order as "ID KOD SUM KODSK" (incomes), "ID KOD SUM" (deductions) and
// "ID NAME" (new housing).
std::vector<std::string> statements() {
    std::vector<std::string> out;
    for (const Row& r : read("DK_B", "SVBASE32", {"ID", "IDDOK", "NOM", "FIO", "DSVED", "DATAVID", "SUMRASH"}))
        out.push_back(r.at("ID") + "|" + r.at("IDDOK") + "|" + r.at("NOM") + "|" + r.at("FIO") + "|" + r.at("DSVED") +
                      "|" + r.at("DATAVID") + "|" + r.at("SUMRASH"));
    std::sort(out.begin(), out.end());
    return out;
}
std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (const Row& r : read("DK_B", "DOXOD22", {"ID", "KOD", "SUM", "KODSK"}))
        out.push_back("D" + r.at("ID") + " " + r.at("KOD") + " " + r.at("SUM") + " " + r.at("KODSK"));
    for (const Row& r : read("DK_B", "VICET22", {"ID", "KOD", "SUM"}))
        out.push_back("V" + r.at("ID") + " " + r.at("KOD") + " " + r.at("SUM"));
    for (const Row& r : read("DK_B", "NH22", {"ID", "NAME"})) out.push_back("N" + r.at("ID") + " " + r.at("NAME"));
    std::sort(out.begin(), out.end());
    return out;
}

class StatementRuns : public InclusionRuns {
  protected:
    // The data module's tables as the window opens them.
    void openTables(uint8_t kind) { tables_.emplace(dm(), inst_.source(), kind); }
    void closeTables() { tables_.reset(); }
    void run(RecordingHost& host, uint8_t kind) {
        openTables(kind);
        dbe::Table dup;
        openDuplicates(dup, "SVB_32");
        dkimp::StatementInclusion(host, dm(), dup, kind).Run();
        dup.close();
        closeTables();
    }
    std::optional<StatementWindowTables> tables_;
};

}  // namespace

TEST_F(StatementRuns, WinStatementsReplacedAndAddedWithTheirLines) {
    createWinSource(inst_.source());
    append("DK_B", "SVBASE32",
           {{{"ID", id9(1)}, {"IDDOK", dok8(10)}, {"NOM", "1"}, {"FIO", "Старый"}, {"DSVED", "01.01.1999"},
             {"DATAVID", "02.01.1999"}, {"SUMRASH", "5"}},
            {{"ID", id9(2)}, {"IDDOK", dok8(20)}, {"NOM", "2"}, {"FIO", "Старый"}},
            {{"ID", id9(3)}, {"IDDOK", dok8(30)}, {"NOM", "3"}, {"FIO", "Старый"}},
            {{"ID", id9(4)}, {"IDDOK", dok8(40)}, {"NOM", "4"}, {"FIO", "Старый"}},
            // keys that are no whole numbers, last in their tags: the numbering passes over them
            {{"ID", "      ABC"}, {"IDDOK", "     ABC"}, {"NOM", "8"}, {"FIO", "Чужой"}}});
    // The old lines: codes of digits, and codes outside the digits, which go all the same.
    append("DK_B", "DOXOD22", {{{"ID", id9(1)}, {"KOD", "1000"}, {"SUM", "10"}, {"KODSK", "1"}},
                               {{"ID", id9(1)}, {"KOD", "A1"}, {"SUM", "11"}, {"KODSK", "1"}},
                               {{"ID", id9(2)}, {"KOD", "1000"}, {"SUM", "20"}, {"KODSK", "1"}},
                               {{"ID", id9(3)}, {"KOD", "1000"}, {"SUM", "30"}, {"KODSK", "1"}}});
    append("DK_B", "VICET22", {{{"ID", id9(1)}, {"KOD", "01"}, {"SUM", "1"}}, {{"ID", id9(1)}, {"KOD", "XY"}, {"SUM", "2"}}});
    append("DK_B", "NH22", {{{"ID", id9(1)}, {"NAME", "Старый дом"}}});
    // The source lines of the imported statements, by their key IDWIN_I.
    const std::string src = inst_.source();
    append(src, "DOXOD22", {{{"ID", id9(101)}, {"KOD", "2000"}, {"SUM", "100"}, {"KODSK", ""}, {"SK", "0"}},
                            {{"ID", id9(105)}, {"KOD", "2010"}, {"SUM", "500"}, {"KODSK", "3"}, {"SK", "4"}},
                            {{"ID", id9(101)}, {"KOD", "2020"}, {"SUM", "101"}, {"KODSK", "2"}, {"SK", "1"}},
                            {{"ID", id9(777)}, {"KOD", "9999"}, {"SUM", "7"}, {"KODSK", "1"}, {"SK", "1"}}});
    append(src, "VICET22", {{{"ID", id9(101)}, {"KOD", "02"}, {"SUM", "3"}}});
    append(src, "NH22", {{{"ID", id9(105)}, {"NAME", "Новый дом"}}});
    append("DK_S", "SVB_32",
           {// keeps its number, which is the imported one; the date only where the row has one
            {{"FIO", "Антонов"}, {"NOM", "1"}, {"IDDOK", dok8(10)}, {"IDDOK_I", dok8(10)}, {"IDWIN_I", id9(101)},
             {"DATAVID", "03.03.2000"}, {"INCL", kRepl}},
            // the imported number belongs to another statement: the greatest + 1; no source lines
            {{"FIO", "Борисов"}, {"NOM", "2"}, {"IDDOK", dok8(20)}, {"IDDOK_I", dok8(30)}, {"IDWIN_I", id9(102)},
             {"INCL", kRepl}},
            // the imported number is free: it is taken
            {{"FIO", "Васильев"}, {"NOM", "4"}, {"IDDOK", dok8(40)}, {"IDDOK_I", dok8(55)}, {"IDWIN_I", id9(103)},
             {"INCL", kRepl}},
            // two additions: the free number, then the greatest + 1; keys greatest + 1 and + 2
            {{"FIO", "Григорьев"}, {"NOM", "3"}, {"IDDOK", dok8(30)}, {"IDDOK_I", dok8(60)}, {"IDWIN_I", id9(105)},
             {"DSVED", "04.04.2000"}, {"INCL", kAdd}},
            {{"FIO", "Дмитриев"}, {"NOM", "3"}, {"IDDOK", dok8(30)}, {"IDDOK_I", dok8(60)}, {"IDWIN_I", id9(106)},
             {"INCL", kAdd}},
            // no existing statement: left in place
            {{"FIO", "Егоров"}, {"NOM", "9"}, {"IDDOK", dok8(77)}, {"IDDOK_I", dok8(77)}, {"INCL", kRepl}},
            // "з" twice on one statement: the first moves its number, the second no longer finds it
            {{"FIO", "Жуков"}, {"NOM", "3"}, {"IDDOK", dok8(30)}, {"IDDOK_I", dok8(88)}, {"IDWIN_I", id9(107)},
             {"INCL", kRepl}},
            {{"FIO", "Жуков"}, {"NOM", "3"}, {"IDDOK", dok8(30)}, {"IDDOK_I", dok8(89)}, {"IDWIN_I", id9(108)},
             {"INCL", kRepl}},
            {{"FIO", "Зайцев"}, {"NOM", "3"}, {"IDDOK", dok8(30)}, {"IDDOK_I", dok8(30)}}});
    RecordingHost host;
    run(host, 3);
    EXPECT_EQ(statements(), (std::vector<std::string>{
                                id9(1) + "|" + dok8(10) + "|1|Антонов|01.01.1999|03.03.2000|5",
                                id9(2) + "|" + dok8(41) + "|2|Борисов|||",
                                id9(3) + "|" + dok8(88) + "|3|Жуков|||",
                                id9(4) + "|" + dok8(55) + "|4|Васильев|||",
                                id9(5) + "|" + dok8(60) + "|3|Григорьев|04.04.2000||",
                                id9(6) + "|" + dok8(61) + "|3|Дмитриев|||",
                                "      ABC|     ABC|8|Чужой|||",
                            }));
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "D" + id9(1) + " 2000 100 0", "D" + id9(1) + " 2020 101 2", "D" + id9(5) + " 2010 500 3",
                           "N" + id9(5) + " Новый дом", "V" + id9(1) + " 02 3",
                       }));
    EXPECT_EQ(leftRows("SVB_32", "FIO"), (std::vector<std::string>{"Егоров:з", "Жуков:з", "Зайцев:"}));
    EXPECT_TRUE(host.completed);
    EXPECT_EQ(host.position, 9);
}

TEST_F(StatementRuns, DosStatementLinesByThePersonsNumber) {
    createDosSource(inst_.source());
    const std::string src = inst_.source();
    append(src, "doxod", {{{"NOM", "7"}, {"KOD", "1010"}, {"SUM", "70"}, {"KSK", ""}, {"SK", "0"}},
                          {{"NOM", "8"}, {"KOD", "1020"}, {"SUM", "80"}, {"KSK", "1"}, {"SK", "0"}}});
    append(src, "vicet", {{{"NOM", "7"}, {"KOD", "03"}, {"SUM", "7"}}});
    append(src, "object", {{{"NOM", "7"}, {"OBJECT", "Квартира"}}});
    append("DK_S", "SVB_32", {{{"FIO", "Антонов  А."}, {"NOM", "1"}, {"IDDOK", dok8(1)}, {"IDDOK_I", dok8(1)},
                               {"NOMDOS", "7"}, {"INCL", kAdd}}});
    append("DK_B", "SVBASE32", {{{"ID", id9(1)}, {"IDDOK", dok8(1)}, {"NOM", "1"}, {"FIO", "Антонов  А."}}});
    RecordingHost host;
    run(host, 2);
    EXPECT_EQ(statements()[1], id9(2) + "|" + dok8(2) + "|1|Антонов  А.|||");
    EXPECT_EQ(lines(), (std::vector<std::string>{"D" + id9(2) + " 1010 70 0", "N" + id9(2) + " Квартира",
                                                 "V" + id9(2) + " 03 7"}));
}

TEST_F(StatementRuns, AnErrorInARowRollsItsLinesBackAndLeavesTheRow) {
    createWinSource(inst_.source());
    append("DK_B", "SVBASE32", {{{"ID", id9(1)}, {"IDDOK", dok8(10)}, {"NOM", "1"}, {"FIO", "Старый"}},
                                {{"ID", id9(2)}, {"IDDOK", dok8(20)}, {"NOM", "2"}, {"FIO", "Старый"}}});
    append("DK_B", "DOXOD22", {{{"ID", id9(2)}, {"KOD", "1000"}, {"SUM", "20"}, {"KODSK", "1"}}});
    append("DK_B", "VICET22", {{{"ID", id9(2)}, {"KOD", "01"}, {"SUM", "2"}}});
    const std::string src = inst_.source();
    append(src, "DOXOD22", {{{"ID", id9(101)}, {"KOD", "2000"}, {"SUM", "100"}, {"KODSK", "1"}, {"SK", "0"}},
                            {{"ID", id9(102)}, {"KOD", "2000"}, {"SUM", "200"}, {"KODSK", "1"}, {"SK", "0"}}});
    // A deduction the line table cannot hold (more than seven places before the point).
    createTable(src, "VICET22.dbf", {{"ID", LT::Char, 9}, {"KOD", LT::Char, 2}, {"SUM", LT::Float, 15, 2}});
    append(src, "VICET22", {{{"ID", id9(102)}, {"KOD", "09"}, {"SUM", "123456789"}}});
    append("DK_S", "SVB_32",
           {{{"FIO", "Антонов"}, {"NOM", "1"}, {"IDDOK", dok8(10)}, {"IDDOK_I", dok8(11)}, {"IDWIN_I", id9(101)},
             {"INCL", kRepl}},
            {{"FIO", "Борисов"}, {"NOM", "2"}, {"IDDOK", dok8(20)}, {"IDDOK_I", dok8(21)}, {"IDWIN_I", id9(102)},
             {"INCL", kRepl}},
            {{"FIO", "Васильев"}, {"NOM", "2"}, {"IDDOK", dok8(20)}, {"IDDOK_I", dok8(22)}, {"IDWIN_I", id9(103)},
             {"INCL", kAdd}}});
    openTables(3);
    dbe::Table dup;
    openDuplicates(dup, "SVB_32");
    RecordingHost host;
    EXPECT_THROW(dkimp::StatementInclusion(host, dm(), dup, 3).Run(), dbe::Error);
    EXPECT_FALSE(dm().dbGorn.inTransaction());
    EXPECT_EQ(dm().tbSved.state(), dbe::TableState::Browse) << "the statement's edit was cancelled";
    dup.close();
    closeTables();
    EXPECT_EQ(statements(), (std::vector<std::string>{id9(1) + "|" + dok8(11) + "|1|Антонов|||",
                                                      id9(2) + "|" + dok8(20) + "|2|Старый|||"}));
    EXPECT_EQ(lines(), (std::vector<std::string>{"D" + id9(1) + " 2000 100 1", "D" + id9(2) + " 1000 20 1",
                                                 "V" + id9(2) + " 01 2"}))
        << "the old lines of the row in error are back, none of its new ones stays";
    EXPECT_EQ(leftRows("SVB_32", "FIO"), (std::vector<std::string>{"Борисов:з", "Васильев:д"}));
    EXPECT_FALSE(host.completed);
}

// Every statement field a carried-out row writes, each with a value of its own, read back after
// "з" and after "д". SUMRASH, VICHSUM and OSNNOTPAY are not written: the replaced statement
// keeps its own, the added one has none.
TEST_F(StatementRuns, EachWrittenFieldComesFromTheRow) {
    createWinSource(inst_.source());
    std::vector<std::string> numbers = {"SGDSUM", "KOEFSUM", "KOEFOBL", "KOEFUD", "OBLAGSUM", "UDSUM"};
    for (int m = 1; m <= 12; ++m) numbers.push_back("SOVDOH" + std::to_string(m));
    for (const char* f : {"ISCHDOHSUM", "ISCHKOESUM", "TOTSUMMAT", "OBLSUMMAT", "ISCHSUMMAT", "UDSUMMAT", "SUMNALINSP",
                          "ISDOHSUMR", "UDSUMR", "ISKOESUMR", "KOEFUDR", "ISSUMMATR", "UDSUMMATR", "SUMNALGNIR",
                          "SUMVOZVR", "SUMVOZVRR", "REESTRNMB"})
        numbers.push_back(f);
    Row existing = {{"ID", id9(1)},      {"IDDOK", dok8(10)},     {"NOM", "1"},          {"FIO", "Старов  С."},
                    {"MES", "000000000001"}, {"JOBSTATUS", "2"}, {"DSVED", "01.01.1999"}, {"DATAVID", "02.01.1999"},
                    {"NOSIT", "Старый"}, {"ERROR", "нет"},        {"TSVED", "С"},        {"SUMRASH", "5"},
                    {"VICHSUM", "6"},    {"OSNNOTPAY", "T"}};
    Row row = {{"NOM", "1"},          {"FIO", "Новиков  Н.П."},   {"MES", "110000000011"}, {"JOBSTATUS", "1"},
               {"DSVED", "10.01.2000"}, {"DATAVID", "11.01.2000"}, {"NOSIT", "Н-7"},        {"ERROR", "ош"},
               {"TSVED", "Т"},        {"IDDOK", dok8(10)},        {"IDDOK_I", dok8(10)},   {"IDWIN_I", id9(101)}};
    for (size_t i = 0; i < numbers.size(); ++i) {
        existing[numbers[i]] = std::to_string(1 + i);
        row[numbers[i]] = std::to_string(101 + i);
    }
    std::vector<std::string> fields = {"ID",    "IDDOK", "NOM",   "FIO",     "MES",       "JOBSTATUS", "DSVED",
                                       "DATAVID", "NOSIT", "ERROR", "TSVED", "SUMRASH",   "VICHSUM",   "OSNNOTPAY"};
    fields.insert(fields.end(), numbers.begin(), numbers.end());
    auto stored = [&fields](const Row& r) {
        Row out;
        for (const std::string& f : fields) out[f] = r.count(f) ? r.at(f) : f == "OSNNOTPAY" ? "F" : "";
        return out;
    };
    Row replaced = row, added = row;
    replaced.erase("IDDOK_I");
    replaced.erase("IDWIN_I");
    replaced["ID"] = id9(1);
    replaced["IDDOK"] = dok8(10);
    for (const char* kept : {"SUMRASH", "VICHSUM", "OSNNOTPAY"}) replaced[kept] = existing[kept];
    added = replaced;
    added["ID"] = id9(2);
    added["IDDOK"] = dok8(11);  // the wished 10 is taken
    for (const char* none : {"SUMRASH", "VICHSUM", "OSNNOTPAY"}) added.erase(none);
    struct Case {
        const std::string& mark;
        std::vector<Row> statements;  // by record
    };
    const Case cases[] = {{kRepl, {stored(replaced)}}, {kAdd, {stored(existing), stored(added)}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark);
        emptyTables({{"DK_B", "SVBASE32"}, {"DK_S", "SVB_32"}});
        append("DK_B", "SVBASE32", {existing});
        Row marked = row;
        marked["INCL"] = c.mark;
        append("DK_S", "SVB_32", {marked});
        RecordingHost host;
        run(host, 3);
        EXPECT_EQ(read("DK_B", "SVBASE32", fields), c.statements);
        EXPECT_TRUE(leftRows("SVB_32", "FIO").empty());
    }
}

// A row pairs an imported statement with one existing statement of its person, so a person
// with two statements has two rows of each imported one. Once one of them is carried out, the
// statement is in the database: the other marked rows of it under the same person, before the
// row or after it, are deleted without writing, unmarked ones stay; under another person it is
// carried out again. The imported statement is told by IDWIN_I (Win 3.2) or by NOMDOS and
// IDDOK_I (DOS 2.*).
TEST_F(StatementRuns, AnImportedStatementIsWrittenOncePerPerson) {
    struct Pair {
        const char* fio;
        int nom, iddok;   // the existing statement of the row
        int source;       // the imported statement: 1 or 2
        const char* mark;
    };
    struct Case {
        const char* what;
        std::vector<Pair> rows;  // in FIOX order
        std::vector<std::string> statements, lines, left;
        int walked;  // rows the run comes to (others go with a row before them)
    };
    const std::string a = "Антонов  А.", b = "Борисов  Б.";
    auto st = [](int id, int iddok, int nom, const std::string& fio, const char* dsved) {
        return id9(id) + "|" + dok8(iddok) + "|" + std::to_string(nom) + "|" + fio + "|" + dsved + "||";
    };
    const std::string old1 = st(1, 10, 1, "Старый", ""), old2 = st(2, 20, 1, "Старый", ""),
                      old3 = st(3, 30, 2, "Старый", "");
    const Case cases[] = {
        {"Заменить все: the second existing statement is not made a copy of the first's",
         {{a.c_str(), 1, 10, 1, "з"}, {a.c_str(), 1, 10, 2, "з"}, {a.c_str(), 1, 20, 1, "з"}, {a.c_str(), 1, 20, 2, "з"}},
         {st(1, 7, 1, a, "01.01.2001"), st(2, 8, 1, a, "02.02.2002"), old3},
         {"D" + id9(1) + " 2000 100 1", "D" + id9(2) + " 2000 200 1"},
         // the second row of statement 10 finds it renumbered and is passed over; it goes once
         // its imported statement is written under statement 20
         {}, 3},
        {"Добавить все: each imported statement once per person, and again under another person",
         {{a.c_str(), 1, 10, 1, "д"}, {a.c_str(), 1, 10, 2, "д"}, {a.c_str(), 1, 20, 1, "д"}, {a.c_str(), 1, 20, 2, "д"},
          {b.c_str(), 2, 30, 1, "д"}},
         {old1, old2, old3, st(4, 7, 1, a, "01.01.2001"), st(5, 8, 1, a, "02.02.2002"), st(6, 31, 2, b, "01.01.2001")},
         {"D" + id9(4) + " 2000 100 1", "D" + id9(5) + " 2000 200 1", "D" + id9(6) + " 2000 100 1"},
         {}, 3},
        {"a row passed over goes with a later row of its statement, the last row",
         {{a.c_str(), 1, 10, 1, "з"}, {a.c_str(), 1, 20, 1, ""}, {a.c_str(), 1, 10, 2, "з"}, {a.c_str(), 1, 20, 2, "з"}},
         {st(1, 7, 1, a, "01.01.2001"), st(2, 8, 1, a, "02.02.2002"), old3},
         {"D" + id9(1) + " 2000 100 1", "D" + id9(2) + " 2000 200 1"},
         {a + ":"}, 4},
        {"unmarked rows of a statement written stay; other marks act as before",
         {{a.c_str(), 1, 10, 1, "з"}, {a.c_str(), 1, 20, 1, ""}, {a.c_str(), 1, 20, 1, "x"}, {a.c_str(), 1, 20, 2, "д"}},
         {st(1, 7, 1, a, "01.01.2001"), old2, old3, st(4, 8, 1, a, "02.02.2002")},
         {"D" + id9(1) + " 2000 100 1", "D" + id9(4) + " 2000 200 1"},
         {a + ":", a + ":x"}, 4},
    };
    for (const uint8_t kind : {uint8_t(2), uint8_t(3)}) {
        const std::string src = inst_.source();
        if (kind == 2) {
            createDosSource(src);
            append(src, "doxod", {{{"NOM", "11"}, {"KOD", "2000"}, {"SUM", "100"}, {"KSK", "1"}},
                                  {{"NOM", "12"}, {"KOD", "2000"}, {"SUM", "200"}, {"KSK", "1"}}});
        } else {
            createWinSource(src);
            append(src, "DOXOD22", {{{"ID", id9(101)}, {"KOD", "2000"}, {"SUM", "100"}, {"KODSK", "1"}},
                                    {{"ID", id9(102)}, {"KOD", "2000"}, {"SUM", "200"}, {"KODSK", "1"}}});
        }
        // Each case in one run, and stopped after each of its rows but the last (when the run
        // gets that far), then run again: the rule holds across runs.
        for (const Case& c : cases) {
            for (size_t stopAt = 0; stopAt < c.rows.size(); ++stopAt) {
                SCOPED_TRACE(std::string(c.what) + (kind == 2 ? ", DOS" : ", Win") +
                             (stopAt ? ", stopped after row " + std::to_string(stopAt) : ""));
                emptyTables({{"DK_B", "SVBASE32"}, {"DK_B", "DOXOD22"}, {"DK_S", "SVB_32"}});
                append("DK_B", "SVBASE32", {{{"ID", id9(1)}, {"IDDOK", dok8(10)}, {"NOM", "1"}, {"FIO", "Старый"}},
                                            {{"ID", id9(2)}, {"IDDOK", dok8(20)}, {"NOM", "1"}, {"FIO", "Старый"}},
                                            {{"ID", id9(3)}, {"IDDOK", dok8(30)}, {"NOM", "2"}, {"FIO", "Старый"}}});
                std::vector<Row> rows;
                for (const Pair& p : c.rows) {
                    Row r = {{"FIO", p.fio}, {"NOM", std::to_string(p.nom)}, {"IDDOK", dok8(p.iddok)},
                             {"IDDOK_I", dok8(6 + p.source)}, {"DSVED", p.source == 1 ? "01.01.2001" : "02.02.2002"},
                             {"INCL", p.mark}};
                    if (kind == 2)
                        r["NOMDOS"] = std::to_string(10 + p.source);
                    else
                        r["IDWIN_I"] = id9(100 + p.source);
                    rows.push_back(r);
                }
                append("DK_S", "SVB_32", rows);
                RecordingHost host;
                if (stopAt) {
                    RecordingHost stopped;
                    stopped.stopAfter = static_cast<int>(stopAt);
                    run(stopped, kind);
                }
                run(host, kind);
                EXPECT_EQ(statements(), c.statements);
                EXPECT_EQ(lines(), c.lines);
                EXPECT_EQ(leftRows("SVB_32", "FIO"), c.left);
                EXPECT_TRUE(host.completed);
                if (!stopAt) {
                    EXPECT_EQ(host.position, int(c.rows.size()));
                    EXPECT_EQ(host.turns, c.walked) << "each row at most once";
                }
            }
        }
    }
}

// A row is carried out in this order: its ID takes the key of the statement it writes, the
// statement is committed, its other marked rows and then the row are deleted. A run finds a row
// with a key when its program ended in between, and settles it first: when the statement of
// that key holds the row's values under a number other than the row's IDDOK, the row was
// carried out and goes with its marked rows; under the row's own number (a replacement that
// keeps the imported number) a "з" is done again, which writes the same, and another mark goes;
// otherwise the key is cleared and the mark acts as usual. Rows left have no key.
TEST_F(StatementRuns, ARowLeftHalfCarriedOutIsSettledFirst) {
    const std::string a = "Антонов  А.";
    struct Case {
        const char* what;
        const char* mark;                // of the row left with a key (its siblings: "д" and unmarked)
        int key, wished;                 // its key and its IDDOK_I; its IDDOK is 10
        std::vector<Row> statements;     // besides statement 2 (IDDOK 20)
        std::vector<std::string> after;  // the statements afterwards, by ID
        std::vector<std::string> lines, left;
    };
    auto st = [](int id, int iddok, const std::string& fio, const char* dsved) {
        return id9(id) + "|" + dok8(iddok) + "|1|" + fio + "|" + dsved + "||";
    };
    auto stored = [](int id, int iddok, const std::string& fio, const char* dsved) {
        return Row{{"ID", id9(id)}, {"IDDOK", dok8(iddok)}, {"NOM", "1"}, {"FIO", fio}, {"DSVED", dsved}};
    };
    const std::string old1 = st(1, 10, "Старый", ""), old2 = st(2, 20, "Старый", "");
    const Row oldStatement = stored(1, 10, "Старый", "");
    const std::string newLine = "D" + id9(3) + " 2000 100 1";
    const Case cases[] = {
        {"д, its statement committed: nothing written again", "д", 3, 7,
         {oldStatement, stored(3, 7, a, "01.01.2001")}, {old1, old2, st(3, 7, a, "01.01.2001")}, {}, {a + ":"}},
        {"д, its statement rolled back: added once", "д", 3, 7,
         {oldStatement}, {old1, old2, st(3, 7, a, "01.01.2001")}, {newLine}, {a + ":"}},
        {"д, its key taken since by another statement: added once", "д", 3, 7,
         {oldStatement, stored(3, 8, "Чужой", "")}, {old1, old2, st(3, 8, "Чужой", ""), st(4, 7, a, "01.01.2001")},
         {"D" + id9(4) + " 2000 100 1"}, {a + ":"}},
        {"з that moved the number, committed", "з", 1, 7,
         {stored(1, 7, a, "01.01.2001")}, {st(1, 7, a, "01.01.2001"), old2}, {}, {a + ":"}},
        {"з that moved the number, rolled back: carried out", "з", 1, 7,
         {oldStatement}, {st(1, 7, a, "01.01.2001"), old2}, {"D" + id9(1) + " 2000 100 1"}, {a + ":"}},
        {"з that kept the number, as committed: done again", "з", 1, 10,
         {stored(1, 10, a, "01.01.2001")}, {st(1, 10, a, "01.01.2001"), old2}, {"D" + id9(1) + " 2000 100 1"},
         {a + ":"}},
        {"з that kept the number, then marked д: the statement stands once", "д", 1, 10,
         {stored(1, 10, a, "01.01.2001")}, {st(1, 10, a, "01.01.2001"), old2}, {}, {a + ":"}},
        {"unmarked since, its statement committed: it goes with its marked rows", "", 3, 7,
         {oldStatement, stored(3, 7, a, "01.01.2001")}, {old1, old2, st(3, 7, a, "01.01.2001")}, {}, {a + ":"}},
        {"unmarked since, not carried out: it stays, its marked row acts", "", 3, 7,
         {oldStatement}, {old1, old2, st(3, 7, a, "01.01.2001")}, {newLine}, {a + ":", a + ":"}},
    };
    createWinSource(inst_.source());
    append(inst_.source(), "DOXOD22", {{{"ID", id9(101)}, {"KOD", "2000"}, {"SUM", "100"}, {"KODSK", "1"}}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        emptyTables({{"DK_B", "SVBASE32"}, {"DK_B", "DOXOD22"}, {"DK_S", "SVB_32"}});
        append("DK_B", "SVBASE32", c.statements);
        append("DK_B", "SVBASE32", {stored(2, 20, "Старый", "")});
        auto row = [&](int iddok, const char* mark, int key) {
            Row r = {{"FIO", a},           {"NOM", "1"},         {"IDDOK", dok8(iddok)}, {"IDDOK_I", dok8(c.wished)},
                     {"IDWIN_I", id9(101)}, {"DSVED", "01.01.2001"}, {"INCL", mark}};
            if (key) r["ID"] = id9(key);
            return r;
        };
        // the row left with a key; the imported statement's rows under statement 20, marked
        // and unmarked
        append("DK_S", "SVB_32", {row(10, c.mark, c.key), row(20, "д", 0), row(20, "", 0)});
        RecordingHost host;
        run(host, 3);
        EXPECT_EQ(statements(), c.after);
        EXPECT_EQ(lines(), c.lines);
        EXPECT_EQ(leftRows("SVB_32", "FIO"), c.left);
        for (const Row& r : read("DK_S", "SVB_32", {"ID"})) EXPECT_EQ(r.at("ID"), "") << "a key left";
        EXPECT_TRUE(host.completed);
    }
}
