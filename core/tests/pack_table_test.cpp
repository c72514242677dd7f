// Table packing: the messages and classes of a failed pack, and the table object put back as
// it was whatever happens.
#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

#include <filesystem>

#include "dbe/error.h"
#include "installation.h"
#include "pack_table.h"

using namespace dk;
using dktest::Installation;
namespace fs = std::filesystem;

namespace {

// Counts the pack's calls to processMessages and beep, so a test can assert that each happened
// once, never, or a summed number of times across several packs.
struct Host : PackHost {
    int processed = 0, beeps = 0;
    void processMessages() override { ++processed; }
    void beep() override { ++beeps; }
};

// Runs f and returns the class name and message of the EPackError it raises.
std::pair<std::string, std::string> packFailure(const std::function<void()>& f) {
    try {
        f();
    } catch (const EPackError& e) {
        // typeid on the caught reference gives the dynamic type, so the name returned is that of
        // the EPackError subclass actually raised, not of the catch clause's type.
        return {typeid(e).name(), e.what()};
    }
    // Reached only when f returns normally; the empty pair then fails the callers' name
    // comparisons. An exception that is not an EPackError is not caught here and reaches the test.
    return {};
}

}  // namespace

TEST(PackTable, CheckPackResultMessagesAndClasses) {
    Host host;
    EXPECT_NO_THROW(CheckPackResult(0, host));
    EXPECT_EQ(host.beeps, 0);

    // The engine's last error has the result's code: its texts, contexts 3 and 4 empty.
    (void)dbe::Error(dbe::code::NeedExclusiveAccess, {"Table: /d/K1REG.DBF", "in use"});
    // 10253 is 0x280D, the code the class table below maps to EPack_NeedExclAccess; the two
    // non-empty contexts of the last error follow the engine text, each after four spaces, 'Table:
    // /d/K1REG.DBF' then two spaces and 'in use'.
    const auto same = packFailure([&] { CheckPackResult(10253, host); });
    EXPECT_EQ(same.first, typeid(EPack_NeedExclAccess).name());
    EXPECT_EQ(same.second, "Table Pack Error: 10253.  " + dbe::errorText(10253) +
                               "    Table: /d/K1REG.DBF  in use");
    EXPECT_EQ(host.beeps, 1);

    // Another code in the last error: the engine's text for the result.
    (void)dbe::Error(dbe::code::ReadError, {"x"});
    // 0x2728 is 10024 in decimal, which is how the message prints it; the last error's code
    // differs from the result, so its context 'x' does not appear.
    const auto other = packFailure([&] { CheckPackResult(0x2728, host); });
    EXPECT_EQ(other.first, typeid(EPack_NoSuchTable).name());
    EXPECT_EQ(other.second, "Table Pack Error: 10024.  " + dbe::errorText(0x2728));

    // Each result code paired with the class CheckPackResult raises for it; 0x2401 has no class of
    // its own and gets the base EPackError.
    const std::pair<uint16_t, const std::type_info*> classes[] = {
        {0x2104, &typeid(EPack_NoConfigFile)}, {0x2511, &typeid(EPack_DBLimit)},
        {0x2702, &typeid(EPack_InvalidParam)}, {0x2706, &typeid(EPack_InvalidHndl)},
        {0x2707, &typeid(EPack_UnknownTblType)}, {0x271E, &typeid(EPack_UnknownDB)},
        {0x2728, &typeid(EPack_NoSuchTable)},  {0x280D, &typeid(EPack_NeedExclAccess)},
        {0x3001, &typeid(EPack_NotSupported)}, {0x3101, &typeid(EPack_InvalidDBSpec)},
        {0x2401, &typeid(EPackError)},
    };
    for (const auto& [code, type] : classes)
        EXPECT_EQ(packFailure([&] { CheckPackResult(code, host); }).first, type->name()) << code;
    // 1 beep for 10253, 1 for 0x2728 and 11 for the class table make 13; the call with result 0
    // added none.
    EXPECT_EQ(host.beeps, 13);
}

TEST(PackTable, TheTableIsPackedAndPutBackAsItWas) {
    Installation inst;
    inst.createTable("DK_S", "K1REG.DBF", {{"KODREG", dbe::LogicalType::Char, 2}});
    {
        dbe::Table t;
        t.setDatabaseName("DK_S");
        t.setTableName("K1REG");
        t.open();
        for (const char* code : {"01", "02", "03", "04"}) {
            t.append();
            t.field("KODREG").setAsString(code);
            t.post();
        }
        t.first();
        t.deleteRecord();
        t.last();
        t.deleteRecord();
    }
    // full is taken after records 01 and 04 are marked deleted but before any pack, so the first
    // pack must shrink the file below it.
    const auto size = [&] { return fs::file_size(inst.path("DK_S", "K1REG.DBF")); };
    const auto full = size();
    struct Case {
        bool open, exclusive;
    };
    bool first = true;
    // The four combinations of open and exclusive; the same file is packed on every pass, so only
    // the first pass still has deleted records to remove.
    for (const Case c : {Case{false, false}, Case{true, false}, Case{true, true}, Case{false, true}}) {
        SCOPED_TRACE(std::to_string(c.open) + std::to_string(c.exclusive));
        dbe::Table t;
        t.setDatabaseName("DK_S");
        t.setTableName("K1REG");
        t.setExclusive(c.exclusive);
        if (c.open) t.open();
        Host host;
        PackTable(t, host);
        // A successful pack processes messages exactly once and never beeps.
        EXPECT_EQ(host.processed, 1);
        EXPECT_EQ(host.beeps, 0);
        // Whatever state the table object came in with, PackTable must hand it back the same: open
        // or closed, exclusive or shared.
        EXPECT_EQ(t.active(), c.open);
        EXPECT_EQ(t.exclusive(), c.exclusive);
        if (first) {
            EXPECT_LT(size(), full) << "the deleted records are gone";
        }
        first = false;
        // Only a table left shared lets another object open the file; the two survivors remain, 02
        // first.
        if (!c.exclusive) {
            // Shared again: another object can open the file.
            dbe::Table other;
            other.setDatabaseName("DK_S");
            other.setTableName("K1REG");
            other.open();
            EXPECT_EQ(other.recordCount(), 2u);
            other.first();
            EXPECT_EQ(other.field("KODREG").asString(), "02");
        }
    }
}

TEST(PackTable, AFailedPackBeepsRaisesAndRestoresTheTable) {
    Installation inst;
    inst.createTable("DK_S", "K1REG.DBF", {{"KODREG", dbe::LogicalType::Char, 2}});
    for (const bool open : {false, true}) {
        dbe::Table t;
        t.setDatabaseName("DK_S");
        t.setTableName("K1REG");
        // A read-only table makes the engine refuse the pack, which drives PackTable's failure
        // path.
        t.setReadOnly(true);  // the engine refuses to pack it
        if (open) t.open();
        Host host;
        const auto failure = packFailure([&] { PackTable(t, host); });
        EXPECT_NE(failure.second.find("Table Pack Error: "), std::string::npos) << failure.second;
        EXPECT_EQ(host.beeps, 1);
        EXPECT_EQ(t.active(), open);
        // Even after a failed pack the table is back in shared mode, shown by another object
        // opening the file below.
        EXPECT_FALSE(t.exclusive());
        dbe::Table other;
        other.setDatabaseName("DK_S");
        other.setTableName("K1REG");
        EXPECT_NO_THROW(other.open()) << "the file is not held exclusively";
    }
}

TEST(PackTable, AFailedExclusiveReopenRaisesTheEngineErrorAndRestoresTheTable) {
    Installation inst;
    inst.createTable("DK_S", "K1REG.DBF", {{"KODREG", dbe::LogicalType::Char, 2}});
    // holder keeps the file open, so PackTable's exclusive reopen fails before any packing: no
    // messages are processed, nothing beeps, and the engine's own dbe::Error escapes instead of an
    // EPackError.
    dbe::Table holder;  // another user of the file
    holder.setDatabaseName("DK_S");
    holder.setTableName("K1REG");
    holder.open();
    for (const bool open : {false, true}) {
        dbe::Table t;
        t.setDatabaseName("DK_S");
        t.setTableName("K1REG");
        if (open) t.open();
        Host host;
        try {
            PackTable(t, host);
            ADD_FAILURE() << "packed a table in use";
        } catch (const EPackError&) {
            ADD_FAILURE() << "the reopen's error is not a pack error";
        } catch (const dbe::Error& e) {
            EXPECT_NE(e.code(), 0);
        }
        EXPECT_EQ(host.processed, 0);
        EXPECT_EQ(host.beeps, 0);
        EXPECT_EQ(t.active(), open);
        EXPECT_FALSE(t.exclusive());
    }
    // A missing file: the table stays closed and shared.
    dbe::Table missing;
    missing.setDatabaseName("DK_S");
    missing.setTableName("NONE");
    Host host;
    // With no file, the reopen fails and the table object is still left closed and shared.
    EXPECT_THROW(PackTable(missing, host), dbe::Error);
    EXPECT_FALSE(missing.active());
    EXPECT_FALSE(missing.exclusive());
}
