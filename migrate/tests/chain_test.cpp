// Each version's chain on a temporary installation of that version: the current tables
// afterwards, the settings record field by field, and the line tables left alone from 2.2w on.
#include <gtest/gtest.h>

#include "converter.h"
#include "fake_host.h"
#include "installation.h"
#include "migration_run.h"
#include "versions_data.h"

using namespace migrtest;

namespace {

// Checks the named fields of each record; the table has exactly these records.
void expectRecords(const Installation& inst, const std::string& table,
                   const std::vector<Row>& want) {
    const auto got = inst.read(table);
    ASSERT_EQ(got.size(), want.size()) << table;
    for (size_t i = 0; i < want.size(); ++i)
        for (const auto& [field, value] : want[i])
            EXPECT_EQ(got[i].at(field), value) << table << " record " << i + 1 << " " << field;
}

class ChainTest : public ::testing::TestWithParam<int> {};

TEST_P(ChainTest, ConvertsTheVersionsTables) {
    const int v = GetParam();
    Installation inst;
    inst.makeCurrentTables();
    inst.append("UPI32.dbf", {upi32AsLeftByGorn()});
    inst.append("Doxod22.dbf", {{{"ID", "      999"}, {"KOD", "9999"}}});
    buildEarlierVersion(inst, v);

    FakeHost host;
    migr::MigrationTables tables;
    migr::Converter c({inst.mainFolder(), v}, host, tables);
    ASSERT_TRUE(migr::RunChain(c, v));
    EXPECT_TRUE(host.questions.empty());

    expectRecords(inst, "SPISOK32", expectedSpisok32(v));
    expectRecords(inst, "SvBase32", expectedSvBase32(v));
    if (v <= migr::kVersion21) {
        expectRecords(inst, "Doxod22",
                      {{{"ID", "      123"},
                        {"KOD", "1010"},
                        {"SUM", "5000"},
                        {"KODSK", "01"},
                        {"SK", "400"}}});
        expectRecords(inst, "Vicet22", {{{"ID", "       77"}, {"KOD", "01"}, {"SUM", "400.5"}}});
        expectRecords(inst, "NH22",
                      {{{"ID", "      123"}, {"NAME", "Квартира; Москва, Лесная 1"}},
                       {{"ID", "        5"}, {"NAME", longNh22Name()}}});
    } else {
        expectRecords(inst, "Doxod22", {{{"ID", "      999"}, {"KOD", "9999"}}});
        EXPECT_TRUE(inst.read("Vicet22").empty());
        EXPECT_TRUE(inst.read("NH22").empty());
    }

    // The rebuilt tables keep their tags, and the tags find the new records.
    for (const char* table : {"SPISOK32", "SvBase32"}) {
        dbe::Table t;
        t.setDatabaseName(inst.base());
        t.setTableName(table);
        t.setIndexName("NomX");
        t.open();
        EXPECT_EQ(t.indexNames().size(), std::string(table) == "SPISOK32" ? 2u : 6u) << table;
        for (const auto& rec : inst.read(table)) {
            ASSERT_TRUE(t.findKey({rec.at("NOM")})) << table << " " << rec.at("NOM");
            EXPECT_EQ(cell(t.field("NOM")), rec.at("NOM"));
        }
    }
    EXPECT_EQ(inst.strays(), std::vector<std::string>{});

    // UPI32 field by field, every field of the current layout
    const auto upi = inst.read("UPI32");
    ASSERT_EQ(upi.size(), 1u);
    for (const auto& [field, value] : expectedUpi32(v, /*wasEmpty=*/false))
        EXPECT_EQ(upi[0].at(field), value) << "UPI32." << field << " version " << v;
}

INSTANTIATE_TEST_SUITE_P(Versions, ChainTest, ::testing::Range(0, migr::kVersionCount));

// An empty UPI32 gets exactly one record; AUTOADR stays empty below 2.3w.
TEST(ConvertUpi, FillsAnEmptySettingsTable) {
    for (int v = 0; v < migr::kVersionCount; ++v) {
        Installation inst;
        inst.makeCurrentTables();
        buildEarlierVersion(inst, v);
        FakeHost host;
        migr::MigrationTables tables;
        migr::Converter c({inst.mainFolder(), v}, host, tables);
        ASSERT_TRUE(c.ConvertUpi(migr::OldSettingsTable(v)));
        const auto upi = inst.read("UPI32");
        ASSERT_EQ(upi.size(), 1u) << v;
        for (const auto& [field, value] : expectedUpi32(v, /*wasEmpty=*/true))
            EXPECT_EQ(upi[0].at(field), value) << "UPI32." << field << " version " << v;
    }
}

}  // namespace
