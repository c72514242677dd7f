// An independent reader walks the tags of a table indexed and changed through Table: Perl's
// XBase module (Debian libdbd-xbase-perl) must see the records in our index order.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>

#include "dbe/table.h"
#include "table_test_util.h"

using namespace dbe;

// commandOutput must return exactly "1", which happens only when perl runs and loads the XBase
// module; stderr goes to /dev/null, so any other outcome gives other text and the test is skipped
// rather than failed.
TEST(IndexPerl, PerlXBaseWalksTheTagsOfATableWeIndexedAndChanged) {
    if (dbetest::commandOutput("perl -MXBase -e 'print 1' 2>/dev/null") != "1")
        GTEST_SKIP() << "perl XBase module not installed";
    dbetest::ScratchDir dir;
    const std::string path = dir.file("people.dbf");
    Table t;
    t.setTableName(path);
    t.createTable({{"NAME", LogicalType::Char, 30},
                   {"KOD", LogicalType::Char, 4},
                   {"NOM", LogicalType::Int32}});
    // A fixed seed makes the names, keys and edit positions the same on every run, so a difference
    // from the reader can be reproduced.
    std::mt19937 rng(11);
    t.open();
    for (int i = 0; i < 400; ++i) {  // half built in bulk, half maintained record by record
        // At the 200th record the table is closed so addIndex builds both tags from the records
        // already present; the appends after reopening update the tags one post at a time.
        if (i == 200) {
            t.close();
            t.addIndex("NAMEX", "NAME+KOD");
            t.addIndex("NOMX", "NOM");
            t.open();
        }
        t.append();
        t.field("NAME").setAsString("NAME" + std::to_string(rng() % 97));
        t.field("KOD").setAsString(std::to_string(rng() % 10));
        t.field("NOM").setAsInteger(int(rng() % 2000) - 1000);
        t.post();
    }
    for (int i = 0; i < 100; ++i) {  // edits move keys around
        t.setIndexName(i % 2 ? "NOMX" : "NAMEX");
        t.first();
        for (uint32_t k = rng() % 300; k > 0; --k) t.next();
        t.edit();
        t.field("NAME").setAsString("MOVED" + std::to_string(rng() % 50));
        t.field("NOM").setAsInteger(int(rng() % 5000));
        t.post();
    }
    for (const char* tag : {"NAMEX", "NOMX"}) {
        SCOPED_TRACE(tag);
        t.setIndexName(tag);
        std::ostringstream want;
        for (t.first(); !t.eof(); t.next()) want << t.recNo() << '\n';
        // last_fetched counts from zero, so the script prints it plus one to match recNo; stderr
        // is joined to stdout so a Perl error shows up in the compared text.
        const std::string script =
            "my $t = XBase->new(q{" + path +
            "}) or die XBase->errstr;"
            "my $c = $t->prepare_select_with_index([q{" +
            dir.file("people.mdx") + "}, q{" + tag +
            "}], q{NAME}) or die $t->errstr;"
            "while (my @r = $c->fetch) { print $c->last_fetched + 1, qq{\\n} }";
        EXPECT_EQ(dbetest::commandOutput("perl -MXBase -e '" + script + "' 2>&1"), want.str());
    }
}
