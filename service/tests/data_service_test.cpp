// The data service: the tables of each mode in their order, the gauge, and the emptying
// modes on real tables, with a table that cannot be taken stopping the run before anything
// is emptied.
#include "data_service.h"

#include <gtest/gtest.h>

#include "dbe/error.h"
#include "index_list.h"
#include "service_fixture.h"

using namespace dksvc;
using namespace svctest;

namespace {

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

std::vector<std::string> namesOf(const std::vector<std::string>& pairs) {
    std::vector<std::string> n;
    for (size_t i = 1; i < pairs.size(); i += 2) n.push_back(pairs[i]);
    return n;
}

int indexOf(const std::vector<std::string>& names, const std::string& name) {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

}  // namespace

TEST(DataService, ModesListTheirTablesInOrderWithTheirGauge) {
    struct Case {
        int mode;
        size_t tables;
        const char* first;
        const char* last;
        int maximum;
        const char* caption;
        size_t dkbTables;  // the leading tables of DK_B; the rest are of DK_S
    };
    const Case cases[] = {
        {0, 34, "SPISOK32", "DOLGN", 68, "Переиндексация всех данных программы", 21},
        {1, 21, "SPISOK32", "kart32", 42, "Переиндексация cписка, карточек и справок", 21},
        {2, 7, "K1REG", "K7SOCR", 14, "Переиндексация классификатора адресов (КЛАДР)", 0},
        {3, 6, "KlDOC30", "KlVIC30", 12, "Переиндексация Справочников", 0},
        {4, 34, "SPISOK32", "DOLGN", 34, "Уплотнение всех данных программы", 21},
        {5, 21, "SPISOK32", "kart32", 21, "Уплотнение cписка, карточек и справок", 21},
        {6, 7, "K1REG", "K7SOCR", 7, "Уплотнение классификатора адресов (КЛАДР)", 0},
        {7, 6, "KlDOC30", "KlVIC30", 6, "Уплотнение Справочников", 0},
        {10, 20, "SVBASE32", "kart32", 20, "Очистка сведений о доходах (Справок и Карточек)", 20},
        {11, 21, "SVBASE32", "SPISOK32", 21, "Очистка сведений о доходах и списка данников", 21},
    };
    const std::vector<std::string> working = namesOf(DataServiceTables(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::vector<std::string> list = DataServiceTables(c.mode);
        const std::vector<std::string> names = namesOf(list);
        ASSERT_EQ(names.size(), c.tables);
        EXPECT_EQ(names.front(), c.first);
        EXPECT_EQ(names.back(), c.last);
        EXPECT_EQ(DataServiceGaugeMaximum(c.mode, static_cast<int>(names.size())), c.maximum);
        EXPECT_EQ(dbe::cp1251::toUtf8(DataServiceCaption(c.mode)), c.caption);
        for (size_t i = 0; i < list.size(); i += 2)
            EXPECT_EQ(list[i], i / 2 < c.dkbTables ? "DK_B" : "DK_S") << i;
        if (c.mode == 1 || c.mode == 10 || c.mode == 11) {
            // The statement groups are the working list without SPISOK32 (11 with it last).
            std::vector<std::string> expected(working.begin() + 1, working.end());
            if (c.mode == 11) expected.push_back("SPISOK32");
            if (c.mode != 1) {
                EXPECT_EQ(names, expected);
            }
        }
    }
    const auto full = namesOf(DataServiceTables(0));
    const auto reference = namesOf(DataServiceTables(3));
    EXPECT_LT(indexOf(full, "KlVIC30"), indexOf(full, "DOLGN"));
    EXPECT_LT(indexOf(reference, "DOLGN"), indexOf(reference, "KlVIC30"));
    EXPECT_THROW(DataServiceTables(8), dbe::Error);
}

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
        expectedTexts.push_back("");
        EXPECT_EQ(host.texts, expectedTexts);
    }
}

namespace {

// The tables of the emptying modes, two records each; SPISOK32 with both flags set.
void createStatementTables() {
    for (const std::string& name : namesOf(DataServiceTables(11))) {
        Installation::create("DK_B", name);
        if (name == "SPISOK32")
            append("DK_B", name, {{{"FAM", "Иванов"}, {"ISSPRAV", "T"}, {"ISKART", "T"}},
                                  {{"FAM", "Петров"}, {"ISSPRAV", "T"}, {"ISKART", "F"}}});
        else
            append("DK_B", name, {{}, {}});
    }
}

size_t countOf(const std::string& name) { return read("DK_B", name, {}).size(); }

}  // namespace

TEST(DataService, EmptyingModesEmptyTheirGroup) {
    for (int mode : {10, 11}) {
        SCOPED_TRACE(mode);
        Installation inst;
        createStatementTables();
        RecordingHost host;
        Recorder rec;
        DataService(host, rec.ops()).ProcessTables(mode, DataServiceTables(mode));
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

TEST(DataService, ATableThatCannotBeTakenStopsEmptyingBeforeAnyTableIsEmptied) {
    Installation inst;
    createStatementTables();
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
    for (const std::string& name : namesOf(DataServiceTables(10)))
        if (name != "kart32") {
            EXPECT_EQ(countOf(name), 2u) << name;
        }
    const auto list = read("DK_B", "SPISOK32", {"ISSPRAV"});
    EXPECT_EQ(list[0].at("ISSPRAV"), "T");
}
