// The index list: its lines, the substring search and its relation to the table dictionary.
#include "index_list.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "dbe/error.h"
#include "table_dictionary.h"

using namespace dk;

namespace {

// Drops the extension. A name without '.' comes back whole, since rfind gives npos and substr then
// keeps everything.
std::string tableOf(const std::string& file) {
    return file.substr(0, file.rfind('.'));
}

// The field names a key expression refers to (words other than the functions it applies).
std::vector<std::string> fieldsIn(const std::string& expr) {
    std::vector<std::string> out;
    std::string word;
    for (size_t i = 0; i <= expr.size(); ++i) {
        // A '+' after the end flushes the last word like any other separator.
        const char c = i < expr.size() ? expr[i] : '+';
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            word += c;
        } else {
            // A word followed by '(' is a function name and is skipped:
            // "UPPER(FAM+NAME+OTC)+DTOS(DATEROG)" gives FAM, NAME, OTC and DATEROG.
            if (!word.empty() && c != '(') out.push_back(word);
            word.clear();
        }
    }
    return out;
}

}  // namespace

TEST(IndexList, CountsAndStoredLines) {
    const IndexList list = MakeIndexList();
    const auto defs = list.IndexDefs();
    ASSERT_EQ(defs.size(), 42u);
    size_t tags = 0;
    for (const auto& d : defs) tags += d.tags.size();
    EXPECT_EQ(tags, 63u);
    // One header line per entry plus one line per tag: 42 + 63 = 105.
    EXPECT_EQ(list.size(), 105);

    EXPECT_EQ(list.line(0), "DK_B (SPISOK32.DBF) $2 ");
    EXPECT_EQ(list.line(1), "FIOBORN <UPPER(FAM+NAME+OTC)+DTOS(DATEROG)>");
    const int k4nas = list.FindIndexDef("K4NAS");
    // Lines are kept as written, double blank included; the number after '$' equals the five tags
    // read below.
    EXPECT_EQ(list.line(k4nas), "DK_S  (K4NAS.DBF) $5 ");
    const IndexDef e7 = list.EntryAt(k4nas);
    EXPECT_EQ(defs[6].file, "K4NAS.DBF");
    std::vector<std::string> names;
    for (const auto& t : e7.tags) names.push_back(t.name);
    EXPECT_EQ(names, (std::vector<std::string>{"NAMEX", "REGNASX", "REGRAINASX", "REGRTNASX",
                                               "KODRRTNX"}));

    const IndexDef k7 = list.EntryOf("K7SOCR.DBF");
    EXPECT_EQ(k7.alias, "DK_S");
    EXPECT_EQ(k7.tags, (std::vector<TagDef>{{"CODEX", "CODE"}, {"LEVNAME", "LEV+UPPER(NAME)"}}));
    // EntryOf takes a table name without extension and in any case.
    EXPECT_EQ(list.EntryOf("k5uli").tags.at(0).name, "RRTNNMX");
    EXPECT_EQ(list.EntryOf("Doxod22.dbf").tags, (std::vector<TagDef>{{"IDKODX", "ID+KOD"}}));
    EXPECT_EQ(list.EntryOf("SvBase32").tags.at(3), (TagDef{"DSVEDX", "DSVED"}));
}

TEST(IndexList, FindIndexDef) {
    const IndexList list = MakeIndexList();
    struct Row {
        const char* name;
        int line;
    };
    // KD32's header at 83 is followed by one tag line, so KD32_ begins at 85. UPI32 and Kl_ have
    // no entries, and an empty name matches none.
    const Row rows[] = {{"SPISOK32", 0}, {"kd32", 83}, {"KD32_", 85}, {"K7SOCR.DBF", 9},
                        {"UPI32", -1},   {"Kl_", -1},  {"", -1},      {"spisok32.dbf", 0}};
    for (const auto& r : rows) EXPECT_EQ(list.FindIndexDef(r.name), r.line) << r.name;

    // Every table of the list finds its own header, also where its name begins another
    // table's name (KD32 / KD32_, KV32 / KV32_, Doxod22 / Doxod22_, Vicet22 / Vicet22_).
    int header = 0;
    for (const auto& d : list.IndexDefs()) {
        EXPECT_EQ(list.FindIndexDef(tableOf(d.file)), header) << d.file;
        EXPECT_EQ(list.FindIndexDef(d.file), header) << d.file;
        // Each entry spans its header and one line per tag.
        header += 1 + int(d.tags.size());
    }

    try {
        // The -1 from the failed search is used as the line index, and the error names it.
        list.EntryOf("UPI32");
        ADD_FAILURE() << "no error";
    } catch (const dbe::Error& e) {
        EXPECT_EQ(e.code(), dbe::code::OutOfRange);
        EXPECT_STREQ(e.what(), "List index out of bounds (-1)");
    }
    EXPECT_THROW(list.line(list.size()), dbe::Error);
}

TEST(IndexList, MatchesTheTableDictionary) {
    const IndexList list = MakeIndexList();
    std::set<std::string> indexed, described;
    for (const auto& d : list.IndexDefs()) {
        indexed.insert(tableOf(d.file));
        const TableDef* t = FindTableDef(d.file);
        // Tables without a dictionary entry are skipped here and appear in onlyIndexed below.
        if (!t) continue;
        EXPECT_EQ(t->alias, d.alias) << d.file;
        // Every key expression names fields of its table.
        for (const auto& tag : d.tags)
            for (const auto& f : fieldsIn(tag.expression)) {
                bool found = false;
                for (const auto& fd : t->fields) found = found || fd.name == f;
                EXPECT_TRUE(found) << d.file << " " << tag.name << " " << f;
            }
    }
    for (const auto& t : BuiltInTableDefs()) described.insert(t.tableName());
    std::set<std::string> onlyIndexed, onlyDescribed;
    for (const auto& n : indexed)
        if (!described.count(n)) onlyIndexed.insert(n);
    for (const auto& n : described)
        if (!indexed.count(n)) onlyDescribed.insert(n);
    // The sets compare exactly, so the dictionary's table names and the base names of the index
    // files must agree in case.
    EXPECT_EQ(onlyIndexed, (std::set<std::string>{"KD32_", "KDO32_", "KDS32_", "KV32_"}));
    EXPECT_EQ(onlyDescribed, (std::set<std::string>{"KL_", "UPI32"}));
}

TEST(IndexList, CurrentListAndIndexFileNames) {
    EXPECT_FALSE(HasIndexList());
    // With no list built, asking for the current one throws.
    EXPECT_THROW(CurrentIndexList(), dbe::Error);
    {
        // Uses are counted: the outer use and BuildIndexList each hold the list, FreeIndexList
        // gives one back, and the end of this scope gives back the other.
        IndexListUse outer;
        const IndexList& a = BuildIndexList();  // an overlapping use shares the list
        EXPECT_EQ(&a, &outer.list());
        FreeIndexList();
        EXPECT_TRUE(HasIndexList());
        EXPECT_EQ(CurrentIndexList().FindIndexDef("kd32"), 83);
    }
    EXPECT_FALSE(HasIndexList());
    FreeIndexList();  // an unmatched free changes nothing
    EXPECT_FALSE(HasIndexList());

    // The extension is replaced by .MDX, or added when there is none; a second argument gives
    // another extension.
    EXPECT_EQ(IndexFileName("K7SOCR.DBF"), "K7SOCR.MDX");
    EXPECT_EQ(IndexFileName("kd32"), "kd32.MDX");
    EXPECT_EQ(IndexFileName("SPISOK32.dbf", ".mdx"), "SPISOK32.mdx");
}
