// Field values: on-disk forms of every type, conversions, empty values, overflow.
#include <gtest/gtest.h>

#include <cstring>

#include "dbe/cp1251.h"
#include "dbe/error.h"
#include "dbe/formats.h"
#include "dbe/table.h"
#include "table_test_util.h"

using namespace dbe;

namespace {

// Ten fields, one or more per logical type; D, L, I16, I32 and F give no width, so the created
// layout shows the engine's defaults, while SUM, W6, ONE and FL set widths or decimals explicitly.
std::vector<FieldDef> allTypes() {
    return {{"NAME", LogicalType::Char, 12},   {"D", LogicalType::Date},
            {"L", LogicalType::Log},           {"I16", LogicalType::Int16},
            {"I32", LogicalType::Int32},       {"F", LogicalType::Float},
            {"SUM", LogicalType::Float, 9, 2}, {"W6", LogicalType::Int32, 6},
            {"ONE", LogicalType::Int16, 1, 0}, {"FL", LogicalType::Float, 11}};
}

// Returns the field's bytes as they sit in the record, which the rows compare with the exact
// stored form, e.g. "     1.50" for SUM N(9,2).
std::string stored(Field& f) {
    return std::string(f.rawBytes());
}

}  // namespace

// The defaults leave room for the sign: I16 becomes N 6 because "-32768" has 6 characters, and I32
// becomes N 11 because "-2147483648" has 11. F defaults to N 20 with 4 decimals.
TEST(DbfValues, CreatedLayoutIsTheEngineDefaults) {
    dbetest::ScratchDir dir;
    Table t;
    t.setTableName(dir.file("all"));
    t.createTable(allTypes());
    t.open();
    struct Row {
        const char* name;
        char type;
        int width;
        int decimals;
        FieldType value;
    };
    const Row rows[] = {
        {"NAME", 'C', 12, 0, FieldType::String}, {"D", 'D', 8, 0, FieldType::Date},
        {"L", 'L', 1, 0, FieldType::Boolean},    {"I16", 'N', 6, 0, FieldType::Float},
        {"I32", 'N', 11, 0, FieldType::Float},   {"F", 'N', 20, 4, FieldType::Float},
        {"SUM", 'N', 9, 2, FieldType::Float},    {"W6", 'N', 6, 0, FieldType::Float},
        {"ONE", 'N', 1, 0, FieldType::SmallInt}, {"FL", 'N', 11, 0, FieldType::Float}};
    ASSERT_EQ(t.fieldCount(), 10);
    for (int i = 0; i < 10; ++i) {
        Field& f = t.field(i);
        EXPECT_EQ(f.name(), rows[i].name);
        EXPECT_EQ(f.dbfType(), rows[i].type) << rows[i].name;
        EXPECT_EQ(f.size(), rows[i].width) << rows[i].name;
        EXPECT_EQ(f.decimals(), rows[i].decimals) << rows[i].name;
        // File's fields: numbers without decimals up to four digits are 16-bit integers.
        EXPECT_EQ(f.type(), rows[i].value) << rows[i].name;
    }
    // No index was asked for at creation, so the production index flag stays 0.
    EXPECT_EQ(t.productionIndexFlag(), 0);
    EXPECT_EQ(t.languageDriver(), 0xC9);
    // A table just created holds no records, so the cursor is at both ends at once.
    EXPECT_TRUE(t.eof() && t.bof() && t.isEmpty());
}

// Each row sets one field of a new record through one setter, then checks the stored bytes and
// what the field reads back after the table was closed and opened again.
TEST(DbfValues, RoundTripOfEveryTypeWithEdgeValues) {
    dbetest::ScratchDir dir;
    Table t;
    t.setTableName(dir.file("rt"));
    t.createTable(allTypes());
    // Field text is stored single-byte, so the Cyrillic value is converted to Windows-1251 before
    // use; its two leading blanks must survive the round trip.
    const std::string cyr = cp1251::fromUtf8("  Ёлкин-Щука");
    // Chooses which setter a row goes through; Clear calls clear() and so tests emptying without
    // any value.
    enum class How { Text, Float, Int, Date, Bool, Clear };
    // text feeds How::Text rows; number feeds the Float, Int, Date and Bool rows (a day number for
    // dates, nonzero for true); bytes is the expected stored form, asText the expected reading,
    // null the expected isNull().
    struct Row {
        const char* field;
        How how;
        std::string text;
        double number;
        std::string bytes;  // stored
        std::string asText;
        bool null;
    };
    // Each row gets a record of its own, 23 in all. Examples: 16 letters in NAME C(12) keep the
    // first 12; 12.5 into a character field is written with a decimal comma; "1234567890123,5" in
    // F N(20,4) becomes 13 digits, a point and 4 decimals, 18 bytes right-aligned in 20; 12.345
    // into SUM N(9,2) rounds to 12.35; 0.5 into FL N(11,0) stores "1". Date(0) is 30.12.1899 and
    // Date(2958465) is 31.12.9999.
    const Row rows[] = {
        {"NAME", How::Text, cyr, 0, cyr, cyr, false},  // leading blanks kept
        {"NAME", How::Text, "abcdefghijklmnop", 0, "abcdefghijkl", "abcdefghijkl", false},  // cut
        {"NAME", How::Text, "", 0, "            ", "", true},
        {"NAME", How::Float, "", 12.5, "12,5        ", "12,5", false},
        {"D", How::Text, "28.07.2024", 0, "20240728", "28.07.2024", false},
        {"D", How::Date, "", 0, "18991230", "30.12.1899", false},  // zero date is stored
        {"D", How::Clear, "", 0, "        ", "", true},
        {"D", How::Text, "", 0, "        ", "", true},
        {"D", How::Date, "", 2958465, "99991231", "31.12.9999", false},
        {"L", How::Bool, "", 1, "T", "True", false},
        {"L", How::Text, "f", 0, "F", "False", false},
        {"L", How::Clear, "", 0, " ", "", true},
        {"I16", How::Int, "", -32768, "-32768", "-32768", false},
        {"I16", How::Text, "0", 0, "     0", "0", false},
        {"I32", How::Float, "", 2147483647, " 2147483647", "2147483647", false},
        {"I32", How::Text, "-12", 0, "        -12", "-12", false},
        {"F", How::Text, "1234567890123,5", 0, "  1234567890123.5000", "1234567890123,5", false},
        {"F", How::Float, "", -0.00001, "              0.0000", "0", false},  // no "-0"
        {"SUM", How::Text, "12.345", 0, "    12.35", "12,35", false},  // point accepted; rounded
        {"SUM", How::Float, "", -99999.99, "-99999.99", "-99999,99", false},
        {"SUM", How::Clear, "", 0, "         ", "", true},
        {"ONE", How::Int, "", 9, "9", "9", false},
        {"FL", How::Float, "", 0.5, "          1", "1", false},
    };
    t.open();
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.field) + " <- " + r.text + " / " + std::to_string(r.number));
        // A fresh record, so every field but the one this row sets stays blank, which the second
        // loop checks.
        t.append();
        Field& f = t.field(r.field);
        switch (r.how) {
            case How::Text:
                f.setAsString(r.text);
                break;
            case How::Float:
                f.setAsFloat(r.number);
                break;
            case How::Int:
                f.setAsInteger(static_cast<int64_t>(r.number));
                break;
            case How::Date:
                f.setAsDate(Date(static_cast<int32_t>(r.number)));
                break;
            case How::Bool:
                f.setAsBoolean(r.number != 0);
                break;
            case How::Clear:
                f.clear();
                break;
        }
        t.post();
        // The bytes are checked right after post, while the record buffer still holds them; the
        // second loop checks the same bytes read back from the file.
        EXPECT_EQ(stored(f), r.bytes);
    }
    // Closing and reopening makes the second loop read what reached the file rather than the
    // values left in memory.
    t.close();
    t.open();
    // The cursor starts at the first record after open and records come back in append order, so
    // rows and records pair up one to one.
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.field) + " <- " + r.text + " / " + std::to_string(r.number));
        Field& f = t.field(r.field);
        EXPECT_EQ(stored(f), r.bytes);
        EXPECT_EQ(f.asString(), r.asText);
        EXPECT_EQ(f.isNull(), r.null);
        if (r.null) {
            // Empty values read as 0, the zero date and false; text as "".
            EXPECT_EQ(f.asFloat() == 0.0 || f.dbfType() == 'C', true);
            if (f.dbfType() == 'D') {
                EXPECT_EQ(f.asDate(), kZeroDate);
            }
            if (f.dbfType() == 'L') {
                EXPECT_FALSE(f.asBoolean());
            }
        }
        // Every other field of the record stayed blank.
        for (Field* o : t.fields())
            if (o != &f) {
                EXPECT_TRUE(o->isNull()) << o->name();
            }
        t.next();
    }
    EXPECT_TRUE(t.eof());
    // With 23 rows and one record each, the cursor is past the end and recNo() reports the last
    // record, 23.
    EXPECT_EQ(t.recNo(), 23u);
}

// A record with SUM 1.5 and NAME "keep" is posted first; every bad setter must throw and leave
// those values as they were. SUM N(9,2) holds at most "999999.99", so 1000000 would need 10 bytes;
// ONE N(1) cannot take the two characters of "10" or "-1"; W6 cannot take 7 digits.
TEST(DbfValues, ValuesThatDoNotFitRaiseAndLeaveTheRecordAlone) {
    dbetest::ScratchDir dir;
    Table t;
    t.setTableName(dir.file("ov"));
    t.createTable(allTypes());
    t.open();
    t.append();
    t.field("SUM").setAsFloat(1.5);
    t.field("NAME").setAsString("keep");
    t.post();
    struct Row {
        const char* field;
        const char* text;
        uint16_t code;
    };
    const Row rows[] = {{"SUM", "1000000", code::MaxValue},
                        {"SUM", "-100000", code::MaxValue},
                        {"ONE", "10", code::MaxValue},
                        {"ONE", "-1", code::MaxValue},
                        {"W6", "1234567", code::MaxValue},
                        {"SUM", "12x", code::InvalidConversion},
                        {"D", "31.02.2024", code::InvalidConversion},
                        {"D", "2024-01-01", code::InvalidConversion},
                        {"L", "maybe", code::InvalidConversion}};
    // Setters need edit mode, as the last check of this test shows; without edit() every row would
    // fail with NotInEditMode instead.
    t.edit();
    for (const auto& r : rows) {
        try {
            t.field(r.field).setAsString(r.text);
            ADD_FAILURE() << r.field << " took " << r.text;
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), r.code) << r.field << " " << r.text;
            // The table was named "ov", yet the message must carry "ov.dbf", so the engine appends
            // the extension and puts both the field and the file in its error text.
            EXPECT_NE(std::string(e.what()).find(std::string("Field: ") + r.field),
                      std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find("ov.dbf"), std::string::npos) << e.what();
        }
    }
    // Posting after the failed setters writes the record back; the checks after refresh show that
    // only the valid earlier values remain, SUM still in its 9-wide, 2-decimal form.
    t.post();
    t.refresh();
    EXPECT_EQ(std::string(t.field("SUM").rawBytes()), "     1.50");
    EXPECT_EQ(t.field("NAME").asString(), "keep");
    EXPECT_TRUE(t.field("D").isNull());
    // Reading text fields as other types.
    t.edit();
    // A character field whose text reads as a dd.mm.yyyy date can be read through asDate.
    t.field("NAME").setAsString("01.02.2003");
    EXPECT_EQ(formatDate(t.field("NAME").asDate()), "01.02.2003");
    t.field("NAME").setAsString("abc");
    EXPECT_THROW(t.field("NAME").asFloat(), Error);
    // cancel drops both text changes and leaves edit mode, so the next setter has no edit in
    // progress.
    t.cancel();
    // Fields cannot be set outside edit mode.
    try {
        t.field("NAME").setAsString("x");
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), code::NotInEditMode);
    }
}

// assign converts between field types: "123456" into C(4) keeps "1234", 42.4 into N(3,0) gives
// "42", true into a C(1) field gives "T", and 99999 does not fit N(4) and throws, leaving BIG
// blank.
TEST(DbfValues, GenericCopyConvertsAndKeepsEmptyEmpty) {
    dbetest::ScratchDir dir;
    Table a, b;
    a.setTableName(dir.file("a"));
    a.createTable({{"T", LogicalType::Char, 10},
                   {"N", LogicalType::Float, 9, 2},
                   {"D", LogicalType::Date},
                   {"L", LogicalType::Log},
                   {"BIG", LogicalType::Float, 12, 1}});
    b.setTableName(dir.file("b"));
    b.createTable({{"T", LogicalType::Char, 4},
                   {"N", LogicalType::Int32, 3},
                   {"D", LogicalType::Char, 10},
                   {"L", LogicalType::Char, 1},
                   {"BIG", LogicalType::Int16, 4}});
    a.open();
    b.open();
    a.append();
    a.field("T").setAsString("123456");
    a.field("N").setAsFloat(42.4);
    a.field("L").setAsBoolean(true);
    a.field("BIG").setAsFloat(99999);
    a.post();
    b.append();
    // D is filled with junk first so that assigning the empty date must actively blank it instead
    // of merely leaving it untouched.
    b.field("D").setAsString("junk");
    b.field("T").assign(a.field("T"));
    b.field("N").assign(a.field("N"));
    // The empty source date must not be turned into the text of the zero date 30.12.1899.
    b.field("D").assign(a.field("D"));  // empty date stays empty, no zero date
    b.field("L").assign(a.field("L"));
    EXPECT_THROW(b.field("BIG").assign(a.field("BIG")), Error);
    b.post();
    EXPECT_EQ(b.field("T").asString(), "1234");
    EXPECT_EQ(b.field("N").asString(), "42");
    EXPECT_TRUE(b.field("D").isNull());
    EXPECT_EQ(b.field("L").asString(), "T");
    EXPECT_TRUE(b.field("BIG").isNull());
}
