// dkgen's KLADR classifier: the national files' layout, each region's records together and
// opened by its region record, Cyrillic abbreviations with "ДОМ" among the streets, and the
// same bytes for the same options.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "arguments.h"
#include "classifier_writer.h"
#include "database_writer.h"
#include "dbe/cp1251.h"
#include "dbe/table.h"
#include "reference_books.h"
#include "scratch.h"

using namespace dkgen;
using dkgentest::Scratch;
using dkgentest::bytesOf;
namespace fs = std::filesystem;

// With three regions, 600 KLADR records and 900 STREET records, this checks the field layout and
// that each region's records are contiguous. It also checks that each KLADR region opens with its
// own record, counts house and Cyrillic entries, and requires identical bytes on a rerun.
TEST(DkgenClassifier, FilesOfTheNationalLayout) {
    Scratch dir;
    ClassifierOptions o;
    o.kladrRecords = 600;
    o.streetRecords = 900;
    o.regions = 3;
    const ClassifierCounts n = WriteClassifier(dir.path, o);
    EXPECT_EQ(n.kladr, 600u);
    EXPECT_EQ(n.street, 900u);

    struct File {
        const char* name;
        std::vector<std::pair<std::string, int>> fields;
        uint64_t records;
    };
    // Lists each field's name and width in file order. CODE is the third entry, whose width the
    // loop below expects.
    const File files[] = {
        {"KLADR", {{"NAME", 40}, {"SOCR", 10}, {"CODE", 13}, {"INDEX", 6}, {"GNINMB", 4}, {"UNO", 4}, {"OCATD", 11}, {"STATUS", 1}}, 600},
        {"STREET", {{"NAME", 40}, {"SOCR", 10}, {"CODE", 17}, {"INDEX", 6}, {"GNINMB", 4}, {"UNO", 4}, {"OCATD", 11}}, 900},
    };
    const std::string house = dbe::cp1251::fromUtf8("ДОМ");
    for (const File& f : files) {
        SCOPED_TRACE(f.name);
        dbe::Table t;
        t.setDatabaseName(dir.path);
        t.setTableName(f.name);
        t.open();
        ASSERT_EQ(t.fieldCount(), static_cast<int>(f.fields.size()));
        for (size_t i = 0; i < f.fields.size(); ++i) {
            EXPECT_EQ(t.field(static_cast<int>(i)).name(), f.fields[i].first);
            EXPECT_EQ(t.field(static_cast<int>(i)).size(), f.fields[i].second);
            EXPECT_EQ(t.field(static_cast<int>(i)).type(), dbe::FieldType::String);
        }
        EXPECT_EQ(t.recordCount(), f.records);
        std::string lastRegion;
        std::set<std::string> regions;
        int houses = 0, longNames = 0, cyrillic = 0;
        for (t.first(); !t.eof(); t.next()) {
            const std::string code = t.field("CODE").asString();
            // KLADR codes are 13 characters and STREET codes are 17.
            ASSERT_EQ(code.size(), static_cast<size_t>(f.fields[2].second));
            const std::string region = code.substr(0, 2);
            if (region != lastRegion) {
                // A region that appears again after another region would mean its records were
                // split.
                EXPECT_FALSE(regions.count(region)) << "region " << region << " split";
                // Only KLADR has 600 records with these options, so this condition selects that
                // file.
                if (f.records == 600) {
                    // Characters 2 to 10 of the code being all zero mark the region's own record.
                    EXPECT_EQ(code.substr(2, 9), "000000000");  // the region record first
                }
                regions.insert(region);
                lastRegion = region;
            }
            const std::string socr = t.field("SOCR").asString();
            if (socr == house) ++houses;
            const std::string name = t.field("NAME").asString();
            if (name.size() > 30) ++longNames;
            // Bytes from 0xC0 up are Windows-1251 Cyrillic letters, so every KLADR name must start
            // with one.
            if (!name.empty() && static_cast<unsigned char>(name[0]) >= 0xC0) ++cyrillic;
        }
        EXPECT_EQ(regions, (std::set<std::string>{"01", "02", "03"}));
        if (f.records == 900) {
            // With these options exactly 150 of the 900 STREET records carry the house
            // abbreviation, and KLADR carries none.
            EXPECT_EQ(houses, 150);
        } else {
            EXPECT_EQ(houses, 0);
            EXPECT_GT(longNames, 0);
            EXPECT_EQ(cyrillic, 600);
        }
    }
    // The same options give the same files.
    Scratch again;
    WriteClassifier(again.path, o);
    // Bytes 1 to 3 of a DBF header are the years since 1900, the month and the day. The writer
    // puts the fixed kHeader date there, so the file bytes do not depend on the day they are
    // written.
    const std::string fixedDate = {char(kHeaderYear - 1900), char(kHeaderMonth), char(kHeaderDay)};
    for (const char* name : {"KLADR.dbf", "STREET.dbf"}) {
        const std::string bytes = bytesOf(fs::path(dir.path) / name);
        EXPECT_EQ(bytes, bytesOf(fs::path(again.path) / name)) << name;
        EXPECT_EQ(bytes.substr(1, 3), fixedDate) << name << ": the header date of any day";
    }
}

// The demo installation's classifier against its reference books: the import skips records of
// a region K1REG lacks, and every abbreviation it does not find at its level in K7SOCR it adds.
TEST(DkgenClassifier, RegionsAndAbbreviationsAreInTheReferenceBooks) {
    Scratch dir;
    ClassifierOptions o;
    o.kladrRecords = 300;
    o.streetRecords = 1800;
    o.regions = 3;
    WriteClassifier(dir.path, o);

    // K1REG maps each region code to its type TIP, which is the CODE of a level-one abbreviation
    // in K7SOCR.
    std::map<std::string, std::string> regionTip;
    for (const Row& r : RegionRows()) regionTip[r.text("KODREG")] = r.text("TIP");
    std::set<std::pair<std::string, std::string>> socr;  // level, upper-cased name
    std::map<std::string, std::string> levelOneName;      // code -> name
    for (const Row& r : AbbreviationRows()) {
        socr.insert({r.text("LEV"), dbe::cp1251::upper(r.text("NAME"))});
        if (r.text("LEV") == "1") levelOneName[r.text("CODE")] = r.text("NAME");
    }
    // The level of a record as the import decides it from its code.
    const auto levelOf = [](const std::string& code, bool street) -> std::string {
        // For example, "0100200000000" has "002" in characters 2 to 4 and zeros after it, so it is
        // level 2. Any nonzero group in characters 8 to 10 makes level 4.
        if (street) return "5";
        if (code.substr(8, 3) != "000") return "4";
        if (code.substr(5, 3) != "000") return "3";
        if (code.substr(2, 3) != "000") return "2";
        return "1";
    };
    const std::string house = dbe::cp1251::fromUtf8("ДОМ");
    for (const char* name : {"KLADR", "STREET"}) {
        SCOPED_TRACE(name);
        const bool street = std::string(name) == "STREET";
        dbe::Table t;
        t.setDatabaseName(dir.path);
        t.setTableName(name);
        t.open();
        std::set<std::string> regions, levels, missing;
        for (t.first(); !t.eof(); t.next()) {
            const std::string code = t.field("CODE").asString(), abbr = t.field("SOCR").asString();
            const std::string region = code.substr(0, 2);
            ASSERT_TRUE(regionTip.count(region)) << "region " << region << " not in K1REG";
            regions.insert(region);
            // House records in STREET are left out of the level check.
            if (street && dbe::cp1251::upper(abbr) == house) continue;
            const std::string level = levelOf(code, street);
            levels.insert(level);
            // A region's own record must carry exactly the level-one abbreviation that its K1REG
            // type names.
            if (level == "1")
                EXPECT_EQ(abbr, levelOneName[regionTip[region]]) << "region " << region;
            else if (!socr.count({level, dbe::cp1251::upper(abbr)}))
                missing.insert(level + " " + dbe::cp1251::toUtf8(abbr));
        }
        EXPECT_EQ(missing, std::set<std::string>{}) << "abbreviations (level, name) not in K7SOCR";
        EXPECT_EQ(regions, (std::set<std::string>{"01", "02", "03"}));
        // STREET records are all level 5, and KLADR must contain records at every level from 1 to
        // 4.
        const std::set<std::string> wantLevels = street ? std::set<std::string>{"5"} : std::set<std::string>{"1", "2", "3", "4"};
        EXPECT_EQ(levels, wantLevels);
    }
}

TEST(DkgenClassifier, CommandLine) {
    const Arguments a = ParseArguments({"--kladr", "/tmp/k", "--kladr-records", "10", "--street-records", "20",
                                        "--kladr-regions", "3", "--seed", "7"});
    EXPECT_EQ(a.kladrDir, "/tmp/k");
    EXPECT_TRUE(a.baseDir.empty());
    EXPECT_EQ(a.classifier.kladrRecords, 10u);
    EXPECT_EQ(a.classifier.streetRecords, 20u);
    EXPECT_EQ(a.classifier.regions, 3);
    EXPECT_EQ(a.classifier.seed, 7u);
    // Ninety regions are rejected, and --kladr cannot be combined with --base.
    EXPECT_THROW(ParseArguments({"--kladr", "/tmp/k", "--kladr-regions", "90"}), UsageError);
    EXPECT_THROW(ParseArguments({"--kladr", "/tmp/k", "--base", "/tmp/b"}), UsageError);
}
