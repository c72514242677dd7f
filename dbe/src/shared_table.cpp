#include "shared_table.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include <unistd.h>

#include "dbe/error.h"
#include "production_index.h"

namespace dbe {
namespace {

std::mutex gRegistryMutex;
std::map<std::string, std::weak_ptr<SharedTable>>& registry() {
    static std::map<std::string, std::weak_ptr<SharedTable>> r;
    return r;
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
    // A process repairing the table after a crash holds it exclusively for a moment.
    for (int i = 0; !locked && !exclusive && i < 40 && recovery::pending(path); ++i) {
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
                                                  bool indexRequired) {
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
            ++sp->users_;
            return sp;
        }
    }
    std::unique_ptr<File> file;
    bool writable = true;
    for (int round = 0;; ++round) {
        file = openLocked(path, exclusive, writable);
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
    DbfHeader header = readDbfHeader(*file, path);
    std::unique_ptr<ProductionIndex> index;
    if (header.mdxFlag == 1) {
        const std::string mdx = ProductionIndex::findFile(path);
        if (!mdx.empty()) {
            index = ProductionIndex::open(mdx, header, writable);
        } else if (indexRequired) {
            const std::string want = ProductionIndex::newFilePath(path);
            throw Error(code::NoSuchIndex, {"Table: " + path, "File: " + want},
                        "The production index " + want + " of table " + path +
                            " does not exist (the table's header says it has one).");
        }
    }
    std::shared_ptr<SharedTable> sp(
        new SharedTable(path, std::move(file), writable, std::move(header)));
    sp->setIndex(std::move(index));
    sp->users_ = 1;
    sp->exclusive_ = exclusive;
    reg[real] = sp;
    return sp;
}

SharedTable::SharedTable(std::string path, std::unique_ptr<File> file, bool writable,
                         DbfHeader header)
    : path_(std::move(path)),
      file_(std::move(file)),
      writable_(writable),
      header_(std::move(header)) {}

SharedTable::~SharedTable() {
    // The file is closed (cut to its size) before the writer mark goes.
    file_.reset();
    if (broken_ && mark_) mark_->keep();
}

void SharedTable::beginChange() {
    if (!mark_) mark_ = std::make_unique<recovery::WriterMark>(path_);
}

void SharedTable::notifyChanging(uint32_t recno, const uint8_t* before, const uint8_t* after) {
    guardObservers([&] {
        for (auto* o : observers_) o->recordChanging(*this, recno, before, after);
    });
}

// An observer may refuse a change before it writes anything (that error passes as it is);
// an observer whose own file write failed (the index) has left derived data half changed:
// the table is then broken, so its writer mark stays and the next open rebuilds.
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
        setIndex(mdx.empty() ? nullptr : ProductionIndex::open(mdx, header_, writable_));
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

void SharedTable::checkWritable() const {
    if (!writable_) throw Error(code::ReadOnlyTable, {"Table: " + path_, "the file is read-only"});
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
    if (recno == 0 || recno > recordCount())
        throw Error(code::RecordNotFound, {"Table: " + path_, "record " + std::to_string(recno)});
    if (!observers_.empty()) {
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
    const uint32_t count = recordCount();
    if (count == UINT32_MAX) throw Error(code::DbLimit, {"Table: " + path_, "record count limit"});
    const uint32_t recno = count + 1;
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
    std::vector<uint8_t> rec(header_.recordLen);
    if (!readRecord(recno, rec.data()))
        throw Error(code::RecordNotFound, {"Table: " + path_, "record " + std::to_string(recno)});
    rec[0] = deleted ? kDeletedMark : kActiveMark;
    writeRecord(recno, rec.data());
}

bool SharedTable::removeLastRecord(uint32_t recno) {
    checkWritable();
    beginChange();
    const uint32_t count = recordCount();
    if (recno == 0 || recno != count) return false;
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
    guardObservers([&] {
        for (auto* o : observers_) o->tableEmptying(*this);
    });
    try {
        present_ = 0;
        file_->truncate(header_.headerLen);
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
    return file_->tryLock(LockMode::Exclusive);
}

void SharedTable::downgradeLock() {
    if (exclusive_) return;
    // flock converts by dropping the old lock first; should another process take LOCK_EX in
    // between, this handle stays unlocked rather than fail an operation that already ended.
    (void)file_->tryLock(LockMode::Shared);
}

void SharedTable::setIndex(std::unique_ptr<ProductionIndex> index) {
    if (index_) removeObserver(index_.get());
    index_ = std::move(index);
    if (index_) observers_.insert(observers_.begin(), index_.get());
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
