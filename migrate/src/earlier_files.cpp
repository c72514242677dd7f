/*
 * Lists, for each earlier version, the entries below the main folder that a completed migration
 * deletes, and deletes them. A version code maps to its list: 2.0w and 2.01w share one list, 3.0w
 * and 3.1w share another, and unknown codes get an empty list. DeleteAfterChain walks the ticked
 * list first, then the entries removed regardless of the box. Each deletion matches the entry's
 * letter case against the disk and removes only a regular file, ignoring failure.
 */
#include "earlier_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include "converter.h"
#include "main_folder.h"

namespace migr {

namespace {

// Shared by 2.0w and 2.01w.
const std::vector<std::string> kFiles20 = {
    "\\SPRAV\\kldoc.dbf",   "\\SPRAV\\kldoc.mdx",   "\\SPRAV\\kldoxod.dbf",
    "\\SPRAV\\kldoxod.mdx", "\\SPRAV\\klskid.dbf",  "\\SPRAV\\klskid.mdx",
    "\\SPRAV\\klstr.dbf",   "\\SPRAV\\klstr.mdx",   "\\SPRAV\\klvicet.dbf",
    "\\SPRAV\\klvicet.mdx", "\\dk_serv.exe",        "\\dk_serv.ini",
    "\\BASE\\Upi.dbf",      "\\BASE\\spisok.dbf",   "\\BASE\\spisok.mdx",
    "\\BASE\\newhome.dbf",  "\\BASE\\newhome.mdx",  "\\BASE\\doxod.dbf",
    "\\BASE\\doxod.mdx",    "\\BASE\\doxod_.dbf",   "\\BASE\\doxod_.mdx",
    "\\BASE\\vicet.dbf",    "\\BASE\\vicet.mdx",    "\\BASE\\vicet_.dbf",
    "\\BASE\\vicet_.mdx",   "\\BASE\\svbase.dbf",   "\\BASE\\svbase.mdx"};

// spisok.mdx is also in the 2.0w list. When the box is ticked, that earlier pass deletes it and
// the second attempt finds nothing and returns false. k5uli.mdx is deleted by this list alone.
const std::vector<std::string> kAlways20 = {"\\BASE\\spisok.mdx", "\\SPRAV\\k5uli.mdx"};

const std::vector<std::string> kFiles21 = {
    "\\dkws21.exe",         "\\dkws21.ini",         "\\gorn21.exe",
    "\\gorn21.ini",         "\\migr21.exe",         "\\BASE\\newhome.dbf",
    "\\BASE\\newhome.mdx",  "\\BASE\\doxod.dbf",    "\\BASE\\doxod.mdx",
    "\\BASE\\doxod_.dbf",   "\\BASE\\doxod_.mdx",   "\\BASE\\vicet.dbf",
    "\\BASE\\vicet.mdx",    "\\BASE\\vicet_.dbf",   "\\BASE\\vicet_.mdx",
    "\\BASE\\svbase.dbf",   "\\BASE\\svbase.mdx",   "\\BASE\\Upi21.dbf",
    "\\BASE\\spisok.dbf",   "\\BASE\\spisok.mdx",   "\\SPRAV\\kldoc21.dbf",
    "\\SPRAV\\kldoc21.mdx", "\\SPRAV\\klstr.dbf",   "\\SPRAV\\klstr.mdx",
    "\\SPRAV\\kldoxod.dbf", "\\SPRAV\\kldoxod.mdx", "\\SPRAV\\klskid.dbf",
    "\\SPRAV\\klskid.mdx",  "\\SPRAV\\klvicet.dbf", "\\SPRAV\\klvicet.mdx"};

const std::vector<std::string> kFiles22 = {
    "\\dkws22.exe",          "\\dkws22.ini",          "\\gorn22.exe",
    "\\gorn22.ini",          "\\migr22.exe",          "\\BASE\\Upi21.dbf",
    "\\BASE\\spisok.dbf",    "\\BASE\\spisok.mdx",    "\\SPRAV\\kldoc22.dbf",
    "\\SPRAV\\kldoc22.mdx",  "\\SPRAV\\Spisok_D.dbf", "\\SPRAV\\Spisok_D.mdx",
    "\\SPRAV\\kldoxod.dbf",  "\\SPRAV\\kldoxod.mdx",  "\\SPRAV\\klskid.dbf",
    "\\SPRAV\\klskid.mdx",   "\\SPRAV\\klvicet.dbf",  "\\SPRAV\\klvicet.mdx"};

const std::vector<std::string> kFiles23 = {
    "\\dkws23.exe", "\\dkws23.ini",      "\\gorn23.exe",         "\\gorn23.ini",
    "\\migr23.exe", "\\BASE\\Upi23.dbf", "\\SPRAV\\kldoc23.dbf", "\\SPRAV\\kldoc23.mdx"};

const std::vector<std::string> kFiles24 = {"\\dkws24.exe",         "\\dkws24.ini",
                                           "\\gorn24.exe",         "\\gorn24.ini",
                                           "\\migr24.exe",         "\\SPRAV\\kldoc23.dbf",
                                           "\\SPRAV\\kldoc23.mdx"};

// Both 3.0w and 3.1w use this list, so either version removes the programs of both.
const std::vector<std::string> kFiles30 = {"\\dkws30.exe", "\\dkws30.ini", "\\gorn30.exe",
                                           "\\gorn30.ini", "\\migr30.exe", "\\dkws31.exe",
                                           "\\dkws31.ini", "\\gorn31.exe", "\\gorn31.ini",
                                           "\\migr31.exe"};

// Lives at namespace scope, so the references returned for unknown codes stay valid.
const std::vector<std::string> kNone;

}  // namespace

// The returned references point to namespace-scope vectors that last for the whole program. A code
// such as -1, the context's default, gives the empty list, so nothing is deleted.
const std::vector<std::string>& EarlierFiles(int version) {
    switch (version) {
        case kVersion20:
        case kVersion201: return kFiles20;
        case kVersion21: return kFiles21;
        case kVersion22: return kFiles22;
        case kVersion23: return kFiles23;
        case kVersion24: return kFiles24;
        case kVersion30:
        case kVersion31: return kFiles30;
        default: return kNone;
    }
}

const std::vector<std::string>& AlwaysDeletedFiles(int version) {
    return version == kVersion20 || version == kVersion201 ? kAlways20 : kNone;
}

bool DeleteEarlierFile(const std::string& mainFolder, const std::string& entry) {
    // PathBelow turns "\\BASE\\Upi.dbf" into the main folder followed by "/BASE/Upi.dbf" on this
    // system. An empty result means no entry matched in any letter case.
    const std::string path = ResolveInstalled(PathBelow(mainFolder, entry));
    if (path.empty()) return false;
    struct stat st {};
    // lstat inspects a symbolic link itself instead of following it, so a link is not S_ISREG and
    // is left in place.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return ::unlink(path.c_str()) == 0;
}

// Return values are ignored, so a missing or undeletable entry does not stop the remaining
// deletions.
void DeleteAfterChain(const std::string& mainFolder, int version, bool ticked) {
    if (ticked)
        for (const std::string& e : EarlierFiles(version)) DeleteEarlierFile(mainFolder, e);
    for (const std::string& e : AlwaysDeletedFiles(version)) DeleteEarlierFile(mainFolder, e);
}

}  // namespace migr
