#include "shared_table.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include <unistd.h>

#include "dbe/error.h"
#include "file_room.h"
#include "production_index.h"
#include "rollback.h"
#include "shared_repair.h"
#include "table_lock.h"

namespace dbe {
namespace {

std::mutex gRegistryMutex;
std::map<std::string, std::weak_ptr<SharedTable>>& registry() {
    static std::map<std::string, std::weak_ptr<SharedTable>> r;
    return r;
}

// Damage found in an index file is reported with the table it belongs to.
Error namingTable(const Error& e, const std::string& table) {
    const Error::Context& c = e.context();
    if (!c[3].empty() || c[0].rfind("Table: ", 0) == 0) return e;
    return Error(e.code(), {"Table: " + table, c[0], c[1], c[2]});
}

// Opens the table file and takes its lock, read-write when the file allows it (a Table opened
// read-only never writes either way).
std::unique_ptr<File> openLocked(const std::string& path, bool exclusive, bool& writable) {
    std::unique_ptr<File> file;
    writable = true;
    try {
        file = fileSystem().open(path, OpenMode::ReadWrite);
    } catch (const Error& e) {
        if (e.code() != code::FileNoAccess) throw;
        file = fileSystem().open(path, OpenMode::ReadOnly);
        writable = false;
    }
    bool locked = file->tryLock(exclusive ? LockMode::Exclusive : LockMode::Shared);
    // A process repairing the table after a crash, or the last one closing it, holds it
    // exclusively for a moment.
    for (int i = 0; !locked && !exclusive && i < 40; ++i) {
        ::usleep(5000);
        locked = file->tryLock(LockMode::Shared);
    }
    if (!locked) {
        if (exclusive)
            throw Error(code::NeedExclusiveAccess,
                        {"Table: " + path, "the table is in use by another program"});
        throw Error(code::TableLocked,
                    {"Table: " + path, "the table is open for exclusive use by another program"});
    }
    return file;
}

// Whether no other program has the table open: the open lock made exclusive, then the flock.
// False leaves both locks shared as they were.
bool takeAlone(File& file) {
    if (!file.tryLockRange(locks::kOpenLockOffset, 1, LockMode::Exclusive)) return false;
    if (file.tryLock(LockMode::Exclusive)) return true;
    // A program between its flock and its open lock. The refused conversion dropped this
    // handle's flock; nobody can take the table exclusively meanwhile, as that program holds it.
    (void)file.tryLock(LockMode::Shared);
    (void)file.tryLockRange(locks::kOpenLockOffset, 1, LockMode::Shared);
    return false;
}

// A program that died in the middle of a change left the index half changed: repaired under
// the write lock held exclusively before the index is read, then the lock is shared again (a
// conversion to shared is never refused). True when something was repaired.
bool repairAtOpen(File& file, const std::string& path, const std::string& mdx, CodePage codePage) {
    if (!mdx::MdxFile::changeInterrupted(mdx)) return false;
    (void)file.tryLockRange(locks::kWriteLockOffset, 1, LockMode::None);
    locks::waitForLock(file, locks::kWriteLockOffset, LockMode::Exclusive, path);
    const bool repaired = recovery::repairInterruptedChange(path, file, mdx, codePage);
    (void)file.tryLockRange(locks::kWriteLockOffset, 1, LockMode::Shared);
    return repaired;
}

// Back to shared use after takeAlone().
bool leaveAlone(File& file) {
    if (!file.tryLock(LockMode::Shared)) return false;
    (void)file.tryLockRange(locks::kOpenLockOffset, 1, LockMode::Shared);
    return true;
}

}  // namespace

std::string SharedTable::realPath(const std::string& path) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf)) return buf;
    return path;
}

bool SharedTable::isOpenInProcess(const std::string& path) {
    std::lock_guard lock(gRegistryMutex);
    auto it = registry().find(realPath(path));
    if (it == registry().end()) return false;
    auto sp = it->second.lock();
    return sp && sp->users_ > 0;
}

std::shared_ptr<SharedTable> SharedTable::acquire(const std::string& path, bool exclusive,
                                                  bool indexRequired, bool indexTrees,
                                                  std::optional<CodePage> noDriver) {
    journal::recoverFolder(folderOf(path), path);
    const std::string real = realPath(path);
    std::lock_guard lock(gRegistryMutex);
    auto& reg = registry();
    if (auto it = reg.find(real); it != reg.end()) {
        if (auto sp = it->second.lock(); sp && sp->users_ > 0) {
            if (exclusive)
                throw Error(code::NeedExclusiveAccess,
                            {"Table: " + path, "the table is open in this program"});
            if (sp->exclusive_)
                throw Error(
                    code::TableLocked,
                    {"Table: " + path, "the table is open for exclusive use in this program"});
            // One file has one code page in the process: its index keys are built in it.
            if (codePageOfDriver(sp->header_.langDriver, noDriver) != sp->codePage_)
                throw Error(code::InvalidParam, {"Table: " + path, "the table is open in this "
                                                                   "program with another code page"});
            ++sp->users_;
            return sp;
        }
    }
    std::unique_ptr<File> file;
    bool writable = true, indexReadOnly = false;
    for (int round = 0;; ++round) {
        file = openLocked(path, exclusive, writable);
        // A program that makes sure it is alone with the table holds the open lock for a moment.
        locks::waitForLock(*file, locks::kOpenLockOffset, LockMode::Shared, path);
        // Leftovers of an interrupted writer or pack: only a process alone with the table
        // repairs it (for a shared open, converting the lock for the time of the repair).
        if (!writable || !recovery::pending(path)) break;
        if (!exclusive && !file->tryLock(LockMode::Exclusive)) {
            if (!file->tryLock(LockMode::Shared))
                throw Error(code::TableLocked,
                            {"Table: " + path, "the table is open for exclusive use by another program"});
            break;
        }
        auto outcome = recovery::Outcome::Nothing;
        try {
            outcome = recovery::recover(path, *file);
        } catch (const Error&) {
            // What could not be repaired stays for the next open; the table opens as it is.
        }
        if (outcome == recovery::Outcome::Reopen && round < 3) continue;
        if (!exclusive && !file->tryLock(LockMode::Shared))
            throw Error(code::TableLocked,
                        {"Table: " + path, "the table is open for exclusive use by another program"});
        break;
    }
    // In shared use other processes may be changing the index while it is read and checked:
    // they wait meanwhile.
    if (!exclusive) locks::waitForLock(*file, locks::kWriteLockOffset, LockMode::Shared, path);
    DbfHeader header;
    CodePage codePage = CodePage::Windows1251;
    std::unique_ptr<ProductionIndex> index;
    try {
        header = readDbfHeader(*file, path);
        codePage = codePageOfDriver(header.langDriver, noDriver);
        const std::string mdx = header.mdxFlag == 1 ? ProductionIndex::findFile(path) : "";
        if (!exclusive && writable && !mdx.empty() && repairAtOpen(*file, path, mdx, codePage))
            header = readDbfHeader(*file, path);
        // The append that held the write lock until now may have made the file longer than
        // it was at open: asking beyond the known end takes in its length.
        if (!exclusive) (void)file->view(file->size(), 1);
        checkRecordsPresent(header, file->size(), path);
        if (header.mdxFlag == 1) {
            // Other processes may use any block: a shared open always walks the trees.
            const bool checkTrees = indexTrees || !exclusive;
            if (!mdx.empty()) {
                try {
                    try {
                        index = ProductionIndex::open(mdx, header, codePage, writable, checkTrees);
                    } catch (const Error& e) {
                        // A write-protected index makes the whole table read-only: it can be
                        // read, and a change is refused rather than leaving the index behind
                        // the records.
                        if (!writable || e.code() != code::FileNoAccess) throw;
                        writable = false;
                        indexReadOnly = true;
                        index = ProductionIndex::open(mdx, header, codePage, false);
                    }
                } catch (const Error& e) {
                    if (e.code() == code::IndexCorrupt) throw namingTable(e, path);
                    throw;
                }
                // Entries are counted only where the trees were walked.
                if (checkTrees) index->checkEntryCounts(path, header.recordCount);
                // What it read stands at the change sequence it reads now.
                if (!exclusive) index->file().setSharedUse(true);
            } else if (indexRequired) {
                const std::string want = ProductionIndex::newFilePath(path);
                throw Error(code::NoSuchIndex, {"Table: " + path, "File: " + want},
                            "The production index " + want + " of table " + path +
                                " does not exist (the table's header says it has one).");
            }
        }
    } catch (...) {
        if (!exclusive) (void)file->tryLockRange(locks::kWriteLockOffset, 1, LockMode::None);
        throw;
    }
    if (!exclusive) (void)file->tryLockRange(locks::kWriteLockOffset, 1, LockMode::None);
    std::shared_ptr<SharedTable> sp(
        new SharedTable(path, std::move(file), writable, std::move(header), codePage));
    sp->exclusive_ = exclusive;
    sp->indexReadOnly_ = indexReadOnly;
    sp->setIndex(std::move(index));
    sp->users_ = 1;
    reg[real] = sp;
    return sp;
}

SharedTable::SharedTable(std::string path, std::unique_ptr<File> file, bool writable,
                         DbfHeader header, CodePage codePage)
    : path_(std::move(path)),
      file_(std::move(file)),
      writable_(writable),
      header_(std::move(header)),
      codePage_(codePage) {}

SharedTable::~SharedTable() {
    // The files are cut to their contents; the writer mark goes while the table is still held
    // (every change is complete by now): left on a table that nobody holds, it would make the
    // next program to open it alone rebuild its index as an interrupted writer's.
    trimWhenAlone();
    index_.reset();
    if (broken_ && mark_) mark_->keep();
    mark_.reset();
    file_.reset();
}

void SharedTable::trimWhenAlone() noexcept {
    if (!file_ || !writable_ || broken_) return;
    try {
        // LOCK_EX only when no other process has the table open. (A refused conversion may drop
        // the shared lock: the file is being closed anyway.)
        if (!exclusive_ && !file_->tryLock(LockMode::Exclusive)) return;
        const uint64_t cut = startOfZeros(*file_, recordOffset(recordCount() + 1) + 1);
        if (cut < file_->size()) file_->truncate(cut);
        if (index_) index_->file().trimToEnd();
    } catch (...) {
        // The room stays; the next process to close the table alone tries again.
    }
}

// ---- shared use ------------------------------------------------------------------------

SharedTable::ChangeScope::ChangeScope(SharedTable& t) : t_(t), held_(t.sharedUse()) {
    if (!held_ || t_.changeDepth_++ > 0) return;
    try {
        locks::waitForLock(*t_.file_, locks::kWriteLockOffset, LockMode::Exclusive, t_.path_);
    } catch (...) {
        --t_.changeDepth_;
        throw;
    }
    try {
        t_.takeIn();
    } catch (...) {
        --t_.changeDepth_;
        (void)t_.file_->tryLockRange(locks::kWriteLockOffset, 1, LockMode::None);
        throw;
    }
}

SharedTable::ChangeScope::~ChangeScope() {
    if (!held_ || --t_.changeDepth_ > 0) return;
    try {
        (void)t_.file_->tryLockRange(locks::kWriteLockOffset, 1, LockMode::None);
    } catch (...) {
        // Closing the file releases it at the latest.
    }
}

void SharedTable::takeIn() {
    // The record count and the file's length are read where they are used (recordCount()).
    if (!index_) return;
    // Odd while this process holds the write lock: the change of a program that died in it,
    // repaired before anything else reads or changes the table (shared_repair.h).
    if (index_->file().changeInterrupted())
        recovery::repairInterruptedChange(path_, *file_, index_->path(), codePage_);
    index_->file().refresh();
}

SharedTable::SequenceScope::SequenceScope(SharedTable& t)
    : t_(t), on_(t.sharedUse() && t.index_ != nullptr) {
    if (on_) t_.index_->file().beginChange();
}

SharedTable::SequenceScope::~SequenceScope() {
    if (!on_ || !t_.index_) return;
    try {
        t_.index_->file().endChange();
    } catch (...) {
        t_.broken_ = true;
    }
}

bool SharedTable::readConsistent(const std::function<bool()>& attempt) {
    mdx::MdxFile* mdx = index_ ? &index_->file() : nullptr;
    if (exclusive_ || !mdx || changeDepth_ > 0 || readDepth_ > 0) return attempt();
    struct Reading {
        const SharedTable& t;
        const mdx::MdxFile& m;
        Reading(const SharedTable& table, const mdx::MdxFile& file, bool copies)
            : t(table), m(file) {
            ++t.readDepth_;
            m.setCopyReads(copies);
        }
        ~Reading() {
            --t.readDepth_;
            t.optimistic_ = false;
            m.setCopyReads(false);
        }
    };
    // Without a lock: nodes through private copies, the sequence checked around the read.
    for (int tries = 0; tries < 3; ++tries) {
        const uint64_t before = mdx->changeSequence();
        if (before & 1) break;  // a change is under way (or its writer died in it)
        Reading reading(*this, *mdx, true);
        readSequence_ = before;
        optimistic_ = true;
        bool result = false;
        try {
            mdx->refresh();
            result = attempt();
        } catch (const StaleRead&) {
            continue;
        } catch (const Error&) {
            if (mdx->changeSequence() == before) throw;
            continue;
        }
        std::atomic_thread_fence(std::memory_order_acquire);
        if (mdx->changeSequence() == before) return result;
    }
    // Under the write lock taken shared: writers wait until the read is done.
    locks::waitForLock(*file_, locks::kWriteLockOffset, LockMode::Shared, path_);
    struct Unlock {
        File& f;
        ~Unlock() {
            try {
                (void)f.tryLockRange(locks::kWriteLockOffset, 1, LockMode::None);
            } catch (...) {
            }
        }
    } unlock{*file_};
    // Odd while nobody changes the table: its writer died in the middle of the change and
    // nobody will end it. Taking the write lock exclusively repairs the index (takeIn), as
    // the next writer would; a program that cannot write the table says so rather than read
    // a half-changed index.
    for (int round = 0; mdx->changeInterrupted(); ++round) {
        if (!writable_ || round == 3)
            throw Error(code::IndexCorrupt,
                        {"Table: " + path_,
                         "another program stopped in the middle of a change of the table; the "
                         "next program to change it repairs the index"});
        (void)file_->tryLockRange(locks::kWriteLockOffset, 1, LockMode::None);
        { ChangeScope repair(*this); }
        locks::waitForLock(*file_, locks::kWriteLockOffset, LockMode::Shared, path_);
    }
    Reading reading(*this, *mdx, false);
    mdx->refresh();
    return attempt();
}

void SharedTable::checkStale() const {
    if (!optimistic_ || !index_) return;
    if (index_->file().changeSequence() != readSequence_) throw StaleRead{};
}

bool SharedTable::lockRecord(uint32_t recno) {
    if (!sharedUse()) return true;
    int& holders = recordLocks_[recno];
    if (holders == 0 &&
        !file_->tryLockRange(locks::recordLockOffset(recno), 1, LockMode::Exclusive)) {
        recordLocks_.erase(recno);
        return false;
    }
    ++holders;
    return true;
}

void SharedTable::unlockRecord(uint32_t recno) {
    if (!sharedUse()) return;
    auto it = recordLocks_.find(recno);
    if (it == recordLocks_.end()) return;
    if (--it->second == 0) {
        recordLocks_.erase(it);
        try {
            (void)file_->tryLockRange(locks::recordLockOffset(recno), 1, LockMode::None);
        } catch (...) {
        }
    }
}

void SharedTable::beginChange() {
    if (!mark_) mark_ = std::make_unique<recovery::WriterMark>(path_);
}

void SharedTable::notifyChanging(uint32_t recno, const uint8_t* before, const uint8_t* after) {
    // The undo log first: what it cannot write refuses the change before the index is touched.
    for (auto* o : observers_) o->recordChanging(*this, recno, before, after);
    if (index_) guardObservers([&] { index_->recordChanging(*this, recno, before, after); });
}

// The index may refuse a change before it writes anything (that error passes as it is); an
// index whose own file write failed has left derived data half changed: the table is then
// broken, so its writer mark stays and the next open rebuilds.
void SharedTable::guardObservers(const std::function<void()>& notify) {
    try {
        notify();
    } catch (const Error& e) {
        switch (e.code()) {
            case code::WriteError:
            case code::ReadError:
            case code::SysFileIo:
            case code::NoDiskSpace:
            case code::FileNoAccess:
                broken_ = true;
                break;
            default:
                break;
        }
        throw;
    } catch (...) {
        broken_ = true;
        throw;
    }
}

void SharedTable::sync() {
    if (!writable_) return;
    file_->sync();
    if (index_) index_->file().flush();
}

void SharedTable::markBroken() {
    broken_ = true;
}

void SharedTable::checkReplaceable() {
    for (auto* o : observers_) o->tableReplacing(*this);
}

void SharedTable::replaceFile(std::unique_ptr<File> file) {
    DbfHeader header = readDbfHeader(*file, path_);
    file_ = std::move(file);
    header_ = std::move(header);
    present_ = 0;
    dated_ = true;
    broken_ = false;
    ++changes_;
    // The index file was replaced beside the table: keep up the new one, not the unlinked one.
    if (index_) {
        const std::string mdx = ProductionIndex::findFile(path_);
        setIndex(mdx.empty() ? nullptr : ProductionIndex::open(mdx, header_, codePage_, writable_));
    }
    for (auto* o : observers_) o->tableReplaced(*this);
}

void SharedTable::release(bool exclusive) {
    std::lock_guard lock(gRegistryMutex);
    if (users_ > 0) --users_;
    if (exclusive) exclusive_ = false;
}

uint32_t SharedTable::recordCount() const {
    uint8_t c[4];
    if (const uint8_t* p = file_->view(kDbfCountOffset, 4))
        std::memcpy(c, p, 4);
    else
        file_->read(kDbfCountOffset, c, 4);
    const uint32_t stored = getU32(c);
    if (stored <= present_) return stored;  // records known to be in the file
    const uint64_t need = uint64_t(stored) * header_.recordLen;
    // view() takes in what another process appended since we mapped the file.
    if (file_->view(header_.headerLen, static_cast<size_t>(need))) return present_ = stored;
    const uint64_t size = file_->size();
    if (size <= header_.headerLen) return 0;
    return present_ = static_cast<uint32_t>((size - header_.headerLen) / header_.recordLen);
}

bool SharedTable::readRecord(uint32_t recno, uint8_t* out) const {
    if (recno == 0 || recno > recordCount()) return false;
    const uint8_t* p = file_->view(recordOffset(recno), header_.recordLen);
    if (p)
        std::memcpy(out, p, header_.recordLen);
    else
        file_->read(recordOffset(recno), out, header_.recordLen);
    return true;
}

bool SharedTable::isDeleted(uint32_t recno) const {
    const uint8_t* p = file_->view(recordOffset(recno), 1);
    uint8_t b = kActiveMark;
    if (p)
        b = *p;
    else
        file_->read(recordOffset(recno), &b, 1);
    return b == kDeletedMark;
}

Error::Context SharedTable::readOnlyContext() const {
    if (indexReadOnly_ && index_)
        return {"Table: " + path_, "File: " + index_->path(), "the index file is read-only"};
    return {"Table: " + path_, "the file is read-only"};
}

void SharedTable::checkWritable() const {
    if (!writable_) throw Error(code::ReadOnlyTable, readOnlyContext());
    if (broken_)
        throw Error(code::WriteError, {"Table: " + path_, "an earlier write to the table failed"});
}

void SharedTable::touchHeader() {
    if (dated_) return;
    int y, m, d;
    Date::today().ymd(y, m, d);
    const uint8_t date[3] = {static_cast<uint8_t>(y - 1900), static_cast<uint8_t>(m),
                             static_cast<uint8_t>(d)};
    file_->write(1, date, 3);
    dated_ = true;
}

void SharedTable::writeRecord(uint32_t recno, const uint8_t* bytes) {
    checkWritable();
    beginChange();
    ChangeScope scope(*this);
    if (recno == 0 || recno > recordCount())
        throw Error(code::RecordNotFound, {"Table: " + path_, "record " + std::to_string(recno)});
    SequenceScope sequence(*this);
    if (!observers_.empty() || index_) {
        std::vector<uint8_t> before(header_.recordLen);
        readRecord(recno, before.data());
        notifyChanging(recno, before.data(), bytes);
    }
    try {
        file_->write(recordOffset(recno), bytes, header_.recordLen);
        touchHeader();
    } catch (...) {
        broken_ = true;
        throw;
    }
    ++changes_;
}

uint32_t SharedTable::appendRecord(const uint8_t* bytes) {
    checkWritable();
    beginChange();
    ChangeScope scope(*this);
    const uint32_t count = recordCount();
    if (count == UINT32_MAX) throw Error(code::DbLimit, {"Table: " + path_, "record count limit"});
    const uint32_t recno = count + 1;
    SequenceScope sequence(*this);
    notifyChanging(recno, nullptr, bytes);
    try {
        // Record bytes, then the end mark, then the count: a reader never sees a count that
        // covers bytes not yet there.
        const uint64_t off = recordOffset(recno);
        file_->write(off, bytes, header_.recordLen);
        const uint8_t eof = kDbfEof;
        file_->write(off + header_.recordLen, &eof, 1);
        uint8_t c[4];
        putU32(c, recno);
        file_->write(kDbfCountOffset, c, 4);
        if (recno > present_) present_ = recno;
        touchHeader();
    } catch (...) {
        broken_ = true;
        throw;
    }
    ++changes_;
    return recno;
}

void SharedTable::setDeleted(uint32_t recno, bool deleted) {
    ChangeScope scope(*this);
    std::vector<uint8_t> rec(header_.recordLen);
    if (!readRecord(recno, rec.data()))
        throw Error(code::RecordNotFound, {"Table: " + path_, "record " + std::to_string(recno)});
    rec[0] = deleted ? kDeletedMark : kActiveMark;
    writeRecord(recno, rec.data());
}

bool SharedTable::removeLastRecord(uint32_t recno) {
    checkWritable();
    beginChange();
    ChangeScope scope(*this);
    const uint32_t count = recordCount();
    if (recno == 0 || recno != count) return false;
    SequenceScope sequence(*this);
    std::vector<uint8_t> before(header_.recordLen);
    readRecord(recno, before.data());
    notifyChanging(recno, before.data(), nullptr);
    try {
        // The count first, so that no reader takes the record for one that is there.
        uint8_t c[4];
        putU32(c, recno - 1);
        file_->write(kDbfCountOffset, c, 4);
        const uint64_t end = recordOffset(recno);
        const uint8_t eof = kDbfEof;
        file_->write(end, &eof, 1);
        present_ = recno - 1;
        touchHeader();
    } catch (...) {
        broken_ = true;
        throw;
    }
    ++changes_;
    return true;
}

void SharedTable::trimEnd() {
    checkWritable();
    const uint64_t end = recordOffset(recordCount() + 1) + 1;
    if (file_->size() <= end || !upgradeLock()) return;
    try {
        file_->truncate(end);
    } catch (...) {
        downgradeLock();
        throw;
    }
    downgradeLock();
}

void SharedTable::empty() {
    checkWritable();
    beginChange();
    for (auto* o : observers_) o->tableEmptying(*this);
    if (index_) guardObservers([&] { index_->tableEmptying(*this); });
    try {
        present_ = 0;
        file_->truncate(header_.headerLen + 1);  // room for the end mark: no growth after it
        const uint8_t eof = kDbfEof;
        file_->write(header_.headerLen, &eof, 1);
        uint8_t c[4];
        putU32(c, 0);
        file_->write(kDbfCountOffset, c, 4);
        touchHeader();
        file_->sync();
    } catch (...) {
        broken_ = true;
        throw;
    }
    ++changes_;
}

uint8_t SharedTable::mdxFlag() const {
    uint8_t b = 0;
    file_->read(kDbfMdxFlagOffset, &b, 1);
    return b;
}

void SharedTable::setMdxFlag(uint8_t value) {
    checkWritable();
    file_->write(kDbfMdxFlagOffset, &value, 1);
    header_.mdxFlag = value;
    ++changes_;
}

bool SharedTable::upgradeLock() {
    if (exclusive_) return true;
    return takeAlone(*file_);
}

void SharedTable::downgradeLock() {
    if (exclusive_) return;
    // Nobody else holds the table now: the conversion back cannot be refused.
    (void)leaveAlone(*file_);
}

void SharedTable::setIndex(std::unique_ptr<ProductionIndex> index) {
    index_ = std::move(index);
}

void SharedTable::updateFieldIndexFlags() {
    checkWritable();
    for (size_t i = 0; i < header_.fields.size(); ++i) {
        const uint8_t want = index_ && index_->isSingleFieldKey(header_.fields, i) ? 1 : 0;
        const uint64_t off = kDbfHeaderSize + i * kDbfDescriptorSize + 31;
        uint8_t now = 0;
        file_->read(off, &now, 1);
        if (now != want) file_->write(off, &want, 1);
    }
}

void SharedTable::addObserver(RecordObserver* o) {
    observers_.push_back(o);
}

void SharedTable::removeObserver(RecordObserver* o) {
    for (auto it = observers_.begin(); it != observers_.end(); ++it)
        if (*it == o) {
            observers_.erase(it);
            return;
        }
}

}  // namespace dbe
