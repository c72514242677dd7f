// A Win 3.2 import read back by an independent reader: persons copied by name (ISKART false,
// dates only when set), a new statement with every field but SUMRASH and VICHSUM and its
// lines found by its key, and a duplicate row with the source's own numbers and no lines.
#include <gtest/gtest.h>

#include "data_module.h"
#include "import_fixture.h"
#include "import_run.h"

using namespace dkimp;
using namespace imptest;

namespace {

// Builds the text dbfread is compared with: every row followed by a newline, so even a one-row
// table compares to joined({row}).
std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// A statement row that fills every field the test checks, SUMRASH and VICHSUM with 5 and 6
// included, although the read-back expects both as None; DATAVID is left out and reads back as
// None.
Row fullStatement(const char* nom, const char* iddok, const char* id) {
    Row r = {{"NOM", nom},          {"IDDOK", iddok},      {"ID", id},             {"FIO", "Орлова  Е.В."},
             {"MES", "110000000000"}, {"JOBSTATUS", "1"},  {"SUMRASH", "5"},       {"VICHSUM", "6"},
             {"SGDSUM", "1000"},    {"OBLAGSUM", "900"},   {"ISCHDOHSUM", "117"},  {"ISDOHSUMR", "11"},
             {"UDSUM", "116"},      {"UDSUMR", "10"},      {"KOEFSUM", "1"},       {"KOEFOBL", "2"},
             {"ISCHKOESUM", "3"},   {"ISKOESUMR", "4"},    {"KOEFUD", "5"},        {"KOEFUDR", "6"},
             {"TOTSUMMAT", "7"},    {"OBLSUMMAT", "8"},    {"ISCHSUMMAT", "9"},    {"ISSUMMATR", "10"},
             {"UDSUMMAT", "11"},    {"UDSUMMATR", "12"},   {"SUMNALINSP", "13"},   {"SUMNALGNIR", "14"},
             {"SUMVOZVR", "15"},    {"SUMVOZVRR", "16"},   {"OSNNOTPAY", "T"},     {"ERROR", "ош"},
             {"DSVED", "01.03.2000"}, {"NOSIT", "Н1"},    {"REESTRNMB", "12"},    {"TSVED", "ТС"}};
    // SOVDOH1 to SOVDOH12 get m * 10, so SOVDOH12 is 120 and reads back as 120.0.
    for (int m = 1; m <= 12; ++m) r["SOVDOH" + std::to_string(m)] = std::to_string(m * 10);
    return r;
}

}  // namespace

TEST(WinImport, PersonsStatementsLinesAndDuplicateRows) {
    Installation inst;
    // An existing person with a statement, identical to the second source person.
    append("DK_B", "SPISOK32", {{{"NOM", "1"}, {"FAM", "Петров"}, {"NAME", "Иван"}, {"DKOD", "21"},
                                 {"DNOM", "1"}, {"STATUS", "1"}}});
    // The existing statement takes ID 1 and IDDOK 10, so the imported statement reads back with ID
    // 2, and the duplicate row shows IDDOK 10.
    append("DK_B", "SVBASE32", {{{"NOM", "1"}, {"IDDOK", "      10"}, {"ID", "        1"}}});
    const std::string src = inst.source();
    createWinSource(src);
    // Person 40 carries every copied field, and its ISKART of T reads back as False. Person 41 has
    // the same values as existing person 1 in every field given, and it ends up as the duplicate
    // row rather than as a new person.
    append(src, "SPISOK32",
           {{{"NOM", "40"}, {"FAM", "Орлова"}, {"NAME", "Елена"}, {"OTC", "Викторовна"}, {"DATEROG", "03.04.1971"},
             {"DKOD", "21"}, {"DNOM", "45 01 000040"}, {"INNFL", "770000000040"}, {"GNI", "7701"}, {"ISSPRAV", "T"},
             {"ISKART", "T"}, {"JOBSTATUS", "1"}, {"STATUS", "2"}, {"STRCODE", "804"}, {"ADRES", ",  01001,  Киев"},
             {"DOLJN", "Бухгалтер"}, {"DATADOLJN", "01.09.1999"}, {"TABNMB", "Т-40"}},
            {{"NOM", "41"}, {"FAM", "Петров"}, {"NAME", "Иван"}, {"DKOD", "21"}, {"DNOM", "1"}, {"STATUS", "1"},
             {"ISKART", "T"}}});
    // The statement of person 41 (IDDOK 5, ID 75) becomes the duplicate row, and the statement of
    // person 40 (IDDOK 3, ID 71) is imported. Keys are padded with spaces.
    append(src, "SVBASE32", {fullStatement("41", "       5", "       75"), fullStatement("40", "       3", "       71")});
    // Only the two lines of ID 71 arrive, renumbered to ID 2. The first has no KODSK and reads
    // back with KODSK '0'.
    append(src, "DOXOD22", {{{"ID", "       71"}, {"KOD", "2000"}, {"SUM", "500"}, {"SK", "0"}},
                            {{"ID", "       99"}, {"KOD", "2000"}, {"SUM", "1"}},  // of no imported statement
                            {{"ID", "       75"}, {"KOD", "2000"}, {"SUM", "2"}},  // of the duplicate
                            {{"ID", "       71"}, {"KOD", "2010"}, {"SUM", "700"}, {"KODSK", "02"}, {"SK", "50"}}});
    // The sum written with a decimal comma, 400,50, reads back as 400.5.
    append(src, "VICET22", {{{"ID", "       71"}, {"KOD", "01"}, {"SUM", "400,50"}}});
    // The unpadded key "71" is not the statement's padded ID, so only 'Дом' is carried over.
    append(src, "NH22", {{{"ID", "       71"}, {"NAME", "Дом"}}, {{"ID", "71"}, {"NAME", "другой ключ"}}});

    dk::TdmGORN dm;
    RecordingHost host;
    ImportFlags flags;
    ImportRun run(host, dm, flags);
    // The third argument is empty here, while the DOS run in the next test passes inst.imp().
    run.Run({kWinImport, src, ""});
    EXPECT_TRUE(host.completed);
    // Both flags are raised by the one duplicate person and the one duplicate statement.
    EXPECT_TRUE(flags.spisDblFound);
    EXPECT_TRUE(flags.svedDblFound);

    const std::vector<std::string> personFields = {"NOM", "FAM", "NAME", "OTC", "DATEROG", "DKOD", "DNOM", "INNFL",
                                                   "GNI", "ISSPRAV", "ISKART", "JOBSTATUS", "STATUS", "STRCODE",
                                                   "ADRES", "DOLJN", "DATADOLJN", "TABNMB"};
    // The first row is existing person 1. Cutting after the first newline leaves only the imported
    // person, renumbered to NOM 2.
    const std::string persons = dbfread(inst.base() + "/SPISOK32.DBF", personFields);
    EXPECT_EQ(persons.substr(persons.find('\n') + 1),
              joined({"NOM=2|FAM='Орлова'|NAME='Елена'|OTC='Викторовна'|DATEROG=datetime.date(1971, 4, 3)|DKOD='21'|"
                      "DNOM='45 01 000040'|INNFL='770000000040'|GNI='7701'|ISSPRAV=True|ISKART=False|JOBSTATUS='1'|"
                      "STATUS='2'|STRCODE='804'|ADRES=',  01001,  Киев'|DOLJN='Бухгалтер'|"
                      "DATADOLJN=datetime.date(1999, 9, 1)|TABNMB='Т-40'"}));
    std::vector<std::string> dblFields = personFields;
    dblFields.push_back("INCL");
    // A single duplicate row with NOM 1, the number of the matching person already in the base,
    // and an empty INCL.
    EXPECT_EQ(dbfread(inst.sprav() + "/SPIS_D32.DBF", dblFields),
              joined({"NOM=1|FAM='Петров'|NAME='Иван'|OTC=''|DATEROG=None|DKOD='21'|DNOM='1'|INNFL=''|GNI=''|"
                      "ISSPRAV=False|ISKART=False|JOBSTATUS=''|STATUS='1'|STRCODE=''|ADRES=''|DOLJN=''|"
                      "DATADOLJN=None|TABNMB=''|INCL=''"}));

    std::vector<std::string> statementFields = {"ID", "IDDOK", "NOM", "FIO", "MES", "JOBSTATUS", "SUMRASH", "VICHSUM"};
    // DATAVID is listed although the source row gives it no value, so it is checked as None.
    for (const char* f : {"SGDSUM", "OBLAGSUM", "ISCHDOHSUM", "ISDOHSUMR", "UDSUM", "UDSUMR", "KOEFSUM", "KOEFOBL",
                          "ISCHKOESUM", "ISKOESUMR", "KOEFUD", "KOEFUDR", "TOTSUMMAT", "OBLSUMMAT", "ISCHSUMMAT",
                          "ISSUMMATR", "UDSUMMAT", "UDSUMMATR", "SUMNALINSP", "SUMNALGNIR", "SUMVOZVR", "SUMVOZVRR",
                          "OSNNOTPAY", "ERROR", "DSVED", "DATAVID", "NOSIT", "SOVDOH1", "SOVDOH2", "SOVDOH3",
                          "SOVDOH4", "SOVDOH5", "SOVDOH6", "SOVDOH7", "SOVDOH8", "SOVDOH9", "SOVDOH10", "SOVDOH11",
                          "SOVDOH12", "REESTRNMB", "TSVED"})
        statementFields.push_back(f);
    // The part shared by both expected statement rows: numbers read back as floats, SUMRASH and
    // VICHSUM as None, and OSNNOTPAY's T as True.
    const std::string copied =
        "FIO='Орлова  Е.В.'|MES='110000000000'|JOBSTATUS='1'|SUMRASH=None|VICHSUM=None|SGDSUM=1000.0|"
        "OBLAGSUM=900.0|ISCHDOHSUM=117.0|ISDOHSUMR=11.0|UDSUM=116.0|UDSUMR=10.0|KOEFSUM=1.0|KOEFOBL=2.0|"
        "ISCHKOESUM=3.0|ISKOESUMR=4.0|KOEFUD=5.0|KOEFUDR=6.0|TOTSUMMAT=7.0|OBLSUMMAT=8.0|ISCHSUMMAT=9.0|"
        "ISSUMMATR=10.0|UDSUMMAT=11.0|UDSUMMATR=12.0|SUMNALINSP=13.0|SUMNALGNIR=14.0|SUMVOZVR=15.0|"
        "SUMVOZVRR=16.0|OSNNOTPAY=True|ERROR='ош'|DSVED=datetime.date(2000, 3, 1)|DATAVID=None|NOSIT='Н1'|"
        "SOVDOH1=10.0|SOVDOH2=20.0|SOVDOH3=30.0|SOVDOH4=40.0|SOVDOH5=50.0|SOVDOH6=60.0|SOVDOH7=70.0|"
        "SOVDOH8=80.0|SOVDOH9=90.0|SOVDOH10=100.0|SOVDOH11=110.0|SOVDOH12=120.0|REESTRNMB=12|TSVED='ТС'";
    const std::string statements = dbfread(inst.base() + "/SVBASE32.DBF", statementFields);
    // After the existing statement come the new one's ID 2 (padded to nine characters), the
    // source's IDDOK 3 kept, and NOM 2 of the new person.
    EXPECT_EQ(statements.substr(statements.find('\n') + 1),
              joined({"ID='        2'|IDDOK='       3'|NOM=2|" + copied}));
    statementFields.insert(statementFields.end(), {"INCL", "NOMDOS", "IDDOK_I", "IDWIN_I"});
    // The duplicate row has no ID, the IDDOK and NOM of the existing statement, and in NOMDOS,
    // IDDOK_I and IDWIN_I the source's person 41, IDDOK 5 and ID 75.
    EXPECT_EQ(dbfread(inst.sprav() + "/SVB_32.DBF", statementFields),
              joined({"ID=''|IDDOK='      10'|NOM=1|" + copied +
                      "|INCL=''|NOMDOS=41|IDDOK_I='       5'|IDWIN_I='       75'"}));

    // No line of ID 75 or ID 99 arrives: the duplicate gets no lines, and ID 99 belongs to no
    // statement.
    EXPECT_EQ(dbfread(inst.base() + "/DOXOD22.DBF", {"ID", "KOD", "SUM", "KODSK", "SK"}),
              joined({"ID='        2'|KOD='2000'|SUM=500|KODSK='0'|SK=0",
                      "ID='        2'|KOD='2010'|SUM=700|KODSK='02'|SK=50"}));
    EXPECT_EQ(dbfread(inst.base() + "/VICET22.DBF", {"ID", "KOD", "SUM"}), joined({"ID='        2'|KOD='01'|SUM=400.5"}));
    EXPECT_EQ(dbfread(inst.base() + "/NH22.DBF", {"ID", "NAME"}), joined({"ID='        2'|NAME='Дом'"}));
    // The data module's source tables keep their Win 3.2 table names after the run.
    EXPECT_EQ(dm.tbDosDoxod.tableName(), "Doxod22");
    EXPECT_EQ(dm.tbDosNewHome.tableName(), "NH22");
}

// Tables of Win 3.2 data whose header names no code page are read by the configured driver
// (Windows-1251), also by a run and a data module that read DOS data without one in 866
// just before.
TEST(WinImport, ASourceWithoutADriverByteIsReadByTheConfiguredDriver) {
    Installation inst;
    const std::string dos = inst.root() + "/DOS";
    fs::create_directories(dos);
    createDosSource(dos, 0x26);
    // One DOS person, so SPISOK32 holds Иванов before Орлова.
    append(dos, "spisok", {{{"NOM", "1"}, {"FAM", "Иванов"}, {"NAME", "Иван"}, {"STATUS", "1"}, {"NOMDOK", "0"}}});
    const std::string src = inst.source();
    createWinSource(src);
    append(src, "SPISOK32", {{{"NOM", "40"}, {"FAM", "Орлова"}, {"NAME", "Елена"}, {"STATUS", "1"}}});
    append(src, "SVBASE32", {{{"NOM", "40"}, {"IDDOK", "       3"}, {"ID", "       71"}, {"FIO", "Орлова  Е."}}});
    append(src, "NH22", {{{"ID", "       71"}, {"NAME", "Дом у реки"}}});
    // A zero driver byte leaves the header without a code page, in the DOS tables as well.
    for (const char* t : {"spisok", "doxod", "vicet", "object"}) setLanguageDriverByte(dos, t, 0);
    // DOXOD22 and VICET22 are cleared too, although they got no rows.
    for (const char* t : {"SPISOK32", "SVBASE32", "DOXOD22", "VICET22", "NH22"}) setLanguageDriverByte(src, t, 0);
    dk::TdmGORN dm;
    RecordingHost host;
    ImportFlags flags;
    ImportRun run(host, dm, flags);
    // The DOS run goes first on the same run object and data module, so the Win run must not keep
    // reading in the DOS run's code page.
    run.Run({kDosImport, dos, inst.imp()});
    run.Run({kWinImport, src, ""});
    // Both names read back correctly: Иванов from the DOS run, Орлова added by the Win run.
    EXPECT_EQ(column("DK_B", "SPISOK32", "FAM"), (std::vector<std::string>{"Иванов", "Орлова"}));
    EXPECT_EQ(column("DK_B", "SVBASE32", "FIO"), (std::vector<std::string>{"Орлова  Е."}));
    EXPECT_EQ(column("DK_B", "NH22", "NAME"), (std::vector<std::string>{"Дом у реки"}));
}
