// The numbering of new statements: the wished number when it is free, else the greatest
// whole-number number + 1; the key always greatest + 1; entries that are no whole numbers
// passed over, keys in use never handed out again; the statements table back on its own
// index with its range cancelled. And the number of a new person.
#include "numbering.h"

#include <gtest/gtest.h>

#include "import_fixture.h"

using namespace dkimp;
using namespace imptest;

namespace {

// Svbase32 holding the keys (ID) or numbers (IDDOK), each statement of person 1; open on NOMX
// with a range on person 1.
void fill(dbe::Table& t, const char* field, const std::vector<std::string>& values) {
    t.setDatabaseName("DK_B");
    t.setTableName("Svbase32");
    t.setIndexName("NOMX");
    t.emptyTable();
    t.open();
    for (const std::string& v : values) {
        t.append();
        t.field("NOM").setAsFloat(1);
        t.field(field).setAsString(v);
        t.post();
    }
    t.setRange({"1"}, {"1"});
}

}  // namespace

TEST(Numbering, KeysAreGreatestWholeNumberPlusOneAndNeverInUse) {
    struct Case {
        std::vector<std::string> ids;
        std::string want;
    };
    const Case cases[] = {
        {{}, "        1"},                              // an empty table
        {{"        1"}, "        2"},
        {{"        9", "       10"}, "       11"},      // by value, right-aligned
        {{"        1", "   A"}, "        2"},           // a key that is no number stands last
        {{"ABC"}, "        1"},                         // none is a number: 0 + 1, and it is free
        {{"        1", "ZZZ"}, "        2"},            // never "1" when "1" exists
        {{"        6", "5"}, "        7"},             // "5" stands last: 6 is taken, 7 is free
        {{"        3", " 12 3"}, "        4"},          // an inner blank is no number
        {{"        2", "-5"}, "        3"},             // a sign is no number of the numbering
    };
    Installation inst;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.ids));
        dbe::Table t;
        fill(t, "ID", c.ids);
        EXPECT_EQ(NewSvedId(t), c.want);
        EXPECT_EQ(t.indexName(), "NOMX");
        EXPECT_FALSE(t.rangeActive());
    }
}

TEST(Numbering, TheWishedNumberWhenFreeElseTheGreatestWholeNumberPlusOne) {
    struct Case {
        std::vector<std::string> numbers;
        std::string wished, want;
    };
    const Case cases[] = {
        {{}, "       5", "       5"},                            // an empty table keeps it
        {{"       4"}, "       5", "       5"},                  // free
        {{"       5"}, "       5", "       6"},                  // taken
        {{"       5", "       6"}, "       5", "       7"},
        {{"       5", "      ZZ"}, "       5", "       6"},      // "ZZ" stands last and is passed over
        {{"       5", "       7", "6"}, "       5", "       8"},  // "6" stands last: 7 is taken, 8 free
        {{"A"}, "A", "       1"},
        {{"       1", "A"}, "A", "       2"},                    // never "1" when "1" exists
        {{"      12"}, "12", "12"},                              // another form of 12 is another number
    };
    Installation inst;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.numbers) + " wished " + c.wished);
        dbe::Table t;
        fill(t, "IDDOK", c.numbers);
        EXPECT_EQ(NewIdDok(t, c.wished), c.want);
        EXPECT_EQ(t.indexName(), "NOMX");
        EXPECT_FALSE(t.rangeActive());
    }
}

TEST(Numbering, ANewPersonTakesTheGreatestNumberPlusOne) {
    Installation inst;
    dbe::Table t;
    t.setDatabaseName("DK_B");
    t.setTableName("Spisok32");
    t.setIndexName("NOMX");
    t.open();
    EXPECT_EQ(NewPersonNom(t), 1);
    for (int nom : {7, 30, 5}) {
        t.append();
        t.field("NOM").setAsFloat(nom);
        t.post();
    }
    EXPECT_EQ(NewPersonNom(t), 31);
}
