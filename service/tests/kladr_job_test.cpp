// The KLADR job on a small classifier: what the import and the removal leave in the address
// books, the abbreviations, the region flags, the step texts and the gauge; and an error in
// the middle, after which the source's index flag is set again and the index list is gone.
#include "kladr_job.h"
#include "program_operations.h"

#include <gtest/gtest.h>

#include <fstream>

#include "dbe/dbf_flags.h"
#include "dbe/error.h"
#include "index_list.h"
#include "index_tags.h"
#include "service_fixture.h"

using namespace dksvc;
using namespace svctest;
using dbe::LogicalType;

namespace {

struct Recorder {
    RecordingHost packHost;
    std::vector<std::string> calls;
    std::string failOn;  // "create K4NAS": that call raises
    TableOperations ops() {
        TableOperations o;
        auto rec = [this](const std::string& what) {
            calls.push_back(what);
            if (what == failOn) throw dbe::Error(dbe::code::TableLocked, {what});
        };
        o.dropIndexes = [rec](dbe::Table& t, const dk::IndexList&) { rec("drop " + t.tableName()); };
        o.createIndexes = [rec](dbe::Table& t, const dk::IndexList&) { rec("create " + t.tableName()); };
        // Packs for real, through the data module's packing.
        o.pack = [rec, real = ProgramTableOperations(packHost, {}).pack](dbe::Table& t) {
            rec("pack " + t.tableName());
            real(t);
        };
        return o;
    }
};

const std::vector<std::string> kBooks = {"K1REG", "K2RAI", "K3TOW", "K4NAS", "K5ULI", "K6DOM", "K7SOCR"};

void createBooks() {
    for (const std::string& b : kBooks) Installation::create("DK_S", b);
}

void regions(const std::vector<std::tuple<std::string, std::string, bool, bool>>& rows) {
    std::vector<Row> r;
    for (const auto& [code, name, yes, chosen] : rows)
        r.push_back({{"KODREG", code}, {"NAME", name}, {"TIP", "101"}, {"YES", yes ? "T" : "F"},
                     {"YES2INS", chosen ? "T" : "F"}});
    append("DK_S", "K1REG", r);
}

// Records of one region in each of the five books; the settlement "001" and one other.
void installedRegion(const std::string& r) {
    append("DK_S", "K2RAI", {{{"NAME", "Район " + r}, {"KODREG", r}, {"KODRAI", "001"}}});
    append("DK_S", "K3TOW", {{{"NAME", "Город " + r}, {"KODREG", r}, {"KODRAI", "000"}, {"KODTOW", "001"}}});
    append("DK_S", "K4NAS", {{{"NAME", "Первый " + r}, {"KODREG", r}, {"KODRAI", "001"}, {"KODTOW", "000"}, {"KODNAS", "001"}},
                             {{"NAME", "Второй " + r}, {"KODREG", r}, {"KODRAI", "001"}, {"KODTOW", "000"}, {"KODNAS", "002"}}});
    append("DK_S", "K5ULI", {{{"NAME", "Улица " + r}, {"KODREG", r}, {"KODRAI", "000"}, {"KODTOW", "001"},
                              {"KODNAS", "000"}, {"KODULI", "0001"}}});
    append("DK_S", "K6DOM", {{{"NAME", "1"}, {"KODREG", r}, {"KODRAI", "000"}, {"KODTOW", "001"},
                              {"KODNAS", "000"}, {"KODULI", "0001"}}});
}

void abbreviations() {
    append("DK_S", "K7SOCR", {{{"LEV", "1"}, {"NAME", "Респ"}, {"CODE", "101"}},
                              {{"LEV", "2"}, {"NAME", "р-н"}, {"CODE", "102"}},
                              {{"LEV", "3"}, {"NAME", "г"}, {"CODE", "103"}}});
}

using Source = std::vector<std::tuple<std::string, std::string, std::string>>;  // name, socr, code

void classifier(const std::string& folder, const Source& kladr, const Source* street) {
    auto write = [&](const char* name, const Source& rows, int codeWidth, bool status) {
        std::vector<dbe::FieldDef> f = {{"NAME", LogicalType::Char, 40}, {"SOCR", LogicalType::Char, 10},
                                        {"CODE", LogicalType::Char, codeWidth}, {"INDEX", LogicalType::Char, 6},
                                        {"GNINMB", LogicalType::Char, 4}, {"UNO", LogicalType::Char, 4},
                                        {"OCATD", LogicalType::Char, 11}};
        if (status) f.push_back({"STATUS", LogicalType::Char, 1});
        Installation::createWith(folder, name, f);
        std::vector<Row> r;
        for (const auto& [n, s, c] : rows) r.push_back({{"NAME", n}, {"SOCR", s}, {"CODE", c}, {"INDEX", "385000"}, {"GNINMB", "0105"}});
        append(folder, name, r);
    };
    write("KLADR", kladr, 13, true);
    if (street) write("STREET", *street, 17, false);
}

const Source kKladr = {
    {"Адыгея", "Респ", "0100000000000"},                          // the region itself: skipped
    {"Майкопский", "р-н", "0100100000000"},                       // district, known abbreviation
    {"Майкоп", "г", "0100000100000"},                             // town
    {"Очень длинное название посёлка у реки Белой", "п", "0100100100100"},  // cut to 30
    {"Лесной", "г", "0100100000100"},                             // "г" again, at level 4
    {"Чужой", "г", "9900000100000"},                              // region not in K1REG
    {"Улан-Удэ", "г", "0300000100000"},                           // region not chosen
    {"Уфа", "Г", "0200000100000"},                                // other letter case, level 3
    {"Белорецкий", "р-н", "0200200000000"},
    {"Гиагинский", "р-н", "0100300000051"},                       // back to 01; tail ignored
};
const Source kStreet = {
    {"Ленина", "ул", "01000001000000100"},
    {"1", "ДОМ", "01000001000000100"},
    {"2", "дом", "01000001000000100"},
    {"Советская", "ул", "03000001000000200"},
    {"5", "ДОМ", "02000001000000100"},
    {"Мира", "УЛ", "02000001000000100"},
};

uint8_t flagByte(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(28);
    return static_cast<uint8_t>(in.get());
}

// The record count of the file's header: deleted records included until a pack.
uint32_t physicalRecords(const std::string& table) {
    std::ifstream in(dbe::tableFilePath("DK_S", table), std::ios::binary);
    unsigned char b[8] = {};
    in.read(reinterpret_cast<char*>(b), 8);
    return b[4] | b[5] << 8 | b[6] << 16 | static_cast<uint32_t>(b[7]) << 24;
}

std::vector<std::string> column(const std::string& table, const std::string& field) {
    std::vector<std::string> out;
    for (const Row& r : read("DK_S", table, {field})) out.push_back(r.at(field));
    return out;
}

// Runs the job as the program does, through open table objects on K1REG and K7SOCR.
void runJob(RecordingHost& host, Recorder& rec, const std::string& folder, bool streets) {
    dbe::Table reg, tip;
    reg.setDatabaseName("DK_S");
    reg.setTableName("K1REG");
    reg.open();
    tip.setDatabaseName("DK_S");
    tip.setTableName("K7SOCR.DBF");
    tip.open();
    KladrJob(host, rec.ops(), reg, tip).run(folder, streets);
}

}  // namespace

TEST(KladrJob, ImportOfSomeRegions) {
    Installation inst;
    createBooks();
    regions({{"01", "Адыгея", true, true}, {"02", "Башкортостан", false, true}, {"03", "Бурятия", true, false}});
    abbreviations();
    installedRegion("01");
    installedRegion("03");
    classifier(inst.kladrFolder(), kKladr, &kStreet);
    RecordingHost host;
    Recorder rec;
    runJob(host, rec, inst.kladrFolder(), true);

    const std::vector<std::string> texts = {
        "Определение числа записей в КЛАДР",
        "\"Адыгея  Респ\" - удаление ранее установленных записей",
        "\"Башкортостан  Респ\" - удаление ранее установленных записей",
        "Проверка таблицы \"Города\"",
        "Проверка таблицы \"Районы\"",
        "Проверка таблицы \"Нас. пункты\"",
        "Проверка таблицы \"Улицы\"",
        "Проверка таблицы \"Дома\"",
        "\"Адыгея  Респ\" - добавление записи",
        "\"Башкортостан  Респ\" - добавление записи",
        "\"Адыгея  Респ\" - добавление записи",
        "\"Адыгея  Респ\" - добавление улиц",
        "\"Башкортостан  Респ\" - добавление домов",
        "Индексирование таблицы \"Районы\"",
        "Индексирование таблицы \"Города\"",
        "Индексирование таблицы \"Нас. пункты\"",
        "Индексирование таблицы \"Улицы\"",
        "Индексирование таблицы \"Дома\"",
        "Импорт КЛАДР успешно выполнен",
    };
    EXPECT_EQ(host.texts, texts);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{
                             "pack K3TOW", "pack K2RAI", "pack K4NAS", "pack K5ULI", "pack K6DOM",
                             "drop K2RAI", "drop K3TOW", "drop K4NAS", "drop K5ULI", "drop K6DOM",
                             "create K2RAI", "create K3TOW", "create K4NAS", "create K5ULI", "create K6DOM"}));
    // 6 + 10 + 137; two regions and four pack steps, then one step per source record.
    EXPECT_EQ(host.maximum, 153);
    ASSERT_GE(host.positions.size(), 2u);
    EXPECT_EQ(host.positions[host.positions.size() - 2], 2 + 4 + 10 + 6);
    EXPECT_EQ(host.position, 153);
    EXPECT_FALSE(dk::HasIndexList());

    EXPECT_EQ(read("DK_S", "K2RAI", {"NAME", "TIP", "KODREG", "KODRAI", "PINDEX", "GNINMB"}),
              (std::vector<Row>{
                  {{"NAME", "Район 03"}, {"TIP", ""}, {"KODREG", "03"}, {"KODRAI", "001"}, {"PINDEX", ""}, {"GNINMB", ""}},
                  {{"NAME", "Майкопский"}, {"TIP", "102"}, {"KODREG", "01"}, {"KODRAI", "001"}, {"PINDEX", "385000"}, {"GNINMB", "0105"}},
                  {{"NAME", "Белорецкий"}, {"TIP", "102"}, {"KODREG", "02"}, {"KODRAI", "002"}, {"PINDEX", "385000"}, {"GNINMB", "0105"}},
                  {{"NAME", "Гиагинский"}, {"TIP", "102"}, {"KODREG", "01"}, {"KODRAI", "003"}, {"PINDEX", "385000"}, {"GNINMB", "0105"}},
              }));
    EXPECT_EQ(read("DK_S", "K3TOW", {"NAME", "TIP", "KODREG", "KODRAI", "KODTOW"}),
              (std::vector<Row>{
                  {{"NAME", "Город 03"}, {"TIP", ""}, {"KODREG", "03"}, {"KODRAI", "000"}, {"KODTOW", "001"}},
                  {{"NAME", "Майкоп"}, {"TIP", "103"}, {"KODREG", "01"}, {"KODRAI", "000"}, {"KODTOW", "001"}},
                  {{"NAME", "Уфа"}, {"TIP", "103"}, {"KODREG", "02"}, {"KODRAI", "000"}, {"KODTOW", "001"}},
              }));
    EXPECT_EQ(read("DK_S", "K4NAS", {"NAME", "TIP", "KODREG", "KODNAS"}),
              (std::vector<Row>{
                  {{"NAME", "Первый 03"}, {"TIP", ""}, {"KODREG", "03"}, {"KODNAS", "001"}},
                  {{"NAME", "Второй 03"}, {"TIP", ""}, {"KODREG", "03"}, {"KODNAS", "002"}},
                  {{"NAME", "Очень длинное название посёлка"}, {"TIP", "104"}, {"KODREG", "01"}, {"KODNAS", "001"}},
                  {{"NAME", "Лесной"}, {"TIP", "105"}, {"KODREG", "01"}, {"KODNAS", "001"}},
              }));
    EXPECT_EQ(read("DK_S", "K5ULI", {"NAME", "TIP", "KODREG", "KODULI"}),
              (std::vector<Row>{
                  {{"NAME", "Улица 03"}, {"TIP", ""}, {"KODREG", "03"}, {"KODULI", "0001"}},
                  {{"NAME", "Ленина"}, {"TIP", "106"}, {"KODREG", "01"}, {"KODULI", "0001"}},
                  {{"NAME", "Мира"}, {"TIP", "106"}, {"KODREG", "02"}, {"KODULI", "0001"}},
              }));
    EXPECT_EQ(column("K6DOM", "NAME"), (std::vector<std::string>{"1", "1", "2", "5"}));
    EXPECT_EQ(column("K6DOM", "KODREG"), (std::vector<std::string>{"03", "01", "01", "02"}));
    EXPECT_EQ(read("DK_S", "K7SOCR", {"LEV", "NAME", "CODE"}),
              (std::vector<Row>{
                  {{"LEV", "1"}, {"NAME", "Респ"}, {"CODE", "101"}},
                  {{"LEV", "2"}, {"NAME", "р-н"}, {"CODE", "102"}},
                  {{"LEV", "3"}, {"NAME", "г"}, {"CODE", "103"}},
                  {{"LEV", "4"}, {"NAME", "п"}, {"CODE", "104"}},
                  {{"LEV", "4"}, {"NAME", "г"}, {"CODE", "105"}},
                  {{"LEV", "5"}, {"NAME", "ул"}, {"CODE", "106"}},
              }));
    EXPECT_EQ(read("DK_S", "K1REG", {"KODREG", "YES", "YES2INS"}),
              (std::vector<Row>{{{"KODREG", "01"}, {"YES", "T"}, {"YES2INS", "F"}},
                                {{"KODREG", "02"}, {"YES", "T"}, {"YES2INS", "F"}},
                                {{"KODREG", "03"}, {"YES", "T"}, {"YES2INS", "F"}}}));
}

TEST(KladrJob, ImportOfEveryRegionWithoutStreetsEmptiesTheBooksFirst) {
    Installation inst;
    createBooks();
    regions({{"01", "Адыгея", false, true}, {"02", "Башкортостан", false, true}});
    abbreviations();
    installedRegion("01");
    installedRegion("77");  // a region K1REG lacks goes too
    classifier(inst.kladrFolder(), kKladr, nullptr);
    RecordingHost host;
    Recorder rec;
    runJob(host, rec, inst.kladrFolder(), false);
    EXPECT_EQ(host.texts[1], "Удаление всех ранее установленных записей КЛАДР");
    EXPECT_EQ(host.maximum, 10 + 137);
    EXPECT_EQ(column("K2RAI", "NAME"), (std::vector<std::string>{"Майкопский", "Белорецкий", "Гиагинский"}));
    EXPECT_TRUE(column("K5ULI", "NAME").empty());
    EXPECT_TRUE(column("K6DOM", "NAME").empty());
    // The abbreviations of levels 2 to 5 went; new codes follow the greatest one left.
    EXPECT_EQ(read("DK_S", "K7SOCR", {"LEV", "NAME", "CODE"}),
              (std::vector<Row>{
                  {{"LEV", "1"}, {"NAME", "Респ"}, {"CODE", "101"}},
                  {{"LEV", "2"}, {"NAME", "р-н"}, {"CODE", "102"}},
                  {{"LEV", "3"}, {"NAME", "г"}, {"CODE", "103"}},
                  {{"LEV", "4"}, {"NAME", "п"}, {"CODE", "104"}},
                  {{"LEV", "4"}, {"NAME", "г"}, {"CODE", "105"}},
              }));
    EXPECT_EQ(rec.calls.front(), "pack K7SOCR.DBF");
}

TEST(KladrJob, Removal) {
    struct Case {
        const char* name;
        std::vector<bool> chosen;  // regions 01 to 04
        std::vector<std::string> rai, tow, nas, uli;
        size_t houses;
        std::vector<std::string> packs;
        int maximum, beforeFull;
        std::vector<std::string> yes;
        size_t abbreviations;
    };
    const Case cases[] = {
        {"three of four",
         {true, true, true, false},
         {"01", "02", "03", "04"},
         {"01", "02", "03", "04"},
         {"01", "02", "03", "04", "04"},
         {"04"},
         1,
         {"pack K3TOW", "pack K2RAI", "pack K4NAS", "pack K5ULI", "pack K6DOM"},
         9,
         7,
         {"F", "F", "F", "T"},
         3},
        {"every region",
         {true, true, true, true},
         {},
         {},
         {},
         {},
         0,
         {"pack K7SOCR.DBF"},
         3,
         2,
         {"F", "F", "F", "F"},
         1},
    };
    // Each case with the five books on their tags (the ranges of the installed classifier)
    // and without index files (read in record order).
    for (const Case& c : cases)
      for (const bool tagged : {true, false}) {
        SCOPED_TRACE(std::string(c.name) + (tagged ? ", books with tags" : ", books without index files"));
        Installation inst;
        createBooks();
        regions({{"01", "Адыгея", true, c.chosen[0]},
                 {"02", "Башкортостан", true, c.chosen[1]},
                 {"03", "Бурятия", true, c.chosen[2]},
                 {"04", "Алтай", true, c.chosen[3]}});
        abbreviations();
        for (const char* r : {"01", "02", "03", "04"}) installedRegion(r);
        if (tagged)
            for (const char* book : {"K2RAI", "K3TOW", "K4NAS", "K5ULI", "K6DOM"}) {
                dbe::Table t;
                t.setDatabaseName("DK_S");
                t.setTableName(book);
                dk::CreateIndexes(t, dk::MakeIndexList());
            }
        RecordingHost host;
        Recorder rec;
        runJob(host, rec, "", true);
        EXPECT_EQ(column("K2RAI", "KODREG"), c.rai);
        EXPECT_EQ(column("K3TOW", "KODREG"), c.tow);
        EXPECT_EQ(column("K4NAS", "KODREG"), c.nas);
        EXPECT_EQ(column("K5ULI", "KODREG"), c.uli);
        EXPECT_EQ(column("K6DOM", "KODREG").size(), c.houses);
        EXPECT_EQ(physicalRecords("K4NAS"), c.nas.size());
        EXPECT_EQ(physicalRecords("K6DOM"), c.houses);
        EXPECT_EQ(rec.calls, c.packs);
        EXPECT_EQ(host.maximum, c.maximum);
        ASSERT_GE(host.positions.size(), 2u);
        EXPECT_EQ(host.positions[host.positions.size() - 2], c.beforeFull);
        EXPECT_EQ(host.position, c.maximum);
        EXPECT_EQ(column("K1REG", "YES"), c.yes);
        EXPECT_EQ(column("K1REG", "YES2INS"), (std::vector<std::string>{c.chosen[0] ? "T" : "F", c.chosen[1] ? "T" : "F",
                                                                        c.chosen[2] ? "T" : "F", c.chosen[3] ? "T" : "F"}));
        EXPECT_EQ(column("K7SOCR", "CODE").size(), c.abbreviations);
        EXPECT_EQ(host.texts.front(), "Определение числа удаляемых регионов");
        EXPECT_EQ(host.texts.back(), "Удаление записей КЛАДР успешно выполнено");
    }
}

TEST(KladrJob, AnErrorInTheMiddleRestoresTheSourceFlagsAndFreesTheIndexList) {
    struct Case {
        const char* name;
        std::string failOn;
        bool fullCodes;  // K7SOCR's greatest code is "999"
    };
    const Case cases[] = {
        {"no code after 999", "", true},
        {"dropping tags fails", "drop K4NAS", false},
        {"rebuilding tags fails", "create K5ULI", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Installation inst;
        createBooks();
        regions({{"01", "Адыгея", false, true}, {"02", "Башкортостан", false, false}});
        abbreviations();
        if (c.fullCodes) append("DK_S", "K7SOCR", {{{"LEV", "5"}, {"NAME", "пер"}, {"CODE", "999"}}});
        classifier(inst.kladrFolder(), kKladr, &kStreet);
        const std::string kladr = dbe::tableFilePath(inst.kladrFolder(), "KLADR");
        const std::string street = dbe::tableFilePath(inst.kladrFolder(), "STREET");
        ASSERT_TRUE(dbe::writeMdxFlag(kladr, 1));
        ASSERT_TRUE(dbe::writeMdxFlag(street, 1));
        const auto before = read("DK_S", "K7SOCR", {"CODE"});
        RecordingHost host;
        Recorder rec;
        rec.failOn = c.failOn;
        EXPECT_THROW(runJob(host, rec, inst.kladrFolder(), true), dbe::Error);
        EXPECT_FALSE(dk::HasIndexList());
        EXPECT_EQ(flagByte(kladr), 1);
        EXPECT_EQ(flagByte(street), 1);
        if (c.fullCodes) {
            EXPECT_EQ(read("DK_S", "K7SOCR", {"CODE"}), before);
        }
        EXPECT_NE(host.texts.back(), "Импорт КЛАДР успешно выполнен");
    }
}

TEST(KladrJob, AbbreviationCodes) {
    EXPECT_EQ(NextAbbreviationCode(""), "001");
    EXPECT_EQ(NextAbbreviationCode("x"), "001");
    EXPECT_EQ(NextAbbreviationCode("009"), "010");
    EXPECT_EQ(NextAbbreviationCode("998"), "999");
    EXPECT_THROW(NextAbbreviationCode("999"), dbe::Error);
}
