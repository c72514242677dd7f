// Key lookups and ranges by field name, and the data module's reference books that the
// address and document texts read through them.
#include <gtest/gtest.h>

#include "address_text.h"
#include "data_module.h"
#include "dbe/cp1251.h"
#include "dbe/error.h"
#include "index_list.h"
#include "index_tags.h"
#include "installation.h"
#include "person_texts.h"
#include "table_keys.h"

using namespace dk;
using dbe::cp1251::fromUtf8;
using dktest::Installation;

namespace {

void fill(const char* file, const std::vector<std::vector<std::string>>& rows) {
    dbe::Table t;
    t.setDatabaseName("DK_S");
    t.setTableName(file);
    t.open();
    for (const auto& row : rows) {
        t.append();
        for (size_t i = 0; i < row.size(); ++i) t.field(static_cast<int>(i)).setAsString(fromUtf8(row[i]));
        t.post();
    }
    t.close();
    CreateIndexes(t, MakeIndexList());
}

// The reference tables of the data module with a few rows and their index tags.
void makeReferenceBooks(const Installation& inst) {
    inst.createAllTables();
    fill("K1REG.DBF", {{"Москва", "103", "77"}, {"Московская", "101", "50"}, {"Байконур", "999", "99"},
                       {"", "101", "05"}});
    fill("K7SOCR.DBF", {{"1", "обл", "101"}, {"1", "г", "103"}, {"3", "г", "301"}, {"2", "р-н", "201"}});
    fill("KLDOC30.DBF", {{"21", "Паспорт", "", "99 99 999999"}, {"01", "Паспорт гражданина СССР", "", "R-XX 999999"},
                         {"07", "Военный билет", "", ""}});
    fill("KLSTR22.DBF", {});
}

}  // namespace

TEST(TableKeys, LookupByKeyKeepsTheTablesIndexAndStaysOnAHit) {
    Installation inst;
    makeReferenceBooks(inst);
    dbe::Table tip;
    tip.setDatabaseName("DK_S");
    tip.setTableName("K7SOCR.DBF");
    tip.setIndexName("CODEX");
    tip.open();
    struct Row {
        const char* index;
        std::vector<KeyField> keys;
        int fieldNo;
        const char* result;  // "" for a miss
    };
    const Row rows[] = {
        {"CODEX", {{"CODE", "301"}}, 1, "г"},
        {"CODEX", {{"CODE", "302"}}, 1, ""},
        // A two-field key given in another order than the index's, the name already upper-cased.
        {"LEVNAME", {{"NAME", fromUtf8("Г")}, {"LEV", "3"}}, 2, "301"},
        {"LEVNAME", {{"LEV", "1"}, {"NAME", fromUtf8("Г")}}, 2, "103"},
        {"LEVNAME", {{"LEV", "2"}}, 2, "201"},  // the leading field only
        {"LEVNAME", {{"LEV", "4"}}, 2, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.index) + " " + r.keys[0].value);
        tip.first();
        const uint32_t before = tip.recNo();
        const std::string result = LookupByKey(tip, r.index, r.keys, r.fieldNo);
        EXPECT_EQ(result, fromUtf8(r.result));
        EXPECT_EQ(tip.indexName(), "CODEX");
        if (*r.result)
            EXPECT_EQ(tip.field(r.fieldNo).asString(), result);
        else
            EXPECT_EQ(tip.recNo(), before);
    }
    // Names the callers must get right: a field that is not a leading key field, no index.
    EXPECT_THROW(LookupByKey(tip, "LEVNAME", {{"NAME", "X"}}, 0), dbe::Error);
    EXPECT_THROW(LookupByKey(tip, "CODEX", {{"LEV", "1"}}, 0), dbe::Error);
    EXPECT_THROW(LookupByKey(tip, "NOSUCH", {{"CODE", "101"}}, 0), dbe::Error);
    EXPECT_EQ(tip.indexName(), "CODEX");
}

TEST(TableKeys, SetTableRangeByFieldNames) {
    Installation inst;
    makeReferenceBooks(inst);
    dbe::Table tip;
    tip.setDatabaseName("DK_S");
    tip.setTableName("K7SOCR.DBF");
    tip.setIndexName("LEVNAME");
    tip.open();
    auto codes = [&] {
        std::string s;
        for (tip.first(); !tip.eof(); tip.next()) s += tip.field("CODE").asString() + " ";
        return s;
    };
    SetTableRange(tip, {{"LEV", "1", "2"}});
    EXPECT_EQ(codes(), "103 101 201 ");
    SetTableRange(tip, {{"NAME", fromUtf8("Г"), fromUtf8("Г")}, {"LEV", "1", "1"}});
    EXPECT_EQ(codes(), "103 ");
    SetTableRange(tip, {{"NAME", fromUtf8("Г"), fromUtf8("Г")}, {"LEV", "1", "3"}});
    EXPECT_EQ(codes(), "103 101 201 301 ");  // one key from "1Г" to "3Г": ОБЛ and Р-Н lie between
    tip.cancelRange();
    EXPECT_EQ(codes(), "103 101 201 301 ");
    EXPECT_THROW(SetTableRange(tip, {}), dbe::Error);
}

TEST(TableKeys, TheDataModulesBooksReadTheReferenceTables) {
    Installation inst;
    makeReferenceBooks(inst);
    TdmGORN dm;
    struct Region {
        const char *code, *name;
    };
    for (const Region& r : {Region{"77", "Москва  г"}, Region{"50", "Московская  обл"}, Region{"99", "Байконур  "},
                            Region{"05", ""}, Region{"00", ""}})
        EXPECT_EQ(GetRegionName(dm.addresses, r.code), fromUtf8(r.name)) << r.code;
    EXPECT_EQ(dm.tbReg.indexName(), "KODREGX");
    EXPECT_EQ(dm.tbTip.indexName(), "CODEX");

    struct Document {
        const char *code, *number, *text;
    };
    for (const Document& d : {Document{"21", "45 01 123456", " Паспорт № 45 01 123456"},
                              Document{"01", "IV-МЮ 123456", " Паспорт гражданина СССР сер. № IV-МЮ 123456"},
                              Document{"07", "1", " Военный билет № 1"}, Document{"55", "12", "  № 12"},
                              Document{"", "12", ""}})
        EXPECT_EQ(GetDocumentText(dm.documents, d.code, fromUtf8(d.number)), fromUtf8(d.text)) << d.code;

    // Closed by the data service: the texts fail with the engine's error.
    dm.dmGORNDestroy();
    EXPECT_THROW(GetRegionName(dm.addresses, "77"), dbe::Error);
    EXPECT_THROW(GetDocumentText(dm.documents, "21", "1"), dbe::Error);
}
