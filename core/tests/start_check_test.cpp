// Startup integrity check against a temporary installation.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "data_module.h"
#include "dbe/cp1251.h"
#include "dbe/error.h"
#include "dbe/file.h"
#include "index_list.h"
#include "index_tags.h"
#include "installation.h"
#include "refusing_fs.h"
#include "start_check.h"

using namespace dk;
using dbe::cp1251::fromUtf8;
using dktest::Installation;
namespace fs = std::filesystem;

namespace {

// Records what the check asked of its window, in order, without waiting.
struct RecordingHost : dk::StartCheckHost {
    std::vector<std::string> calls;
    void setMessage(std::string_view text) override { calls.push_back("message " + std::string(text)); }
    void processMessages() override { calls.push_back("process"); }
    void delay(int ms) override { calls.push_back("delay " + std::to_string(ms)); }
    std::vector<std::string> messages() const {
        std::vector<std::string> m;
        for (const std::string& c : calls)
            if (c.rfind("message ", 0) == 0) m.push_back(c.substr(8));
        return m;
    }
};

// Every file of both alias folders with its bytes.
std::map<std::string, std::string> snapshot(const Installation& inst) {
    std::map<std::string, std::string> files;
    for (const std::string& dir : {inst.base(), inst.sprav()})
        for (const auto& e : fs::directory_iterator(dir))
            files[e.path().string()] = Installation::bytes(e.path().string());
    return files;
}

uint32_t recordCount(const std::string& alias, const std::string& table) {
    dbe::Table t;
    t.setDatabaseName(alias);
    t.setTableName(table);
    t.open();
    return t.recordCount();
}

void addUpiRecord(const std::string& kolstr) {
    dbe::Table t;
    t.setDatabaseName("DK_B");
    t.setTableName("UPI32");
    t.open();
    t.append();
    t.field("KOLSTR").setAsString(kolstr);
    t.field("GODSVED").setAsString("2001");
    t.post();
}

// SPISOK32 with the tags of the index list (a real index file, and the table's flag set) and
// records NOM first..last.
void spisokWithTags(int first, int last) {
    dbe::Table t;
    t.setDatabaseName("DK_B");
    t.setTableName("SPISOK32");
    CreateIndexes(t, MakeIndexList());
    t.open();
    for (int nom = first; nom <= last; ++nom) {
        t.append();
        t.field("NOM").setAsInteger(nom);
        t.post();
    }
}

// SPISOK32 read in the order of its tag NOMX holds one record, NOM 7.
void expectSpisokRecord7() {
    dbe::Table t;
    t.setDatabaseName("DK_B");
    t.setTableName("SPISOK32");
    t.setIndexName("NOMX");
    t.open();
    ASSERT_EQ(t.recordCount(), 1u);
    t.first();
    EXPECT_EQ(t.field("NOM").asInteger(), 7);
}

uint16_t errorCode(const std::function<void()>& f, std::string* message = nullptr) {
    try {
        f();
    } catch (const dbe::Error& e) {
        if (message) *message = e.what();
        return e.code();
    }
    return 0;
}

// The little-endian 32-bit number at offset o of the file bytes d.
size_t le32(const std::string& d, size_t o) {
    return size_t(uint8_t(d.at(o))) | size_t(uint8_t(d.at(o + 1))) << 8 |
           size_t(uint8_t(d.at(o + 2))) << 16 | size_t(uint8_t(d.at(o + 3))) << 24;
}

void put32(std::string& d, size_t o, size_t v) {
    for (size_t i = 0; i < 4; ++i) d.at(o + i) = char(v >> (8 * i));
}

// The second tag's key type becomes one no index holds: the engine refuses the index file as
// damaged when it opens the table.
void damageSecondTag(const std::string& mdx) {
    std::string d = Installation::bytes(mdx);
    d.at(le32(d, 544 + 32) * 512 + 9) = 'L';
    std::ofstream(mdx, std::ios::binary | std::ios::trunc) << d;
}

}  // namespace

TEST(StartCheck, CompleteDatabaseIsLeftAloneAndTheMessageLineShowsEveryCaption) {
    Installation inst;
    inst.createAllTables();
    inst.placeIndexFiles();
    addUpiRecord("55");
    const auto before = snapshot(inst);
    RecordingHost host;
    StartCheck(host, "mdx");
    EXPECT_EQ(snapshot(inst), before);

    std::vector<std::string> expected = {fromUtf8("Проверка целостности данных")};
    for (const TableDef& def : BuiltInTableDefs())
        expected.push_back(fromUtf8("Проверка целостности данных (") + def.caption + ")");
    expected.push_back("");
    EXPECT_EQ(host.messages(), expected);
    // The waits: one before the first message, one at the end; the loop runs after every
    // message.
    ASSERT_GE(host.calls.size(), 4u);
    EXPECT_EQ(host.calls[0], "delay 1000");
    EXPECT_EQ(host.calls.back(), "delay 1000");
    int delays = 0, processes = 0;
    for (const std::string& c : host.calls) {
        delays += c.rfind("delay", 0) == 0;
        processes += c == "process";
    }
    EXPECT_EQ(delays, 2);
    EXPECT_EQ(processes, static_cast<int>(expected.size()));
}

TEST(StartCheck, UpiGetsTheDefaultRecordOnlyWhenEmpty) {
    struct Case {
        bool hasRecord;
        bool tableExists;
    };
    for (const Case c : {Case{false, true}, Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(std::to_string(c.hasRecord) + std::to_string(c.tableExists));
        Installation inst;
        inst.createAllTables();
        inst.placeIndexFiles();
        if (!c.tableExists) fs::remove(inst.path("DK_B", "UPI32.DBF"));
        if (c.hasRecord) addUpiRecord("55");
        RecordingHost host;
        StartChecker check(host, "mdx");
        check.Run();
        dbe::Table t;
        t.setDatabaseName("DK_B");
        t.setTableName("UPI32");
        t.open();
        ASSERT_EQ(t.recordCount(), 1u);
        if (c.hasRecord) {
            EXPECT_EQ(t.field("KOLSTR").asInteger(), 55);
            EXPECT_EQ(t.field("GODSVED").asString(), "2001");
            EXPECT_TRUE(t.field("COUNTRYREZ").isNull());
            continue;
        }
        const std::map<std::string, std::string> want = {
            {"KOLSTR", "60"},   {"OTSTUP", "15"},     {"BEGINNMB", "1"},          {"NMBPOS", "45"},
            {"GODSVED", "1999"}, {"COUNTRYREZ", "643"}, {"NOMOUT", "0"},         {"REPETE", "True"},
            {"ERROR", "True"},  {"EXCEL", "0"},       {"EXCFILE", "0"},           {"CALC", "000000000000"},
            {"EDIT4INSTR", "0"},
        };
        for (int i = 0; i < t.fieldCount(); ++i) {
            const dbe::Field& f = t.field(i);
            const auto it = want.find(f.name());
            if (it == want.end())
                EXPECT_TRUE(f.isNull()) << f.name();
            else
                EXPECT_EQ(f.asString(), it->second) << f.name();
        }
        // A table created by the check has the dictionary's numeric layout.
        EXPECT_EQ(t.field("NOMOUT").size(), 6);
        EXPECT_EQ(t.field("TIPORG").size(), 1);
    }
}

TEST(StartCheck, ExistingTablesAreFoundInAnyCaseAndNeverChanged) {
    // A long folder path too: nothing is cut.
    Installation inst(std::string(70, 'p'));
    inst.createAllTables();
    inst.placeIndexFiles();
    addUpiRecord("60");
    // K7SOCR under a mixed-case name, SPISOK32 with a layout of its own.
    fs::rename(inst.path("DK_S", "K7SOCR.DBF"), inst.path("DK_S", "K7Socr.dbf"));
    fs::remove(inst.path("DK_B", "SPISOK32.DBF"));
    inst.createTable("DK_B", "spisok32.dbf", {{"NOM", dbe::LogicalType::Int32}, {"X", dbe::LogicalType::Char, 3}});
    inst.placeIndexFiles();  // creating a table removes its index file
    const auto before = snapshot(inst);
    RecordingHost host;
    StartChecker check(host, "mdx");
    check.Run();
    EXPECT_EQ(snapshot(inst), before);
    EXPECT_FALSE(fs::exists(inst.path("DK_S", "K7SOCR.DBF")));
}

TEST(StartCheck, MissingTablesAreCreatedWithTheDictionaryLayoutAndMarked) {
    Installation inst;
    RecordingHost host;
    StartChecker check(host, "mdx");
    std::string message;
    const uint16_t code = errorCode([&] { check.Run(); }, &message);
    // The index list's only tables are missing: one error at the end.
    EXPECT_EQ(code, dbe::code::NoSuchTable) << message;
    for (const TableDef& def : BuiltInTableDefs()) {
        SCOPED_TRACE(def.file);
        EXPECT_TRUE(check.dictionary().WasCreatedNow(def.alias, def.file));
        dbe::Table t;
        t.setDatabaseName(def.alias);
        t.setTableName(def.file);
        t.open();
        ASSERT_EQ(t.fieldCount(), static_cast<int>(def.fields.size()));
        for (size_t i = 0; i < def.fields.size(); ++i) {
            EXPECT_EQ(t.field(static_cast<int>(i)).name(), def.fields[i].name);
            EXPECT_EQ(t.field(static_cast<int>(i)).size(), def.fields[i].width) << def.fields[i].name;
            EXPECT_EQ(t.field(static_cast<int>(i)).decimals(), def.fields[i].decimals) << def.fields[i].name;
        }
        EXPECT_EQ(t.recordCount(), def.tableName() == "UPI32" ? 1u : 0u);
    }
    // The created-now mark keeps the count readable.
    const int kl = [&] {
        for (size_t i = 0; i < check.dictionary().size(); ++i)
            if (HeaderFile(check.dictionary().line(i)) == "KL_.DBF") return static_cast<int>(i);
        return -1;
    }();
    ASSERT_GE(kl, 0);
    EXPECT_EQ(HeaderCount(check.dictionary().line(kl)), 1);
    EXPECT_TRUE(check.dictionary().line(kl).ends_with(" !"));
}

// The check goes on past such a table: the index files after it in the list are built.
TEST(StartCheck, TablesOnlyTheIndexListNamesArePassedOverAndReportedAtTheEnd) {
    struct Case {
        std::vector<std::string> missing;
    };
    for (const Case& c : {Case{{"KD32_.DBF"}}, Case{{"KD32_.DBF", "KV32_.DBF"}}}) {
        Installation inst;
        inst.createAllTables();
        inst.placeIndexFiles();
        for (const std::string& f : c.missing) {
            fs::remove(inst.path("DK_B", f));
            fs::remove(inst.path("DK_B", IndexFileName(f)));
        }
        // Index files of tables after KD32_ in the index list, the last entry's included.
        for (const char* f : {"KDO32_.MDX", "KV32.MDX", "VM32.MDX"}) fs::remove(inst.path("DK_B", f));
        RecordingHost host;
        std::string message;
        EXPECT_EQ(errorCode([&] { StartCheck(host, "mdx"); }, &message), dbe::code::NoSuchTable);
        for (const std::string& f : c.missing) EXPECT_NE(message.find(f), std::string::npos) << message;
        EXPECT_EQ(message.find("KDO32_"), std::string::npos) << message;
        EXPECT_EQ(Installation::mdxTags(inst.path("DK_B", "KDO32_.MDX")), (std::vector<std::string>{"KODX <KOD>"}));
        EXPECT_EQ(Installation::mdxTags(inst.path("DK_B", "KV32.MDX")), (std::vector<std::string>{"IDCODEX <ID+VICCODE>"}));
        EXPECT_EQ(Installation::mdxTags(inst.path("DK_B", "VM32.MDX")), (std::vector<std::string>{"IDX <ID>"}));
        // The settings record was still written.
        EXPECT_EQ(recordCount("DK_B", "UPI32"), 1u);
    }
}

// An empty index file that cannot be deleted is passed over: the check goes on with the
// entries after it and the settings record.
TEST(StartCheck, AnEmptyIndexFileThatCannotBeDeletedDoesNotStopTheCheck) {
    Installation inst;
    inst.createAllTables();
    inst.placeIndexFiles();
    const std::string empty = inst.path("DK_B", "SPISOK32.MDX");
    std::ofstream(empty, std::ios::trunc).close();
    fs::remove(inst.path("DK_S", "K7SOCR.MDX"));
    fs::remove(inst.path("DK_B", "VM32.MDX"));
    {
        dktest::RefusingFileSystem files;
        files.undeletable = {empty};
        RecordingHost host;
        std::string message;
        EXPECT_EQ(errorCode([&] { StartCheck(host, "mdx"); }, &message), 0) << message;
    }
    EXPECT_EQ(dbe::fileSizeOf(empty), 0);
    EXPECT_EQ(Installation::mdxTags(inst.path("DK_S", "K7SOCR.MDX")),
              (std::vector<std::string>{"CODEX <CODE>", "LEVNAME <LEV+UPPER(NAME)>"}));
    EXPECT_EQ(Installation::mdxTags(inst.path("DK_B", "VM32.MDX")), (std::vector<std::string>{"IDX <ID>"}));
    EXPECT_EQ(recordCount("DK_B", "UPI32"), 1u);
}

// An index file that must be rebuilt (empty, or refused as damaged) but can neither be deleted
// nor written, as a write-protected file: its table is left as it is, flag and index file
// included; the check goes on with every other entry and the settings record, and raises the
// error of that index file at its end.
TEST(StartCheck, AnIndexFileThatCanNeitherBeDeletedNorWrittenLeavesItsTableAsItIs) {
    struct Case {
        const char* name;
        bool empty;  // else damaged
    };
    for (const Case c : {Case{"empty", true}, Case{"damaged", false}}) {
        SCOPED_TRACE(c.name);
        Installation inst;
        inst.createAllTables();
        inst.placeIndexFiles();
        spisokWithTags(7, 7);
        const std::string dbf = inst.path("DK_B", "SPISOK32.DBF");
        const std::string mdx = inst.path("DK_B", "SPISOK32.MDX");
        if (c.empty) {
            std::ofstream(mdx, std::ios::trunc).close();
        } else {
            damageSecondTag(mdx);
        }
        // Entries after SPISOK32 in the index list, the last one's included.
        fs::remove(inst.path("DK_S", "K7SOCR.MDX"));
        fs::remove(inst.path("DK_B", "VM32.MDX"));
        const std::string dbfBefore = Installation::bytes(dbf), mdxBefore = Installation::bytes(mdx);
        ASSERT_EQ(dbfBefore[28], 1);
        std::string message;
        uint16_t code = 0;
        {
            dktest::RefusingFileSystem files;
            files.undeletable = {mdx};
            files.readOnly = {mdx};
            RecordingHost host;
            code = errorCode([&] { StartCheck(host, "mdx"); }, &message);
        }
        EXPECT_EQ(code, dbe::code::FileNoAccess) << message;
        EXPECT_NE(message.find(mdx), std::string::npos) << message;
        const std::string dbfAfter = Installation::bytes(dbf);
        EXPECT_TRUE(dbfAfter == dbfBefore) << "the table changed, its index flag is " << int(dbfAfter.at(28));
        EXPECT_TRUE(Installation::bytes(mdx) == mdxBefore) << "the index file changed";
        ASSERT_GT(dbe::fileSizeOf(inst.path("DK_S", "K7SOCR.MDX")), 0) << "the check ended early";
        EXPECT_EQ(Installation::mdxTags(inst.path("DK_S", "K7SOCR.MDX")),
                  (std::vector<std::string>{"CODEX <CODE>", "LEVNAME <LEV+UPPER(NAME)>"}));
        EXPECT_EQ(Installation::mdxTags(inst.path("DK_B", "VM32.MDX")), (std::vector<std::string>{"IDX <ID>"}));
        EXPECT_EQ(recordCount("DK_B", "UPI32"), 1u);
    }
}

// A table whose header says it has an index file that is gone: the flag is cleared before
// the tags are built, so the table opens without its index file even when a tag cannot be
// built (here a layout of its own without DATEROG, which FIOBORN needs).
TEST(StartCheck, AnIndexFlagWithoutItsFileIsClearedBeforeTheTagsAreBuilt) {
    for (const bool ownLayout : {false, true}) {
        SCOPED_TRACE(ownLayout ? "layout without DATEROG" : "dictionary layout");
        Installation inst;
        inst.createAllTables();
        inst.placeIndexFiles();
        addUpiRecord("60");
        const std::string dbf = inst.path("DK_B", "SPISOK32.DBF");
        if (ownLayout) {
            fs::remove(dbf);
            inst.createTable("DK_B", "SPISOK32.DBF", {{"NOM", dbe::LogicalType::Int32}, {"FAM", dbe::LogicalType::Char, 25}});
        }
        {
            dbe::Table t;
            t.setDatabaseName("DK_B");
            t.setTableName("SPISOK32");
            t.addIndex("NOMX", "NOM");
            t.open();
            t.append();
            t.field("NOM").setAsInteger(7);
            t.post();
        }
        fs::remove(inst.path("DK_B", "SPISOK32.MDX"));
        ASSERT_EQ(Installation::bytes(dbf)[28], 1);
        RecordingHost host;
        std::string message;
        const uint16_t code = errorCode([&] { StartCheck(host, "mdx"); }, &message);
        if (ownLayout) {
            EXPECT_NE(code, 0);
            EXPECT_EQ(Installation::bytes(dbf)[28], 0);
            EXPECT_FALSE(dbe::fileExists(inst.path("DK_B", "SPISOK32.MDX")));
        } else {
            EXPECT_EQ(code, 0) << message;
            EXPECT_EQ(Installation::mdxTags(inst.path("DK_B", "SPISOK32.MDX")),
                      (std::vector<std::string>{"FIOBORN <UPPER(FAM+NAME+OTC)+DTOS(DATEROG)>", "NOMX <NOM>"}));
        }
        EXPECT_EQ(recordCount("DK_B", "SPISOK32"), 1u);
    }
}

// The first start of a new installation: the data module cannot open its reference tables
// before the check has created them (the error box says so once); after the check they are
// open, whether or not the check ended with an error.
TEST(StartCheck, TheProgramsCheckOpensTheReferenceTablesItCreated) {
    for (const bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "the check goes through" : "the check ends with an error");
        Installation inst;
        if (complete) {
            using LT = dbe::LogicalType;
            inst.createTable("DK_B", "KD32_.DBF", {{"KOD", LT::Char, 4}});
            inst.createTable("DK_B", "KDO32_.DBF", {{"KOD", LT::Char, 4}});
            inst.createTable("DK_B", "KDS32_.DBF", {{"KODDOH", LT::Char, 4}, {"FLAG", LT::Char, 1}});
            inst.createTable("DK_B", "KV32_.DBF", {{"KOD", LT::Char, 2}});
        }
        std::vector<std::string> shown;
        TdmGORN dm([&](const std::exception& e) { shown.push_back(e.what()); });
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find("K1REG"), std::string::npos) << shown[0];
        EXPECT_FALSE(dm.tbReg.active() || dm.tbTip.active() || dm.tbCountry.active() || dm.tbDoc.active());
        RecordingHost host;
        EXPECT_EQ(errorCode([&] { ProgramStartCheck(host, dm); }), complete ? 0 : dbe::code::NoSuchTable);
        EXPECT_TRUE(dm.tbReg.active() && dm.tbTip.active() && dm.tbCountry.active() && dm.tbDoc.active());
        EXPECT_EQ(dm.tbReg.indexName(), "KODREGX");
        EXPECT_EQ(shown.size(), 1u);
    }
}

TEST(StartCheck, EmptyIndexFileIsRebuiltAndTheRecordsStay) {
    Installation inst;
    inst.createAllTables();
    inst.placeIndexFiles();
    addUpiRecord("60");
    dbe::Table t;
    t.setDatabaseName("DK_B");
    t.setTableName("SPISOK32");
    t.open();
    t.append();
    t.field("NOM").setAsInteger(1);
    t.post();
    t.close();
    std::ofstream(inst.path("DK_B", "SPISOK32.MDX"), std::ios::trunc).close();
    RecordingHost host;
    StartCheck(host, "mdx");
    EXPECT_GT(dbe::fileSizeOf(inst.path("DK_B", "SPISOK32.MDX")), 0);
    EXPECT_EQ(recordCount("DK_B", "SPISOK32"), 1u);
}

// An index whose tree lost whole branches (and is otherwise well formed) holds fewer entries
// than the table has records: the engine refuses it when it opens the table, and the check
// rebuilds it like other damage.
TEST(StartCheck, AnIndexThatLostBranchesIsRebuilt) {
    // NOMX (the second tag): 150 numeric keys, 63 a leaf, so a root over three leaves.
    struct Case {
        const char* what;
        std::function<void(std::string& d, size_t header, size_t root, size_t itemLen)> damage;
    };
    const Case cases[] = {
        {"the root moved to an inner page",
         [](std::string& d, size_t header, size_t root, size_t) { put32(d, header, le32(d, root + 8)); }},
        {"a lowered entry count with the leaf mark kept",
         [](std::string& d, size_t, size_t root, size_t itemLen) {
             const size_t leaf = le32(d, root + 8) * 512;
             put32(d, leaf, 20);
             put32(d, leaf + 8 + 20 * itemLen, 0);
         }},
        {"an emptied leaf",
         [](std::string& d, size_t, size_t root, size_t) {
             const size_t leaf = le32(d, root + 8) * 512;
             put32(d, leaf, 0);
             put32(d, leaf + 8, 0);
         }},
        {"an emptied leaf and the key format byte damaged to say unique",
         [](std::string& d, size_t header, size_t root, size_t) {
             const size_t leaf = le32(d, root + 8) * 512;
             put32(d, leaf, 0);
             put32(d, leaf + 8, 0);
             d[header + 8] |= 0x40;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Installation inst;
        inst.createAllTables();
        inst.placeIndexFiles();
        addUpiRecord("60");
        spisokWithTags(1, 150);
        const std::string mdx = inst.path("DK_B", "SPISOK32.MDX");
        std::string d = Installation::bytes(mdx);
        const size_t header = le32(d, 544 + 32) * 512, root = le32(d, header) * 512;
        const size_t itemLen = size_t(uint8_t(d.at(header + 18)));
        ASSERT_GE(le32(d, root), 2u);  // a branch over three leaves
        c.damage(d, header, root, itemLen);
        std::ofstream(mdx, std::ios::binary | std::ios::trunc) << d;
        EXPECT_EQ(errorCode([] { recordCount("DK_B", "SPISOK32"); }), dbe::code::IndexCorrupt);
        RecordingHost host;
        std::string message;
        EXPECT_EQ(errorCode([&] { StartCheck(host, "mdx"); }, &message), 0) << message;
        dbe::Table t;
        t.setDatabaseName("DK_B");
        t.setTableName("SPISOK32");
        t.setIndexName("NOMX");
        t.open();
        int expected = 1;
        for (t.first(); !t.eof(); t.next()) EXPECT_EQ(t.field("NOM").asInteger(), expected++);
        EXPECT_EQ(expected, 151);
    }
}

// An index file that the engine refuses as damaged when it opens the table is rebuilt like a
// missing one; a sound index file of another table stays byte for byte.
TEST(StartCheck, ADamagedIndexFileIsRebuiltLikeAMissingOne) {
    Installation inst;
    inst.createAllTables();
    inst.placeIndexFiles();
    addUpiRecord("60");
    const IndexList list = MakeIndexList();
    for (const char* name : {"SPISOK32", "K7SOCR"}) {
        dbe::Table t;
        t.setDatabaseName(std::string(name) == "K7SOCR" ? "DK_S" : "DK_B");
        t.setTableName(name);
        CreateIndexes(t, list);  // in place of the stand-in index file
        t.open();
        t.append();
        t.field(std::string(name) == "K7SOCR" ? "CODE" : "NOM").setAsString("7");
        t.post();
    }
    const std::string mdx = inst.path("DK_B", "SPISOK32.MDX");
    const std::vector<std::string> tags = Installation::mdxTags(mdx);
    damageSecondTag(mdx);
    const std::string sound = Installation::bytes(inst.path("DK_S", "K7SOCR.MDX"));
    RecordingHost host;
    std::string message;
    EXPECT_EQ(errorCode([&] { StartCheck(host, "mdx"); }, &message), 0) << message;
    EXPECT_EQ(Installation::mdxTags(mdx), tags);
    EXPECT_EQ(Installation::bytes(inst.path("DK_S", "K7SOCR.MDX")), sound);
    expectSpisokRecord7();
}

// An index file whose next new block (header bytes 32-35) lies beyond its end is damaged: it is
// rebuilt like a missing one, and no write ever reaches where the damaged pointer said.
TEST(StartCheck, AnIndexFileWhoseNextBlockLiesBeyondItsEndIsRebuilt) {
    for (const bool far : {false, true}) {
        SCOPED_TRACE(far ? "a terabyte into the file" : "one page past the end");
        Installation inst;
        inst.createAllTables();
        inst.placeIndexFiles();
        addUpiRecord("60");
        spisokWithTags(7, 7);
        const std::string mdx = inst.path("DK_B", "SPISOK32.MDX");
        const std::vector<std::string> tags = Installation::mdxTags(mdx);
        std::string d = Installation::bytes(mdx);
        const uint32_t next = far ? 0x7FFFFFFF : uint32_t(d.size() / 512 + 1);
        put32(d, 32, next);
        std::ofstream(mdx, std::ios::binary | std::ios::trunc) << d;
        RecordingHost host;
        std::string message;
        EXPECT_EQ(errorCode([&] { StartCheck(host, "mdx"); }, &message), 0) << message;
        EXPECT_EQ(Installation::mdxTags(mdx), tags);
        const std::string rebuilt = Installation::bytes(mdx);
        EXPECT_LT(rebuilt.size(), d.size() + 64 * 1024);
        EXPECT_EQ(le32(rebuilt, 32) * 512, rebuilt.size());
        expectSpisokRecord7();
    }
}
