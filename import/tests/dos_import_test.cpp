// A DOS 2.* import into an empty database, read back by an independent reader: the person
// conversion (document split, country and region lookup, home and foreign address forms,
// ten items, dates only when set), the statement conversion (FIO forms, sums and zeros, dates
// only when set, numbers and keys) and the lines of each statement in their source order.
#include <gtest/gtest.h>

#include "data_module.h"
#include "import_fixture.h"
#include "import_run.h"
#include "statement_inclusion.h"
#include "statement_window_tables.h"

using namespace dkimp;
using namespace imptest;

namespace {

Row person(const char* nom, const char* fam, const char* name, const char* otc, const char* born, const char* dok,
           const char* status, const char* adres, const char* nomDok) {
    return {{"NOM", nom},       {"FAM", fam},       {"NAME", name},  {"OTC", otc},     {"DATEROG", born},
            {"DOK", dok},       {"INN", "7701"},    {"MESTO", "2"},  {"STATUS", status}, {"ADRES", adres},
            {"NOMDOK", nomDok}};
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

}  // namespace

// DOS data as the DOS program kept them (code page 866, named in the header), as another tool
// may have saved them (Windows-1251), and as DOS programs that name no code page leave them
// (866 text, header byte 29 at 0): the import reads the same texts. In the last, the IMP
// tables name none either; they are read by the configured driver (Windows-1251).
struct SourceCodePage {
    const char* what;
    uint8_t written;  // the language driver the tables are written with
    bool noDriver;    // header byte 29 set to 0 afterwards
};
void PrintTo(const SourceCodePage& c, std::ostream* os) { *os << c.what; }
const SourceCodePage kSourceCodePages[] = {
    {"Dos866", 0x26, false}, {"Windows1251", 0xC9, false}, {"Dos866WithoutDriverByte", 0x26, true}};
class DosImport : public ::testing::TestWithParam<SourceCodePage> {};
INSTANTIATE_TEST_SUITE_P(CodePages, DosImport, ::testing::ValuesIn(kSourceCodePages),
                         [](const auto& p) { return std::string(p.param.what); });

TEST_P(DosImport, PersonsStatementsAndLinesOfAnEmptyDatabase) {
    Installation inst;
    const std::string src = inst.source();
    createDosSource(src, GetParam().written);
    std::vector<Row> list = {
        person("11", "Иванов", "Петр", "Сидорович", "01.02.1970", "Паспорт, 45 01 123456", "1",
               "Россия,  101000,  Москва г,  ,  Москва г,  ,  Ленина ул,  5,  2,  17", "5"),
        // kind name in another case with blanks around the comma; no birth date; no statement
        person("12", "Петрова", "Анна", "Ивановна", "", "  паспорт ,   45 02 000001  ", "2", "Украина,  01001,  Киев", "0"),
        // no comma: the first 21 characters; an unknown country
        person("13", "Сидоров", "Алексей", "", "31.12.1981", "1234567890123456789012345", "2", "Марс,  000000", "3"),
        // a number beyond 21 characters; the home country named by a non-resident; a region
        // of several words followed by its type
        person("14", "Кузнецов", "Олег", "Олегович", "05.06.1960", "Военный билет,1234567890123456789012345", "2",
               "Россия,  362000,  Северная Осетия - Алания Респ,  Район", "7"),
        // a resident whose address names another country; a region of one word; three items
        person("15", "Смирнова", "Ольга", "Петровна", "10.10.1975", "Свид о рожд, II-АБ 123456", "1",
               "Германия,  ,  Москва", "5"),
        // an unknown document kind and region; eleven items
        person("16", "Волков", "Иван", "Иванович", "", "Загранпаспорт, 51 1234567", "1",
               "Россия,  123456,  Марс обл,  Район,  Город,  Село,  Улица,  1,  2,  3,  лишний", "0"),
        // a foreign address without a comma
        person("17", "Орлов", "Ян", "", "", "Паспорт,45 03 777777", "2", "Атлантида", "0"),
    };
    // The statement sums of person 11; person 13's dates the other way round.
    list[0].insert({{"PERIOD", "111111111111"}, {"SGDSUM", "1000,50"}, {"SGDOBL", "900,25"}, {"SGDIS", "117,03"},
                    {"SGDUD", "117"}, {"KOEFSUM", "10"}, {"KOEFOBL", "9"}, {"KOEFIS", "1,17"}, {"KOEFUD", "1"},
                    {"VIGSUM", "20"}, {"VIGOBL", "19"}, {"VIGIS", "2,47"}, {"VIGUD", "2"}, {"SUMGNI", "0,03"},
                    {"DSVED", "15.01.2000"}, {"OSH", "ош"}, {"NOSIT", "НОСИТЕЛЬ12"}});
    for (int m = 1; m <= 12; ++m)  // twelve sums of their own: 100,11 to 1200,22
        list[0]["S" + std::to_string(m)] = std::to_string(m * 100) + "," + std::to_string(m + 10);
    list[2].insert({{"DATAVID", "20.03.2000"}, {"PERIOD", "000000000001"}});
    append(src, "spisok", list);
    append(src, "doxod", {{{"NOM", "11"}, {"KOD", "2000"}, {"SUM", "500"}, {"SK", "0"}},
                          {{"NOM", "14"}, {"KOD", "2000"}, {"SUM", "300"}, {"KSK", "01"}, {"SK", "100"}},
                          {{"NOM", "11"}, {"KOD", "2010"}, {"SUM", "700"}, {"KSK", "02"}, {"SK", "50"}},
                          {{"NOM", "99"}, {"KOD", "2000"}, {"SUM", "1"}},   // nobody's
                          {{"NOM", "12"}, {"KOD", "2000"}, {"SUM", "5"}}}); // a person without a statement
    append(src, "vicet", {{{"NOM", "11"}, {"KOD", "01"}, {"SUM", "400,50"}},
                          {{"NOM", "14"}, {"KOD", "02"}, {"SUM", "3000"}},
                          {{"NOM", "11"}, {"KOD", "03"}, {"SUM", "100"}}});
    append(src, "object", {{{"NOM", "14"}, {"OBJECT", "Квартира в г. Москве"}}});
    if (GetParam().noDriver) {
        for (const char* t : {"spisok", "doxod", "vicet", "object"}) setLanguageDriverByte(src, t, 0);
        for (const char* t : {"kldok", "k0str", "k1reg"}) setLanguageDriverByte(inst.imp(), t, 0);
    }

    dk::TdmGORN dm;
    RecordingHost host;
    ImportFlags flags;
    ImportRun run(host, dm, flags);
    run.Run({kDosImport, src, inst.imp()});

    EXPECT_TRUE(host.completed);
    EXPECT_TRUE(host.warnings.empty());
    EXPECT_EQ(host.maximum, 7);
    EXPECT_EQ(host.position, 7);
    EXPECT_EQ(host.turns, 7);
    EXPECT_FALSE(flags.spisDblFound);
    EXPECT_FALSE(flags.svedDblFound);

    EXPECT_EQ(dbfread(inst.base() + "/SPISOK32.DBF",
                      {"NOM", "FAM", "OTC", "DATEROG", "DKOD", "DNOM", "INNFL", "JOBSTATUS", "STATUS", "STRCODE",
                       "ADRES", "GNI", "DOLJN", "DATADOLJN", "TABNMB", "ISSPRAV", "ISKART"}),
              joined({
                  "NOM=1|FAM='Иванов'|OTC='Сидорович'|DATEROG=datetime.date(1970, 2, 1)|DKOD='21'|"
                  "DNOM='45 01 123456'|INNFL='7701'|JOBSTATUS='2'|STATUS='1'|STRCODE=''|"
                  "ADRES=',  101000,  77,  ,  Москва г,  ,  Ленина ул,  5,  2,  17'|GNI=''|DOLJN=''|"
                  "DATADOLJN=None|TABNMB=''|ISSPRAV=True|ISKART=False",
                  "NOM=2|FAM='Петрова'|OTC='Ивановна'|DATEROG=None|DKOD='21'|DNOM='45 02 000001'|INNFL='7701'|"
                  "JOBSTATUS='2'|STATUS='2'|STRCODE='804'|ADRES=',  01001,  Киев'|GNI=''|DOLJN=''|"
                  "DATADOLJN=None|TABNMB=''|ISSPRAV=False|ISKART=False",
                  "NOM=3|FAM='Сидоров'|OTC=''|DATEROG=datetime.date(1981, 12, 31)|DKOD=''|"
                  "DNOM='123456789012345678901'|INNFL='7701'|JOBSTATUS='2'|STATUS='2'|STRCODE='000'|"
                  "ADRES=',  000000'|GNI=''|DOLJN=''|DATADOLJN=None|TABNMB=''|ISSPRAV=True|ISKART=False",
                  "NOM=4|FAM='Кузнецов'|OTC='Олегович'|DATEROG=datetime.date(1960, 6, 5)|DKOD='07'|"
                  "DNOM='123456789012345678901'|INNFL='7701'|JOBSTATUS='2'|STATUS='2'|STRCODE='643'|"
                  "ADRES=',  362000,  15,  Район,  ,  ,  ,  ,  ,'|GNI=''|DOLJN=''|DATADOLJN=None|TABNMB=''|"
                  "ISSPRAV=True|ISKART=False",
                  "NOM=5|FAM='Смирнова'|OTC='Петровна'|DATEROG=datetime.date(1975, 10, 10)|DKOD='03'|"
                  "DNOM='II-АБ 123456'|INNFL='7701'|JOBSTATUS='2'|STATUS='1'|STRCODE=''|"
                  "ADRES=',  ,  77,  ,  ,  ,  ,  ,  ,'|GNI=''|DOLJN=''|DATADOLJN=None|TABNMB=''|ISSPRAV=True|"
                  "ISKART=False",
                  "NOM=6|FAM='Волков'|OTC='Иванович'|DATEROG=None|DKOD=''|DNOM='51 1234567'|INNFL='7701'|"
                  "JOBSTATUS='2'|STATUS='1'|STRCODE=''|"
                  "ADRES=',  123456,  00,  Район,  Город,  Село,  Улица,  1,  2,  3'|GNI=''|DOLJN=''|"
                  "DATADOLJN=None|TABNMB=''|ISSPRAV=False|ISKART=False",
                  "NOM=7|FAM='Орлов'|OTC=''|DATEROG=None|DKOD='21'|DNOM='45 03 777777'|INNFL='7701'|"
                  "JOBSTATUS='2'|STATUS='2'|STRCODE='000'|ADRES='Атлантида'|GNI=''|DOLJN=''|DATADOLJN=None|"
                  "TABNMB=''|ISSPRAV=False|ISKART=False",
              }));

    // Numbers: 5, 3 and 7 are free; person 15 wishes 5 again and gets 7 + 1. Keys 1 to 4.
    EXPECT_EQ(dbfread(inst.base() + "/SVBASE32.DBF", {"ID", "IDDOK", "NOM", "FIO", "MES", "DSVED", "DATAVID"}),
              joined({"ID='        1'|IDDOK='       5'|NOM=1|FIO='Иванов  П.С.'|MES='111111111111'|"
                      "DSVED=datetime.date(2000, 1, 15)|DATAVID=None",
                      "ID='        2'|IDDOK='       3'|NOM=3|FIO='Сидоров  А.'|MES='000000000001'|DSVED=None|"
                      "DATAVID=datetime.date(2000, 3, 20)",
                      "ID='        3'|IDDOK='       7'|NOM=4|FIO='Кузнецов  О.О.'|MES=''|DSVED=None|DATAVID=None",
                      "ID='        4'|IDDOK='       8'|NOM=5|FIO='Смирнова  О.П.'|MES=''|DSVED=None|DATAVID=None"}));
    // Every field of the first statement: the DOS sums, zeros for what DOS data lack, nothing
    // where nothing is written.
    const std::vector<std::string> sums = {
        "JOBSTATUS",  "SUMRASH",   "VICHSUM",   "SGDSUM",    "OBLAGSUM",   "ISCHDOHSUM", "ISDOHSUMR", "UDSUM",
        "UDSUMR",     "KOEFSUM",   "KOEFOBL",   "ISCHKOESUM", "ISKOESUMR", "KOEFUD",     "KOEFUDR",   "TOTSUMMAT",
        "OBLSUMMAT",  "ISCHSUMMAT", "ISSUMMATR", "UDSUMMAT",  "UDSUMMATR", "SUMNALINSP", "SUMNALGNIR", "SUMVOZVR",
        "SUMVOZVRR",  "OSNNOTPAY", "ERROR",     "NOSIT",     "SOVDOH1",    "SOVDOH2",    "SOVDOH3",   "SOVDOH4",
        "SOVDOH5",    "SOVDOH6",   "SOVDOH7",   "SOVDOH8",   "SOVDOH9",    "SOVDOH10",   "SOVDOH11",  "SOVDOH12",
        "REESTRNMB",  "TSVED"};
    const std::string all = dbfread(inst.base() + "/SVBASE32.DBF", sums);
    EXPECT_EQ(all.substr(0, all.find('\n')),
              "JOBSTATUS='2'|SUMRASH=None|VICHSUM=None|SGDSUM=1000.5|OBLAGSUM=900.25|ISCHDOHSUM=117.03|"
              "ISDOHSUMR=0.0|UDSUM=117.0|UDSUMR=0.0|KOEFSUM=10.0|KOEFOBL=9.0|ISCHKOESUM=1.17|ISKOESUMR=0.0|"
              "KOEFUD=1.0|KOEFUDR=0.0|TOTSUMMAT=20.0|OBLSUMMAT=19.0|ISCHSUMMAT=2.47|ISSUMMATR=0.0|UDSUMMAT=2.0|"
              "UDSUMMATR=0.0|SUMNALINSP=0.03|SUMNALGNIR=0.0|SUMVOZVR=0.0|SUMVOZVRR=0.0|OSNNOTPAY=None|"
              "ERROR='ош'|NOSIT='НОСИТЕЛЬ'|SOVDOH1=100.11|SOVDOH2=200.12|SOVDOH3=300.13|SOVDOH4=400.14|"
              "SOVDOH5=500.15|SOVDOH6=600.16|SOVDOH7=700.17|SOVDOH8=800.18|SOVDOH9=900.19|SOVDOH10=1000.2|"
              "SOVDOH11=1100.21|SOVDOH12=1200.22|REESTRNMB=0|TSVED=''");

    // The lines of each statement in their source order, under its key; a blank discount
    // code becomes "0"; lines of nobody and of a person without a statement stay behind.
    EXPECT_EQ(dbfread(inst.base() + "/DOXOD22.DBF", {"ID", "KOD", "SUM", "KODSK", "SK"}),
              joined({"ID='        1'|KOD='2000'|SUM=500|KODSK='0'|SK=0",
                      "ID='        1'|KOD='2010'|SUM=700|KODSK='02'|SK=50",
                      "ID='        3'|KOD='2000'|SUM=300|KODSK='01'|SK=100"}));
    EXPECT_EQ(dbfread(inst.base() + "/VICET22.DBF", {"ID", "KOD", "SUM"}),
              joined({"ID='        1'|KOD='01'|SUM=400.5", "ID='        1'|KOD='03'|SUM=100.0",
                      "ID='        3'|KOD='02'|SUM=3000.0"}));
    EXPECT_EQ(dbfread(inst.base() + "/NH22.DBF", {"ID", "NAME"}), joined({"ID='        3'|NAME='Квартира в г. Москве'"}));
    // The tags the run kept, as another reader walks them: FIOBORN on the upper-cased names
    // and the birth date (blanks for none), IDDOKX on the numbers, IDKODX on key and code.
    auto fioborn = [](const char* fam, const char* name, const char* otc, const char* born, int recno) {
        auto pad = [](std::string s, size_t w) {
            const size_t chars = dbe::cp1251::fromUtf8(s).size();
            return s + std::string(chars < w ? w - chars : 0, ' ');
        };
        std::string key = pad(fam, 25) + pad(name, 15) + pad(otc, 15) + born;
        while (key.back() == ' ') key.pop_back();
        return key + "|" + std::to_string(recno);
    };
    EXPECT_EQ(xbaseTag(inst.base() + "/SPISOK32.DBF", "FIOBORN"),
              joined({fioborn("ВОЛКОВ", "ИВАН", "ИВАНОВИЧ", "", 6), fioborn("ИВАНОВ", "ПЕТР", "СИДОРОВИЧ", "19700201", 1),
                      fioborn("КУЗНЕЦОВ", "ОЛЕГ", "ОЛЕГОВИЧ", "19600605", 4), fioborn("ОРЛОВ", "ЯН", "", "", 7),
                      fioborn("ПЕТРОВА", "АННА", "ИВАНОВНА", "", 2), fioborn("СИДОРОВ", "АЛЕКСЕЙ", "", "19811231", 3),
                      fioborn("СМИРНОВА", "ОЛЬГА", "ПЕТРОВНА", "19751010", 5)}));
    EXPECT_EQ(xbaseTag(inst.base() + "/SVBASE32.DBF", "IDDOKX"),
              joined({"       3|2", "       5|1", "       7|3", "       8|4"}));
    EXPECT_EQ(xbaseTag(inst.base() + "/DOXOD22.DBF", "IDKODX"),
              joined({"        12000|1", "        12010|2", "        32000|3"}));
    EXPECT_EQ(dbfread(inst.sprav() + "/SPIS_D32.DBF", {"NOM"}), "");
    EXPECT_EQ(dbfread(inst.sprav() + "/SVB_32.DBF", {"NOM"}), "");

    // The data module as the run leaves it: tables closed on their indexes, the source
    // tables pointed at the DOS lines.
    for (dbe::Table* t : {&dm.tbSpisok, &dm.tbSved, &dm.tbDoxod, &dm.tbUPI, &dm.tbDosDoxod}) EXPECT_FALSE(t->active());
    EXPECT_EQ(dm.tbSpisok.indexName(), "FIOBORN");
    EXPECT_EQ(dm.tbSved.indexName(), "NOMX");
    EXPECT_EQ(dm.tbDosDoxod.databaseName(), src);
    EXPECT_EQ(dm.tbDosDoxod.tableName(), "Doxod");
    EXPECT_EQ(dm.tbDosVicet.tableName(), "Vicet");
    EXPECT_EQ(dm.tbDosNewHome.tableName(), "Object");
}

// The cuts of the conversion come before its trims and its last-word rule: the document
// number is the text of at most 21 characters after the comma, then trimmed; a region item is
// cut to 40 characters before the word after its last blank is dropped.
TEST(DosConversion, CutsComeBeforeTheTrimsAndTheLastWord) {
    struct Case {
        const char* what;
        const char* dok;
        const char* region;  // item 3 of the address of a resident
        const char* dnom;
        const char* code;    // the region code of the new address
    };
    const Case cases[] = {
        {"a number after blanks, longer than 21 with them", "Паспорт,   123456789012345678901234", "Москва",
         "123456789012345678", "77"},
        {"a number of 21 after blanks", "Паспорт,  1234567890123456789", "Москва", "1234567890123456789", "77"},
        // "…округ - Югра" is 40 characters: the cut leaves "Югра" as the last word
        {"a region item beyond 40 whose last word would match uncut", "Паспорт, 1",
         "Ханты-Мансийский автономный округ - Югра АО", "1", "00"},
        {"a region of several words with its type within 40", "Паспорт, 1", "Северная Осетия - Алания Респ", "1",
         "15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Installation inst;
        append(inst.imp(), "k1reg", {{{"NAME", "Ханты-Мансийский автономный округ - Югра"}, {"KODREG", "86"}}});
        const std::string src = inst.source();
        createDosSource(src);
        append(src, "spisok",
               {person("11", "Иванов", "Петр", "", "", c.dok, "1",
                       (std::string("Россия,  101000,  ") + c.region + ",  Район").c_str(), "0")});
        dk::TdmGORN dm;
        RecordingHost host;
        ImportFlags flags;
        ImportRun run(host, dm, flags);
        run.Run({kDosImport, src, inst.imp()});
        const std::string address = std::string(",  101000,  ") + c.code + ",  Район,  ,  ,  ,  ,  ,";
        EXPECT_EQ(read("DK_B", "SPISOK32", {"DNOM", "ADRES"}),
                  (std::vector<Row>{{{"DNOM", c.dnom}, {"ADRES", address}}}));
    }
}

// DOS data whose header names no code page, imported into a database that has the person with
// a statement: the duplicate row's statement, carried out later, gets its lines from the same
// source tables, read in 866 as the import read them.
TEST(DosImport, TheStatementRunReadsTheSourceLinesAsTheImportDid) {
    Installation inst;
    append("DK_B", "SPISOK32", {{{"NOM", "1"}, {"FAM", "Иванов"}, {"NAME", "Петр"}, {"OTC", "Сидорович"},
                                 {"DKOD", "21"}, {"DNOM", "45 01 123456"}, {"INNFL", "7701"}, {"JOBSTATUS", "2"},
                                 {"STATUS", "1"}}});
    append("DK_B", "SVBASE32", {{{"NOM", "1"}, {"IDDOK", "       1"}, {"ID", "        1"}}});
    const std::string src = inst.source();
    createDosSource(src, 0x26);
    append(src, "spisok", {person("11", "Иванов", "Петр", "Сидорович", "", "Паспорт, 45 01 123456", "1",
                                  "Россия,  ,  Москва", "5")});
    append(src, "object", {{{"NOM", "11"}, {"OBJECT", "Квартира в г. Москве"}}});
    for (const char* t : {"spisok", "doxod", "vicet", "object"}) setLanguageDriverByte(src, t, 0);
    dk::TdmGORN dm;
    RecordingHost host;
    ImportFlags flags;
    ImportRun(host, dm, flags).Run({kDosImport, src, inst.imp()});
    ASSERT_TRUE(flags.svedDblFound);

    dbe::Table dup;
    dup.setDatabaseName("DK_S");
    dup.setTableName("SVB_32");
    dup.setIndexName("FIOX");
    dup.open();
    ASSERT_EQ(dup.recordCount(), 1u);
    EXPECT_EQ(dbe::cp1251::toUtf8(dup.field("FIO").asString()), "Иванов  П.С.");
    dup.edit();
    dup.field("INCL").setAsString(dbe::cp1251::fromUtf8("д"));
    dup.post();
    {
        // The tables as the statement inclusion window opens them, the source ones as the
        // import left them.
        const StatementWindowTables tables(dm);
        StatementInclusion(host, dm, dup, kDosImport).Run();
    }
    dup.close();
    EXPECT_EQ(column("DK_B", "NH22", "NAME"), (std::vector<std::string>{"Квартира в г. Москве"}));
}
