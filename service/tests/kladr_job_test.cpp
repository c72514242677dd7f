// The KLADR job on a small classifier, with the books opened as the program opens them (the
// data module's K7SOCR on CODEX, the books on their deletion tags) and a K7SOCR whose record
// order differs from its code order: what the import and the removal leave in the address
// books, their tags, the abbreviations, the region flags, the step texts and the gauge; a
// book without its deletion tag, which ends the job before anything is deleted; an error in
// the middle, after which the source's index flag is set again and the index list is gone;
// and the opening of a source whose index flag stands without its index file.
#include "kladr_job.h"
#include "program_operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "dbe/dbf_flags.h"
#include "dbe/error.h"
#include "index_list.h"
#include "index_tags.h"
#include "service_fixture.h"
#include "start_check.h"

using namespace dksvc;
using namespace svctest;
using dbe::LogicalType;

namespace {

// The program's structure operations, each call recorded; the one named in failOn raises
// before it does anything.
struct Recorder {
    RecordingHost opsHost;
    std::vector<std::string> calls;
    std::string failOn;  // "create K4NAS": that call raises
    TableOperations ops() {
        const TableOperations real = ProgramTableOperations(opsHost, {});
        auto rec = [this](const std::string& what) {
            calls.push_back(what);
            if (what == failOn) throw dbe::Error(dbe::code::TableLocked, {what});
        };
        TableOperations o;
        o.dropIndexes = [rec, real](dbe::Table& t, const dk::IndexList& l) {
            rec("drop " + t.tableName());
            real.dropIndexes(t, l);
        };
        o.createIndexes = [rec, real](dbe::Table& t, const dk::IndexList& l) {
            rec("create " + t.tableName());
            real.createIndexes(t, l);
        };
        o.pack = [rec, real](dbe::Table& t) {
            rec("pack " + t.tableName());
            real.pack(t);
        };
        return o;
    }
};

const std::vector<std::string> kBooks = {"K1REG", "K2RAI", "K3TOW", "K4NAS", "K5ULI", "K6DOM", "K7SOCR"};

// The seven books with the tags of the index list, as the startup check leaves them.
void createBooks() {
    const dk::IndexList list = dk::MakeIndexList();
    for (const std::string& b : kBooks) {
        Installation::create("DK_S", b);
        dbe::Table t;
        t.setDatabaseName("DK_S");
        t.setTableName(b);
        dk::CreateIndexes(t, list);
    }
}

void dropTags(const std::string& book) {
    dbe::Table t;
    t.setDatabaseName("DK_S");
    t.setTableName(book);
    dk::DropIndexes(t, dk::MakeIndexList());
}

// The regions chosen for the next job: YES2INS of every K1REG record.
void choose(const std::vector<std::string>& codes) {
    dbe::Table t;
    t.setDatabaseName("DK_S");
    t.setTableName("K1REG");
    t.open();
    for (t.first(); !t.eof() && !t.isEmpty(); t.next()) {
        t.edit();
        t.field("YES2INS").setAsBoolean(std::find(codes.begin(), codes.end(), t.field("KODREG").asString()) !=
                                        codes.end());
        t.post();
    }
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

// Stored out of code order: a walk in CODE order meets record 2, then 3, then 1.
void abbreviations() {
    append("DK_S", "K7SOCR", {{{"LEV", "3"}, {"NAME", "г"}, {"CODE", "103"}},
                              {{"LEV", "1"}, {"NAME", "Респ"}, {"CODE", "101"}},
                              {{"LEV", "2"}, {"NAME", "р-н"}, {"CODE", "102"}}});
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

// Runs the job as the program does, through table objects on K1REG and K7SOCR set as the
// data module's tbReg and tbTip.
void runJob(RecordingHost& host, Recorder& rec, const std::string& folder, bool streets) {
    dbe::Table reg, tip;
    reg.setDatabaseName("DK_S");
    reg.setTableName("K1REG");
    reg.setIndexName("KODREGX");
    reg.open();
    tip.setDatabaseName("DK_S");
    tip.setTableName("K7SOCR.DBF");
    tip.setIndexName("CODEX");
    tip.open();
    KladrJob(host, rec.ops(), reg, tip).run(folder, streets);
}

// Every file of the DK_S folder with its bytes.
std::map<std::string, std::string> sprav(const Installation& inst) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(inst.root() + "/SPRAV")) {
        std::ifstream in(e.path(), std::ios::binary);
        files[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

uint16_t errorCode(const std::function<void()>& f) {
    try {
        f();
    } catch (const dbe::Error& e) {
        return e.code();
    }
    return 0;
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
                  {{"LEV", "3"}, {"NAME", "г"}, {"CODE", "103"}},
                  {{"LEV", "1"}, {"NAME", "Респ"}, {"CODE", "101"}},
                  {{"LEV", "2"}, {"NAME", "р-н"}, {"CODE", "102"}},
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
    // A code that is no number stands last in CODE order; the new codes follow 101.
    append("DK_S", "K7SOCR", {{{"LEV", "1"}, {"NAME", "АО"}, {"CODE", "A01"}}});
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
    // Every abbreviation of levels 2 to 5 went, wherever it stood in record order; new codes
    // follow the greatest one left that is a number.
    EXPECT_EQ(read("DK_S", "K7SOCR", {"LEV", "NAME", "CODE"}),
              (std::vector<Row>{
                  {{"LEV", "1"}, {"NAME", "Респ"}, {"CODE", "101"}},
                  {{"LEV", "1"}, {"NAME", "АО"}, {"CODE", "A01"}},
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Installation inst;
        createBooks();
        regions({{"01", "Адыгея", true, c.chosen[0]},
                 {"02", "Башкортостан", true, c.chosen[1]},
                 {"03", "Бурятия", true, c.chosen[2]},
                 {"04", "Алтай", true, c.chosen[3]}});
        abbreviations();
        for (const char* r : {"01", "02", "03", "04"}) installedRegion(r);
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

// After an import broken off between dropping the books' tags and rebuilding them, a book
// lacks its deletion tag: every later job ends before it deletes or writes anything, the
// removal too. The startup check of the next start builds the index files again.
TEST(KladrJob, ABookWithoutItsDeletionTagEndsTheJobBeforeAnythingIsDeleted) {
    struct Case {
        const char* name;
        bool removal;
        std::vector<bool> chosen;  // regions 01 and 02
        const char* untagged;
    };
    const Case cases[] = {
        {"removal of one region", true, {true, false}, "K4NAS"},
        {"removal of every region", true, {true, true}, "K6DOM"},
        {"import of one region", false, {true, false}, "K2RAI"},
        {"import of every region", false, {true, true}, "K5ULI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Installation inst;
        createBooks();
        regions({{"01", "Адыгея", true, c.chosen[0]}, {"02", "Башкортостан", true, c.chosen[1]}});
        abbreviations();
        installedRegion("01");
        installedRegion("02");
        classifier(inst.kladrFolder(), kKladr, &kStreet);
        dropTags(c.untagged);
        const auto before = sprav(inst);
        RecordingHost host;
        Recorder rec;
        EXPECT_EQ(errorCode([&] { runJob(host, rec, c.removal ? "" : inst.kladrFolder(), true); }),
                  dbe::code::NoSuchIndex);
        EXPECT_EQ(sprav(inst), before);
        EXPECT_TRUE(rec.calls.empty());
        EXPECT_FALSE(dk::HasIndexList());
    }
}

namespace {

void quietStartCheck() {
    struct Quiet : dk::StartCheckHost {
        void setMessage(std::string_view) override {}
        void processMessages() override {}
        void delay(int) override {}
    } host;
    dk::StartCheck(host, "mdx");
}

// The rest of an installation for the startup check: the tables that only the index list
// names, which the check never creates.
void createIndexListOnlyTables() {
    using dbe::LogicalType;
    Installation::createWith("DK_B", "KD32_", {{"KOD", LogicalType::Char, 4}});
    Installation::createWith("DK_B", "KDO32_", {{"KOD", LogicalType::Char, 4}});
    Installation::createWith("DK_B", "KDS32_", {{"KODDOH", LogicalType::Char, 4}, {"FLAG", LogicalType::Char, 1}});
    Installation::createWith("DK_B", "KV32_", {{"KOD", LogicalType::Char, 2}});
}

}  // namespace

// An import that failed while rebuilding the tags, then a second import in the same run: the
// second deletes nothing (a healthy region keeps its records); after the startup check of
// the next start the import goes through.
TEST(KladrJob, AnImportAfterAnImportBrokenOffDeletesNothingUntilTheNextStart) {
    Installation inst;
    createBooks();
    createIndexListOnlyTables();
    regions({{"01", "Адыгея", false, true}, {"02", "Башкортостан", false, false}, {"03", "Бурятия", true, false}});
    abbreviations();
    installedRegion("03");
    classifier(inst.kladrFolder(), kKladr, &kStreet);
    {
        RecordingHost host;
        Recorder rec;
        rec.failOn = "create K3TOW";
        EXPECT_EQ(errorCode([&] { runJob(host, rec, inst.kladrFolder(), true); }), dbe::code::TableLocked);
    }
    choose({"03"});
    const auto before = sprav(inst);
    {
        RecordingHost host;
        Recorder rec;
        EXPECT_EQ(errorCode([&] { runJob(host, rec, inst.kladrFolder(), true); }), dbe::code::NoSuchIndex);
        EXPECT_TRUE(rec.calls.empty());
    }
    EXPECT_EQ(sprav(inst), before);
    EXPECT_EQ(column("K3TOW", "NAME"), (std::vector<std::string>{"Город 03", "Майкоп"}));

    quietStartCheck();
    for (const char* book : {"K3TOW", "K4NAS", "K5ULI", "K6DOM"}) {
        dbe::Table t;
        t.setDatabaseName("DK_S");
        t.setTableName(book);
        EXPECT_FALSE(t.indexNames().empty()) << book;
    }
    RecordingHost host;
    Recorder rec;
    runJob(host, rec, inst.kladrFolder(), true);
    EXPECT_EQ(host.texts.back(), "Импорт КЛАДР успешно выполнен");
    EXPECT_EQ(column("K3TOW", "NAME"), (std::vector<std::string>{"Майкоп", "Улан-Удэ"}));
    EXPECT_EQ(column("K5ULI", "NAME"), (std::vector<std::string>{"Ленина", "Советская"}));
    EXPECT_EQ(read("DK_S", "K1REG", {"KODREG", "YES", "YES2INS"}),
              (std::vector<Row>{{{"KODREG", "01"}, {"YES", "T"}, {"YES2INS", "F"}},
                                {{"KODREG", "02"}, {"YES", "F"}, {"YES2INS", "F"}},
                                {{"KODREG", "03"}, {"YES", "T"}, {"YES2INS", "F"}}}));
}

namespace {

// The record numbers of the book read through the tag.
std::vector<uint32_t> throughTag(const std::string& book, const std::string& tag) {
    dbe::Table t;
    t.setDatabaseName("DK_S");
    t.setTableName(book);
    t.setIndexName(tag);
    t.open();
    std::vector<uint32_t> out;
    for (t.first(); !t.eof() && !t.isEmpty(); t.next()) out.push_back(t.recNo());
    return out;
}

// The record numbers of the book in the order of a key made of the fields, each padded to
// its width, NAME upper-cased; equal keys by record number.
std::vector<uint32_t> inKeyOrder(const std::string& book, const std::vector<std::string>& key) {
    dbe::Table t;
    t.setDatabaseName("DK_S");
    t.setTableName(book);
    t.open();
    std::vector<std::pair<std::string, uint32_t>> keys;
    for (t.first(); !t.eof() && !t.isEmpty(); t.next()) {
        std::string k;
        for (const std::string& f : key) {
            std::string v = t.field(f).asString();
            if (f == "NAME") v = dbe::cp1251::upper(v);
            v.resize(static_cast<size_t>(t.field(f).size()), ' ');
            k += v;
        }
        keys.emplace_back(k, t.recNo());
    }
    std::sort(keys.begin(), keys.end());
    std::vector<uint32_t> out;
    for (const auto& k : keys) out.push_back(k.second);
    return out;
}

}  // namespace

TEST(KladrJob, AfterAnImportTheBooksHaveEveryTagOfTheIndexListInKeyOrder) {
    Installation inst;
    createBooks();
    regions({{"01", "Адыгея", false, true}, {"02", "Башкортостан", false, true}, {"03", "Бурятия", true, false}});
    abbreviations();
    installedRegion("03");
    classifier(inst.kladrFolder(), kKladr, &kStreet);
    RecordingHost host;
    Recorder rec;
    runJob(host, rec, inst.kladrFolder(), true);
    struct Tag {
        const char* name;
        std::vector<std::string> key;
    };
    const std::vector<std::pair<std::string, std::vector<Tag>>> books = {
        {"K2RAI", {{"NAMEX", {"NAME"}}, {"REGRAIX", {"KODREG", "NAME"}}, {"KODRRX", {"KODREG", "KODRAI"}}}},
        {"K3TOW",
         {{"NAMEX", {"NAME"}},
          {"REGTOWX", {"KODREG", "NAME"}},
          {"REGRAITOWX", {"KODREG", "KODRAI", "NAME"}},
          {"KODRRTX", {"KODREG", "KODRAI", "KODTOW"}}}},
        {"K4NAS",
         {{"NAMEX", {"NAME"}},
          {"REGNASX", {"KODREG", "NAME"}},
          {"REGRAINASX", {"KODREG", "KODRAI", "NAME"}},
          {"REGRTNASX", {"KODREG", "KODRAI", "KODTOW", "NAME"}},
          {"KODRRTNX", {"KODREG", "KODRAI", "KODTOW", "KODNAS"}}}},
        {"K5ULI", {{"RRTNNMX", {"KODREG", "KODRAI", "KODTOW", "KODNAS", "NAME"}}}},
        {"K6DOM", {{"CODEX", {"KODREG", "KODRAI", "KODTOW", "KODNAS", "KODULI"}}}},
    };
    for (const auto& [book, tags] : books) {
        SCOPED_TRACE(book);
        std::vector<std::string> names;
        for (const Tag& t : tags) names.push_back(t.name);
        dbe::Table t;
        t.setDatabaseName("DK_S");
        t.setTableName(book);
        EXPECT_EQ(t.indexNames(), names);
        EXPECT_GE(column(book, "NAME").size(), 3u);
        for (const Tag& tag : tags) EXPECT_EQ(throughTag(book, tag.name), inKeyOrder(book, tag.key)) << tag.name;
    }
}

// A source whose index flag stands without its index file opens on the second try, with
// the flag cleared, and gets the flag back once it has been read. A source that fails to
// open for another reason (another user holds it) keeps the flag it had.
TEST(KladrJob, OpeningTheSources) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "kladr.dbf held by another user" : "flags without index files");
        Installation inst;
        createBooks();
        regions({{"01", "Адыгея", false, true}, {"02", "Башкортостан", false, false}});
        abbreviations();
        classifier(inst.kladrFolder(), kKladr, &kStreet);
        const std::string kladr = dbe::tableFilePath(inst.kladrFolder(), "KLADR");
        const std::string street = dbe::tableFilePath(inst.kladrFolder(), "STREET");
        if (!held) {
            ASSERT_TRUE(dbe::writeMdxFlag(kladr, 1));
            ASSERT_TRUE(dbe::writeMdxFlag(street, 1));
        }
        dbe::Table holder;
        holder.setDatabaseName(inst.kladrFolder());
        holder.setTableName("KLADR");
        if (held) holder.open();
        const auto before = sprav(inst);
        RecordingHost host;
        Recorder rec;
        if (held) {
            EXPECT_EQ(errorCode([&] { runJob(host, rec, inst.kladrFolder(), true); }),
                      dbe::code::NeedExclusiveAccess);
            EXPECT_EQ(sprav(inst), before);
            holder.close();
            EXPECT_EQ(flagByte(kladr), 0);
            EXPECT_EQ(flagByte(street), 0);
            EXPECT_NO_THROW(holder.open());
            continue;
        }
        runJob(host, rec, inst.kladrFolder(), true);
        EXPECT_EQ(host.texts.back(), "Импорт КЛАДР успешно выполнен");
        EXPECT_EQ(column("K3TOW", "NAME"), (std::vector<std::string>{"Майкоп"}));
        EXPECT_EQ(column("K5ULI", "NAME"), (std::vector<std::string>{"Ленина"}));
        EXPECT_EQ(flagByte(kladr), 1);
        EXPECT_EQ(flagByte(street), 1);
    }
}

TEST(KladrJob, AbbreviationCodes) {
    std::vector<std::string> upTo999 = {"99"};  // "99" stands after "999" in CODE order
    for (int n = 100; n <= 999; ++n) upTo999.push_back(std::to_string(n));
    struct Case {
        std::vector<std::string> codes;
        const char* next;  // nullptr: no code left
    };
    const Case cases[] = {
        {{}, "001"},
        {{"x"}, "001"},
        {{"001", "002", "A01"}, "003"},
        {{"A01", "009", "Z"}, "010"},
        {{"998"}, "999"},
        {{"5", "006", "007"}, "008"},
        {{"999"}, nullptr},
        {upTo999, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codes.empty() ? "none" : c.codes.front() + " ... " + c.codes.back());
        if (c.next) {
            EXPECT_EQ(NextAbbreviationCode(c.codes), c.next);
        } else {
            EXPECT_EQ(errorCode([&] { NextAbbreviationCode(c.codes); }), dbe::code::MaxValue);
        }
    }
}

// Two K7SOCR records share a level and an abbreviation (in other letter cases): the search by
// LEVNAME finds the one it meets first among equal keys, the lower record number, even where
// CODE order puts the other first.
TEST(KladrJob, AnAbbreviationStoredTwiceGivesTheCodeOfItsFirstRecord) {
    Installation inst;
    createBooks();
    regions({{"01", "Адыгея", false, true}, {"02", "Башкортостан", false, false}});
    append("DK_S", "K7SOCR", {{{"LEV", "2"}, {"NAME", "Р-Н"}, {"CODE", "050"}},
                              {{"LEV", "2"}, {"NAME", "р-н"}, {"CODE", "007"}}});
    classifier(inst.kladrFolder(), kKladr, nullptr);
    RecordingHost host;
    Recorder rec;
    runJob(host, rec, inst.kladrFolder(), false);
    EXPECT_EQ(column("K2RAI", "TIP"), (std::vector<std::string>{"050", "050"}));
}
