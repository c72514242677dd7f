// Crash safety of table files: how a table and its production index survive a process killed
// (or a write failing) at any moment.
//
// Files beside a table NAME.dbf (all in its folder, all our own):
//   NAME.dbf.tmp      the new table of a pack, written completely and synced before use, or
//                     the new table of a rebuild (table_rebuild.h) while it fills
//   NAME.mdx.tmp      a new production index (pack, regeneration, rebuild of all tags)
//   NAME.dbf.swap     the replacement marker: the .tmp files are complete and are being moved
//                     into place
//   NAME.dbf.wr-<id>  a writer mark: a process changes records in place (one per process and
//                     table, created before its first change, removed when it closes the table
//                     without a failed write)
//
// Replacing files (pack): write every new file as .tmp, sync each; create and sync the swap
// marker, sync the folder; rename each .tmp over its file (table first, then index); sync the
// folder; remove the marker. Before the marker exists the old files are untouched and the .tmp
// files are leftovers; once it exists the new files are complete, so whoever finds it finishes
// the renames. Either the old pair or the new pair is what a later open sees. The new table
// file is locked (LOCK_EX) by the packer from its creation, so no other process can slip in
// between the rename and the packer taking the new file over.
//
// Changes in place (append, post, delete, emptying): the record bytes go first, then the
// end-of-file mark, then the count; index entries are changed just before the record bytes.
// A process killed in between leaves its writer mark behind. (In shared use the next process
// to take the table's write lock repairs the index at once, shared_repair.h; the mark stays
// for the recovery below.)
//
// Recovery, when a table is opened and any of these files exist: only by a process that holds
// the table's file with LOCK_EX (so no other process has it open; an opener that cannot get
// it leaves everything for later). In order:
//   1. a swap marker: move the remaining .tmp files into place, then remove the marker (the
//      table file may have changed: the opener opens it again);
//   2. .tmp files without a marker: remove them (an operation interrupted before its swap),
//      and the writer marks a rebuild's new table left;
//   3. writer marks: make the count agree with the complete records (a record whose bytes and
//      end mark were written counts; a torn one does not), cut the file after them with the
//      end mark, regenerate the production index from the records, then remove the marks.
// A failure during recovery leaves the files that trigger it, so the next open tries again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dbe {

class File;

namespace recovery {

std::string tempPath(const std::string& path);  // path + ".tmp"
// A part of a file name that no other file of this or another process has: the process id, a
// random salt and a serial.
std::string uniqueId();
std::string swapMarkerPath(const std::string& dbfPath);

// The writer mark of this process on one table, removed when destroyed unless kept.
class WriterMark {
  public:
    explicit WriterMark(const std::string& dbfPath);
    ~WriterMark();
    WriterMark(const WriterMark&) = delete;
    WriterMark& operator=(const WriterMark&) = delete;
    void keep() { keep_ = true; }

  private:
    std::string path_;
    bool keep_ = false;
};

// Whether any protocol file of the table exists.
bool pending(const std::string& dbfPath);

enum class Outcome { Nothing, Repaired, Reopen /* the table's file was replaced: open it again */ };
// Brings the table back to a consistent state (steps 1 to 3 above). file: the table's file,
// open read-write and locked LOCK_EX by the caller.
Outcome recover(const std::string& dbfPath, File& file);

struct Move {
    std::string from, to;
};
// Moves complete, synced files into place under the swap marker. On failure it throws; moved
// then says whether some file was already replaced: if not, nothing changed and the marker is
// gone; if so, the marker stays and the next open finishes the job.
void replaceFiles(const std::string& dbfPath, const std::vector<Move>& moves, bool& moved);

}  // namespace recovery
}  // namespace dbe
