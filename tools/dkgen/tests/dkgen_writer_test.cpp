// dkgen's files: every table of the dictionary in the folder of its alias, with the
// dictionary's layout, the generated records, and the same bytes for the same arguments; the
// four tables only the index list names; a database the startup check finds complete.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "database_writer.h"
#include "dbe/config.h"
#include "dbe/error.h"
#include "dbe/cp1251.h"
#include "dbe/table.h"
#include "index_list.h"
#include "start_check.h"
#include "table_dictionary.h"
#include "scratch.h"

using namespace dkgen;
using dkgentest::Scratch;
using dkgentest::bytesOf;
namespace fs = std::filesystem;

namespace {

// The options every test writes with: seed 3, 40 persons, 60 statements and 200 income lines. Each
// test calls it again, so both writes in a comparison get equal arguments.
GenOptions small() {
    GenOptions o;
    o.seed = 3;
    o.persons = 40;
    o.statements = 60;
    o.lines = 200;
    return o;
}

}  // namespace

TEST(DkgenWriter, WritesEveryTableWithTheDictionaryLayout) {
    Scratch dir;
    std::map<std::string, uint64_t> counts;
    // The callback gets each written file's path and record count. Keying by the bare file name
    // lets the checks below look tables up by their DBF name.
    WriteDatabase({dir.sub("BASE"), dir.sub("SPRAV")}, small(),
                  [&](const std::string& path, uint64_t n) { counts[fs::path(path).filename().string()] = n; });
    // 44 distinct file names must be reported. Only the first three counts below come from the
    // options; the others are checked as the generator gives them for these options.
    ASSERT_EQ(counts.size(), 44u);
    EXPECT_EQ(counts["SPISOK32.DBF"], 40u);
    EXPECT_EQ(counts["SVBASE32.DBF"], 60u);
    EXPECT_EQ(counts["DOXOD22.DBF"], 200u);
    EXPECT_EQ(counts["K1REG.DBF"], 89u);
    EXPECT_EQ(counts["UPI32.DBF"], 1u);
    EXPECT_EQ(counts["KART32.DBF"], 0u);
    for (const dk::TableDef& def : dk::BuiltInTableDefs()) {
        SCOPED_TRACE(def.file);
        // Tables of alias DK_S must lie in SPRAV and every other alias in BASE; a table in the
        // wrong folder fails the existence check.
        const std::string folder = dir.sub(def.alias == "DK_S" ? "SPRAV" : "BASE");
        ASSERT_TRUE(fs::exists(folder + "/" + def.file));
        dbe::Table t;
        t.setDatabaseName(folder);
        t.setTableName(def.file);
        t.open();
        // The header must match the dictionary entry field by field and in order: name, width and
        // decimals.
        ASSERT_EQ(t.fieldCount(), static_cast<int>(def.fields.size()));
        for (size_t i = 0; i < def.fields.size(); ++i) {
            const dbe::Field& f = t.field(static_cast<int>(i));
            const dk::FieldDef& d = def.fields[i];
            EXPECT_EQ(f.name(), d.name);
            EXPECT_EQ(f.size(), d.width) << d.name;
            EXPECT_EQ(f.decimals(), d.decimals) << d.name;
        }
        // The record count in the written header must equal the count the writer reported for the
        // same file.
        EXPECT_EQ(t.recordCount(), counts[def.file]);
        // This write has no index option, so no table may claim a production index.
        EXPECT_EQ(t.productionIndexFlag(), 0);
    }
    // Values come back as generated.
    dbe::Table s;
    s.setDatabaseName(dir.sub("BASE"));
    s.setTableName("SVBASE32");
    s.open();
    // The expected record is generated again from the same options. The first statement's ID 1
    // comes back right-aligned with leading spaces.
    const Statement st = StatementAt(small(), 0);
    EXPECT_EQ(s.field("ID").asString(), "        1");
    EXPECT_EQ(s.field("FIO").asString(), st.row.text("FIO"));
    EXPECT_DOUBLE_EQ(s.field("SGDSUM").asFloat(), st.row.number("SGDSUM"));
    // The date is taken out of the generated row's variant as a dbe::Date and compared with the
    // field read back.
    EXPECT_EQ(s.field("DSVED").asDate(), std::get<dbe::Date>(*st.row.find("DSVED")));
}

TEST(DkgenWriter, SameArgumentsGiveTheSameBytes) {
    // Two separate scratch folders, so the second write cannot reuse or see the first one's files.
    Scratch one, two;
    WriteDatabase({one.sub("B"), one.sub("S")}, small());
    WriteDatabase({two.sub("B"), two.sub("S")}, small());
    size_t files = 0;
    for (const char* sub : {"B", "S"}) {
        for (const auto& e : fs::directory_iterator(one.sub(sub))) {
            const fs::path other = fs::path(two.sub(sub)) / e.path().filename();
            // Whole files are compared byte for byte, matched by name from the first database. A
            // file missing from the second reads as empty and so differs.
            EXPECT_TRUE(bytesOf(e.path()) == bytesOf(other)) << e.path();
            ++files;
        }
    }
    // 44 files across both folders, the same number the first test sees reported.
    EXPECT_EQ(files, 44u);
    // Writing again over an existing database replaces it.
    GenOptions fewer = small();
    fewer.persons = 5;
    fewer.statements = 5;
    fewer.lines = 5;
    // A 5-person database goes into the folder that already holds the 40-person one. SPISOK32 must
    // then hold 5 records, not 40 or 45, so the old file was replaced rather than kept or appended
    // to.
    WriteDatabase({one.sub("B"), one.sub("S")}, fewer);
    dbe::Table t;
    t.setDatabaseName(one.sub("B"));
    t.setTableName("SPISOK32.DBF");
    t.open();
    EXPECT_EQ(t.recordCount(), 5u);
}

// With the index files every table of the index list opens on each of its tags, and a key
// search through a tag finds the generated record.
TEST(DkgenWriter, IndexFilesHoldTheIndexListTags) {
    Scratch dir;
    // The third member turns the index files on, so each listed table opens with a tag and a
    // production index flag of 1.
    WriteDatabase({dir.sub("B"), dir.sub("S"), true}, small());
    const dk::IndexList list = dk::MakeIndexList();
    int indexed = 0;
    for (const dk::TableDef& def : dk::BuiltInTableDefs()) {
        // A negative result means the index list has no entry for this table; such tables are
        // skipped here.
        if (list.FindIndexDef(def.file) < 0) continue;
        SCOPED_TRACE(def.file);
        const dk::IndexDef entry = list.EntryOf(def.file);
        dbe::Table t;
        t.setDatabaseName(dir.sub(def.alias == "DK_S" ? "S" : "B"));
        t.setTableName(def.file);
        std::vector<std::string> tags;
        for (const dk::TagDef& tag : entry.tags) tags.push_back(tag.name);
        // indexNames() is read before open(); it must list the entry's tags in the index list's
        // order.
        EXPECT_EQ(t.indexNames(), tags);
        t.setIndexName(tags.front());
        t.open();
        EXPECT_EQ(t.productionIndexFlag(), 1);
        ++indexed;
    }
    // More than 30 tables must have been found in the index list and opened through their tags.
    EXPECT_GT(indexed, 30);
    // Each search gives a key looked up through a tag, then a field whose value is compared. An
    // empty expected text means the field must equal the key itself.
    struct Search {
        const char *folder, *table, *tag, *key, *field, *expected;
    };
    const Search searches[] = {
        {"S", "K1REG", "KODREGX", "50", "NAME", "Московская"},
        {"S", "K7SOCR", "CODEX", "005", "NAME", "обл"},
        {"S", "KLSTR22", "KODX", "643", "NAME", "Россия"},
        {"B", "SPISOK32", "NOMX", "2", "NOM", ""},
    };
    for (const Search& s : searches) {
        SCOPED_TRACE(s.table);
        dbe::Table t;
        t.setDatabaseName(dir.sub(s.folder));
        t.setTableName(s.table);
        t.setIndexName(s.tag);
        t.open();
        ASSERT_TRUE(t.findKey({s.key}));
        // The expected texts are UTF-8 in the source; they are converted to cp1251 because the
        // table returns code-page bytes.
        const std::string expected = *s.expected ? dbe::cp1251::fromUtf8(s.expected) : s.key;
        EXPECT_EQ(t.field(s.field).asString(), expected);
    }
}

// The tables that only the index list names, with the fields their tags use, as wide as the
// codes they hold in the dictionary: income codes 4, deduction codes 2, the flag 1.
TEST(DkgenWriter, WritesTheTablesOnlyTheIndexListNames) {
    Scratch dir;
    WriteDatabase({dir.sub("B"), dir.sub("S"), true}, small());
    struct Case {
        const char* file;
        std::vector<std::pair<std::string, int>> fields;
        const char* tag;
    };
    // Each case gives a file, its field names with widths in order, and its single tag.
    const Case cases[] = {
        {"KD32_.DBF", {{"KOD", 4}}, "KODX"},
        {"KDO32_.DBF", {{"KOD", 4}}, "KODX"},
        {"KDS32_.DBF", {{"KODDOH", 4}, {"FLAG", 1}}, "KODDSX"},
        {"KV32_.DBF", {{"KOD", 2}}, "KODX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        dbe::Table t;
        t.setDatabaseName(dir.sub("B"));
        t.setTableName(c.file);
        // Each of these files must carry exactly the one tag named in the case.
        EXPECT_EQ(t.indexNames(), (std::vector<std::string>{c.tag}));
        t.setIndexName(c.tag);
        t.open();
        std::vector<std::pair<std::string, int>> fields;
        for (const dbe::Field* f : t.fields()) fields.emplace_back(f->name(), f->size());
        EXPECT_EQ(fields, c.fields);
        // These tables are written with no records.
        EXPECT_EQ(t.recordCount(), 0u);
    }
}

// A generated database needs nothing of the startup check (with its index files: the check
// changes no byte) and gives it no error (without them: it builds them).
TEST(DkgenWriter, TheStartupCheckFindsTheDatabaseComplete) {
    // A host with no-op messages, message processing and delays, so the check runs without a
    // window and without waiting.
    struct Quiet : dk::StartCheckHost {
        void setMessage(std::string_view) override {}
        void processMessages() override {}
        void delay(int) override {}
    };
    for (const bool indexes : {true, false}) {
        SCOPED_TRACE(indexes ? "with index files" : "without index files");
        Scratch dir;
        WriteDatabase({dir.sub("B"), dir.sub("S"), indexes}, small());
        // A dbe.ini maps the aliases DK_B and DK_S to the two folders and is loaded, so the check
        // finds the tables by alias.
        std::ofstream(dir.sub("dbe.ini")) << "[DK_B]\nPATH=" << dir.sub("B") << "\n[DK_S]\nPATH=" << dir.sub("S") << "\n";
        dbe::config::loadFile(dir.sub("dbe.ini"));
        // Every file's bytes, keyed by full path, are snapshotted before the check so that any
        // change it makes shows up.
        std::map<std::string, std::string> before;
        for (const char* sub : {"B", "S"})
            for (const auto& e : fs::directory_iterator(dir.sub(sub))) before[e.path().string()] = bytesOf(e.path());
        Quiet host;
        try {
            // A dbe::Error is recorded as a failure instead of ending the test, so the file
            // comparison still runs.
            dk::StartCheck(host, "mdx");
        } catch (const dbe::Error& e) {
            ADD_FAILURE() << e.what();
        }
        std::map<std::string, std::string> after;
        for (const char* sub : {"B", "S"})
            for (const auto& e : fs::directory_iterator(dir.sub(sub))) after[e.path().string()] = bytesOf(e.path());
        // With index files, the same paths must hold the same bytes. Without them, exactly 42 new
        // files must appear, built by the check.
        if (indexes) EXPECT_TRUE(after == before);
        else EXPECT_EQ(after.size(), before.size() + 42);
        // The loaded configuration is reset, so the next pass loads its own dbe.ini.
        dbe::config::reset();
    }
}
