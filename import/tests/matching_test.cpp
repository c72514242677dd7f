// Matching and numbering of the import run: which list persons are candidates (names ignoring
// letter case, the same birth date or none), which are identical (document, INN, job status,
// status and, for Win 3.2 data, the personnel number), what an identical person's statements
// become (duplicate rows, one per pair, or new statements under the existing number) and which
// numbers and keys new records get.
#include <gtest/gtest.h>

#include "data_module.h"
#include "import_fixture.h"
#include "import_run.h"

using namespace dkimp;
using namespace imptest;

namespace {

// A list person of Spisok32 (and the same as a Win 3.2 source person).
Row listPerson(const char* nom, const char* fam, const char* born = "01.02.1970", const char* inn = "770101010101",
               const char* tabnmb = "", const char* dnom = "45 01 123456") {
    // The defaults give the list person that dosPerson copies. The tests treat it as identical to
    // a default dosPerson: document kind code 21 with number 45 01 123456, JOBSTATUS 2 and STATUS
    // 1. The tabnmb and dnom arguments let a Win 3.2 scenario differ in only the personnel number
    // or the document number.
    return {{"NOM", nom},     {"FAM", fam},        {"NAME", "Петр"},    {"OTC", "Сидорович"}, {"DATEROG", born},
            {"DKOD", "21"},   {"DNOM", dnom},      {"INNFL", inn},      {"JOBSTATUS", "2"},   {"STATUS", "1"},
            {"TABNMB", tabnmb}, {"ADRES", ",  ,  77"}};
}

// The DOS person that is identical to listPerson(…, "Иванов").
Row dosPerson(const char* fam, const char* nomDok, const char* born = "01.02.1970", const char* inn = "770101010101") {
    // Here kind name and document number share one DOK string, and MESTO carries the job status.
    // NOMDOK is the wished statement number: "0" creates no statement, and "5" creates IDDOK "
    // 5" when that number is free.
    return {{"NOM", "11"},     {"FAM", fam},   {"NAME", "Петр"},  {"OTC", "Сидорович"}, {"DATEROG", born},
            {"DOK", "Паспорт, 45 01 123456"}, {"INN", inn},     {"MESTO", "2"},         {"STATUS", "1"},
            {"ADRES", "Россия,  ,  Москва"}, {"NOMDOK", nomDok}};
}

// IDDOK (statement number) and ID (key) are passed already right-aligned, in the padded form the
// expected strings compare against.
Row statement(const char* nom, const char* iddok, const char* id) {
    return {{"NOM", nom}, {"IDDOK", iddok}, {"ID", id}, {"FIO", "Иванов  П.С."}};
}

// Aggregate-initialised by position in the scenario tables below, so the order of these fields is
// part of every table entry.
struct Scenario {
    const char* what;
    uint8_t kind;
    std::vector<Row> persons, statements;              // in the database
    std::vector<Row> source, sourceStatements;         // sourceStatements: Win 3.2 only
    std::vector<std::string> list, personDuplicates;   // "NOM FAM"
    std::vector<std::string> newStatements;            // "NOM|IDDOK|ID"
    // For a DOS duplicate, e.g. "1|     100|       9|11||": IDDOK_I holds the wished number and
    // NOMDOS the source person's NOM. For Win 3.2, IDWIN_I carries the source statement's key
    // instead.
    std::vector<std::string> statementDuplicates;      // "NOM|IDDOK|IDDOK_I|NOMDOS|IDWIN_I|ID"
    // Expected values of flags.spisDblFound and flags.svedDblFound after the run.
    bool spisDbl, svedDbl;
};

// Joins the listed fields of each row read from the table with sep, so NOM 1 and FAM Иванов with "
// " give "1 Иванов". The comparisons against these lists depend on the order read returns the rows
// in.
std::vector<std::string> lines(const std::string& db, const std::string& table, const std::vector<std::string>& fields,
                               const char* sep) {
    std::vector<std::string> out;
    for (const Row& r : read(db, table, fields)) {
        std::string s;
        for (const std::string& f : fields) s += (s.empty() ? "" : sep) + r.at(f);
        out.push_back(s);
    }
    return out;
}

// Every call builds its own Installation, so no scenario sees another's rows.
void runScenario(const Scenario& s) {
    SCOPED_TRACE(s.what);
    Installation inst;
    append("DK_B", "SPISOK32", s.persons);
    append("DK_B", "SVBASE32", s.statements);
    // Rows left from an earlier import are gone after every run.
    append("DK_S", "SPIS_D32", {{{"NOM", "99"}, {"FAM", "Старый"}}});
    append("DK_S", "SVB_32", {{{"NOM", "99"}, {"FIO", "Старый"}}});
    const std::string src = inst.source();
    // A DOS source has only a person table, and its statements come from each person's NOMDOK. A
    // Win 3.2 source has its own statements table, whose rows are joined to persons by NOM.
    if (s.kind == kDosImport) {
        createDosSource(src);
        append(src, "spisok", s.source);
    } else {
        createWinSource(src);
        append(src, "SPISOK32", s.source);
        append(src, "SVBASE32", s.sourceStatements);
    }
    dk::TdmGORN dm;
    RecordingHost host;
    ImportFlags flags;
    ImportRun run(host, dm, flags);
    // Only a DOS run is given inst.imp(); a Win 3.2 run gets an empty string there.
    run.Run({s.kind, src, s.kind == kDosImport ? inst.imp() : ""});
    // No scenario stops early, so every run must report completion.
    EXPECT_TRUE(host.completed);
    EXPECT_EQ(lines("DK_B", "SPISOK32", {"NOM", "FAM"}, " "), s.list);
    EXPECT_EQ(lines("DK_S", "SPIS_D32", {"NOM", "FAM"}, " "), s.personDuplicates);
    std::vector<std::string> stored = lines("DK_B", "SVBASE32", {"NOM", "IDDOK", "ID"}, "|");
    // Drops the seeded statements, which must come first in the rows read, so that only statements
    // written by the run are compared.
    stored.erase(stored.begin(), stored.begin() + static_cast<long>(s.statements.size()));
    EXPECT_EQ(stored, s.newStatements);
    EXPECT_EQ(lines("DK_S", "SVB_32", {"NOM", "IDDOK", "IDDOK_I", "NOMDOS", "IDWIN_I", "ID"}, "|"),
              s.statementDuplicates);
    EXPECT_EQ(flags.spisDblFound, s.spisDbl);
    EXPECT_EQ(flags.svedDblFound, s.svedDbl);
    // Every duplicate row the run writes must leave INCL empty.
    for (const Row& r : read("DK_S", "SPIS_D32", {"INCL"})) EXPECT_EQ(r.at("INCL"), "");
    for (const Row& r : read("DK_S", "SVB_32", {"INCL"})) EXPECT_EQ(r.at("INCL"), "");
}

}  // namespace

TEST(Matching, DosPersonsAndTheirStatements) {
    // Take the "taken" case: person 7 holds numbers 5 and 2 with keys 3 and 9. Wished 5 is taken,
    // so the number becomes 5 + 1 = 6, the key 9 + 1 = 10 and the person 8. With two identical
    // persons, 5 goes to the first and 6 to the second.
    const Scenario scenarios[] = {
        {"a surname in another letter case is a candidate; no statement: only the duplicate row", kDosImport,
         {listPerson("1", "ИВАНОВ")}, {}, {dosPerson("иВанов", "0")}, {},
         {"1 ИВАНОВ"}, {"1 иВанов"}, {}, {}, true, false},
        {"another INN: a new person with the next number", kDosImport,
         {listPerson("5", "Иванов")}, {}, {dosPerson("Иванов", "0", "01.02.1970", "770101010102")}, {},
         {"5 Иванов", "6 Иванов"}, {}, {}, {}, false, false},
        {"a source birth date never matches a person without one", kDosImport,
         {listPerson("1", "Иванов", "")}, {}, {dosPerson("Иванов", "0")}, {},
         {"1 Иванов", "2 Иванов"}, {}, {}, {}, false, false},
        {"no source birth date: only persons without one are candidates", kDosImport,
         {listPerson("1", "Иванов"), listPerson("2", "Иванов", "")}, {}, {dosPerson("Иванов", "0", "")}, {},
         {"1 Иванов", "2 Иванов"}, {"2 Иванов"}, {}, {}, true, false},
        {"two identical persons without statements: the statement under both, the second number taken", kDosImport,
         {listPerson("1", "Иванов"), listPerson("2", "Иванов")}, {}, {dosPerson("Иванов", "5")}, {},
         {"1 Иванов", "2 Иванов"}, {"1 Иванов", "2 Иванов"},
         {"1|       5|        1", "2|       6|        2"}, {}, true, false},
        {"an identical person with statements: a duplicate row for each", kDosImport,
         {listPerson("1", "Иванов"), listPerson("2", "Петров")},
         {statement("1", "     100", "       10"), statement("2", "     102", "       12"),
          statement("1", "     101", "       11")},
         {dosPerson("Иванов", "9")}, {},
         {"1 Иванов", "2 Петров"}, {"1 Иванов"}, {},
         {"1|     100|       9|11||", "1|     101|       9|11||"}, true, true},
        {"empty tables: number 1, key 1, the wished number kept", kDosImport, {}, {}, {dosPerson("Иванов", "5")}, {},
         {"1 Иванов"}, {}, {"1|       5|        1"}, {}, false, false},
        {"a wished number that is taken: the greatest + 1; the key the greatest + 1", kDosImport,
         {listPerson("7", "Петров")}, {statement("7", "       5", "        3"), statement("7", "       2", "        9")},
         {dosPerson("Иванов", "5")}, {},
         {"7 Петров", "8 Иванов"}, {}, {"8|       6|       10"}, {}, false, false},
        {"two identical source persons: the second finds the first", kDosImport, {},
         {}, {dosPerson("Иванов", "0"), dosPerson("ИВАНОВ", "0")}, {},
         {"1 Иванов"}, {"1 ИВАНОВ"}, {}, {}, true, false},
    };
    // A failed expectation stays labelled with the scenario's text through the SCOPED_TRACE in
    // runScenario.
    for (const Scenario& s : scenarios) runScenario(s);
}

TEST(Matching, WinPersonsAndTheirStatements) {
    // With two existing and three source statements, 2 × 3 = 6 rows result; person 41's statement
    // is not person 40's and is left out. For "without statements": source number 1 is free and
    // kept, then 2 is taken, so the greatest, 2, plus 1 gives 3, and the keys follow 5 as 6 and 7.
    // For the new person, number 1 is taken and becomes 2, 7 stays free, and the keys follow 1 as
    // 2 and 3.
    const Scenario scenarios[] = {
        {"another personnel number: a new person", kWinImport,
         {listPerson("1", "Иванов", "01.02.1970", "770101010101", "T1")}, {},
         {listPerson("40", "Иванов", "01.02.1970", "770101010101", "T2")}, {},
         {"1 Иванов", "2 Иванов"}, {}, {}, {}, false, false},
        {"two existing and three source statements: six rows, existing outer, source inner", kWinImport,
         {listPerson("1", "Иванов")},
         {statement("1", "      10", "       20"), statement("1", "      11", "       21")},
         {listPerson("40", "иванов")},
         {statement("40", "       1", "       71"), statement("41", "       9", "       79"),
          statement("40", "       2", "       72"), statement("40", "       3", "       73")},
         {"1 Иванов"}, {"1 иванов"}, {},
         {"1|      10|       1|40|       71|", "1|      10|       2|40|       72|", "1|      10|       3|40|       73|",
          "1|      11|       1|40|       71|", "1|      11|       2|40|       72|", "1|      11|       3|40|       73|"},
         true, true},
        {"an identical person without statements receives the source statements at once", kWinImport,
         {listPerson("1", "Иванов"), listPerson("9", "Петров")}, {statement("9", "       2", "        5")},
         {listPerson("40", "Иванов")},
         {statement("40", "       1", "       71"), statement("40", "       2", "       72")},
         {"1 Иванов", "9 Петров"}, {"1 Иванов"}, {"1|       1|        6", "1|       3|        7"}, {}, true, false},
        {"a source person without statements: only the duplicate row", kWinImport,
         {listPerson("1", "Иванов")}, {statement("1", "       1", "        1")},
         {listPerson("40", "Иванов")}, {statement("41", "       1", "       71")},
         {"1 Иванов"}, {"1 Иванов"}, {}, {}, true, false},
        {"a new person with its statements", kWinImport,
         {listPerson("1", "Иванов")}, {statement("1", "       1", "        1")},
         {listPerson("40", "Иванов", "01.02.1970", "770101010101", "", "45 01 999999")},
         {statement("40", "       1", "       71"), statement("40", "       7", "       72")},
         {"1 Иванов", "2 Иванов"}, {}, {"2|       2|        2", "2|       7|        3"}, {}, false, false},
    };
    for (const Scenario& s : scenarios) runScenario(s);
}

// Each compared field on its own: a candidate that differs from the source person in one of
// them, or only in its letter case, is not identical, and the source person is added as a new
// person; unchanged, it is identical. DOS data: document kind (by its code), document number,
// INN, job status (MESTO), status; Win 3.2 data: the same fields by name and the personnel
// number.
TEST(Matching, ACandidateDifferingInOneComparedFieldIsANewPerson) {
    // One variation of the source person; field and value name the single field to overwrite
    // before the run.
    struct Change {
        const char* what;
        uint8_t kind;
        const char* field;  // of the source person; nullptr: none changed
        const char* value;
    };
    const Change changes[] = {
        {"DOS, nothing changed", kDosImport, nullptr, ""},
        {"DOS, the status", kDosImport, "STATUS", "2"},
        {"DOS, the job status", kDosImport, "MESTO", "1"},
        {"DOS, the document number", kDosImport, "DOK", "Паспорт, II-АБ 123457"},
        {"DOS, the document number in another letter case", kDosImport, "DOK", "Паспорт, II-аб 123456"},
        {"DOS, the document kind", kDosImport, "DOK", "Военный билет, II-АБ 123456"},
        {"DOS, the INN", kDosImport, "INN", "770101010109"},
        {"Win, nothing changed", kWinImport, nullptr, ""},
        {"Win, the status", kWinImport, "STATUS", "2"},
        {"Win, the job status", kWinImport, "JOBSTATUS", "1"},
        {"Win, the document number", kWinImport, "DNOM", "II-АБ 123457"},
        {"Win, the document number in another letter case", kWinImport, "DNOM", "ii-АБ 123456"},
        {"Win, the document kind", kWinImport, "DKOD", "07"},
        {"Win, the INN", kWinImport, "INNFL", "770101010109"},
        {"Win, the personnel number", kWinImport, "TABNMB", "Т-2"},
        {"Win, the personnel number in another letter case", kWinImport, "TABNMB", "т-1"},
    };
    for (const Change& c : changes) {
        // The existing person gets personnel number Т-1 and document II-АБ 123456, so both
        // letter-case variants have a value to differ from.
        const Row existing = listPerson("5", "Иванов", "01.02.1970", "770101010101", "Т-1", "II-АБ 123456");
        Row source = existing;
        if (c.kind == kDosImport) {
            // The DOS source is a whole new row, and its DOK is set to the existing document
            // number in place of dosPerson's default. NOMDOK "0" keeps it without statements.
            source = dosPerson("Иванов", "0");
            source["DOK"] = "Паспорт, II-АБ 123456";
        } else {
            // A Win 3.2 source copies the existing row and changes only NOM, so it differs in
            // nothing compared unless a change is applied.
            source["NOM"] = "40";
        }
        if (c.field) source[c.field] = c.value;
        // Only the unchanged case expects identity: one list person, its duplicate row and
        // spisDbl. Any change expects a new person numbered 5 + 1 = 6 and no duplicate.
        const bool same = c.field == nullptr;
        // With no statements on either side, both statement lists are empty and svedDbl stays
        // false.
        runScenario({c.what, c.kind, {existing}, {}, {source}, {},
                     same ? std::vector<std::string>{"5 Иванов"} : std::vector<std::string>{"5 Иванов", "6 Иванов"},
                     same ? std::vector<std::string>{"5 Иванов"} : std::vector<std::string>{}, {}, {}, same, false});
    }
}
