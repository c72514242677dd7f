// The main folder of the installation from the alias folder of DK_B.
#include "main_folder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "dbe/config.h"
#include "installation.h"
#include "text_procs.h"

namespace {

// One case: a PATH value for the alias, and the main folder expected from it. The expected value
// is nullopt when no main folder can be derived.
struct FolderCase {
    std::string aliasPath;
    std::optional<std::string> mainFolder;
};

// A path whose folder name is 80 characters long.
const std::string kLong = "/srv/" + std::string(80, 'd') + "/BASE";

// The path is normalised before its parent is taken. So "/srv/dk/BASE/.." resolves to "/srv/dk",
// whose parent is "/srv". "/BASE" yields "/", but "/" itself has no parent and yields nullopt, as
// do empty and relative paths.
const FolderCase kFolders[] = {
    {"/srv/dk/BASE", "/srv/dk"},
    // the parent of the canonical path
    {"/srv/dk/BASE/", "/srv/dk"},
    {"/srv/dk/BASE/.", "/srv/dk"},
    {"/srv/dk/BASE//", "/srv/dk"},
    {"/srv//dk/./BASE", "/srv/dk"},
    {"/srv/dk/BASE/../BASE/", "/srv/dk"},
    {"/srv/dk/BASE/..", "/srv"},
    {kLong, "/srv/" + std::string(80, 'd')},  // no cut to 70 characters
    {"/BASE", "/"},
    {"/BASE/.", "/"},
    {"/", std::nullopt},
    {"/.", std::nullopt},
    {"//", std::nullopt},
    {"", std::nullopt},
    {"BASE", std::nullopt},
    {"dk/BASE", std::nullopt},  // not absolute
};

TEST(MainFolder, IsTheParentOfTheAliasFolder) {
    for (const auto& k : kFolders)
        EXPECT_EQ(migr::MainFolderOf(k.aliasPath), k.mainFolder) << k.aliasPath;
}

// The entry's backslashes become slashes and are joined to the main folder. Below "/" no doubled
// slash appears.
TEST(MainFolder, PathsBelowIt) {
    EXPECT_EQ(migr::PathBelow("/srv/dk", "\\BASE\\Upi.dbf"), "/srv/dk/BASE/Upi.dbf");
    EXPECT_EQ(migr::PathBelow("/", "\\dkws30.exe"), "/dkws30.exe");
}

// The alias name matches regardless of letter case, and an unknown alias gives the empty text.
TEST(MainFolder, AliasPathIsEmptyOnAnyError) {
    migrtest::Installation inst;
    EXPECT_EQ(migr::GetAliasPath("DK_B"), inst.base());
    EXPECT_EQ(migr::GetAliasPath("dk_b"), inst.base());
    EXPECT_EQ(migr::GetAliasPath("NO_SUCH"), "");
    // a relative PATH counts from the configuration's folder
    std::ofstream(inst.configFile()) << "[DK_B]\nPATH=Dannik/BASE\n";
    dbe::config::loadFile(inst.configFile());
    EXPECT_EQ(migr::GetAliasPath("DK_B"), inst.base());
    // a malformed configuration: the engine cannot be used, the text is empty
    std::ofstream(inst.configFile()) << "[DK_B]\nPATH=/x/BASE\n[ENGINE]\nLANGDRIVER=zzz\n";
    // Loading the malformed file may throw, and the exception is swallowed here. The configuration
    // is then reset, and DBE_CONFIG names the malformed file, so the lookup must give the empty
    // text.
    try {
        dbe::config::loadFile(inst.configFile());
    } catch (...) {
    }
    dbe::config::reset();
    setenv("DBE_CONFIG", inst.configFile().c_str(), 1);
    EXPECT_EQ(migr::GetAliasPath("DK_B"), "");
    unsetenv("DBE_CONFIG");
}

TEST(TextProcs, PadAndSearch) {
    // Surrounding spaces are dropped and the text padded to the width, so " 123 " becomes six
    // spaces plus "123". Longer text is returned whole.
    EXPECT_EQ(migr::PadLeft(" 123 ", ' ', 9), "      123");
    EXPECT_EQ(migr::PadLeft("1234567890", ' ', 9), "1234567890");
    EXPECT_EQ(migr::PadLeft("", ' ', 3), "   ");
    EXPECT_EQ(migr::ReplicateChar('x', 0), "");
    // The result is the 1-based position of the last match: "aa" occurs at 1 and 2 in "aaa", so
    // the result is 2. No match gives 0.
    EXPECT_EQ(migr::LastPos("aa", "aaa"), 2);
    EXPECT_EQ(migr::LastPos("/", "abc"), 0);
}

}  // namespace
