// Alias configuration and table names.
#include "dbe/config.h"

#include <gtest/gtest.h>

#include <fstream>

#include "dbe/dbf_flags.h"
#include "dbe/error.h"
#include "dbe/file.h"
#include "dbe/table.h"
#include "table_test_util.h"

using namespace dbe;

namespace {

// Resets the global configuration when the test ends, so aliases loaded here do not leak into
// later tests. Declared after the ScratchDir, it is destroyed first, so the reset runs before the
// folder goes away.
struct ConfigGuard {
    ~ConfigGuard() { config::reset(); }
};

// Returns the code of a dbe Error thrown by f, or 0 when f returns normally. Any other exception
// passes through.
uint16_t errorCode(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.code();
    }
    return 0;
}

}  // namespace

TEST(Config, AliasesLanguageDriverAndUnknownNames) {
    dbetest::ScratchDir dir;
    ConfigGuard guard;
    const std::string ini = dir.file("dbe.ini");
    {
        std::ofstream out(ini);
        // Checks that sections and keys match in any letter case, that the trailing space after
        // BASE is trimmed, that the unknown key Other is ignored and that a line starting with ';'
        // is skipped.
        out << "; aliases\n[dk_b]\nPath = /srv/dk/BASE \nOther=1\n[DK_S]\npath=spr\n"
               "[Engine]\nLangDriver=0x26\n";
    }
    config::loadFile(ini);
    EXPECT_EQ(config::aliasPath("DK_B"), "/srv/dk/BASE");
    EXPECT_EQ(config::aliasPath("dk_s"), dir.file("spr"));  // relative to the file's folder
    EXPECT_EQ(config::languageDriver(), 0x26);
    EXPECT_EQ(errorCode([] { config::aliasPath("DK_X"); }), code::UnknownDatabase);
    // A name without a slash that is no alias fails in the same way when only a table path is
    // built.
    EXPECT_EQ(errorCode([] { (void)tableFilePath("NOALIAS", "t"); }), code::UnknownDatabase);

    {
        std::ofstream out(ini);
        out << "[ENGINE]\nLANGDRIVER=201\n";
    }
    config::loadFile(ini);
    // Decimal 201 is read as 0xC9, and the upper-case section and key still match.
    EXPECT_EQ(config::languageDriver(), 0xC9);
    // Loading a missing file drops the earlier aliases and puts the language driver back to its
    // default.
    config::loadFile(dir.file("missing.ini"));
    EXPECT_EQ(config::languageDriver(), config::kDefaultLanguageDriver);
    EXPECT_FALSE(config::hasAlias("DK_B"));
    {
        std::ofstream out(ini);
        out << "[ENGINE]\nLANGDRIVER=0x1FF\n";
    }
    // 0x1FF is 511, which does not fit a byte, so the load is refused.
    EXPECT_EQ(errorCode([&] { config::loadFile(ini); }), code::InvalidDbSpec);

    // DBE_CONFIG names the file when nothing was loaded explicitly.
    {
        std::ofstream out(ini);
        out << "[DATA]\nPATH=" << dir.path() << "\n";
    }
    ::setenv("DBE_CONFIG", ini.c_str(), 1);
    config::reset();
    EXPECT_EQ(config::aliasPath("data"), dir.path());
    ::unsetenv("DBE_CONFIG");
}

TEST(Config, TableNamesMatchAnyCaseAndGetDbfAdded) {
    dbetest::ScratchDir dir;
    ConfigGuard guard;
    {
        std::ofstream out(dir.file("dbe.ini"));
        out << "[DK_S]\nPATH=" << dir.path() << "\n";
    }
    config::loadFile(dir.file("dbe.ini"));
    Table create;
    create.setDatabaseName(dir.path());
    create.setTableName("K7Socr.dbf");
    create.createTable({{"LEV", LogicalType::Char, 1},
                        {"NAME", LogicalType::Char, 10},
                        {"CODE", LogicalType::Char, 3}});

    struct Row {
        const char* database;
        const char* table;
        uint16_t code;
    };
    const std::string folder = dir.path();
    // A missing folder gives NoSuchTable rather than UnknownDatabase, and the extension must be
    // .dbf.
    const Row rows[] = {{"DK_S", "K7SOCR.DBF", 0},
                        {"dk_s", "k7socr", 0},
                        {folder.c_str(), "K7Socr", 0},
                        {"DK_S", "K7SOCR.TXT", code::NoSuchTable},
                        {"DK_S", "NOTHERE", code::NoSuchTable},
                        {"DK_Q", "K7SOCR", code::UnknownDatabase},
                        {"/no/such/folder", "K7SOCR", code::NoSuchTable}};
    for (const auto& r : rows) {
        Table t;
        t.setDatabaseName(r.database);
        t.setTableName(r.table);
        EXPECT_EQ(errorCode([&] { t.open(); }), r.code) << r.database << " " << r.table;
        if (!r.code) {
            EXPECT_EQ(t.filePath(), dir.file("K7Socr.dbf"));
            // Fields are indexed from 0, so field(1) is NAME, the second defined field.
            EXPECT_EQ(t.field(1).name(), "NAME");
        }
    }
    // Creating under another letter case replaces the existing entry, never adds a second one.
    create.setTableName("K7SOCR");
    create.createTable({{"LEV", LogicalType::Char, 1}});
    EXPECT_TRUE(fileExists(dir.file("K7Socr.dbf")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("K7SOCR.dbf")));
}
