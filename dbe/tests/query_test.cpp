// Queries: the statements the programs send, run on small tables, and the errors of
// everything else.
#include "dbe/query.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "dbe/config.h"
#include "dbe/cp1251.h"
#include "dbe/database.h"
#include "dbe/error.h"
#include "dbe/table.h"
#include "temp_dir.h"

using namespace dbe;

namespace {

uint16_t errorCode(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.code();
    }
    return 0;
}

std::string w(const char* utf8) {
    return cp1251::fromUtf8(utf8);
}

// Alias DK_S on a scratch folder with spis_d32.dbf and SVB_32.DBF (letter case as found on
// disk varies): FIO C(20), INCL C(1), NOM N(5,0); four records, the third deleted.
class QueryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ofstream(dir.file("dbe.ini")) << "[DK_S]\nPATH=" << dir.path() << "\n";
        config::loadFile(dir.file("dbe.ini"));
        for (const char* file : {"spis_d32.dbf", "SVB_32.DBF"}) {
            Table t;
            t.setTableName(dir.file(file));
            t.createTable({{"FIO", LogicalType::Char, 20},
                           {"INCL", LogicalType::Char, 1},
                           {"NOM", LogicalType::Int16, 5}});
            t.open();
            const char* incl[] = {"", "x", "x", ""};
            for (int i = 0; i < 4; ++i) {
                t.append();
                t.field("FIO").setAsString(w("Иванов") + std::to_string(i));
                t.field("INCL").setAsString(incl[i]);
                t.post();
            }
            t.first();
            t.next();
            t.next();
            t.deleteRecord();
            t.close();
            t.addIndex("INCLX", "INCL+FIO");
        }
    }
    void TearDown() override { config::reset(); }

    static int count(const std::string& sql) {
        Query q;
        q.setDatabaseName("DK_S");
        q.setSql(sql);
        q.open();
        const int n = q.field("QT").asInteger();
        q.close();
        return n;
    }

    dbe::testing::TempDir dir;
};

}  // namespace

TEST_F(QueryTest, StatementsOfThePrograms) {
    struct Step {
        std::string update;  // executed first
        const char* table;
        int counted;         // then SELECT Count(*) Qt From <table> Where Incl <> ""
        std::string stored;  // INCL of the first record after the update
    };
    const Step steps[] = {
        {w("UpDate Spis_D32 Set Incl=\"з\""), "Spis_D32", 3, w("з")},
        {"UpDate Spis_D32 Set Incl=\"\"", "Spis_D32", 0, ""},
        {w("UpDate SvB_32 Set Incl=\"д\""), "SvB_32", 3, w("д")},
        {"UpDate SvB_32 Set Incl=\"\"", "SvB_32", 0, ""},
        // Cut to the field's width; keywords and names in any letter case, blanks anywhere.
        {w("update SPIS_D32 set INCL = \"дз\""), "spis_d32", 3, w("д")},
    };
    Table cursor;  // open on the table all along: sees the values after refresh()
    cursor.setDatabaseName("DK_S");
    cursor.setTableName("Spis_D32");
    cursor.open();
    for (const auto& s : steps) {
        SCOPED_TRACE(s.update);
        Query q;
        q.setDatabaseName("DK_S");
        q.setSql(s.update);
        q.execSql();
        EXPECT_EQ(q.rowsAffected(), 3u);
        EXPECT_EQ(count(std::string("SELECT Count(*) Qt From ") + s.table + " Where Incl <> \"\""),
                  s.counted);
        Table t;
        t.setDatabaseName("DK_S");
        t.setTableName(s.table);
        t.open();
        EXPECT_EQ(t.field("INCL").asString(), s.stored);
        // The tag on the updated field follows: every visible record under its new key.
        Table byIncl;
        byIncl.setDatabaseName("DK_S");
        byIncl.setTableName(s.table);
        byIncl.setIndexName("INCLX");
        byIncl.open();
        std::string keys;
        for (byIncl.first(); !byIncl.eof(); byIncl.next())
            keys += byIncl.field("INCL").asString() + byIncl.field("FIO").asString() + ";";
        EXPECT_EQ(keys,
                  s.stored + w("Иванов0;") + s.stored + w("Иванов1;") + s.stored + w("Иванов3;"));
        if (cp1251::upper(s.table) == "SPIS_D32") {
            cursor.refresh();
            EXPECT_EQ(cursor.field("INCL").asString(), s.stored);
        }
    }
    // The deleted record was left alone.
    Table raw;
    raw.setTableName(dir.file("spis_d32.dbf"));
    raw.open();
    EXPECT_EQ(raw.recordCount(), 3u);
    std::ifstream in(dir.file("spis_d32.dbf"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const size_t headerLen =
        static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
    EXPECT_EQ(bytes.substr(headerLen + 2 * 27, 27),
              std::string("*").append(w("Иванов")) + "2" + std::string(13, ' ') + "x" + std::string(5, ' '));
}

TEST_F(QueryTest, ResultRow) {
    Query q;
    q.setDatabaseName("DK_S");
    q.setSql("select count(*) as Total from SVB_32 where FIO <> \"\"");
    q.open();
    EXPECT_TRUE(q.active());
    EXPECT_EQ(q.fieldCount(), 1);
    EXPECT_EQ(q.field(0).name(), "Total");
    EXPECT_EQ(q.field("TOTAL").asInteger(), 3);
    EXPECT_EQ(q.field("total").asString(), "3");
    EXPECT_EQ(q.recordCount(), 1u);
    EXPECT_FALSE(q.eof());
    q.next();
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.field(0).asInteger(), 3);
    // New text closes the result.
    q.setSql("SELECT COUNT(*) FROM SVB_32 WHERE INCL <> \"\";");
    EXPECT_FALSE(q.active());
    q.open();
    EXPECT_EQ(q.field("COUNT").asInteger(), 1);
}

TEST_F(QueryTest, Errors) {
    struct Case {
        const char* sql;
        bool open;  // open() rather than execSql()
        uint16_t code;
    };
    const Case cases[] = {
        {"DELETE FROM Spis_D32", false, code::SqlSyntax},
        {"UPDATE Spis_D32 SET Incl='x'", false, code::SqlSyntax},
        {"SELECT Count(*) Qt From Spis_D32 Where Incl <> \"x\"", true, code::SqlSyntax},
        {"UPDATE Nothing SET Incl=\"x\"", false, code::NoSuchTable},
        {"SELECT Count(*) Qt From Nothing Where Incl <> \"\"", true, code::NoSuchTable},
        {"UPDATE Spis_D32 SET Inclu=\"x\"", false, code::InvalidFieldName},
        {"SELECT Count(*) Qt From Spis_D32 Where Nom2 <> \"\"", true, code::InvalidFieldName},
        {"UPDATE Spis_D32 SET Nom=\"many\"", false, code::InvalidConversion},
        {"SELECT Count(*) Qt From Spis_D32 Where Incl <> \"\"", false, code::InvalidParam},
        {"UPDATE Spis_D32 SET Incl=\"x\"", true, code::InvalidParam},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        Query q;
        q.setDatabaseName("DK_S");
        q.setSql(c.sql);
        EXPECT_EQ(errorCode([&] { c.open ? q.open() : q.execSql(); }), c.code);
        EXPECT_FALSE(q.active());
    }
    // Nothing was changed by the failed statements.
    EXPECT_EQ(count("SELECT Count(*) Qt From Spis_D32 Where Incl <> \"\""), 1);

    Query q;
    q.setSql("SELECT Count(*) Qt From Spis_D32 Where Incl <> \"\"");
    q.setDatabaseName("NO_SUCH_ALIAS");
    EXPECT_EQ(errorCode([&] { q.open(); }), code::UnknownDatabase);
    q.setDatabaseName("DK_S");
    EXPECT_EQ(errorCode([&] { (void)q.field("QT"); }), code::TableNotOpen);
    q.open();
    EXPECT_EQ(errorCode([&] { (void)q.field("QTY"); }), code::InvalidFieldName);
    // A table held exclusively elsewhere.
    Table ex;
    ex.setDatabaseName("DK_S");
    ex.setTableName("Spis_D32");
    ex.setExclusive(true);
    ex.open();
    q.close();
    EXPECT_EQ(errorCode([&] { q.open(); }), code::TableLocked);
}

// On a connection's name a statement works in its folder and writes at once: a rollback of
// the connection's transaction leaves it.
TEST_F(QueryTest, OnAConnectionOutsideItsTransaction) {
    Database db("dbGorn", "DK_S");
    db.startTransaction();
    Query q;
    q.setDatabaseName("dbGorn");
    q.setSql("UPDATE Spis_D32 SET Incl=\"x\"");
    q.execSql();
    db.rollback();
    EXPECT_EQ(count("SELECT Count(*) Qt From Spis_D32 Where Incl <> \"\""), 3);
}
