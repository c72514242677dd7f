/*
 * Implements the recovery protocol by listing the table's folder once per call. scan sorts each
 * entry into a Found, pending only asks whether anything was found, and recover acts on the same
 * Found in this order: swap marker, leftover temp files, marks of a new table, then writer marks
 * of the table itself. repairRecords is called only by recover, with a header read from the locked
 * table file, and rewrites the count and end mark in place. replaceFiles is the writer side of the
 * swap and WriterMark the writer side of the marks; both create their files through fileSystem()
 * and sync the folder so the names survive a crash.
 */
#include "crash_safety.h"

#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <random>

#include "dbe/cp1251.h"
#include "dbe/error.h"
#include "dbe/file.h"
#include "dbf_header.h"
#include "index_regen.h"

namespace dbe::recovery {
namespace {

constexpr const char* kSwapSuffix = ".swap";
constexpr const char* kMarkInfix = ".wr-";

// The protocol files of one table that exist now.
struct Found {
    bool swap = false;
    bool tableTemp = false;
    std::string indexTemp;  // NAME.mdx.tmp in whatever letter case the index has
    std::vector<std::string> marks;
    std::vector<std::string> tempMarks;  // writer marks of the new table NAME.dbf.tmp
};

// Names are matched in the table's own spelling, except the index temp file, which is compared
// after cp1251 upper-casing so any letter case of NAME.mdx.tmp counts; the last such entry read
// wins. A folder that cannot be opened reports nothing found.
Found scan(const std::string& dbfPath) {
    Found f;
    const std::string folder = folderOf(dbfPath);
    const std::string name = fileNameOf(dbfPath);
    const std::string indexTemp =
        cp1251::upper(fileNameOf(replaceExtension(name, ".mdx")) + ".tmp");
    const std::string markPrefix = name + kMarkInfix;
    const std::string tempMarkPrefix = name + ".tmp" + kMarkInfix;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return f;
    while (dirent* e = ::readdir(dir)) {
        const std::string n = e->d_name;
        // Every protocol name is longer than the table's own name, so the table file and any
        // shorter entry are skipped before the comparisons.
        if (n.size() <= name.size()) continue;
        if (n == name + ".tmp")
            f.tableTemp = true;
        else if (n == name + kSwapSuffix)
            f.swap = true;
        else if (n.compare(0, markPrefix.size(), markPrefix) == 0)
            f.marks.push_back(joinPath(folder, n));
        else if (n.compare(0, tempMarkPrefix.size(), tempMarkPrefix) == 0)
            f.tempMarks.push_back(joinPath(folder, n));
        else if (cp1251::upper(n) == indexTemp)
            f.indexTemp = joinPath(folder, n);
    }
    ::closedir(dir);
    return f;
}

// Count and end of the table file after an interrupted writer; true when something changed.
bool repairRecords(File& file, DbfHeader& h) {
    const uint64_t size = file.size();
    // The number of whole records the file can hold past the header; a trailing partial record or
    // end mark does not count. Example: headerLen 65, recordLen 10, size 96 gives (96 - 65) / 10 =
    // 3.
    const uint64_t room = size > h.headerLen ? (size - h.headerLen) / h.recordLen : 0;
    const uint64_t complete = room > UINT32_MAX ? UINT32_MAX : room;
    // A header count larger than the file can hold is cut down here; a smaller one may then grow
    // in the loop.
    uint32_t count = h.recordCount < complete ? h.recordCount : static_cast<uint32_t>(complete);
    // An append writes the record, then the end mark, then the count: a record followed by its
    // end mark was written whole.
    while (count < complete) {
        const uint64_t off = h.headerLen + uint64_t(count) * h.recordLen;
        uint8_t first = 0, end = 0;
        file.read(off, &first, 1);
        // A record with no byte after it has no end mark and is not counted. With the numbers
        // above and count 2: off 85, 85 + 10 = 95 < 96, so byte 95 is read as the end mark.
        if (off + h.recordLen >= size) break;
        file.read(off + h.recordLen, &end, 1);
        // The loop stops at the first record that lacks a flag byte or is not directly followed by
        // the end mark.
        if ((first != kActiveMark && first != kDeletedMark) || end != kDbfEof) break;
        ++count;
    }
    // The file length the repaired count implies: header, records and one end-mark byte; for count
    // 3 above, 65 + 30 + 1 = 96.
    const uint64_t length = h.headerLen + uint64_t(count) * h.recordLen + 1;
    uint8_t last = 0;
    if (size >= length) file.read(length - 1, &last, 1);
    // The return value is not used by recover, which regenerates the index whether or not anything
    // changed here.
    if (count == h.recordCount && size == length && last == kDbfEof) return false;
    if (size > length) file.truncate(length);
    const uint8_t eof = kDbfEof;
    // length - 1 is at most the current size, so this either overwrites the byte there or appends
    // it.
    file.write(length - 1, &eof, 1);
    uint8_t c[4];
    putU32(c, count);
    file.write(kDbfCountOffset, c, 4);
    // Makes the cut, end mark and count durable before recover regenerates the index from them.
    file.sync();
    h.recordCount = count;
    return true;
}

}  // namespace

// The salt is drawn once per process, and the atomic serial differs on each call even across
// threads. A pid of 1234 on the first call gives "1234-", eight hex digits, then "-1".
std::string uniqueId() {
    static const unsigned salt = std::random_device{}();
    static std::atomic<unsigned> serial{0};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%ld-%08x-%u", long(::getpid()), salt, ++serial);
    return buf;
}

std::string tempPath(const std::string& path) {
    return path + ".tmp";
}
std::string swapMarkerPath(const std::string& dbfPath) {
    return dbfPath + kSwapSuffix;
}

// The mark and its folder entry are synced before the constructor returns, so they exist before
// the writer's first change.
WriterMark::WriterMark(const std::string& dbfPath) : path_(dbfPath + kMarkInfix + uniqueId()) {
    fileSystem().open(path_, OpenMode::Create);
    fileSystem().syncDir(folderOf(path_));
}

// After keep() the mark stays on disk, and the next recovery repairs the table.
WriterMark::~WriterMark() {
    if (!keep_) fileSystem().remove(path_);
}

bool pending(const std::string& dbfPath) {
    const Found f = scan(dbfPath);
    return f.swap || f.tableTemp || !f.indexTemp.empty() || !f.marks.empty() ||
           !f.tempMarks.empty();
}

Outcome recover(const std::string& dbfPath, File& file) {
    FileSystem& fs = fileSystem();
    const std::string folder = folderOf(dbfPath);
    const Found f = scan(dbfPath);
    Outcome out = Outcome::Nothing;
    if (f.swap) {
        // The new files are complete: finish moving them into place.
        if (f.tableTemp) {
            fs.rename(tempPath(dbfPath), dbfPath);
            out = Outcome::Reopen;
        }
        if (!f.indexTemp.empty())
            fs.rename(f.indexTemp, f.indexTemp.substr(0, f.indexTemp.size() - 4));
        fs.syncDir(folder);
        fs.remove(swapMarkerPath(dbfPath));
        fs.syncDir(folder);
        // Once the table file was renamed, `file` is the replaced one, so writer marks and
        // new-table marks are left on disk for a call made with the new file.
        if (out == Outcome::Reopen) return out;
        out = Outcome::Repaired;
    } else {
        if (f.tableTemp) fs.remove(tempPath(dbfPath));
        if (!f.indexTemp.empty()) fs.remove(f.indexTemp);
        if (f.tableTemp || !f.indexTemp.empty()) out = Outcome::Repaired;
    }
    if (!f.tempMarks.empty()) {
        for (const auto& m : f.tempMarks) fs.remove(m);
        if (out == Outcome::Nothing) out = Outcome::Repaired;
    }
    if (!f.marks.empty()) {
        DbfHeader h = readDbfHeader(file, dbfPath);
        repairRecords(file, h);
        // Regenerates from h.recordCount, which repairRecords has just set.
        regenerateProductionIndex(dbfPath, file, h, h.recordCount);
        // The marks go only after the repair and regeneration; an exception before this leaves
        // them for the next open.
        for (const auto& m : f.marks) fs.remove(m);
        fs.syncDir(folder);
        out = Outcome::Repaired;
    }
    return out;
}

void replaceFiles(const std::string& dbfPath, const std::vector<Move>& moves, bool& moved) {
    FileSystem& fs = fileSystem();
    const std::string folder = folderOf(dbfPath);
    const std::string marker = swapMarkerPath(dbfPath);
    moved = false;
    try {
        static const char text[] = "New files of this table are being moved into place.\n";
        auto m = fs.open(marker, OpenMode::Create);
        m->write(0, text, sizeof text - 1);
        m->sync();
    } catch (...) {
        fs.remove(marker);
        throw;
    }
    fs.syncDir(folder);
    for (const auto& mv : moves) {
        try {
            fs.rename(mv.from, mv.to);
        } catch (...) {
            // Before any rename succeeded, removing the marker leaves the old files in effect.
            // After one, the marker stays, and a second failed rename propagates with it in place.
            if (!moved) {
                fs.remove(marker);
                throw;
            }
            // Half of the files are new: a second try spares the next open the work.
            fs.rename(mv.from, mv.to);
        }
        moved = true;
    }
    fs.syncDir(folder);
    fs.remove(marker);
    fs.syncDir(folder);
}

}  // namespace dbe::recovery
