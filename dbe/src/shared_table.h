// The per-process state of one open .dbf file, shared by every Table object on it.
//
// Lock protocol (tables of this engine, between processes and within one):
//  - Each process opens a table file once, however many Table objects use it; the shared
//    state is found by the file's real path. It holds the one open File and an flock on it:
//    LOCK_SH while the table is open shared, LOCK_EX while it is open exclusively. Locks are
//    only tried, never waited for. Beside it the File holds the table's open lock shared
//    (table_lock.h).
//  - A process that must be alone with a table it has open shared and goes on using (to cut
//    or empty it) first makes its open lock exclusive and only then its flock: the first
//    fails, keeping the shared lock, while another process has the table open; a refused flock
//    conversion would drop this process's LOCK_SH, and another could take the table
//    exclusively, or cut it as the last to close, while this one still uses it.
//  - Exclusive open: refused with NeedExclusiveAccess when this process already has the file
//    open (any Table) or when another process holds any lock on it.
//  - Shared open: refused with TableLocked when a Table of this process holds the file
//    exclusively or another process holds LOCK_EX.
//  - Emptying an open table needs this Table to be the only user in the process and the
//    process to be alone with the table (as above) for the time of the operation
//    (NeedExclusiveAccess otherwise).
//  - Opening a table with leftover crash-safety files (crash_safety.h) tries LOCK_EX for the
//    recovery.
//  - A refused shared lock is tried again for a short while: the holder may be a process that
//    recovers the table after a crash, or the last one closing it, which holds LOCK_EX for the
//    moment it takes to cut the room at the end of the files (see below).
//
// Shared use: changes. Every change of the table (append, post, delete, and the index entries
// they touch) runs under the table's write lock (table_lock.h: a byte-range lock that one
// process holds at a time; a change waits for it, at most 10 seconds). Inside it the process first takes in what
// the others wrote (the record count is read from the header, a file grown beyond its mapping
// is mapped anew; the index takes in its roots, free list and end), then writes: index entries,
// the record bytes, then, for an append, the end-of-file byte and the new count, so that a
// reader never sees a count that covers bytes not yet written. Exclusive use takes no lock per
// change: nobody else has the file open.
//
// Shared use: reading. Records and index nodes are read through the shared mapping without a
// lock. A read in index order (readConsistent) checks the index's change sequence before and
// after: every change lies between an odd and the next even value of it (MdxFile), so a read
// that met a change half made sees the sequence move and reads again; after a few tries, or
// while a writer is under way, it reads under the write lock taken shared, which writers wait
// for.
//
// Shared use: a writer that dies in a change. It leaves the sequence odd (with this engine's
// mark, which tells it from what other software leaves in those bytes) and the index half
// changed. Whoever next takes the write lock exclusively finds it odd with nobody changing
// the table and repairs the index before it takes in anything else (shared_repair.h); a reader
// that finds it odd while it holds the write lock shared does the same through the exclusive
// lock, or raises IndexCorrupt when it cannot write the table.
//
// Shared use: editing. A Table that edits a record holds the record's lock (table_lock.h) from
// edit() until post or cancel; another process's edit or delete of that record fails at once
// with RecordLocked, as in dBase. Tables of one process do not lock each other out.
//
// Closing. A file only grows while it is open anywhere: growth reserves room beyond the last
// record or block, and other processes may write into it. The last process to close a table
// (the one that gets LOCK_EX) cuts both files to their contents, where the room holds only
// zeros; no close ever shortens a file another process has open, and the operations that make
// a file shorter (empty, pack, the recovery) need the table to themselves.
//
// Every change of a record goes through writeRecord()/appendRecord() here. Before the bytes are
// written the observers (the undo journal of a transaction) are told, then the production
// index; each may refuse the change by throwing, in which case nothing is written (an
// observer's undo information is written before the index or the record change).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbe/cp866.h"
#include "dbe/error.h"
#include "dbe/file.h"
#include "crash_safety.h"
#include "dbf_header.h"

namespace dbe {

class SharedTable;
class ProductionIndex;

class RecordObserver {
  public:
    virtual ~RecordObserver() = default;
    // before == nullptr for an append (recno is then the new record's number); after ==
    // nullptr when the last record is taken out of the file (a rolled-back append).
    virtual void recordChanging(SharedTable& table, uint32_t recno, const uint8_t* before,
                                const uint8_t* after) = 0;
    virtual void tableEmptying(SharedTable& table) = 0;
    // A pack is about to replace the table's file; throwing refuses it before anything is
    // written.
    virtual void tableReplacing(SharedTable& /*table*/) {}
    // The table's file was replaced by a new one (pack): records are renumbered, the
    // production index is a new file.
    virtual void tableReplaced(SharedTable& /*table*/) {}
};

class SharedTable {
  public:
    // Opens (or joins) the shared state of a table file. path: an existing file. With header
    // byte 28 = 1 the production index opens too; when its file is missing the open fails
    // with NoSuchIndex, unless indexRequired is false (structure operations that may create
    // the index file anew). indexTrees false opens the index for deleting tags only, without
    // reading its trees (MdxFile::open); only with exclusive. noDriver: the code page of a
    // table whose header records no language driver (byte 29 = 0), none for the configured
    // LANGDRIVER; joining a state whose code page it would change fails with InvalidParam.
    // Transactions that programs which have ended left open in the table's folder are rolled
    // back first (rollback.h); an open of a table that could not be rolled back fails with the
    // reason.
    static std::shared_ptr<SharedTable> acquire(const std::string& path, bool exclusive,
                                                bool indexRequired = true, bool indexTrees = true,
                                                std::optional<CodePage> noDriver = std::nullopt);
    // Whether this process has the file (its real path) open through any Table.
    static bool isOpenInProcess(const std::string& path);
    static std::string realPath(const std::string& path);

    SharedTable(const SharedTable&) = delete;
    SharedTable& operator=(const SharedTable&) = delete;
    ~SharedTable();

    // A Table that joined through acquire() leaves through release().
    void release(bool exclusive);

    const std::string& path() const { return path_; }
    const DbfHeader& header() const { return header_; }
    const std::vector<DbfField>& fields() const { return header_.fields; }
    // The code page of the text, which the index keys are built in.
    CodePage codePage() const { return codePage_; }
    uint16_t recordLen() const { return header_.recordLen; }
    bool writable() const { return writable_; }
    // The context of ReadOnlyTable for a table that is not writable: the table, and its index
    // file when that is the write-protected one.
    Error::Context readOnlyContext() const;
    int users() const { return users_; }
    bool heldExclusive() const { return exclusive_; }
    bool broken() const { return broken_; }
    // The open file (read access for pack and checks).
    const File& file() const { return *file_; }
    // Makes what was written to the table and its index durable.
    void sync();
    // Takes over a new file that now stands at path() (pack): the header is read again and
    // observers are told. The file must already hold this state's lock.
    void replaceFile(std::unique_ptr<File> file);
    // Asks the observers whether the file may be replaced (they throw to refuse).
    void checkReplaceable();
    // Refuses further writes (the files on disk wait for the recovery of the next open).
    void markBroken();
    void notifyChanging(uint32_t recno, const uint8_t* before, const uint8_t* after);
    void guardObservers(const std::function<void()>& notify);
    // Bumped on every change made through this state (orders re-seek when it moved).
    uint64_t changeCount() const { return changes_; }

    // Records present: the header's count, but never more than the complete records the file
    // holds (the open refuses a file cut short; this guards against one shrinking while open).
    uint32_t recordCount() const;
    bool readRecord(uint32_t recno, uint8_t* out) const;  // false beyond recordCount()
    bool isDeleted(uint32_t recno) const;

    void writeRecord(uint32_t recno, const uint8_t* bytes);
    uint32_t appendRecord(const uint8_t* bytes);
    void setDeleted(uint32_t recno, bool deleted);
    // Takes record recno out of the file when it is still the last one (count lowered, end
    // mark moved after the record before it); false, and nothing done, when it is not the
    // last record. The bytes after the end mark stay until trimEnd() or the next append.
    bool removeLastRecord(uint32_t recno);
    // Cuts the file after its end mark, unless another program has it open: cutting a file
    // that another program has mapped could fault its reads.
    void trimEnd();
    // Removes every record; the header (fields, flags) stays. Caller checked exclusivity.
    void empty();
    uint8_t mdxFlag() const;
    void setMdxFlag(uint8_t value);

    // For emptying an open shared table: LOCK_EX for the time of the operation. False when
    // another program has the table open; the shared lock is then held again.
    bool upgradeLock();
    void downgradeLock();

    // The write lock of shared use around a change, taken by the outermost scope (a change may
    // hold it across several steps, e.g. read the record, then write it); the process takes in
    // what the others wrote before the scope's first step. Nothing in exclusive use or on a
    // read-only file. TableLocked after the wait (table_lock.h).
    class ChangeScope {
    public:
        explicit ChangeScope(SharedTable& t);
        ~ChangeScope();
        ChangeScope(const ChangeScope&) = delete;
        ChangeScope& operator=(const ChangeScope&) = delete;

    private:
        SharedTable& t_;
        bool held_;
    };

    // Runs a read of the index and the records it reaches so that it sees no change half made
    // (see the protocol above). attempt must start afresh each time it is called, as it may be
    // called again; within long loops it calls checkStale(), which gives such an attempt up as
    // soon as another process changed the table. Returns what attempt returns; an error it
    // raises passes on unless a change came in between (then it reads again).
    bool readConsistent(const std::function<bool()>& attempt);
    void checkStale() const;

    // Record locks of shared use: false when another process holds the record's lock. Always
    // true in exclusive use. Each lockRecord is paired with one unlockRecord.
    bool lockRecord(uint32_t recno);
    void unlockRecord(uint32_t recno);

    // The production index; nullptr when the table has none.
    ProductionIndex* index() const { return index_.get(); }
    // Installs (or with nullptr removes) the production index; it is told of every change
    // after the observers.
    void setIndex(std::unique_ptr<ProductionIndex> index);
    // Field descriptor byte 31: set for every field that is the whole key of a tag.
    void updateFieldIndexFlags();

    void addObserver(RecordObserver* o);
    void removeObserver(RecordObserver* o);

    // The Table object whose write is under way (nullptr for the engine's own writes), so that
    // an observer can tell whose change it is told about.
    const void* writer() const { return writer_; }
    class WriterScope {
    public:
        WriterScope(SharedTable& t, const void* writer) : t_(t), saved_(t.writer_) { t.writer_ = writer; }
        ~WriterScope() { t_.writer_ = saved_; }
        WriterScope(const WriterScope&) = delete;
        WriterScope& operator=(const WriterScope&) = delete;

    private:
        SharedTable& t_;
        const void* saved_;
    };

  private:
    SharedTable(std::string path, std::unique_ptr<File> file, bool writable, DbfHeader header,
                CodePage codePage);
    void checkWritable() const;
    void beginChange();
    void takeIn();
    // Cuts the room at the end of the table and its index when no other process has it open.
    void trimWhenAlone() noexcept;
    bool sharedUse() const { return !exclusive_ && writable_; }
    // The index's change sequence odd for the time of a change in shared use.
    class SequenceScope {
    public:
        explicit SequenceScope(SharedTable& t);
        ~SequenceScope();
        SequenceScope(const SequenceScope&) = delete;
        SequenceScope& operator=(const SequenceScope&) = delete;

    private:
        SharedTable& t_;
        bool on_;
    };
    void touchHeader();
    uint64_t recordOffset(uint32_t recno) const {
        return header_.headerLen + uint64_t(recno - 1) * header_.recordLen;
    }

    std::string path_;
    std::unique_ptr<File> file_;
    bool writable_;
    bool indexReadOnly_ = false;  // not writable because of its .mdx alone
    DbfHeader header_;
    CodePage codePage_;
    int users_ = 0;
    bool exclusive_ = false;
    bool dated_ = false;   // last-update date written in this session
    bool broken_ = false;  // a write failed: no further writes
    uint64_t changes_ = 0;
    mutable uint32_t present_ = 0;  // complete records known to be in the file
    std::vector<RecordObserver*> observers_;
    const void* writer_ = nullptr;
    std::unique_ptr<recovery::WriterMark> mark_;  // while this process changes the file
    std::unique_ptr<ProductionIndex> index_;
    int changeDepth_ = 0;                // ChangeScopes open (the write lock is held while > 0)
    mutable int readDepth_ = 0;          // reads under readConsistent
    mutable uint64_t readSequence_ = 0;  // the sequence an attempt without a lock started at
    mutable bool optimistic_ = false;
    std::map<uint32_t, int> recordLocks_;  // record -> Tables of this process editing it
};

// Raised by checkStale() inside readConsistent: the attempt starts again.
struct StaleRead {};

}  // namespace dbe
