// The data service: the tables of each mode in their order, the gauge, and the emptying
// modes on real tables, with a table that cannot be taken stopping the run before anything
// is emptied.
#include "data_service.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "dbe/error.h"
#include "dbe/file.h"
#include "index_list.h"
#include "index_tags.h"
#include "program_operations.h"
#include "service_fixture.h"

using namespace dksvc;
using namespace svctest;

namespace {

// Stands in for the structure operations. Each call only appends its name and the table's name, so
// nothing on disk changes. A pack also records the database name, so that DK_B and DK_S tables can
// be told apart.
struct Recorder {
    std::vector<std::string> calls;
    TableOperations ops() {
        TableOperations o;
        o.dropIndexes = [this](dbe::Table& t, const dk::IndexList&) { calls.push_back("drop " + t.tableName()); };
        o.createIndexes = [this](dbe::Table& t, const dk::IndexList&) { calls.push_back("create " + t.tableName()); };
        o.pack = [this](dbe::Table& t) { calls.push_back("pack " + t.databaseName() + " " + t.tableName()); };
        return o;
    }
};

// The table lists alternate alias and name, so this keeps every second entry. Example:
// {"DK_S","K1REG","DK_S","K2RAI"} gives {"K1REG","K2RAI"}.
std::vector<std::string> namesOf(const std::vector<std::string>& pairs) {
    std::vector<std::string> n;
    for (size_t i = 1; i < pairs.size(); i += 2) n.push_back(pairs[i]);
    return n;
}

}  // namespace

// Every mode's list in full, alias and name as the program writes them, typed from the
// description of the data service.
TEST(DataService, ModesListTheirTablesInOrderWithTheirGauge) {
    const std::vector<std::string> working = {
        "SPISOK32", "SVBASE32", "DOXOD22", "VICET22", "NH22",    "dkm32",   "KV32",
        "pvs32",    "VM32",     "NhK32",   "av32",    "KD32",    "K5_32",   "K51_32",
        "K52_32",   "K5CU32",   "K51CU32", "K52CU32", "MVC32",   "FC32",    "kart32"};
    const std::vector<std::string> kladr = {"K1REG", "K2RAI", "K3TOW", "K4NAS", "K5ULI", "K6DOM", "K7SOCR"};
    const std::vector<std::string> reference = {"KlDOC30", "KlDOX31", "KlSKID30", "KlSTR22", "DOLGN", "KlVIC30"};
    // The same six books as reference, but with KlVIC30 before DOLGN. This is the order the full
    // lists use, and the reference modes use the other one.
    const std::vector<std::string> fullReference = {"KlDOC30", "KlDOX31", "KlSKID30", "KlSTR22", "KlVIC30", "DOLGN"};
    // The working tables without SPISOK32. Mode 10 empties these 20, and mode 11 appends SPISOK32
    // after them.
    const std::vector<std::string> statements(working.begin() + 1, working.end());
    // Flattens each group into alias, name, alias, name. For example, {"DK_S", &kladr} gives 14
    // entries.
    const auto pairs = [](std::initializer_list<std::pair<const char*, const std::vector<std::string>*>> groups) {
        std::vector<std::string> list;
        for (const auto& [alias, names] : groups)
            for (const std::string& n : *names) {
                list.push_back(alias);
                list.push_back(n);
            }
        return list;
    };
    const std::vector<std::string> list = {"SPISOK32"};
    // 21 working tables, 7 KLADR books and 6 reference books, which is 34 tables. The assertion
    // after the loop checks this count.
    const std::vector<std::string> full = pairs({{"DK_B", &working}, {"DK_S", &kladr}, {"DK_S", &fullReference}});
    const std::vector<std::string> workingList = pairs({{"DK_B", &working}});
    const std::vector<std::string> kladrList = pairs({{"DK_S", &kladr}});
    const std::vector<std::string> referenceList = pairs({{"DK_S", &reference}});
    struct Case {
        int mode;
        std::vector<std::string> tables;
        int maximum;
        const char* caption;
    };
    // Reindex modes count two steps per table, one drop and one create: 2*34=68, 2*21=42, 2*7=14,
    // 2*6=12. Pack and emptying modes count one step per table: 34, 21, 7, 6, 20 and 21.
    const Case cases[] = {
        {0, full, 68, "Переиндексация всех данных программы"},
        {1, workingList, 42, "Переиндексация cписка, карточек и справок"},
        {2, kladrList, 14, "Переиндексация классификатора адресов (КЛАДР)"},
        {3, referenceList, 12, "Переиндексация Справочников"},
        {4, full, 34, "Уплотнение всех данных программы"},
        {5, workingList, 21, "Уплотнение cписка, карточек и справок"},
        {6, kladrList, 7, "Уплотнение классификатора адресов (КЛАДР)"},
        {7, referenceList, 6, "Уплотнение Справочников"},
        {10, pairs({{"DK_B", &statements}}), 20, "Очистка сведений о доходах (Справок и Карточек)"},
        {11, pairs({{"DK_B", &statements}, {"DK_B", &list}}), 21, "Очистка сведений о доходах и списка данников"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(DataServiceTables(c.mode), c.tables);
        // The list holds two entries per table, so half its size is the table count passed to the
        // gauge.
        EXPECT_EQ(DataServiceGaugeMaximum(c.mode, static_cast<int>(c.tables.size() / 2)), c.maximum);
        EXPECT_EQ(dbe::cp1251::toUtf8(DataServiceCaption(c.mode)), c.caption);
    }
    ASSERT_EQ(full.size(), 2u * 34);
    ASSERT_EQ(workingList.size(), 2u * 21);
    // Mode 8 names no group, so asking for its tables raises.
    EXPECT_THROW(DataServiceTables(8), dbe::Error);
}

// Each table gets its operations before the next table starts: drop then create when reindexing, a
// single pack when packing. The gauge moves one step per call and is set to its maximum once more
// at the end.
TEST(DataService, ReindexAndPackRunTheirOperationsTableByTable) {
    struct Case {
        int mode;
        std::vector<std::string> calls;
        std::vector<int> positions;
    };
    const Case cases[] = {
        {2,
         {"drop K1REG", "create K1REG", "drop K2RAI", "create K2RAI", "drop K3TOW", "create K3TOW", "drop K4NAS",
          "create K4NAS", "drop K5ULI", "create K5ULI", "drop K6DOM", "create K6DOM", "drop K7SOCR", "create K7SOCR"},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 14}},
        {7,
         {"pack DK_S KlDOC30", "pack DK_S KlDOX31", "pack DK_S KlSKID30", "pack DK_S KlSTR22", "pack DK_S DOLGN",
          "pack DK_S KlVIC30"},
         {1, 2, 3, 4, 5, 6, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Recorder rec;
        RecordingHost host;
        dk::IndexListUse indexes;
        DataService(host, rec.ops()).ProcessTables(c.mode, DataServiceTables(c.mode));
        EXPECT_EQ(rec.calls, c.calls);
        EXPECT_EQ(host.positions, c.positions);
        EXPECT_EQ(host.maximum, c.positions.back());
        std::vector<std::string> expectedTexts = namesOf(DataServiceTables(c.mode));
        // Each table's name is the step text while it is processed, and the text is cleared once
        // the run ends.
        expectedTexts.push_back("");
        EXPECT_EQ(host.texts, expectedTexts);
    }
}

namespace {

// The tables of the emptying modes, two records each; SPISOK32 with both flags set.
void createStatementTables() {
    // Mode 11's list holds every table of mode 10 plus SPISOK32, so one setup serves both modes.
    for (const std::string& name : namesOf(DataServiceTables(11))) {
        Installation::create("DK_B", name);
        // Only SPISOK32 gets real values. Ivanov has both flags set and Petrov only ISSPRAV, so
        // clearing both flags is visible. The other tables get two empty records each.
        if (name == "SPISOK32")
            append("DK_B", name, {{{"FAM", "Иванов"}, {"ISSPRAV", "T"}, {"ISKART", "T"}},
                                  {{"FAM", "Петров"}, {"ISSPRAV", "T"}, {"ISKART", "F"}}});
        else
            append("DK_B", name, {{}, {}});
    }
}

// Reading no fields still yields one row per record, so the row count is the record count.
size_t countOf(const std::string& name) { return read("DK_B", name, {}).size(); }

}  // namespace

// Emptying removes records directly and runs no structure operation, so the recorder must stay
// empty. Mode 10 keeps the SPISOK32 records but clears both flags. Mode 11 empties SPISOK32 as
// well.
TEST(DataService, EmptyingModesEmptyTheirGroup) {
    for (int mode : {10, 11}) {
        SCOPED_TRACE(mode);
        Installation inst;
        createStatementTables();
        RecordingHost host;
        Recorder rec;
        DataService(host, rec.ops()).ProcessTables(mode, DataServiceTables(mode));
        // The mode 10 tables are checked in both modes, because mode 11 empties them too.
        for (const std::string& name : namesOf(DataServiceTables(10))) {
            EXPECT_EQ(countOf(name), 0u) << name;
        }
        const auto list = read("DK_B", "SPISOK32", {"ISSPRAV", "ISKART"});
        if (mode == 10) {
            ASSERT_EQ(list.size(), 2u);
            for (const Row& r : list) EXPECT_EQ(r, (Row{{"ISSPRAV", "F"}, {"ISKART", "F"}}));
        } else {
            EXPECT_TRUE(list.empty());
        }
        EXPECT_TRUE(rec.calls.empty());
        EXPECT_EQ(host.position, host.maximum);
    }
}

// When one table of the group is missing, the run raises NoSuchTable. Every other table still has
// both records and SPISOK32 still has ISSPRAV "T", so all tables are taken before any is emptied.
TEST(DataService, ATableThatCannotBeTakenStopsEmptyingBeforeAnyTableIsEmptied) {
    Installation inst;
    createStatementTables();
    // The name on disk may be in any letter case, so names are compared upper-cased against
    // KART32.DBF.
    for (const auto& e : std::filesystem::directory_iterator(inst.root() + "/BASE"))
        if (dbe::cp1251::upperLatin(e.path().filename().string()) == "KART32.DBF") std::filesystem::remove(e.path());
    RecordingHost host;
    Recorder rec;
    try {
        DataService(host, rec.ops()).ProcessTables(10, DataServiceTables(10));
        FAIL() << "no error";
    } catch (const dbe::Error& e) {
        EXPECT_EQ(e.code(), dbe::code::NoSuchTable);
    }
    // kart32 is skipped because its file was removed.
    for (const std::string& name : namesOf(DataServiceTables(10)))
        if (name != "kart32") {
            EXPECT_EQ(countOf(name), 2u) << name;
        }
    const auto list = read("DK_B", "SPISOK32", {"ISSPRAV"});
    EXPECT_EQ(list[0].at("ISSPRAV"), "T");
}

namespace {

// The tables of the KLADR group with the tags of the index list, K4NAS with rows; the path of
// K4NAS's index file.
std::string kladrGroupWithIndexes(const Installation& inst, const std::vector<Row>& rows) {
    // Builds the seven KLADR books with every tag of the index list, as a healthy installation has
    // them. It returns the path of K4NAS's index file in the case the file really has on disk.
    const dk::IndexList list = dk::MakeIndexList();
    for (const std::string& name : namesOf(DataServiceTables(2))) {
        Installation::create("DK_S", name);
        dbe::Table t;
        t.setDatabaseName("DK_S");
        t.setTableName(name);
        dk::CreateIndexes(t, list);
    }
    append("DK_S", "K4NAS", rows);
    return dbe::resolveCaseInsensitive(inst.root() + "/SPRAV/K4NAS.MDX");
}

}  // namespace

// Reindexing the KLADR group with the program's own operations: an index file that the
// engine refuses as damaged goes as a whole and gets every tag again, like a missing one.
TEST(DataService, ReindexRebuildsADamagedIndexFileLikeAMissingOne) {
    Installation inst;
    // The rows are stored out of alphabetical order. Reading through NAMEX after the rebuild can
    // then only give Avdeevo before Lipki if the tag was built from the keys.
    const std::string mdx = kladrGroupWithIndexes(inst, {{{"NAME", "Липки"}}, {{"NAME", "Авдеево"}}});
    ASSERT_FALSE(mdx.empty());
    // The tag names from before the damage, to compare against after the rebuild.
    const std::vector<std::string> tags = [&] {
        dbe::Table t;
        t.setDatabaseName("DK_S");
        t.setTableName("K4NAS");
        return t.indexNames();
    }();
    {
        // The first tag's key type becomes one no index holds.
        std::ifstream in(mdx, std::ios::binary);
        std::string d((std::istreambuf_iterator<char>(in)), {});
        // The input stream is closed before the same file is reopened for writing. The whole
        // modified content is then written back with truncation.
        in.close();
        const size_t page = size_t(uint8_t(d.at(544))) | size_t(uint8_t(d.at(545))) << 8;
        d.at(page * 512 + 9) = 'L';
        std::ofstream(mdx, std::ios::binary | std::ios::trunc) << d;
    }
    RecordingHost host;
    dk::IndexListUse indexes;
    EXPECT_NO_THROW(
        DataService(host, ProgramTableOperations(host, {})).ProcessTables(2, DataServiceTables(2)));
    // A full gauge shows the run reached every step despite the damaged file.
    EXPECT_EQ(host.position, host.maximum);
    dbe::Table t;
    t.setDatabaseName("DK_S");
    t.setTableName("K4NAS");
    // The rebuild restores exactly the tag names the file had before.
    EXPECT_EQ(t.indexNames(), tags);
    t.setIndexName("NAMEX");
    t.open();
    std::vector<std::string> names;
    for (t.first(); !t.eof(); t.next())
        names.push_back(dbe::cp1251::toUtf8(t.field("NAME").asString()));
    EXPECT_EQ(names, (std::vector<std::string>{"Авдеево", "Липки"}));
}

// Reindexing the KLADR group: an index whose tree lost entries (and is otherwise well formed)
// is refused by the engine like other damage and gets every tag again.
TEST(DataService, ReindexRebuildsAnIndexThatLostEntries) {
    Installation inst;
    const std::string mdx = kladrGroupWithIndexes(
        inst, {{{"NAME", "Липки"}}, {{"NAME", "Авдеево"}}, {{"NAME", "Березки"}}});
    ASSERT_FALSE(mdx.empty());
    {
        // NAMEX's only leaf keeps its first entry and still reads as a leaf.
        std::ifstream in(mdx, std::ios::binary);
        std::string d((std::istreambuf_iterator<char>(in)), {});
        in.close();
        const auto u32 = [&](size_t o) {
            return size_t(uint8_t(d.at(o))) | size_t(uint8_t(d.at(o + 1))) << 8 |
                   size_t(uint8_t(d.at(o + 2))) << 16;
        };
        const size_t header = u32(544) * 512, root = u32(header) * 512;
        const size_t itemLen = size_t(uint8_t(d.at(header + 18)));
        ASSERT_EQ(u32(root), 3u);
        d.at(root) = 1;
        for (size_t i = 0; i < 4; ++i) d.at(root + 8 + itemLen + i) = 0;
        std::ofstream(mdx, std::ios::binary | std::ios::trunc) << d;
    }
    RecordingHost host;
    dk::IndexListUse indexes;
    EXPECT_NO_THROW(
        DataService(host, ProgramTableOperations(host, {})).ProcessTables(2, DataServiceTables(2)));
    dbe::Table t;
    t.setDatabaseName("DK_S");
    t.setTableName("K4NAS");
    t.setIndexName("NAMEX");
    t.open();
    std::vector<std::string> names;
    for (t.first(); !t.eof(); t.next())
        names.push_back(dbe::cp1251::toUtf8(t.field("NAME").asString()));
    // All three names in key order show that the entries lost from the tree were rebuilt.
    EXPECT_EQ(names, (std::vector<std::string>{"Авдеево", "Березки", "Липки"}));
}
