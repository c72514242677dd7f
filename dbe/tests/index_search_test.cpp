// Key search, ranges, end states, locate and the structure operations on tags, on small
// tables shaped like the programs' own.
#include <gtest/gtest.h>

#include <filesystem>

#include "dbe/error.h"
#include "dbe/file.h"
#include "dbe/table.h"
#include "mdx.h"
#include "table_test_util.h"

using namespace dbe;

namespace {

// Runs f and returns the code of the dbe::Error it throws, or 0 when it returns normally; other
// exceptions are not caught here.
template <class F>
uint16_t errorCode(F&& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.code();
    }
    return 0;
}

// One field of a row given as text: makeTable sets it through setAsString, so integers, dates and
// logicals are written from their text forms, and fields a row leaves out keep what append gave
// them.
struct Value {
    const char* field;
    const char* text;
};

// Creates a table, appends the rows (values by field) and adds the tags.
void makeTable(const std::string& path, const std::vector<FieldDef>& defs,
               const std::vector<std::vector<Value>>& rows,
               const std::vector<std::pair<const char*, const char*>>& tags) {
    Table t;
    t.setTableName(path);
    t.createTable(defs);
    t.open();
    for (const auto& row : rows) {
        t.append();
        for (const auto& v : row) t.field(v.field).setAsString(v.text);
        t.post();
    }
    t.close();
    // Tags are added only after the table is closed, so each is built from all the rows at once;
    // with no tags, no index file is made.
    for (const auto& [name, e] : tags) t.addIndex(name, e);
}

// Record numbers from first to eof in the active order: the tag's, or record order with none, and
// only the range's records when one is set.
std::vector<uint32_t> walk(Table& t) {
    std::vector<uint32_t> out;
    for (t.first(); !t.eof(); t.next()) out.push_back(t.recNo());
    return out;
}

// The first 32 * 4 bytes of the file, fewer if it is shorter; compared before and after a refused
// open to show that the open wrote nothing there.
std::vector<uint8_t> header(const std::string& path) {
    auto b = dbetest::readBytes(path);
    b.resize(std::min<size_t>(b.size(), 32 * 4));
    return b;
}

}  // namespace

TEST(IndexSearch, KeySearchRowsOfStatementsAndPersons) {
    dbetest::ScratchDir dir;
    const std::string path = dir.file("SvBase32.dbf");
    makeTable(path,
              {{"ID", LogicalType::Char, 9},
               {"IDDOK", LogicalType::Char, 8},
               {"NOM", LogicalType::Int32}},
              {{{"ID", "        3"}, {"IDDOK", "       5"}, {"NOM", "10"}},
               {{"ID", "        1"}, {"IDDOK", "      12"}, {"NOM", "9"}},
               {{"ID", "        2"}, {"IDDOK", "       5"}, {"NOM", "10"}},
               {{"ID", "       10"}, {"IDDOK", "5"}, {"NOM", "100"}}},
              {{"IdX", "ID"}, {"IdDokX", "IDDOK"}, {"NomX", "Nom"}});
    struct Row {
        const char* tag;
        std::vector<std::string> values;
        uint32_t found;  // 0: a miss
    };
    const Row rows[] = {
        {"IDDOKX", {"       5"}, 1},     // first of equal keys in record order
        {"iddokx", {"5"}, 4},            // leading blanks matter: "5" is its own key
        {"IdDokX", {"      5"}, 0},      // seven blanks and 5 is neither
        {"IdDokX", {"       5   "}, 1},  // text longer than the field is cut
        {"IdX", {"       10"}, 4},
        {"IdX", {"10"}, 0},
        {"NomX", {"10"}, 1},  // numbers by value
        {"NomX", {"10,0"}, 1},
        {"NomX", {"9"}, 2},
        {"NomX", {"11"}, 0},
    };
    Table t;
    t.setTableName(path);
    int moves = 0;
    // Counts RecordMoved events: each row expects exactly one on a hit and none on a miss.
    t.addListener(
        [&](Table&, TableEvent e, const Field*) { moves += e == TableEvent::RecordMoved; });
    t.open();
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.tag) + " " + r.values[0]);
        t.setIndexName(r.tag);
        // Start on the tag's last entry so a miss can be checked: findKey must leave the cursor on
        // this record. Example: IDDOKX with "       5" matches records 1 and 3, and the first in
        // record order, 1, is found.
        t.last();
        const uint32_t before = t.recNo();
        moves = 0;
        EXPECT_EQ(t.findKey(r.values), r.found != 0);
        EXPECT_EQ(t.recNo(), r.found ? r.found : before);
        EXPECT_EQ(moves, r.found ? 1 : 0);
    }
    // The last entry is the greatest key: 100 > 10 > 9 by value, "       5" < "      12" by bytes.
    t.setIndexName("NOMX");
    t.last();
    EXPECT_EQ(t.field("NOM").asInteger(), 100);
    t.setIndexName("IDDOKX");
    t.last();
    EXPECT_EQ(t.field("IDDOK").asString(), "5");
    t.prior();
    EXPECT_EQ(t.field("IDDOK").asString(), "      12");
    // IDDOKX order by bytes: records 1 and 3 with "       5", then 2 with "      12" (a blank
    // sorts below '1'), then 4 with "5" last.
    EXPECT_EQ(walk(t), (std::vector<uint32_t>{1, 3, 2, 4}));
    // Nearest: the first key at or after the value; none after it: the end on the last record.
    EXPECT_TRUE(t.findNearest({"       6"}));
    EXPECT_EQ(t.recNo(), 2u);
    // "6" is above every key, since '6' exceeds both a blank and '5', so findNearest fails, sets
    // eof and leaves the cursor on the last entry, record 4.
    EXPECT_FALSE(t.findNearest({"6"}));
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.recNo(), 4u);
    // Switching the index keeps the current record.
    t.findKey({"      12"});
    t.setIndexName("IdX");
    EXPECT_EQ(t.recNo(), 2u);
    // In IdX order the IDs run "        1" (record 2), "        2" (3), "        3" (1), "
    // 10" (4), so next from record 2 lands on record 3.
    t.next();
    EXPECT_EQ(t.field("ID").asString(), "        2");
    t.setIndexName("");
    EXPECT_EQ(t.recNo(), 3u);
    // With no tag active findKey raises NoSuchIndex; the failed setIndexName below leaves both the
    // record and the empty tag name unchanged.
    EXPECT_EQ(errorCode([&] { t.findKey({"1"}); }), code::NoSuchIndex);
    EXPECT_EQ(errorCode([&] { t.setIndexName("NoSuchTag"); }), code::NoSuchIndex);
    EXPECT_EQ(t.recNo(), 3u);
    EXPECT_EQ(t.indexName(), "");
    t.setIndexName("NomX");
    // NomX is numeric, so text that is no number is InvalidConversion; two values for its
    // one-field expression, or none, are InvalidParam.
    EXPECT_EQ(errorCode([&] { t.findKey({"abc"}); }), code::InvalidConversion);
    EXPECT_EQ(errorCode([&] { t.findKey({"1", "2"}); }), code::InvalidParam);
    EXPECT_EQ(errorCode([&] { t.findKey({}); }), code::InvalidParam);

    // Bookmarks and refresh in index order.
    t.findKey({"9"});
    // NomX order is record 2 (9), 1 (10), 3 (10), 4 (100). The bookmark on record 2 brings the
    // cursor back from eof, and after refresh next still follows the tag order from record 1 to 3.
    Bookmark b = t.bookmark();
    t.last();
    t.next();
    ASSERT_TRUE(t.eof());
    t.gotoBookmark(b);
    EXPECT_FALSE(t.eof());
    EXPECT_EQ(t.recNo(), 2u);
    t.next();
    EXPECT_EQ(t.recNo(), 1u);
    t.refresh();
    EXPECT_EQ(t.recNo(), 1u);
    t.next();
    EXPECT_EQ(t.recNo(), 3u);
    t.close();

    // An empty table: the last entry is the end and the start.
    t.emptyTable();
    t.setIndexName("NomX");
    t.open();
    t.last();
    EXPECT_TRUE(t.eof() && t.bof() && t.isEmpty());
    EXPECT_FALSE(t.findKey({"10"}));
    EXPECT_EQ(t.indexNames(), (std::vector<std::string>{"IDX", "IDDOKX", "NOMX"}));
}

TEST(IndexSearch, RangesOfLinesPersonsAndAddresses) {
    dbetest::ScratchDir dir;
    struct Case {
        const char* name;
        std::vector<FieldDef> defs;
        std::vector<std::vector<Value>> rows;
        const char* tag;
        const char* expression;
        std::vector<std::string> low, high;
        std::vector<uint32_t> inRange;  // index order
    };
    const std::vector<FieldDef> lines = {{"ID", LogicalType::Char, 9},
                                         {"KOD", LogicalType::Char, 4}};
    const std::vector<FieldDef> persons = {{"FAM", LogicalType::Char, 25},
                                           {"NAME", LogicalType::Char, 15},
                                           {"OTC", LogicalType::Char, 15},
                                           {"DATEROG", LogicalType::Date}};
    const std::vector<FieldDef> places = {{"NAME", LogicalType::Char, 30},
                                          {"KODREG", LogicalType::Char, 2},
                                          {"KODRAI", LogicalType::Char, 3}};
    // "ИВАНОВ", "иванов", "ИВАН", "ИВАНОВИЧ" in Windows-1251.
    const char* IVANOV = "\xC8\xC2\xC0\xCD\xCE\xC2";
    const char* ivanov = "\xE8\xE2\xE0\xED\xEE\xE2";
    const char* IVAN = "\xC8\xC2\xC0\xCD";
    const char* IVANOVICH = "\xC8\xC2\xC0\xCD\xCE\xC2\xC8\xD7";
    // Doxod22: records 1, 2, 4 and 5 have ID 7; KOD "A100" lies above "9999" because 'A' sorts
    // after '9', and record 5's unset KOD is blanks, the lowest, so the range holds 5, 4, 1.
    const Case cases[] = {
        // Income lines of one statement: KOD from four blanks to "9999".
        {"Doxod22",
         lines,
         {{{"ID", "        7"}, {"KOD", "1010"}},
          {{"ID", "        7"}, {"KOD", "A100"}},
          {{"ID", "        8"}, {"KOD", "1010"}},
          {{"ID", "        7"}, {"KOD", "0000"}},
          {{"ID", "        7"}},
          {{"ID", "       17"}, {"KOD", "1010"}}},
         "IdKodX",
         "ID+Kod",
         {"        7", "    "},
         {"        7", "9999"},
         {5, 4, 1}},
        // One field of two: every line of the statement.
        {"Vicet22",
         lines,
         {{{"ID", "        7"}, {"KOD", "10"}},
          {{"ID", "        8"}, {"KOD", "10"}},
          {{"ID", "        7"}, {"KOD", "ZZ"}}},
         "IdKodX",
         "ID+KOD",
         {"        7"},
         {"        7"},
         {1, 3}},
        // Equal bounds with eight blanks for the date: only persons without a birth date.
        {"Spisok32",
         persons,
         {{{"FAM", IVANOV}, {"NAME", IVAN}, {"OTC", IVANOVICH}, {"DATEROG", "01.02.1980"}},
          {{"FAM", ivanov}, {"NAME", IVAN}, {"OTC", IVANOVICH}},
          {{"FAM", IVANOV}, {"NAME", IVAN}, {"OTC", IVANOVICH}},
          {{"FAM", IVANOV}, {"NAME", IVAN}, {"OTC", ""}}},
         "FIOBORN",
         "UPPER(FAM+NAME+OTC)+DTOS(DATEROG)",
         {IVANOV, IVAN, IVANOVICH, "        "},
         {IVANOV, IVAN, IVANOVICH, "        "},
         {2, 3}},
        {"Spisok32",
         persons,
         {{{"FAM", IVANOV}, {"NAME", IVAN}, {"OTC", IVANOVICH}, {"DATEROG", "01.02.1980"}},
          {{"FAM", IVANOV}, {"NAME", IVAN}, {"OTC", IVANOVICH}}},
         "FIOBORN",
         "UPPER(FAM+NAME+OTC)+DTOS(DATEROG)",
         {IVANOV, IVAN, IVANOVICH, "01.02.1980"},
         {IVANOV, IVAN, IVANOVICH, "19800201"},
         {1}},
        // Region settlements by name: three blanks to "яяя".
        {"K4NAS",
         places,
         {{{"NAME", "\xDF\xD0\xCE\xD1\xCB\xC0\xC2\xCB\xDC"}, {"KODREG", "76"}},  // ЯРОСЛАВЛЬ
          {{"NAME", "Abc"}, {"KODREG", "76"}},
          {{"NAME", "x"}, {"KODREG", "77"}},
          {{"NAME", ""}, {"KODREG", "76"}},
          {{"NAME", "\xFF\xFF\xFF\xFF"}, {"KODREG", "76"}}},  // яяяя: upper-cased, inside
         "REGNASX",
         "KODREG+UPPER(NAME)",
         {"76", "   "},
         {"76", "\xFF\xFF\xFF"},
         {4, 2, 1, 5}},
        // Districts "000" to "999": the bound is one key over both fields.
        {"K2RAI",
         places,
         {{{"KODREG", "76"}, {"KODRAI", "001"}},
          {{"KODREG", "76"}, {"KODRAI", "A01"}},
          {{"KODREG", "75"}, {"KODRAI", "001"}},
          {{"KODREG", "76"}, {"KODRAI", "999"}},
          {{"KODREG", "76"}, {"KODRAI", "   "}}},
         "KODRRX",
         "KODREG+KODRAI",
         {"76", "000"},
         {"76", "999"},
         {1, 4}},
    };
    // In K2RAI, "A01" is above "999", blanks are below "000" and region 75 is outside, leaving
    // records 1 and 4; in the first Spisok32 case UPPER brings the lower-case surname of record 2
    // to the bound, while record 1's date and record 4's empty OTC give other keys.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".dbf");
        makeTable(path, c.defs, c.rows, {{c.tag, c.expression}});
        Table t;
        t.setTableName(path);
        t.setIndexName(c.tag);
        t.open();
        // The count without a range; under setRange recordCount counts only the range's records,
        // and after cancelRange it is this minus the deleted ones.
        const uint32_t all = t.recordCount();
        t.setRange(c.low, c.high);
        EXPECT_TRUE(t.rangeActive());
        EXPECT_EQ(walk(t), c.inRange);
        EXPECT_EQ(t.recordCount(), c.inRange.size());
        // The range's ends are the table's ends.
        t.last();
        EXPECT_EQ(t.recNo(), c.inRange.back());
        // Stepping past the last in-range record sets eof but keeps the cursor on that record;
        // prior before the first does the same with bof.
        t.next();
        EXPECT_TRUE(t.eof());
        EXPECT_EQ(t.recNo(), c.inRange.back());
        t.first();
        t.prior();
        EXPECT_TRUE(t.bof());
        EXPECT_EQ(t.recNo(), c.inRange.front());
        // Deleting steps to the next record of the range, until none is left.
        t.first();
        std::vector<uint32_t> deleted;
        // isEmpty here means the range is empty; records outside it remain and come back into the
        // count after cancelRange.
        while (!t.isEmpty()) {
            deleted.push_back(t.recNo());
            t.deleteRecord();
        }
        EXPECT_EQ(deleted, c.inRange);
        EXPECT_TRUE(t.eof() && t.bof());
        t.cancelRange();
        EXPECT_FALSE(t.rangeActive());
        EXPECT_EQ(t.recordCount(), all - c.inRange.size());
        t.close();
    }
    // A tag switch and a close cancel the range.
    Table t;
    // K2RAI now holds records 2, 3 and 5, since 1 and 4 were deleted above.
    t.setTableName(dir.file("K2RAI.dbf"));
    t.setIndexName("KODRRX");
    t.open();
    // Bounds on the first field only: records 2 ("A01") and 5 (blanks) have region 76, and 5 comes
    // first because blanks sort lowest.
    t.setRange({"76"}, {"76"});
    ASSERT_TRUE(t.rangeActive());
    EXPECT_EQ(t.recNo(), 5u);  // "76" + blanks
    // Selecting the same tag again still cancels the range and keeps the record.
    t.setIndexName("KODRRX");
    EXPECT_FALSE(t.rangeActive());
    EXPECT_EQ(t.recNo(), 5u);
    // A low bound above the high one gives an empty range, with both eof and bof set.
    t.setRange({"76", "999"}, {"76", "000"});
    EXPECT_TRUE(t.isEmpty() && t.eof() && t.bof());
    t.close();
    t.open();
    EXPECT_FALSE(t.rangeActive());
    EXPECT_EQ(t.recordCount(), 3u);
    t.setIndexName("");
    EXPECT_EQ(errorCode([&] { t.setRange({"1"}, {"2"}); }), code::NoSuchIndex);
}

TEST(IndexSearch, LocateRows) {
    dbetest::ScratchDir dir;
    const std::string path = dir.file("kldok.dbf");
    makeTable(
        path,
        {{"NAME", LogicalType::Char, 20}, {"YES", LogicalType::Log}, {"NOM", LogicalType::Int32}},
        {{{"NAME", "\xCF\xE0\xF1\xEF\xEE\xF0\xF2"}, {"YES", "F"}, {"NOM", "3"}},  // Паспорт
         {{"NAME", "  lead"}, {"YES", "T"}, {"NOM", "1"}},
         {{"NAME", "\xCF\xC0\xD1\xCF\xCE\xD0\xD2 \xD0\xD4"},
          {"YES", "T"},
          {"NOM", "2"}}},  // ПАСПОРТ РФ
        {{"NOMX", "NOM"}});
    struct Row {
        const char* index;
        const char* field;
        const char* value;
        bool partial, caseless;
        uint32_t found;  // 0: a miss
    };
    const Row rows[] = {
        {"", "NAME", "\xEF\xE0\xF1\xEF\xEE\xF0\xF2", false, true, 1},  // паспорт = Паспорт
        {"", "NAME", "\xEF\xE0\xF1\xEF\xEE\xF0\xF2", false, false, 0},
        {"", "name", "\xCF\xE0\xF1\xEF\xEE\xF0\xF2   ", false, false, 1},  // trailing blanks
        {"", "NAME", "\xEF\xE0\xF1", true, true, 1},                       // пас...
        {"NOMX", "NAME", "\xEF\xE0\xF1", true, true, 3},  // index order: NOM 2 first
        {"NOMX", "NAME", "\xEF\xE0\xF1\xEF\xEE\xF0\xF2", false, true,
         1},                                   // whole value: not "ПАСПОРТ РФ"
        {"", "NAME", "lead", true, false, 0},  // leading blanks count
        {"", "NAME", "  LEAD", false, true, 2},
        {"", "YES", "T", false, false, 2},
        {"NOMX", "YES", "true", false, false, 2},
        {"", "YES", "\xC4\xE0", false, false, 2},  // Да
        {"", "YES", "N", false, false, 1},
        {"", "NOM", "2", false, false, 3},
        {"", "NAME", "", true, false, 1},
    };
    Table t;
    t.setTableName(path);
    int moves = 0;
    t.addListener(
        [&](Table&, TableEvent e, const Field*) { moves += e == TableEvent::RecordMoved; });
    t.open();
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.index) + " " + r.field + " " + r.value);
        t.setIndexName(r.index);
        t.last();
        const uint32_t before = t.recNo();
        moves = 0;
        // locate matches the field's value, not a tag key, but with a tag active it searches in
        // that tag's order: the partial caseless row under NOMX finds record 3, whose NOM 2
        // precedes record 1's NOM 3.
        EXPECT_EQ(t.locate(r.field, r.value, {r.partial, r.caseless}), r.found != 0);
        EXPECT_EQ(t.recNo(), r.found ? r.found : before);
        EXPECT_EQ(moves, r.found ? 1 : 0);
    }
    // "maybe" is no logical value, so the conversion fails; an unknown field name is
    // InvalidFieldName.
    EXPECT_EQ(errorCode([&] { t.locate("YES", "maybe"); }), code::InvalidConversion);
    EXPECT_EQ(errorCode([&] { t.locate("NOFIELD", "1"); }), code::InvalidFieldName);
}

TEST(IndexStructure, AddAndDeleteKeepHeaderBytesAndRefuseWhatTheyMust) {
    dbetest::ScratchDir dir;
    const std::string path = dir.file("K7SOCR.DBF");
    makeTable(path,
              {{"LEV", LogicalType::Char, 1},
               {"NAME", LogicalType::Char, 10},
               {"CODE", LogicalType::Char, 3}},
              {{{"LEV", "2"}, {"NAME", "\xF0-\xED"}, {"CODE", "001"}},
               {{"LEV", "1"}, {"NAME", "a"}, {"CODE", "002"}}},
              {});
    const std::string mdx = dir.file("K7SOCR.MDX");
    // Reads the table file anew on each call, so each check sees what the last structure operation
    // wrote.
    auto byte = [&](size_t off) { return dbetest::readBytes(path).at(off); };
    // After the 32-byte file header come 32-byte field descriptors; these are byte 31 of the third
    // (CODE) and of the first (LEV). As the checks show, that byte is 1 when a tag is on the field
    // alone, and header byte 28 is 1 while the table has its index file.
    const size_t codeFlag = 32 + 2 * 32 + 31, levFlag = 32 + 31;
    EXPECT_EQ(byte(28), 0);
    EXPECT_FALSE(fileExists(mdx));
    Table t;
    t.setTableName(path);
    // A bad expression makes no index file.
    EXPECT_EQ(errorCode([&] { t.addIndex("BAD", "UPPER(NOFIELD)"); }), code::InvalidIndexExpr);
    EXPECT_FALSE(fileExists(mdx));
    EXPECT_EQ(byte(28), 0);
    t.addIndex("CODEX", "CODE");
    EXPECT_TRUE(std::filesystem::exists(mdx));
    EXPECT_EQ(byte(28), 1);
    EXPECT_EQ(byte(codeFlag), 1);
    t.addIndex("LevName", "LEV+UPPER(NAME)");
    EXPECT_EQ(byte(levFlag), 0);
    EXPECT_EQ(errorCode([&] { t.addIndex("codex", "NAME"); }), code::IndexExists);
    EXPECT_EQ(errorCode([&] { t.addIndex("BAD", "LEV+"); }), code::InvalidIndexExpr);
    EXPECT_EQ(t.indexNames(), (std::vector<std::string>{"CODEX", "LEVNAME"}));
    {
        // Read back directly: LEV+UPPER(NAME) puts record 2 (LEV "1") before record 1 (LEV "2"),
        // and a key is LEV followed by NAME upper-cased and padded with blanks to its width of 10.
        auto f = mdx::MdxFile::open(mdx, false);
        ASSERT_EQ(f->tagCount(), 2u);
        EXPECT_EQ(f->tag(1).expression, "LEV+UPPER(NAME)");
        EXPECT_FALSE(f->tag(1).unique || f->tag(1).descending);
        const auto e = f->entries(1);
        ASSERT_EQ(e.size(), 2u);
        EXPECT_EQ(e[0].recno, 2u);
        EXPECT_EQ(e[1].key, "2\xD0-\xCD       ");
    }
    // The file must be free of other users.
    Table other;
    other.setTableName(path);
    // While another Table holds the file open, t's structure changes need exclusive access, and
    // the open table itself may not change its structure.
    other.open();
    EXPECT_EQ(errorCode([&] { t.addIndex("NAMEX", "NAME"); }), code::NeedExclusiveAccess);
    EXPECT_EQ(errorCode([&] { t.deleteIndex("CODEX"); }), code::NeedExclusiveAccess);
    EXPECT_EQ(errorCode([&] { other.addIndex("NAMEX", "NAME"); }), code::TableIsOpen);
    other.close();

    EXPECT_EQ(errorCode([&] { t.deleteIndex("NOSUCH"); }), code::NoSuchIndex);
    t.deleteIndex("codex");
    EXPECT_EQ(byte(codeFlag), 0);
    EXPECT_EQ(byte(28), 1);
    // clearIndexDefs leaves the tags in the file: indexNames still lists LEVNAME, and deleting it,
    // the last tag, removes the index file and clears byte 28.
    t.clearIndexDefs();
    EXPECT_EQ(t.indexNames(), (std::vector<std::string>{"LEVNAME"}));
    t.deleteIndex("LEVNAME");
    EXPECT_FALSE(fileExists(mdx));
    EXPECT_EQ(byte(28), 0);
    EXPECT_TRUE(t.indexNames().empty());
    EXPECT_EQ(errorCode([&] { t.deleteIndex("LEVNAME"); }), code::NoSuchIndex);
    t.setIndexName("LEVNAME");
    // An open naming a missing tag fails and leaves the table closed.
    EXPECT_EQ(errorCode([&] { t.open(); }), code::NoSuchIndex);
    EXPECT_FALSE(t.active());
    t.setIndexName("");
    t.open();
    EXPECT_EQ(t.recordCount(), 2u);
    t.close();

    // Flag 1 without the file: the open fails naming the index file; structure operations
    // still work and make a new one.
    t.addIndex("CODEX", "CODE");
    std::filesystem::remove(mdx);
    // Byte 28 still says there is an index; the refused open must leave the header as it was, and
    // addIndex then makes a new file.
    const auto before = header(path);
    try {
        t.open();
        ADD_FAILURE() << "opened without its index";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), code::NoSuchIndex);
        EXPECT_NE(std::string(e.what()).find("K7SOCR.MDX"), std::string::npos);
    }
    EXPECT_EQ(header(path), before);
    t.addIndex("CODEX", "CODE");
    t.setIndexName("CODEX");
    t.open();
    EXPECT_EQ(walk(t), (std::vector<uint32_t>{1, 2}));
}

TEST(IndexStructure, TagsThisEngineCannotEvaluateAreRefusedNotBroken) {
    dbetest::ScratchDir dir;
    const std::string path = dir.file("foreign.dbf");
    makeTable(path, {{"NAME", LogicalType::Char, 10}}, {{{"NAME", "b"}}, {{"NAME", "a"}}},
              {{"NAMEX", "NAME"}});
    const std::string mdx = dir.file("foreign.mdx");
    {
        // Another program's tag on a function we do not know.
        auto f = mdx::MdxFile::open(mdx, true);
        f->addTag({"SOUNDX", "SOUNDEX(NAME)", "", keys::KeyType::Char, 4, false, false},
                  {{"B000", 1}, {"A000", 2}});
    }
    const auto before = dbetest::readBytes(mdx);
    Table t;
    t.setTableName(path);
    t.setIndexName("SOUNDX");
    // Opening on the unknown tag fails, while other tags work: NAMEX walks "a" (record 2) before
    // "b" (record 1).
    EXPECT_EQ(errorCode([&] { t.open(); }), code::InvalidIndexExpr);
    t.setIndexName("NAMEX");
    t.open();
    EXPECT_EQ(walk(t), (std::vector<uint32_t>{2, 1}));
    // Switching to it is refused too, and NAMEX stays active.
    EXPECT_EQ(errorCode([&] { t.setIndexName("soundx"); }), code::InvalidIndexExpr);
    EXPECT_EQ(t.indexName(), "NAMEX");
    // A change would leave the tag wrong: refused before anything is written.
    t.append();
    t.field("NAME").setAsString("c");
    // A post would need a SOUNDX key for the new record, so it is refused; cancel drops the
    // appended record and the count stays 2.
    EXPECT_EQ(errorCode([&] { t.post(); }), code::InvalidIndexExpr);
    t.cancel();
    EXPECT_EQ(t.recordCount(), 2u);
    t.close();
    // The index file matches the snapshot byte for byte: nothing reached it.
    EXPECT_EQ(dbetest::readBytes(mdx), before);
    // Emptying leaves every tag empty, the unknown one included; the tags stay.
    t.emptyTable();
    auto f = mdx::MdxFile::open(mdx, false);
    ASSERT_EQ(f->tagCount(), 2u);
    EXPECT_TRUE(f->entries(0).empty() && f->entries(1).empty());
    EXPECT_EQ(dbetest::readBytes(path).at(28), 1);
}
