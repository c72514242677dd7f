// A bookmark of one cursor taken over by another cursor on the same file (a grid reads rows
// through a cursor of its own and moves the window's table to the row chosen).
#include <gtest/gtest.h>

#include "dbe/error.h"
#include "dbe/table.h"
#include "temp_dir.h"

namespace {

void makeTable(const std::string& path, int rows) {
    dbe::Table t;
    t.setTableName(path);
    t.createTable({{"NAME", dbe::LogicalType::Char, 10}});
    t.open();
    for (int i = 1; i <= rows; ++i) {
        t.append();
        t.field("NAME").setAsString(std::string("n").append(std::to_string(i)));
        t.post();
    }
}

TEST(AdoptBookmark, OnlyBetweenOpenCursorsOfOneFileAndOrder) {
    dbe::testing::TempDir dir;
    makeTable(dir.file("a.dbf"), 5);
    makeTable(dir.file("b.dbf"), 5);
    dbe::Table reader, main, other;
    for (auto [t, name] : {std::pair{&reader, "a.dbf"}, {&main, "a.dbf"}, {&other, "b.dbf"}}) {
        t->setTableName(dir.file(name));
        t->open();
    }
    reader.last();
    reader.prior();
    const dbe::Bookmark b = reader.bookmark();

    const dbe::Bookmark adopted = main.adoptBookmark(reader, b);
    ASSERT_TRUE(adopted.valid());
    main.gotoBookmark(adopted);
    EXPECT_EQ(main.field("NAME").asString(), "n4");
    EXPECT_THROW(main.gotoBookmark(b), dbe::Error) << "the reader's own bookmark stays its own";

    EXPECT_FALSE(other.adoptBookmark(reader, b).valid()) << "another file";
    EXPECT_FALSE(main.adoptBookmark(other, b).valid()) << "not made by the source";
    reader.close();
    reader.open();
    EXPECT_FALSE(main.adoptBookmark(reader, b).valid()) << "made before the source reopened";
    main.close();
    EXPECT_FALSE(main.adoptBookmark(reader, reader.bookmark()).valid()) << "closed cursor";
}

}  // namespace
