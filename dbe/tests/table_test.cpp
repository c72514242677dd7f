// Table objects: fixtures of other software, navigation edges, shared cursors, fixed field
// lists, events, empty/create, locking between processes.
#include "dbe/table.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "dbe/dbf_flags.h"
#include "dbe/error.h"
#include "dbe/file.h"
#include "table_test_util.h"

using namespace dbe;

namespace {

// Runs f and returns the code of the Error it throws, or 0 when f returns normally, so 0 stands
// for "no error" in every expectation below; an exception that is not an Error passes through
// uncaught.
uint16_t errorCode(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.code();
    }
    return 0;
}

// Joins DK_FIXTURES_DIR, the mdx-samples folder and rel, which may hold subfolders; it does not
// check that the file exists.
std::string fixture(const std::string& rel) {
    return std::string(DK_FIXTURES_DIR) + "/mdx-samples/" + rel;
}

// A table NOM N(11,0), NAME C(20) with the given names, NOM = 1, 2, ...
void makeList(const std::string& path, const std::vector<std::string>& names) {
    Table t;
    t.setTableName(path);
    // NOM is created as Int32, which the comment above gives as N(11,0), and the table is created
    // closed, so open() must follow before records are appended.
    t.createTable({{"NOM", LogicalType::Int32}, {"NAME", LogicalType::Char, 20}});
    t.open();
    // n starts at 0 and is pre-incremented, so the first record gets NOM 1; with no deletions NOM
    // equals the record number, which the cursor tests rely on when they look records up by NOM.
    int n = 0;
    for (const auto& s : names) {
        t.append();
        t.field("NOM").setAsInteger(++n);
        t.field("NAME").setAsString(s);
        t.post();
    }
}

}  // namespace

// The fixtures carry header byte 28 = 1 (a production index). Tables open here in natural
// order; the index itself is not opened by this layer, so the flag is only read.
TEST(TableFixtures, EveryForeignTableReadsAsItsWriterLeftIt) {
    // Expected values for one fixture; visible counts only records that are not deleted, so it can
    // be lower than the file's record total, as for BAUSTEIN with record 7 deleted.
    struct Row {
        const char* file;
        uint32_t visible;
        int fields;
        uint8_t mdxFlag, langDriver;
        const char* firstField;   // field number 0 of the first record, as text
        const char* secondField;  // field number 1 of the first record
        const char* lastField0;   // field number 0 of the last visible record
    };
    const Row rows[] = {
        {"bde-dbf-only/BDE_TEST_3_512.dbf", 4, 7, 0, 0x00, "AAA", "01.01.2015", "DDD"},
        {"bde-dbf-only/BDE_TEST_4_512.dbf", 4, 7, 0, 0x22, "AAA", "01.01.2015", "DDD"},
        {"dbase-dos/TEST.DBF", 3, 2, 1, 0x1B, "test1", "10", "0test3"},
        {"siemens-step7/XUTILS/listen/XR000001.DBF", 0, 16, 1, 0x00, "", "", ""},
        {"siemens-step7/YDBs/15940/SYMLIST.DBF", 9, 22, 1, 0x00, "1", "15940", "9"},
        {"siemens-step7/ombstx/offline/00000002/BAUSTEIN.DBF", 10, 7, 1, 0x00, "7", "00014", "11"},
        {"siemens-step7/siprom/CHANGELOG.DBF", 3, 14, 1, 0x00, "1", "42601,6927083333360348", "3"},
        {"siemens-step7/siprom/SIPROM.DBF", 2, 10, 1, 0x00, "18878722", "1", "18878806"},
    };
    // For each fixture: copy it, open the copy read-only, check counts and header values, read
    // every field of every visible record, check that edit is refused, then prove that the file's
    // bytes did not change.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        dbetest::ScratchDir dir;  // copies: opening read-write must not touch the fixtures anyway
        const std::string copy = dir.file(fileNameOf(r.file));
        std::filesystem::copy_file(fixture(r.file), copy);
        // The production index goes with its table (flag 1 without it fails the open).
        const std::string mdx = resolveCaseInsensitive(replaceExtension(fixture(r.file), ".mdx"));
        if (!mdx.empty()) std::filesystem::copy_file(mdx, dir.file(fileNameOf(mdx)));
        // Snapshot taken before the open, so the comparison after close covers the open, the walk,
        // the refused edit and the close.
        const auto before = dbetest::readBytes(copy);
        Table t;
        t.setTableName(copy);
        t.setReadOnly(true);
        t.open();
        EXPECT_EQ(t.recordCount(), r.visible);
        EXPECT_EQ(t.fieldCount(), r.fields);
        EXPECT_EQ(t.productionIndexFlag(), r.mdxFlag);
        EXPECT_EQ(t.languageDriver(), r.langDriver);
        // For the table with no visible records, field(0) and field(1) are expected to read as ""
        // while the cursor is at eof.
        EXPECT_EQ(t.isEmpty(), r.visible == 0);
        EXPECT_EQ(t.field(0).asString(), r.firstField);
        EXPECT_EQ(t.field(1).asString(), r.secondField);
        uint32_t seen = 0;
        // Counting the walk checks that next() skips deleted records and that recordCount() agrees
        // with what a walk sees.
        for (t.first(); !t.eof(); t.next()) {
            ++seen;
            for (Field* f : t.fields()) (void)f->asString();  // every type reads without error
        }
        EXPECT_EQ(seen, r.visible);
        if (r.visible) {
            EXPECT_EQ(t.field(0).asString(), r.lastField0);
        }
        // A read-only table refuses edit() with ReadOnlyTable instead of entering edit state.
        EXPECT_EQ(errorCode([&] { t.edit(); }), code::ReadOnlyTable);
        t.close();
        EXPECT_EQ(dbetest::readBytes(copy), before);
    }
    // Details the README names: BDE's types, the memo pointer, BAUSTEIN's deleted record 7.
    Table bde;
    // Opened straight from the fixture folder without a copy; read-only keeps this from writing
    // into it.
    bde.setTableName(fixture("bde-dbf-only/BDE_TEST_4_512.dbf"));
    bde.setReadOnly(true);
    bde.open();
    EXPECT_EQ(bde.field("I").dbfType(), 'N');
    EXPECT_EQ(bde.field("I").size(), 11);
    // Field lookup ignores case: "i" finds field I, whose N(11) value reads back as the float 111.
    EXPECT_EQ(bde.field("i").asFloat(), 111);
    EXPECT_EQ(bde.field("N10").asFloat(), 11111.11);
    EXPECT_TRUE(bde.field("L").asBoolean());
    EXPECT_EQ(bde.field("B").type(), FieldType::Bytes);
    // A field reported as Bytes gives its stored bytes unconverted through rawBytes(), here text
    // padded on the left.
    EXPECT_EQ(std::string(bde.field("B").rawBytes()), "         1");
    Table bau;
    bau.setTableName(fixture("siemens-step7/ombstx/offline/00000002/BAUSTEIN.DBF"));
    bau.setReadOnly(true);
    bau.open();
    std::vector<uint32_t> recnos;
    // recNo() is the physical record number, so skipping the deleted record 7 leaves a gap in the
    // list instead of renumbering the records.
    for (bau.first(); !bau.eof(); bau.next()) recnos.push_back(bau.recNo());
    EXPECT_EQ(recnos, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 8, 9, 10, 11}));
}

// Each row: a table of n records with some deleted, a sequence of moves, and the state after
// every move as "recno:eof:bof".
TEST(TableCursor, EndAndStartStates) {
    // One cursor scenario; states holds one "recno:eof:bof" string per character of moves, so both
    // must have the same length.
    struct Row {
        int records;
        std::vector<int> deleted;
        std::string moves;  // F first, L last, N next, P prior
        std::vector<std::string> states;
    };
    // Trace of the fifth row: records 1 and 4 deleted, F lands on 2, P finds nothing before it and
    // stays on 2 with bof set, L lands on 3 as the last live record, and N finds nothing after it
    // and stays on 3 with eof set.
    const Row rows[] = {
        {0, {}, "FNPL", {"0:1:1", "0:1:1", "0:1:1", "0:1:1"}},
        {1, {}, "FNNPP", {"1:0:0", "1:1:0", "1:1:0", "1:0:1", "1:0:1"}},
        {3, {}, "FNNNNP", {"1:0:0", "2:0:0", "3:0:0", "3:1:0", "3:1:0", "2:0:0"}},
        {3, {}, "LNPPPN", {"3:0:0", "3:1:0", "2:0:0", "1:0:0", "1:0:1", "2:0:0"}},
        {4, {1, 4}, "FPLN", {"2:0:0", "2:0:1", "3:0:0", "3:1:0"}},
        {3, {1, 2, 3}, "FL", {"0:1:1", "0:1:1"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.moves + " on " + std::to_string(r.records));
        dbetest::ScratchDir dir;
        std::vector<std::string> n;
        for (int i = 1; i <= r.records; ++i) n.push_back(std::to_string(i));
        makeList(dir.file("t.dbf"), n);
        Table t;
        t.setTableName(dir.file("t.dbf"));
        t.open();
        // Each deletion restarts from first() because deleteRecord() moves the cursor; the inner
        // loop expects d to be a live NOM.
        for (int d : r.deleted) {
            t.first();
            while (t.field("NOM").asInteger() != d) t.next();
            t.deleteRecord();
        }
        for (size_t i = 0; i < r.moves.size(); ++i) {
            switch (r.moves[i]) {
                case 'F':
                    t.first();
                    break;
                case 'L':
                    t.last();
                    break;
                case 'N':
                    t.next();
                    break;
                case 'P':
                    t.prior();
                    break;
            }
            // eof and bof are written as 1 or 0 after the record number, for example "3:1:0" for
            // the cursor on record 3 at eof.
            const std::string st = std::to_string(t.recNo()) + ":" + (t.eof() ? "1" : "0") + ":" +
                                   (t.bof() ? "1" : "0");
            EXPECT_EQ(st, r.states[i]) << "after move " << i + 1;
        }
        // recordCount() excludes deleted records, so it is the created count minus the deletions.
        EXPECT_EQ(t.recordCount(),
                  static_cast<uint32_t>(r.records - static_cast<int>(r.deleted.size())));
    }
}

TEST(TableCursor, DeleteBookmarksRefreshAndCancel) {
    dbetest::ScratchDir dir;
    makeList(dir.file("t.dbf"), {"a", "b", "c", "d"});
    Table t;
    t.setTableName(dir.file("t.dbf"));
    t.open();
    // From the first record one next() lands on "b".
    t.next();
    Bookmark b = t.bookmark();  // on "b"
    t.deleteRecord();           // "b" gone: on "c"
    EXPECT_EQ(t.field("NAME").asString(), "c");
    // A bookmark to a deleted record fails with RecordNotFound instead of moving to a neighbour.
    EXPECT_EQ(errorCode([&] { t.gotoBookmark(b); }), code::RecordNotFound);
    t.last();
    t.deleteRecord();  // the last one: the cursor goes back to "c"
    EXPECT_EQ(t.field("NAME").asString(), "c");
    EXPECT_FALSE(t.eof());
    // With "b" and "d" deleted, only "a" and "c" remain, so two moves of next() from first reach
    // eof.
    t.first();
    t.next();
    t.next();
    EXPECT_TRUE(t.eof());
    // Default-constructed, then assigned from a live position.
    Bookmark a;
    t.first();
    a = t.bookmark();
    t.next();
    t.next();
    EXPECT_TRUE(t.eof());
    t.gotoBookmark(a);  // clears eof
    EXPECT_FALSE(t.eof() || t.bof());
    EXPECT_EQ(t.field("NAME").asString(), "a");
    // freeBookmark() invalidates the bookmark it is given, which valid() then reports.
    t.freeBookmark(a);
    EXPECT_FALSE(a.valid());
    // "Delete until empty".
    t.first();
    while (!t.isEmpty()) t.deleteRecord();
    // An emptied table reports eof and bof together, like a table created empty.
    EXPECT_TRUE(t.eof() && t.bof());
    EXPECT_EQ(t.recordCount(), 0u);
    // Cancelled append leaves nothing; an edit is discarded by cancel and by close.
    t.append();
    t.field("NAME").setAsString("x");
    // Cancelling an append adds no record, so the table is still empty.
    t.cancel();
    EXPECT_TRUE(t.isEmpty());
    t.append();
    t.field("NAME").setAsString("kept");
    t.post();
    t.edit();
    t.field("NAME").setAsString("lost");
    t.cancel();
    EXPECT_EQ(t.field("NAME").asString(), "kept");
    t.edit();
    t.field("NAME").setAsString("lost");
    // Close with an unposted edit discards it; after reopening the cursor is on the only record,
    // still "kept".
    t.close();
    t.open();
    EXPECT_EQ(t.field("NAME").asString(), "kept");
    // Moving while editing posts.
    t.edit();
    t.field("NAME").setAsString("moved");
    t.next();
    // refresh() rereads the record, so seeing "moved" shows that the move wrote the edit instead
    // of only keeping it in the buffer.
    t.refresh();
    EXPECT_EQ(t.field("NAME").asString(), "moved");
    EXPECT_EQ(t.state(), TableState::Browse);
}

TEST(TableShared, CursorsOnOneFileSeeEachOthersPosts) {
    dbetest::ScratchDir dir;
    makeList(dir.file("spis.dbf"), {"a"});
    Table writer, reader;
    writer.setTableName(dir.file("spis.dbf"));
    // The reader names the file in upper case while it exists in lower case; both cursors are
    // expected to share the one file.
    reader.setTableName(dir.file("SPIS.DBF"));
    // A fixed list of one field gives the reader its own view: fieldCount() is 1 and NOM reads as
    // Float over the same data.
    reader.addField("NOM", FieldType::Float);  // another field list on the same file
    writer.open();
    reader.open();
    for (int i = 0; i < 3; ++i) {
        writer.append();
        writer.field("NOM").setAsInteger(100 + i);
        writer.post();
        reader.last();  // no refresh needed
        EXPECT_EQ(reader.field("NOM").asInteger(), 100 + i);
        // 2 + i counts the original record plus the i + 1 appended so far.
        EXPECT_EQ(reader.recordCount(), static_cast<uint32_t>(2 + i));
    }
    writer.first();
    writer.edit();
    writer.field("NAME").setAsString("changed");
    writer.post();
    reader.first();
    EXPECT_EQ(reader.fieldCount(), 1);
    EXPECT_EQ(reader.recNo(), 1u);
    reader.next();
    // With record 1 deleted behind the reader on record 2, prior() finds no live record before it,
    // sets bof and stays on 2.
    writer.deleteRecord();  // record 1, behind the reader
    reader.prior();
    EXPECT_TRUE(reader.bof());
    EXPECT_EQ(reader.recNo(), 2u);
    // Emptying needs every other cursor closed.
    EXPECT_EQ(errorCode([&] { writer.emptyTable(); }), code::NeedExclusiveAccess);
    reader.close();
    writer.emptyTable();
    EXPECT_TRUE(writer.isEmpty());
    writer.close();
    const auto bytes = dbetest::readBytes(dir.file("spis.dbf"));
    // An emptied table of two fields is a 32-byte header, two 32-byte field descriptors and two
    // single bytes, with no record data.
    ASSERT_EQ(bytes.size(), 32u + 2 * 32 + 1 + 1);
    EXPECT_EQ(bytes.back(), 0x1A);
    // Header bytes 4 to 7, the record count, are all zero after emptying.
    EXPECT_EQ(bytes[4] | bytes[5] | bytes[6] | bytes[7], 0);
}

TEST(TableFields, FixedFieldListIsCheckedAtOpen) {
    dbetest::ScratchDir dir;
    Table make;
    make.setTableName(dir.file("Spisok32.dbf"));
    make.createTable({{"NOM", LogicalType::Int32},
                      {"FAM", LogicalType::Char, 25},
                      {"ADRES", LogicalType::Char, 120},
                      {"DATEROG", LogicalType::Date},
                      {"ISSPRAV", LogicalType::Log},
                      {"REESTRNMB", LogicalType::Int16}});
    struct Row {
        std::vector<std::pair<const char*, FieldType>> fields;
        uint16_t code;
        const char* field;  // named in the error
    };
    // The first list must open: names match the file in any case and the types fit the file's
    // columns; the rest fail at open because of an unknown name or a type that does not fit the
    // column.
    const Row rows[] = {
        {{{"nom", FieldType::Float},
          {"Adres", FieldType::String},
          {"ReestrNmb", FieldType::SmallInt}},
         0,
         ""},
        {{{"FAM", FieldType::String}, {"ADRESS", FieldType::String}},
         code::FieldListMismatch,
         "ADRESS"},
        {{{"NOM", FieldType::String}}, code::FieldListMismatch, "NOM"},
        {{{"DATEROG", FieldType::Boolean}}, code::FieldListMismatch, "DATEROG"},
        {{{"ISSPRAV", FieldType::Date}}, code::FieldListMismatch, "ISSPRAV"},
    };
    for (const auto& r : rows) {
        Table t;
        t.setDatabaseName(dir.path());
        // The table is named without extension and in other case, relative to setDatabaseName;
        // errors are expected to name the file as it lies on disk, Spisok32.dbf.
        t.setTableName("SPISOK32");
        for (const auto& [name, type] : r.fields) t.addField(name, type);
        try {
            t.open();
            EXPECT_EQ(r.code, 0);
            // Field numbers follow the list; other file fields are hidden.
            EXPECT_EQ(t.fieldCount(), static_cast<int>(r.fields.size()));
            // Field numbers follow the list order and names keep the list's spelling, not the
            // file's.
            EXPECT_EQ(t.field(1).name(), "Adres");
            EXPECT_EQ(t.findField("FAM"), nullptr);
            t.append();
            // REESTRNMB was created as Int16, so 40000 is refused with MaxValue while the -5 below
            // is accepted; field(2) is the same field by list position.
            EXPECT_EQ(errorCode([&] { t.field("REESTRNMB").setAsInteger(40000); }), code::MaxValue);
            t.field(2).setAsInteger(-5);
            t.post();
            EXPECT_EQ(t.field("reestrnmb").asInteger(), -5);
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), r.code) << e.what();
            EXPECT_NE(std::string(e.what()).find(std::string("Field: ") + r.field),
                      std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find("Spisok32.dbf"), std::string::npos) << e.what();
            // A failed open leaves the table inactive.
            EXPECT_FALSE(t.active());
        }
    }
}

TEST(TableFields, CalculatedFieldsAndEvents) {
    dbetest::ScratchDir dir;
    makeList(dir.file("t.dbf"), {"a", "b"});
    Table t;
    t.setTableName(dir.file("t.dbf"));
    Field& calc = t.addCalcField("NameReg", FieldType::String, 30);
    Field& name = t.addField("NAME", FieldType::String);
    int calls = 0;
    t.setCalcHandler([&](Table&) {
        ++calls;
        calc.setAsString("<" + name.asString() + ">");
    });
    std::vector<TableEvent> data, controls;
    // Two kinds of listeners: data listeners get every event, control listeners are silenced while
    // controls are disabled.
    t.addListener([&](Table&, TableEvent e, const Field*) { data.push_back(e); });
    t.addControlListener([&](Table&, TableEvent e, const Field*) { controls.push_back(e); });
    t.open();
    EXPECT_EQ(t.field(0).name(), "NameReg");
    EXPECT_EQ(calc.asString(), "<a>");
    data.clear();
    controls.clear();
    // Disabling nests, so two enableControls() calls are needed; meanwhile data listeners still
    // get RecordMoved, and only the last enable sends controls a single DataSetChanged.
    t.disableControls();
    t.disableControls();
    t.next();
    EXPECT_EQ(calc.asString(), "<b>");
    t.enableControls();
    EXPECT_TRUE(controls.empty());
    EXPECT_EQ(data, std::vector<TableEvent>{TableEvent::RecordMoved});
    t.enableControls();  // the last one: controls resynchronise
    EXPECT_EQ(controls, std::vector<TableEvent>{TableEvent::DataSetChanged});
    // Auto calc recomputes on every change while editing; without it only on fetch.
    t.edit();
    calls = 0;
    name.setAsString("z");
    EXPECT_EQ(calc.asString(), "<z>");
    // With auto calc off a change while editing no longer recomputes; the value is brought up to
    // date only when the record is fetched again after the post, by first() and next().
    t.setAutoCalcFields(false);
    name.setAsString("y");
    EXPECT_EQ(calc.asString(), "<z>");
    t.post();
    t.first();
    t.next();
    EXPECT_EQ(calc.asString(), "<y>");
    // At least two handler calls: one for the change to "z" and one when the record is fetched
    // again.
    EXPECT_GE(calls, 2);
}

TEST(TableStructure, CreateReplacesEmptyKeepsFlagsAndFlagHelpers) {
    dbetest::ScratchDir dir;
    makeList(dir.file("K1REG.dbf"), {"a", "b", "c"});
    const std::string path = dir.file("K1REG.dbf");
    Table t;
    t.setDatabaseName(dir.path());
    t.setTableName("k1reg");
    t.addIndex("NAMEX", "UPPER(NAME)");
    // The helper finds the table whatever the case of the name and sets the header's index flag,
    // returning true.
    EXPECT_TRUE(writeMdxFlag(dir.file("k1reg.DBF"), 1));
    // emptyTable() works on a closed table and keeps the header's flag byte, as bytes[28] shows.
    t.emptyTable();  // closed table
    auto bytes = dbetest::readBytes(path);
    EXPECT_EQ(bytes.size(), 32u + 64 + 1 + 1);
    EXPECT_EQ(bytes[28], 1);
    EXPECT_EQ(bytes[29], 0xC9);
    // Flag helpers never create files and never write into non-tables.
    dbetest::writeBytes(dir.file("junk.dbf"), std::vector<uint8_t>(40, 0x41));
    EXPECT_FALSE(writeMdxFlag(dir.file("missing.dbf"), 1));
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.dbf")));
    EXPECT_FALSE(writeMdxFlag(dir.file("junk.dbf"), 1));
    EXPECT_EQ(dbetest::readBytes(dir.file("junk.dbf")), std::vector<uint8_t>(40, 0x41));
    // fileSizeOf() resolves the name whatever its case and gives -1 once the file is gone.
    EXPECT_EQ(fileSizeOf(dir.file("JUNK.DBF")), 40);
    EXPECT_TRUE(removeFileQuietly(dir.file("JUNK.dbf")));
    // The second removal finds nothing and reports false without throwing.
    EXPECT_FALSE(removeFileQuietly(dir.file("junk.dbf")));
    EXPECT_EQ(fileSizeOf(dir.file("junk.dbf")), -1);
    // tableFilePath() returns the path of the existing file, spelled as on disk, for a name given
    // in other case without extension.
    EXPECT_EQ(tableFilePath(dir.path(), "K1Reg"), path);
    // Create replaces the table (and its old index) with an empty one, flag 0.
    t.createTable({{"NAME", LogicalType::Char, 30}, {"YES", LogicalType::Log}});
    EXPECT_FALSE(fileExists(dir.file("k1reg.mdx")));
    t.open();
    EXPECT_EQ(t.productionIndexFlag(), 0);
    EXPECT_EQ(t.fieldCount(), 2);
    // Creating over an open table fails with TableIsOpen on the cursor that holds it, and with
    // NeedExclusiveAccess on any other.
    EXPECT_EQ(errorCode([&] { t.createTable({{"X", LogicalType::Char, 1}}); }), code::TableIsOpen);
    Table other;
    other.setTableName(path);
    EXPECT_EQ(errorCode([&] {
                  other.createTable({{"X", LogicalType::Char, 1}});
              }),
              code::NeedExclusiveAccess);
    EXPECT_EQ(errorCode([&] { other.emptyTable(); }), code::NeedExclusiveAccess);
    t.close();
    struct Bad {
        FieldDef def;
    };
    // Each definition is refused with InvalidParam: empty, too long or ill-formed names, Char
    // widths 0 and 255, Float width 21, and 4 decimals in a width of 5.
    const Bad bad[] = {{{"", LogicalType::Char, 1}},     {{"TOOLONGNAME", LogicalType::Char, 1}},
                       {{"A-B", LogicalType::Char, 1}},  {{"C", LogicalType::Char, 0}},
                       {{"C", LogicalType::Char, 255}},  {{"N", LogicalType::Float, 21}},
                       {{"N", LogicalType::Float, 5, 4}}};
    for (const auto& b : bad)
        EXPECT_EQ(errorCode([&] { other.createTable({b.def}); }), code::InvalidParam) << b.def.name;
    // Two field names that differ only in case count as a duplicate.
    EXPECT_EQ(errorCode([&] {
                  other.createTable({{"A", LogicalType::Char, 1}, {"a", LogicalType::Log}});
              }),
              code::InvalidParam);
    t.open();
    // None of the refused creates changed the existing two-field table.
    EXPECT_EQ(t.fieldCount(), 2);  // the failed creates left the table alone
}

// Exclusive and shared opens between processes: the child holds the table, the parent tries.
TEST(TableLocks, ExclusiveOpenIsRefusedAcrossProcesses) {
    dbetest::ScratchDir dir;
    makeList(dir.file("t.dbf"), {"a"});
    struct Row {
        bool childExclusive;
        bool parentExclusive;
        uint16_t code;
    };
    // Opening shared next to a shared holder works; opening exclusive next to any holder gives
    // NeedExclusiveAccess; opening shared next to an exclusive holder gives TableLocked.
    const Row rows[] = {{false, false, 0},
                        {false, true, code::NeedExclusiveAccess},
                        {true, false, code::TableLocked},
                        {true, true, code::NeedExclusiveAccess}};
    for (const auto& r : rows) {
        // toParent carries the child's result after it opens the table; toChild carries the
        // parent's signal that the child may exit.
        int toParent[2], toChild[2];
        ASSERT_EQ(::pipe(toParent), 0);
        ASSERT_EQ(::pipe(toChild), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            char c = 'x';
            try {
                Table t;
                t.setTableName(dir.file("t.dbf"));
                t.setExclusive(r.childExclusive);
                t.open();
                // 'o' only when the open works; otherwise c keeps 'x'.
                c = 'o';
            } catch (...) {
            }
            // The Table above is closed again; hold a fresh one while the parent tries.
            Table held;
            held.setTableName(dir.file("t.dbf"));
            held.setExclusive(r.childExclusive);
            try {
                held.open();
            } catch (...) {
                // The child reports 'x' if it cannot hold the table, and the parent's expectation
                // of 'o' then fails.
                c = 'x';
            }
            (void)!::write(toParent[1], &c, 1);
            (void)!::read(toChild[0], &c, 1);
            ::_exit(0);
        }
        char c = 0;
        // Blocks until the child holds the table, so the parent's open below always meets a
        // holder.
        ASSERT_EQ(::read(toParent[0], &c, 1), 1);
        EXPECT_EQ(c, 'o');
        Table t;
        t.setTableName(dir.file("t.dbf"));
        t.setExclusive(r.parentExclusive);
        EXPECT_EQ(errorCode([&] { t.open(); }), r.code) << r.childExclusive << r.parentExclusive;
        if (r.code == 0) {
            // Two shared holders: emptyTable() still needs every other user closed.
            EXPECT_EQ(errorCode([&] { t.emptyTable(); }), code::NeedExclusiveAccess);
            t.close();
        }
        (void)!::write(toChild[1], "q", 1);
        int status = 0;
        ::waitpid(pid, &status, 0);
        for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);
        // Once the child is gone, the exclusive open succeeds.
        Table after;
        after.setTableName(dir.file("t.dbf"));
        after.setExclusive(true);
        // The exclusive open after the child has exited shows that its hold ended with the
        // process.
        EXPECT_EQ(errorCode([&] { after.open(); }), 0);
    }
    // Within one process: an exclusive holder refuses every other open, and the reverse.
    Table a, b;
    a.setTableName(dir.file("t.dbf"));
    // A second name in other case for the same file, so the two cursors share one file.
    b.setTableName(dir.file("T.DBF"));
    a.setExclusive(true);
    a.open();
    EXPECT_EQ(errorCode([&] { b.open(); }), code::TableLocked);
    a.close();
    b.open();
    // Same codes as between processes: a shared holder refuses an exclusive open with
    // NeedExclusiveAccess.
    EXPECT_EQ(errorCode([&] { a.open(); }), code::NeedExclusiveAccess);
}

// A record appended by another process is seen at the next positioning, without reopening.
TEST(TableLocks, AppendOfAnotherProcessIsSeenAtOnce) {
    dbetest::ScratchDir dir;
    makeList(dir.file("t.dbf"), {"a"});
    Table t;
    t.setTableName(dir.file("t.dbf"));
    // The parent opens its cursor before the fork, so it must pick up the child's appends without
    // reopening.
    t.open();
    int done[2];
    ASSERT_EQ(::pipe(done), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int rc = 1;
        try {
            Table w;
            w.setTableName(dir.file("t.dbf"));
            w.open();
            for (int i = 0; i < 2000; ++i) {  // enough to grow the file past its first mapping
                w.append();
                w.field("NOM").setAsInteger(2 + i);
                w.field("NAME").setAsString("child");
                w.post();
            }
            rc = 0;
        } catch (...) {
        }
        (void)!::write(done[1], "d", 1);
        ::_exit(rc);
    }
    char c;
    // Waits until the child has written every record and closed its table; the exit status below
    // tells whether all 2000 posts succeeded.
    ASSERT_EQ(::read(done[0], &c, 1), 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(done[0]);
    ::close(done[1]);
    t.last();
    // 1 original record plus 2000 appended, the last with NOM 2 + 1999 = 2001.
    EXPECT_EQ(t.field("NOM").asInteger(), 2001);
    EXPECT_EQ(t.field("NAME").asString(), "child");
    EXPECT_EQ(t.recordCount(), 2001u);
}
