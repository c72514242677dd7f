// The journal of a database connection: the undo information of its open transaction, kept in
// a file beside the tables, so that a program that ends inside a transaction (killed, crashed)
// leaves it behind and the next program to open the tables rolls the transaction back.
//
// File: <folder>/<label>.<process id>-<salt>-<serial>.jnl (label: the letters, digits and '_'
// of the connection's name; salt: 8 hex digits), one per connection, made at the first change
// of its first transaction and removed when the connection disconnects. Its owner holds an
// flock (LOCK_EX) on it from the moment it is made until it is removed: a journal whose lock
// can be taken belongs to a program that has ended.
//
// Layout (integers little-endian):
//   header, 32 bytes: "DBEJRNL1"; the number of the open transaction (u64, 0 = none open);
//   16 zero bytes.
//   entries from byte 32, each: length of the whole entry (u32); kind (u8); 0 (u8); table
//   number (u16); record number (u32); the kind's bytes; CRC-32 (u32) of the transaction
//   number (8 bytes) and of every byte of the entry before it.
//     Table  (1): a table's first change in the transaction. Record number: the table's record
//                 count at that moment. Bytes: record length (u16), then the table's file name
//                 relative to the folder (no "." or ".." in it, at most kMaxName bytes).
//                 Tables are numbered 0, 1, ... in the order of their Table entries.
//     Append (2): a record about to be appended. Bytes: the record as appended.
//     Change (3): a record about to be overwritten (an edit or a deletion). Bytes: the record
//                 before, then the record after.
//     Done   (4): the recovery has rolled back this table (the other tables are still to do).
//
// Order of writes: an entry is written before the change it describes reaches the table or
// its index; the commit point is the transaction number set back to 0. Entries of an earlier
// transaction beyond the last one written do not check against the new number, and neither
// does an entry torn by a program killed while writing it: reading stops at the first entry
// that does not check, and the change it would describe was never made.
//
// A journal found in a folder is input like any file there. Only a regular file (not a link)
// with a journal's name is taken for one, and only when it starts with the header, or, no
// longer than a header, holds zeros alone (its maker ended before it wrote the header; the
// first write of a new file goes to it directly, so a new journal is never longer than that
// without its header). Any other file is left as it is. A journal is read as a stream, a
// megabyte at a time: the kind of an entry bounds its length, so that a file is read no
// further than a megabyte beyond its last valid entry, and memory stays within a few
// megabytes whatever the file's size (Contents).
//
// Durability: the file is synced, and its folder, once when it is made, so that after a power
// failure the journal is there to be found. The entries and the commit are not synced (a sync
// costs milliseconds, more than a statement of the inclusion run): what of them, and of the
// tables' own writes, reaches the disk before a power failure is the system's choice, so a
// transaction open (or committed) in the seconds before a power failure may come back partly
// undone. A killed program loses nothing: every write lies in the system's cache at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dbe {

class File;

namespace journal {

inline constexpr const char* kSuffix = ".jnl";
inline constexpr size_t kMaxName = 255;  // bytes of a table's name in its Table entry

enum class Kind : uint8_t { Table = 1, Append = 2, Change = 3, Done = 4 };

struct TableEntry {
    std::string name;  // relative to the journal's folder
    uint16_t recordLen = 0;
    uint32_t countAtStart = 0;
};

// A change of the transaction as a walk over the journal gives it; the bytes are valid for the
// time of the call.
struct Change {
    Kind kind = Kind::Append;  // Append or Change
    uint16_t table = 0;
    uint32_t recno = 0;
    const uint8_t* before = nullptr;  // Change only
    const uint8_t* after = nullptr;
};

// What a journal holds for its open transaction: its tables, found by one pass over the
// entries, and its changes, read again from the file when they are walked. Memory: the tables,
// 8 bytes for every megabyte of entries, and about two megabytes while walking.
class Contents {
  public:
    bool open = false;  // a transaction is open
    std::vector<TableEntry> tables;
    std::vector<bool> done;  // by table number
    uint64_t end = 0;        // where the next entry goes

    // Calls visit with every change, newest first. The file must stay as it was read (its
    // journal held); throws ReadError when it has changed, or the file's error.
    void newestFirst(const std::function<void(const Change&)>& visit) const;

  private:
    friend Contents read(const File& file);
    const File* file_ = nullptr;
    uint64_t number_ = 0;
    std::vector<uint64_t> runs_;  // where the runs of entries that a walk reads at once begin
};

// Reads a journal file: Contents::open false when it holds no open transaction. The file stays
// in use by the Contents.
Contents read(const File& file);

// Whether a file name (no folder) is one that JournalFile::create gives; pid: its process id.
bool isJournalName(const std::string& name, long* pid = nullptr);

class JournalFile {
  public:
    // A new journal in folder, named after label (letters, digits and '_' of it), held until
    // destroyed. Throws the file system's error when it cannot be made.
    static std::unique_ptr<JournalFile> create(const std::string& folder, const std::string& label);
    // An existing journal of a program that has ended, held from now on. nullptr while its
    // owner still holds it (or, for a file that cannot be opened, while a process of the id in
    // its name runs: its lock cannot be tried), when it is gone, or when the file is not a
    // journal of this engine (see above). Throws why a journal that may be a dead one cannot
    // be opened or read.
    static std::unique_ptr<JournalFile> takeOver(const std::string& path);
    // Removes the file unless kept; the lock goes with the file handle.
    ~JournalFile();
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    const std::string& path() const { return path_; }
    // Whether the file holds an open transaction.
    bool open() const { return number_ != 0; }

    // Makes sure that the transaction can be ended (a taken-over journal may be write-protected
    // or its writes may fail) before anything of it is rolled back: throws why not. Removing
    // the file is no way to end it, as a removal may be refused after the rollback.
    void checkWritable();

    // The first entry of a transaction starts it (a new transaction number in the header).
    void addTable(uint16_t table, const std::string& name, uint16_t recordLen, uint32_t count);
    void addAppend(uint16_t table, uint32_t recno, const uint8_t* after, size_t len);
    void addChange(uint16_t table, uint32_t recno, const uint8_t* before, const uint8_t* after,
                   size_t len);
    void addDone(uint16_t table);
    // The commit point (or the end of a rollback): no transaction is open.
    void end();

    // Reads the file (and takes in where its next entry goes).
    Contents read();

    // Leaves the file where it is when destroyed (with an open transaction still to roll
    // back by the next program that takes it over).
    void keep() { keep_ = true; }

  private:
    JournalFile(std::string path, std::unique_ptr<File> file);
    void start();
    void add(Kind kind, uint16_t table, uint32_t recno, const uint8_t* a, size_t aLen,
             const uint8_t* b, size_t bLen);

    std::string path_;
    std::unique_ptr<File> file_;
    std::string readOnly_;  // why the file could not be opened for writing (empty: it was)
    bool keep_ = false;
    uint64_t number_ = 0;  // of the open transaction, 0 when none is open
    uint64_t last_ = 0;    // the last number used
    uint64_t end_ = 0;     // where the next entry goes (0: not read yet)
    std::vector<uint8_t> entry_;
};

// Whether a file name relative to a journal's folder stays inside it (no absolute path, no "."
// or ".." part): only such tables take part in a transaction.
bool isTableName(const std::string& name);

}  // namespace journal
}  // namespace dbe
