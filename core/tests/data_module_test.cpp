// The data module: its table objects as the program's parts expect them, the opening of the
// four reference tables, and the settings lookup.
#include <gtest/gtest.h>

#include <filesystem>

#include "data_module.h"
#include "dbe/error.h"
#include "index_list.h"
#include "index_tags.h"
#include "installation.h"
#include "table_dictionary.h"

using namespace dk;
using dktest::Installation;
namespace fs = std::filesystem;

namespace {

// Collects the messages the data module reports through its error box. The box captures this, so
// an Errors object must outlive every TdmGORN given its box.
struct Errors {
    std::vector<std::string> shown;
    TdmGORN::ErrorBox box() {
        return [this](const std::exception& e) { shown.push_back(e.what()); };
    }
};

}  // namespace

TEST(DmGorn, TableObjectsAndTheirFieldLists) {
    Installation inst;
    TdmGORN dm;
    // 29 table objects, 21 of them in the import list.
    ASSERT_EQ(dm.tables().size(), 29u);
    EXPECT_EQ(dm.importTables().size(), 21u);
    struct Row {
        const char* object;
        const char* database;
        const char* table;
        const char* index;
        bool readOnly;
        int fields;  // of the fixed list; 0: the file's
    };
    const Row rows[] = {
        {"tbUPI", "DK_B", "Upi32", "", false, 36},         {"tbSpisok", "DK_B", "Spisok32", "FIOBORN", false, 18},
        {"tbSved", "DK_B", "Svbase32", "NOMX", false, 49}, {"tbDoxod", "dbGorn", "DOXOD22", "IDKODX", false, 5},
        {"tbVicet", "dbGorn", "Vicet22", "IDKODX", false, 3}, {"tbNewHome", "dbGorn", "NH22", "IDX", false, 2},
        {"tbKD", "DK_B", "KD32", "IDCODEX", false, 27},    {"tbK5", "DK_B", "K5_32", "IDFLAGX", false, 0},
        {"tbReg", "DK_S", "K1REG", "KODREGX", false, 5},   {"tbTip", "DK_S", "K7SOCR.DBF", "CODEX", false, 0},
        {"tbCountry", "DK_S", "Klstr22", "KODX", true, 0}, {"tbDoc", "DK_S", "Kldoc30", "CODEX", true, 0},
        {"tbDosDoxod", "", "Doxod", "", true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.object);
        dbe::Table* t = dm.findTable(r.object);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->databaseName(), r.database);
        EXPECT_EQ(t->tableName(), r.table);
        EXPECT_EQ(t->indexName(), r.index);
        EXPECT_EQ(t->readOnly(), r.readOnly);
        // Counts the dictionary fields that the module exposes as field objects named by object
        // name plus field name. A table with no dictionary entry counts 0, as does one opened with
        // the file's own fields.
        int declared = 0;
        if (const TableDef* def = FindTableDef(r.table))
            for (const FieldDef& f : def->fields) declared += dm.findField(std::string(r.object) + f.name) != nullptr;
        EXPECT_EQ(declared, r.fields);
    }
    // Field objects by name, typed as the dictionary says.
    EXPECT_EQ(dm.field("tbSpisokADRES").name(), "ADRES");
    // Field names match without regard to case, so both spellings give the same object.
    EXPECT_EQ(&dm.field("tbSpisokNom"), &dm.field("tbSpisokNOM"));
    EXPECT_EQ(dm.field("tbSpisokNOM").type(), dbe::FieldType::Float);
    EXPECT_EQ(dm.field("tbUPIKOLSTR").type(), dbe::FieldType::SmallInt);
    EXPECT_EQ(dm.field("tbUPICOUNTRYREZ").type(), dbe::FieldType::String);
    EXPECT_EQ(dm.field("tbRegYES2INS").type(), dbe::FieldType::Boolean);
    EXPECT_EQ(dm.field("tbDoxodSUM").type(), dbe::FieldType::Float);
    // For a name with no field object, findField returns null while field throws.
    EXPECT_EQ(dm.findField("tbRegPINDEX"), nullptr);
    EXPECT_EQ(dm.findField("tbTipNAME"), nullptr);
    EXPECT_THROW(dm.field("tbNoneX"), dbe::Error);
}

TEST(DmGorn, AMissingReferenceTableIsShownAndTheOnesAfterItStayClosed) {
    Installation inst;
    // All tables are created first, so K1REG is the only one missing.
    inst.createAllTables();
    fs::remove(inst.path("DK_S", "K1REG.DBF"));
    Errors errors;
    TdmGORN dm(errors.box());
    // The failure at K1REG is shown once, and none of the later reference tables opens after it.
    ASSERT_EQ(errors.shown.size(), 1u);
    EXPECT_NE(errors.shown[0].find("K1REG"), std::string::npos) << errors.shown[0];
    EXPECT_FALSE(dm.tbReg.active());
    EXPECT_FALSE(dm.tbTip.active());
    EXPECT_FALSE(dm.tbCountry.active());
    EXPECT_FALSE(dm.tbDoc.active());
}

TEST(DmGorn, TheFourReferenceTablesOpenAndCloseWithTheModule) {
    Installation inst;
    inst.createAllTables();
    const IndexList list = MakeIndexList();
    // The module opens these four with index names set, so their index files are made before it is
    // constructed.
    for (const char* name : {"K1REG", "K7SOCR", "KLSTR22", "KLDOC30"}) {
        dbe::Table t;
        t.setDatabaseName("DK_S");
        t.setTableName(name);
        CreateIndexes(t, list);
    }
    Errors errors;
    {
        TdmGORN dm(errors.box());
        EXPECT_TRUE(errors.shown.empty());
        EXPECT_TRUE(dm.tbReg.active() && dm.tbTip.active() && dm.tbCountry.active() && dm.tbDoc.active());
        // dmGORNDestroy closes the four tables while the object itself stays usable.
        dm.dmGORNDestroy();
        EXPECT_FALSE(dm.tbReg.active() || dm.tbTip.active() || dm.tbCountry.active() || dm.tbDoc.active());
    }
}

TEST(DmGorn, FixedFieldListsMustBeInTheFile) {
    // K1REG with its two further fields opens through tbReg; SPISOK32 without ADRES does not
    // open through tbSpisok. The index plays no part in this, so it is set aside here.
    Installation inst;
    inst.createAllTables();
    fs::remove(inst.path("DK_B", "SPISOK32.DBF"));
    // SPISOK32 is replaced by a file that holds only NOM and FAM.
    inst.createTable("DK_B", "SPISOK32.DBF", {{"NOM", dbe::LogicalType::Int32, 11}, {"FAM", dbe::LogicalType::Char, 25}});
    TdmGORN dm;
    // Closing the reference tables the constructor opened lets tbReg be reopened with its index
    // cleared.
    dm.dmGORNDestroy();
    dm.tbReg.setIndexName("");
    dm.tbSpisok.setIndexName("");
    EXPECT_NO_THROW(dm.tbReg.open());
    // tbReg shows its five fields in the order of its fixed list, NAME first and YES last.
    ASSERT_EQ(dm.tbReg.fieldCount(), 5);
    EXPECT_EQ(dm.tbReg.field(0).name(), "NAME");
    EXPECT_EQ(dm.tbReg.field(4).name(), "YES");
    try {
        dm.tbSpisok.open();
        ADD_FAILURE() << "opened";
    } catch (const dbe::Error& e) {
        // Only FieldListMismatch is accepted; any other dbe::Error code fails the test.
        EXPECT_EQ(e.code(), dbe::code::FieldListMismatch);
    }
    EXPECT_FALSE(dm.tbSpisok.active());
}

TEST(DmGorn, HomeCountryComesFromTheSettingsRecordAndLeavesTheTableAsItWas) {
    Installation inst;
    inst.createAllTables();
    TdmGORN dm;
    // With no record in UPI32 the code is empty rather than an error.
    EXPECT_EQ(dm.homeCountry.HomeCountryCode(), "");  // no record yet
    dm.tbUPI.open();
    dm.tbUPI.append();
    dm.field("tbUPICOUNTRYREZ").setAsString("643");
    dm.tbUPI.post();
    dm.tbUPI.close();
    EXPECT_EQ(dm.homeCountry.HomeCountryCode(), "643");
    EXPECT_FALSE(dm.tbUPI.active());
    dm.tbUPI.open();
    // Reading while tbUPI is open leaves it open for the caller.
    EXPECT_EQ(dm.homeCountry.HomeCountryCode(), "643");
    EXPECT_TRUE(dm.tbUPI.active());
    dm.tbUPI.close();
    EXPECT_TRUE(IsHomeCountry(dm.homeCountry, "643"));
    EXPECT_FALSE(IsHomeCountry(dm.homeCountry, "112"));
    fs::remove(inst.path("DK_B", "UPI32.DBF"));
    // Without the file the lookup throws dbe::Error instead of returning an empty code.
    EXPECT_THROW(dm.homeCountry.HomeCountryCode(), dbe::Error);
}

TEST(DmGorn, ModuleNeedsItsConnection) {
    // No configuration: DK_B is unknown and the module cannot be made.
    dbe::config::reset();
    // Loading a file that does not exist leaves the module no configured DK_B.
    dbe::config::loadFile("/nonexistent/dbe.ini");
    EXPECT_THROW(TdmGORN dm, dbe::Error);
    // Reset again so this configuration is not left in place for the tests that follow.
    dbe::config::reset();
}
