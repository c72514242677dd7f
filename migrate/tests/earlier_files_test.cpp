// What a completed chain deletes, per version and box, and that nothing else is ever deleted.
#include "earlier_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "converter.h"
#include "installation.h"

using namespace migrtest;

namespace {

// Every entry of every list, as a file below the main folder.
std::set<std::string> allEntries() {
    // Each version index from 0 to kVersionCount-1 adds both of its lists. Because the result is a
    // set, an entry named in several lists is held once. For example, "\\BASE\\spisok.mdx" is in
    // v20, always20, v21 and v22. So the fixture touches each distinct path once, and the later
    // count of missing files compares distinct paths.
    std::set<std::string> all;
    for (int v = 0; v < migr::kVersionCount; ++v) {
        for (const auto& e : migr::EarlierFiles(v)) all.insert(e);
        for (const auto& e : migr::AlwaysDeletedFiles(v)) all.insert(e);
    }
    return all;
}

// List entries are written with backslashes, but Installation::touch and exists append a
// forward-slash path to the main folder. For example, "\\BASE\\Upi.dbf" becomes "/BASE/Upi.dbf".
std::string slashed(std::string e) {
    for (char& c : e)
        if (c == '\\') c = '/';
    return e;
}

// The lists as they stand in the design, entry by entry and in their order.
TEST(EarlierFiles, ListsAreTheFixedLists) {
    using List = std::vector<std::string>;
    // The comparison below is vector equality, so both the entries and their order must match
    // exactly; a mere reordering fails the test.
    const List v20 = {"\\SPRAV\\kldoc.dbf",   "\\SPRAV\\kldoc.mdx",  "\\SPRAV\\kldoxod.dbf",
                      "\\SPRAV\\kldoxod.mdx", "\\SPRAV\\klskid.dbf", "\\SPRAV\\klskid.mdx",
                      "\\SPRAV\\klstr.dbf",   "\\SPRAV\\klstr.mdx",  "\\SPRAV\\klvicet.dbf",
                      "\\SPRAV\\klvicet.mdx", "\\dk_serv.exe",       "\\dk_serv.ini",
                      "\\BASE\\Upi.dbf",      "\\BASE\\spisok.dbf",  "\\BASE\\spisok.mdx",
                      "\\BASE\\newhome.dbf",  "\\BASE\\newhome.mdx", "\\BASE\\doxod.dbf",
                      "\\BASE\\doxod.mdx",    "\\BASE\\doxod_.dbf",  "\\BASE\\doxod_.mdx",
                      "\\BASE\\vicet.dbf",    "\\BASE\\vicet.mdx",   "\\BASE\\vicet_.dbf",
                      "\\BASE\\vicet_.mdx",   "\\BASE\\svbase.dbf",  "\\BASE\\svbase.mdx"};
    const List always20 = {"\\BASE\\spisok.mdx", "\\SPRAV\\k5uli.mdx"};
    const List v21 = {"\\dkws21.exe",         "\\dkws21.ini",         "\\gorn21.exe",
                      "\\gorn21.ini",         "\\migr21.exe",         "\\BASE\\newhome.dbf",
                      "\\BASE\\newhome.mdx",  "\\BASE\\doxod.dbf",    "\\BASE\\doxod.mdx",
                      "\\BASE\\doxod_.dbf",   "\\BASE\\doxod_.mdx",   "\\BASE\\vicet.dbf",
                      "\\BASE\\vicet.mdx",    "\\BASE\\vicet_.dbf",   "\\BASE\\vicet_.mdx",
                      "\\BASE\\svbase.dbf",   "\\BASE\\svbase.mdx",   "\\BASE\\Upi21.dbf",
                      "\\BASE\\spisok.dbf",   "\\BASE\\spisok.mdx",   "\\SPRAV\\kldoc21.dbf",
                      "\\SPRAV\\kldoc21.mdx", "\\SPRAV\\klstr.dbf",   "\\SPRAV\\klstr.mdx",
                      "\\SPRAV\\kldoxod.dbf", "\\SPRAV\\kldoxod.mdx", "\\SPRAV\\klskid.dbf",
                      "\\SPRAV\\klskid.mdx",  "\\SPRAV\\klvicet.dbf", "\\SPRAV\\klvicet.mdx"};
    const List v22 = {"\\dkws22.exe",         "\\dkws22.ini",          "\\gorn22.exe",
                      "\\gorn22.ini",         "\\migr22.exe",          "\\BASE\\Upi21.dbf",
                      "\\BASE\\spisok.dbf",   "\\BASE\\spisok.mdx",    "\\SPRAV\\kldoc22.dbf",
                      "\\SPRAV\\kldoc22.mdx", "\\SPRAV\\Spisok_D.dbf", "\\SPRAV\\Spisok_D.mdx",
                      "\\SPRAV\\kldoxod.dbf", "\\SPRAV\\kldoxod.mdx",  "\\SPRAV\\klskid.dbf",
                      "\\SPRAV\\klskid.mdx",  "\\SPRAV\\klvicet.dbf",  "\\SPRAV\\klvicet.mdx"};
    const List v23 = {"\\dkws23.exe",         "\\dkws23.ini",        "\\gorn23.exe",
                      "\\gorn23.ini",         "\\migr23.exe",        "\\BASE\\Upi23.dbf",
                      "\\SPRAV\\kldoc23.dbf", "\\SPRAV\\kldoc23.mdx"};
    const List v24 = {"\\dkws24.exe", "\\dkws24.ini",         "\\gorn24.exe",        "\\gorn24.ini",
                      "\\migr24.exe", "\\SPRAV\\kldoc23.dbf", "\\SPRAV\\kldoc23.mdx"};
    const List v30 = {"\\dkws30.exe", "\\dkws30.ini", "\\gorn30.exe", "\\gorn30.ini",
                      "\\migr30.exe", "\\dkws31.exe", "\\dkws31.ini", "\\gorn31.exe",
                      "\\gorn31.ini", "\\migr31.exe"};
    // Adding the sizes gives 27 + 2 + 30 + 18 + 8 + 7 + 10 = 102. An entry added or dropped in any
    // list shows up here even if the same change were made on both sides of an equality.
    EXPECT_EQ(v20.size() + always20.size() + v21.size() + v22.size() + v23.size() + v24.size() +
                  v30.size(),
              102u);
    // Maps each version index to its list of earlier files. Indices 0 and 1 share v20, and indices
    // 6 and 7 share v30; the array holds one entry for each index from 0 to 7.
    const List* ticked[] = {&v20, &v20, &v21, &v22, &v23, &v24, &v30, &v30};
    for (int v = 0; v < migr::kVersionCount; ++v) {
        EXPECT_EQ(migr::EarlierFiles(v), *ticked[v]) << "version " << v;
        // Only indices 0 and 1 carry the always-deleted pair; for every later index the list must
        // be empty.
        EXPECT_EQ(migr::AlwaysDeletedFiles(v), v <= 1 ? always20 : List{}) << "version " << v;
    }
}

// One row of the parameterised deletion test. It holds a version index and whether the box is
// ticked, plus spot checks of entries that must go or stay. The exact number removed is worked out
// from the lists themselves.
struct DeletionCase {
    int version;
    bool ticked;
    std::vector<std::string> deleted;  // entries that must be gone
    std::vector<std::string> kept;     // entries that must stay
};

// Version 0 unticked removes only always20's two entries, while v20 files such as
// "\\BASE\\Upi.dbf" stay. Version 2 unticked removes nothing, so spisok.mdx and k5uli.mdx survive,
// since only indices 0 and 1 always delete them. Version 3 ticked removes "\\BASE\\spisok.mdx"
// because v22 lists it itself.
const DeletionCase kDeletions[] = {
    {0,
     false,
     {"\\BASE\\spisok.mdx", "\\SPRAV\\k5uli.mdx"},
     {"\\BASE\\Upi.dbf", "\\BASE\\spisok.dbf", "\\dk_serv.exe"}},
    {1,
     true,
     {"\\BASE\\spisok.mdx", "\\SPRAV\\k5uli.mdx", "\\BASE\\Upi.dbf", "\\dk_serv.ini",
      "\\SPRAV\\kldoc.dbf", "\\BASE\\svbase.mdx"},
     {"\\BASE\\Upi21.dbf", "\\dkws21.exe"}},
    {2, false, {}, {"\\BASE\\spisok.mdx", "\\SPRAV\\k5uli.mdx", "\\dkws21.exe"}},
    {2,
     true,
     {"\\dkws21.exe", "\\BASE\\Upi21.dbf", "\\SPRAV\\kldoc21.mdx"},
     {"\\SPRAV\\k5uli.mdx", "\\BASE\\Upi.dbf"}},
    {3,
     true,
     {"\\migr22.exe", "\\SPRAV\\Spisok_D.mdx", "\\BASE\\spisok.mdx"},
     {"\\SPRAV\\k5uli.mdx", "\\dkws21.exe"}},
    {4, true, {"\\BASE\\Upi23.dbf", "\\SPRAV\\kldoc23.dbf", "\\gorn23.ini"}, {"\\dkws24.exe"}},
    {5,
     true,
     {"\\SPRAV\\kldoc23.dbf", "\\SPRAV\\kldoc23.mdx", "\\dkws24.exe", "\\migr24.exe"},
     {"\\BASE\\Upi23.dbf", "\\SPRAV\\k5uli.mdx"}},
    {5, false, {}, {"\\SPRAV\\kldoc23.dbf", "\\dkws24.exe"}},
    {6, true, {"\\dkws30.exe", "\\migr31.exe", "\\gorn31.ini"}, {"\\migr24.exe"}},
    {7, true, {"\\dkws30.exe", "\\migr31.exe", "\\gorn30.ini"}, {"\\SPRAV\\kldoc23.dbf"}},
};

// Gives each case a readable label in gtest output, such as "version 5 unticked", instead of a
// byte dump of the struct.
void PrintTo(const DeletionCase& c, std::ostream* os) {
    *os << "version " << c.version << (c.ticked ? " ticked" : " unticked");
}

class Deletion : public ::testing::TestWithParam<DeletionCase> {};

TEST_P(Deletion, DeletesItsListOnly) {
    const DeletionCase& k = GetParam();
    Installation inst;
    // Every entry of every version is created first. This way, the test sees not only that the
    // right files went but also that other versions' files stayed.
    for (const auto& e : allEntries()) inst.touch(slashed(e));
    // A file named in no list; every case must leave it in place.
    inst.touch("/BASE/UPI24.DBF");
    migr::DeleteAfterChain(inst.mainFolder(), k.version, k.ticked);
    for (const auto& e : k.deleted) EXPECT_FALSE(inst.exists(slashed(e))) << e;
    for (const auto& e : k.kept) EXPECT_TRUE(inst.exists(slashed(e))) << e;
    EXPECT_TRUE(inst.exists("/BASE/UPI24.DBF"));
    // exactly the expected number of files went
    std::set<std::string> gone(migr::AlwaysDeletedFiles(k.version).begin(),
                               migr::AlwaysDeletedFiles(k.version).end());
    if (k.ticked)
        gone.insert(migr::EarlierFiles(k.version).begin(), migr::EarlierFiles(k.version).end());
    size_t missing = 0;
    // Every path existed before the call. So a count of misses equal to gone.size() shows that
    // nothing outside the version's own lists was removed.
    for (const auto& e : allEntries()) missing += inst.exists(slashed(e)) ? 0 : 1;
    EXPECT_EQ(missing, gone.size());
}

// Runs DeletesItsListOnly once for each row of kDeletions.
INSTANTIATE_TEST_SUITE_P(Versions, Deletion, ::testing::ValuesIn(kDeletions));

// Names on disk may differ in letter case; a folder, a link or a missing file under an
// entry's name is left alone (and the link's target too).
TEST(EarlierFiles, DeletesOneRegularFileOnly) {
    Installation inst;
    namespace fs = std::filesystem;
    // The names are created in upper case while the entries are mixed case. So each deletion below
    // must find the file regardless of letter case.
    inst.touch("/BASE/UPI.DBF");
    inst.touch("/DK_SERV.INI");
    // A folder, with content, that carries a list entry's name. It must be reported as not
    // deleted, and its content kept.
    fs::create_directories(inst.mainFolder() + "/dkws30.exe/inner");
    inst.touch("/dkws30.exe/inner/keep.txt");
    inst.touch("/elsewhere/target.exe");
    // A symbolic link under an entry's name. Installation::exists uses symlink_status, so the
    // checks below see the link itself and its target separately.
    fs::create_symlink(inst.mainFolder() + "/elsewhere/target.exe",
                       inst.mainFolder() + "/gorn30.exe");

    // A true result means a regular file was removed.
    EXPECT_TRUE(migr::DeleteEarlierFile(inst.mainFolder(), "\\BASE\\Upi.dbf"));
    EXPECT_FALSE(inst.exists("/BASE/UPI.DBF"));
    EXPECT_TRUE(migr::DeleteEarlierFile(inst.mainFolder(), "\\dk_serv.ini"));
    EXPECT_FALSE(inst.exists("/DK_SERV.INI"));
    // Removing a file leaves its enclosing BASE folder in place.
    EXPECT_TRUE(inst.exists("/BASE"));
    EXPECT_FALSE(migr::DeleteEarlierFile(inst.mainFolder(), "\\dkws30.exe"));
    EXPECT_TRUE(inst.exists("/dkws30.exe/inner/keep.txt"));
    EXPECT_FALSE(migr::DeleteEarlierFile(inst.mainFolder(), "\\gorn30.exe"));
    EXPECT_TRUE(inst.exists("/gorn30.exe"));
    EXPECT_TRUE(inst.exists("/elsewhere/target.exe"));
    // A name with nothing on disk gives false without throwing. "\\SPRAV" names a folder, so it
    // gives false as well.
    EXPECT_FALSE(migr::DeleteEarlierFile(inst.mainFolder(), "\\migr30.exe"));
    EXPECT_FALSE(migr::DeleteEarlierFile(inst.mainFolder(), "\\SPRAV"));
}

}  // namespace
