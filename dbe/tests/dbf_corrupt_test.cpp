// Broken and foreign files: every damaged header gives a clear engine error and the file is
// left as it was; a file that holds fewer records than its count is refused as corrupt (unless
// the writer mark of an interrupted write says why, and the recovery repairs it).
#include <gtest/gtest.h>

#include <functional>

#include "dbe/error.h"
#include "dbe/table.h"
#include "table_test_util.h"

using namespace dbe;

namespace {

// NAME C(10), N N(5,0); records "one" 1, "two" 2, "three" 3. Header 97 bytes, records 16.
std::vector<uint8_t> validTable(const dbetest::ScratchDir& dir) {
    Table t;
    t.setTableName(dir.file("base.dbf"));
    t.createTable({{"NAME", LogicalType::Char, 10}, {"N", LogicalType::Int16, 5}});
    t.open();
    const char* names[] = {"one", "two", "three"};
    for (int i = 0; i < 3; ++i) {
        t.append();
        t.field("NAME").setAsString(names[i]);
        t.field("N").setAsInteger(i + 1);
        t.post();
    }
    t.close();
    return dbetest::readBytes(dir.file("base.dbf"));
}

// Opens the file and reads every field of every record; the engine error code or 0.
uint16_t openAndScan(const std::string& path, uint32_t* visible = nullptr) {
    try {
        Table t;
        t.setTableName(path);
        t.open();
        uint32_t n = 0;
        for (t.first(); !t.eof(); t.next(), ++n)
            for (Field* f : t.fields()) (void)f->asString();
        if (visible) *visible = n;
        return 0;
    } catch (const Error& e) {
        return e.code();
    }
}

}  // namespace

TEST(DbfCorrupt, DamagedHeadersAreRefusedAndLeftUntouched) {
    dbetest::ScratchDir dir;
    const std::vector<uint8_t> good = validTable(dir);
    ASSERT_EQ(good.size(), 97u + 3 * 16 + 1);
    using Edit = std::function<void(std::vector<uint8_t>&)>;
    struct Row {
        const char* what;
        Edit edit;
        uint16_t code;
    };
    const Row rows[] = {
        {"empty file", [](auto& b) { b.clear(); }, code::HeaderCorrupt},
        {"cut inside the header", [](auto& b) { b.resize(20); }, code::HeaderCorrupt},
        {"cut inside the descriptors", [](auto& b) { b.resize(60); }, code::HeaderCorrupt},
        {"level 7 table", [](auto& b) { b[0] = 0x04; }, code::UnknownTableType},
        {"text file",
         [](auto& b) {
             std::string s = "Hello, this is not a table at all, really.";
             b.assign(s.begin(), s.end());
         },
         code::UnknownTableType},
        {"header length beyond the file",
         [](auto& b) {
             b[8] = 0xFF;
             b[9] = 0x7F;
         },
         code::HeaderCorrupt},
        {"header length without a field",
         [](auto& b) {
             b[8] = 32;
             b[9] = 0;
         },
         code::HeaderCorrupt},
        {"record length not the fields' sum", [](auto& b) { b[10] = 17; }, code::HeaderCorrupt},
        {"record length 0",
         [](auto& b) {
             b[10] = 0;
             b[11] = 0;
         },
         code::HeaderCorrupt},
        {"field width 0", [](auto& b) { b[32 + 16] = 0; }, code::HeaderCorrupt},
        {"decimals not below the width", [](auto& b) { b[64 + 17] = 5; }, code::HeaderCorrupt},
        {"date field 9 wide",
         [](auto& b) {
             b[64 + 11] = 'D';
             b[64 + 16] = 9;
             b[64 + 17] = 0;
         },
         code::HeaderCorrupt},
        {"logical field 5 wide",
         [](auto& b) {
             b[64 + 11] = 'L';
             b[64 + 17] = 0;
         },
         code::HeaderCorrupt},
        {"field without a name", [](auto& b) { b[32] = 0; }, code::HeaderCorrupt},
        {"name with control bytes", [](auto& b) { b[33] = 0x07; }, code::HeaderCorrupt},
        {"no type letter", [](auto& b) { b[64 + 11] = 0; }, code::HeaderCorrupt},
        {"terminator missing", [](auto& b) { b[96] = 'X'; }, code::HeaderCorrupt},
        {"encrypted", [](auto& b) { b[15] = 1; }, code::NotSupported},
    };
    for (const auto& r : rows) {
        std::vector<uint8_t> bytes = good;
        r.edit(bytes);
        const std::string path = dir.file("bad.dbf");
        dbetest::writeBytes(path, bytes);
        EXPECT_EQ(openAndScan(path), r.code) << r.what;
        EXPECT_EQ(dbetest::readBytes(path), bytes) << r.what << ": the file was changed";
    }
}

// Field names padded with blanks instead of zeros (some writers do so) read as the names.
TEST(DbfCorrupt, FieldNamesPaddedWithBlanksRead) {
    dbetest::ScratchDir dir;
    std::vector<uint8_t> bytes = validTable(dir);
    for (size_t i = 32 + 4; i < 32 + 11; ++i) bytes[i] = ' ';  // "NAME" + 7 blanks
    for (size_t i = 64 + 1; i < 64 + 11; ++i) bytes[i] = ' ';  // "N" + 10 blanks
    const std::string path = dir.file("padded.dbf");
    dbetest::writeBytes(path, bytes);
    Table t;
    t.setTableName(path);
    t.open();
    std::vector<std::string> names;
    for (Field* f : t.fields()) names.push_back(f->name());
    EXPECT_EQ(names, (std::vector<std::string>{"NAME", "N"}));
    t.last();
    EXPECT_EQ(t.field("NAME").asString(), "three");
    EXPECT_EQ(t.field("N").asInteger(), 3);
    t.close();
    EXPECT_EQ(dbetest::readBytes(path), bytes);
}

TEST(DbfCorrupt, ACountBeyondTheRecordsIsRefusedAsCorrupt) {
    dbetest::ScratchDir dir;
    const std::vector<uint8_t> good = validTable(dir);
    struct Row {
        const char* what;
        size_t keep;       // bytes kept
        uint32_t count;    // count written into the header
        bool writerMark;   // an interrupted writer's mark lies beside
        uint16_t code;     // of the open
        uint32_t visible;  // records read when it opens
    };
    const Row rows[] = {
        {"count 1000, three records", good.size(), 1000, false, code::FileCorrupt, 0},
        {"cut in the third record", 97 + 2 * 16 + 5, 3, false, code::FileCorrupt, 0},
        {"cut after the second record", 97 + 2 * 16, 3, false, code::FileCorrupt, 0},
        {"count 0xFFFFFFFF", good.size(), 0xFFFFFFFF, false, code::FileCorrupt, 0},
        {"no end mark (dBase for DOS)", good.size() - 1, 3, false, 0, 3},
        {"count below the records", good.size(), 1, false, 0, 1},
        // an interrupted write: the recovery counts the complete records
        {"cut in the third record, writer mark", 97 + 2 * 16 + 5, 3, true, 0, 2},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        dbetest::ScratchDir one;
        std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<long>(r.keep));
        for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(r.count >> (8 * i));
        const std::string path = one.file("short.dbf");
        dbetest::writeBytes(path, bytes);
        if (r.writerMark) dbetest::writeBytes(one.file("short.dbf.wr-1-2-3"), {});
        uint32_t visible = 0;
        ASSERT_EQ(openAndScan(path, &visible), r.code);
        if (r.code) {
            EXPECT_EQ(dbetest::readBytes(path), bytes) << "the file was changed";
            try {
                Table t;
                t.setTableName(path);
                t.open();
            } catch (const Error& e) {
                EXPECT_NE(std::string(e.what()).find("Corrupt table"), std::string::npos)
                    << e.what();
                EXPECT_NE(std::string(e.what()).find("only " + std::to_string((r.keep - 97) / 16)),
                          std::string::npos)
                    << e.what();
            }
            continue;
        }
        EXPECT_EQ(visible, r.visible);
        // An append continues after the last record and sets the count right.
        Table t;
        t.setTableName(path);
        t.open();
        t.append();
        t.field("NAME").setAsString("new");
        t.post();
        EXPECT_EQ(t.recNo(), r.visible + 1);
        t.close();
        const auto after = dbetest::readBytes(path);
        const uint32_t stored =
            after[4] | (after[5] << 8) | (after[6] << 16) | (uint32_t(after[7]) << 24);
        EXPECT_EQ(stored, r.visible + 1);
        const size_t end = 97 + (r.visible + 1) * 16;
        ASSERT_GE(after.size(), end + 1);
        EXPECT_EQ(after[end], 0x1A);
        EXPECT_EQ(std::string(after.begin() + end - 16, after.begin() + end - 5), " new       ");
    }
}

// Every single header byte set to a few hostile values: opening and reading all records ends
// with success or an engine error, never a crash or a read out of bounds (run under ASan).
TEST(DbfCorrupt, EveryHeaderByteMutatedOpensOrFailsCleanly) {
    dbetest::ScratchDir dir;
    const std::vector<uint8_t> good = validTable(dir);
    const std::string path = dir.file("mut.dbf");
    for (size_t i = 0; i < 97; ++i)
        for (uint8_t v : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x0D), uint8_t(0x20)}) {
            std::vector<uint8_t> bytes = good;
            bytes[i] = v;
            dbetest::writeBytes(path, bytes);
            (void)openAndScan(path);
        }
}
