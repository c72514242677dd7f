// dkgen's IMP folder: the three DOS reference tables under the names the import looks for,
// their layouts, Windows-1251 names that map to the codes of the current reference books.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "arguments.h"
#include "dbe/config.h"
#include "dbe/cp1251.h"
#include "dbe/table.h"
#include "import_reference.h"
#include "reference_books.h"
#include "scratch.h"

using namespace dkgen;
using dkgentest::Scratch;
using dkgentest::bytesOf;
namespace fs = std::filesystem;

namespace {

// Collects one field's values into a set, so written codes can be checked against the current
// reference book by membership.
std::set<std::string> codesOf(const std::vector<Row>& rows, const char* field) {
    std::set<std::string> out;
    for (const Row& r : rows) out.insert(r.text(field));
    return out;
}

// The first row whose nameField equals name ignoring letter case, as the import searches.
std::string lookup(dbe::Table& t, const char* nameField, const std::string& name,
                   const char* codeField) {
    // Converts the wanted name from UTF-8 to Windows-1251 and upper-cases it once. Each record's
    // name is upper-cased as read, so "паспорт ссср" finds its entry whatever its letter case.
    const std::string want = dbe::cp1251::upper(dbe::cp1251::fromUtf8(name));
    for (t.first(); !t.eof(); t.next())
        if (dbe::cp1251::upper(t.field(nameField).asString()) == want)
            return t.field(codeField).asString();
    // "(none)" marks a miss, as the expected codes for names the table lacks are written.
    return "(none)";
}

}  // namespace

TEST(DkgenImportReference, TablesTheImportReads) {
    Scratch dir;
    std::map<std::string, uint64_t> written;
    // Keeps each file's record count by file name, to compare with the table's own count.
    WriteImportReference(dir.path, [&](const std::string& path, uint64_t n) {
        written[fs::path(path).filename().string()] = n;
    });

    struct Case {
        const char* file;   // as the import checks for it
        const char* table;  // as the import opens it
        std::vector<std::pair<std::string, int>> fields;
        size_t records;
        std::set<std::string> codes;                             // of the current reference book
        std::vector<std::pair<const char*, const char*>> names;  // DOS name -> code
    };
    const Case cases[] = {
        {"kldok.dbf",
         "kldok",
         {{"D_MIDDLE", 20}, {"D_CODE", 2}},
         DocumentRows().size(),
         codesOf(DocumentRows(), "CODE"),
         {{"Паспорт РФ", "21"},
          {"ВОЕННЫЙ БИЛЕТ", "07"},
          {"паспорт ссср", "01"},
          {"Паспорт", "(none)"}}},
        {"k0str.dbf",
         "k0str",
         {{"NAME", 40}, {"KOD", 3}},
         CountryRows().size(),
         codesOf(CountryRows(), "KOD"),
         {{"Россия", "643"}, {"ГЕРМАНИЯ", "276"}, {"Украина", "804"}, {"Франция", "(none)"}}},
        {"k1reg.dbf",
         "k1Reg",
         {{"NAME", 40}, {"KODREG", 2}},
         89,
         codesOf(RegionRows(), "KODREG"),
         {{"Адыгея", "01"},
          {"Московская", "50"},
          {"москва", "77"},
          {"Саха /Якутия/", "14"},
          {"Ямало-Ненецкий", "89"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_TRUE(fs::exists(fs::path(dir.path) / c.file));
        EXPECT_EQ(written[c.file], c.records);
        dbe::Table t;
        t.setDatabaseName(dir.path);
        t.setTableName(c.table);
        // Opens the table read-only; its language driver must equal the engine's default.
        t.setReadOnly(true);
        t.open();
        EXPECT_EQ(t.languageDriver(), dbe::config::kDefaultLanguageDriver);
        // ASSERT ends the whole test on a different field count, so the indexing of c.fields below
        // stays in range.
        ASSERT_EQ(t.fieldCount(), static_cast<int>(c.fields.size()));
        for (size_t i = 0; i < c.fields.size(); ++i) {
            EXPECT_EQ(t.field(static_cast<int>(i)).name(), c.fields[i].first);
            EXPECT_EQ(t.field(static_cast<int>(i)).size(), c.fields[i].second);
            EXPECT_EQ(t.field(static_cast<int>(i)).type(), dbe::FieldType::String);
        }
        EXPECT_EQ(t.recordCount(), c.records);
        // In every case the first field holds the name and the second the code.
        const char* nameField = c.fields[0].first.c_str();
        const char* codeField = c.fields[1].first.c_str();
        std::set<std::string> names;
        for (t.first(); !t.eof(); t.next()) {
            const std::string name = t.field(nameField).asString();
            // Windows-1251 places the letters А to я from 0xC0 upward. An empty name throws from
            // at(0).
            EXPECT_GE(static_cast<unsigned char>(name.at(0)), 0xC0) << "not Cyrillic Windows-1251";
            // Names must be unique ignoring letter case, or the case-blind search would reach only
            // the first of them.
            EXPECT_TRUE(names.insert(dbe::cp1251::upper(name)).second)
                << "name twice: " << dbe::cp1251::toUtf8(name);
            EXPECT_TRUE(c.codes.count(t.field(codeField).asString()))
                << t.field(codeField).asString();
        }
        for (const auto& [name, code] : c.names)
            EXPECT_EQ(lookup(t, nameField, name, codeField), code) << name;
    }

    // Fixed contents and header date: the same bytes every time.
    Scratch again;
    WriteImportReference(again.path);
    // The dBASE header keeps the last update date in bytes 1 to 3 as the year minus 1900, the
    // month and the day. Both writes must carry the fixed date.
    const std::string fixedDate = {char(kHeaderYear - 1900), char(kHeaderMonth), char(kHeaderDay)};
    for (const Case& c : cases) {
        const std::string bytes = bytesOf(fs::path(dir.path) / c.file);
        EXPECT_EQ(bytes, bytesOf(fs::path(again.path) / c.file)) << c.file;
        EXPECT_EQ(bytes.substr(1, 3), fixedDate) << c.file;
    }
}

TEST(DkgenImportReference, CommandLine) {
    // --imp alone sets impDir and no base. --imp without a folder, or with --sprav but no --base,
    // raises UsageError.
    const Arguments alone = ParseArguments({"--imp", "/tmp/i"});
    EXPECT_EQ(alone.impDir, "/tmp/i");
    EXPECT_TRUE(alone.baseDir.empty());
    const Arguments all = ParseArguments(
        {"--base", "/tmp/b", "--sprav", "/tmp/s", "--imp", "/tmp/i", "--kladr", "/tmp/k"});
    EXPECT_EQ(all.impDir, "/tmp/i");
    EXPECT_EQ(all.kladrDir, "/tmp/k");
    EXPECT_THROW(ParseArguments({"--imp"}), UsageError);
    EXPECT_THROW(ParseArguments({"--imp", "/tmp/i", "--sprav", "/tmp/s"}), UsageError);
}
