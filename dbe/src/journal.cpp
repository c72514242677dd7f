#include "journal.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "crash_safety.h"
#include "dbe/error.h"
#include "dbe/file.h"
#include "dbf_header.h"

namespace dbe::journal {
namespace {

constexpr char kMagic[8] = {'D', 'B', 'E', 'J', 'R', 'N', 'L', '1'};
constexpr size_t kHeaderSize = 32;
constexpr size_t kNumberOffset = 8;
constexpr size_t kEntryHead = 12;  // length, kind, 0, table, record number
constexpr size_t kEntryMin = kEntryHead + 4;
// A journal that grew larger than this is cut back when its transaction ends.
constexpr uint64_t kKeepSize = 1 << 20;
// A walk over the changes reads the entries in runs of at least this many bytes, newest first.
constexpr uint64_t kRun = 1 << 20;

void putU64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint64_t getU64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// The checksum of an entry: the transaction number, then the entry's bytes.
uint32_t entryCrc(uint64_t number, const uint8_t* entry, size_t n) {
    uint8_t num[8];
    putU64(num, number);
    return static_cast<uint32_t>(::crc32(::crc32(0, num, 8), entry, static_cast<uInt>(n)));
}

std::string fileLabel(const std::string& label) {
    std::string s;
    for (char c : label)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')
            s += c;
    return s.empty() ? std::string("db") : s;
}

uint64_t firstNumber() {
    std::random_device rd;
    return (uint64_t(rd()) << 32 | rd()) | 1;
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// The length an entry of this head must have to be one of the journal's; 0 when none may.
// tables: those of the entries before it, or (known) all of the journal's.
size_t expectedLength(const uint8_t* e, const std::vector<TableEntry>& tables, bool known) {
    const uint32_t len = getU32(e);
    const auto kind = static_cast<Kind>(e[4]);
    const uint16_t table = getU16(e + 6);
    if (e[5] != 0) return 0;
    if (kind == Kind::Table && known)
        return table < tables.size() ? kEntryMin + 2 + tables[table].name.size() : 0;
    if (kind == Kind::Table)
        return table == tables.size() && len >= kEntryMin + 3 && len <= kEntryMin + 2 + kMaxName
                   ? len
                   : 0;
    if (table >= tables.size()) return 0;
    const size_t rl = tables[table].recordLen;
    switch (kind) {
        case Kind::Append:
            return kEntryMin + rl;
        case Kind::Change:
            return kEntryMin + 2 * rl;
        case Kind::Done:
            return kEntryMin;
        default:
            return 0;
    }
}

// Whether the len bytes at e are a whole entry of the journal (its length, kind and checksum).
bool checks(const uint8_t* e, size_t len, uint64_t number, const std::vector<TableEntry>& tables,
            bool known) {
    return len >= kEntryMin && getU32(e) == len && expectedLength(e, tables, known) == len &&
           getU32(e + len - 4) == entryCrc(number, e, len - 4);
}

// The table a Table entry names (recordLen 0 when it names none that may take part).
TableEntry tableOf(const uint8_t* e, size_t len) {
    TableEntry t;
    t.recordLen = getU16(e + kEntryHead);
    t.countAtStart = getU32(e + 8);
    t.name.assign(reinterpret_cast<const char*>(e + kEntryHead + 2), len - kEntryMin - 2);
    if (!isTableName(t.name)) t.recordLen = 0;
    return t;
}

bool blank(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

}  // namespace

bool isTableName(const std::string& name) {
    if (name.empty() || name.size() > kMaxName || name.front() == kPathSeparator ||
        name.back() == kPathSeparator)
        return false;
    for (size_t at = 0; at <= name.size();) {
        size_t end = name.find(kPathSeparator, at);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(at, end - at);
        if (part.empty() || part == "." || part == "..") return false;
        at = end + 1;
    }
    return true;
}

// <label>.<process id>-<salt>-<serial>.jnl, as create() and recovery::uniqueId() make it.
bool isJournalName(const std::string& name, long* pid) {
    const std::string suffix = kSuffix;
    if (name.size() <= suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string stem = name.substr(0, name.size() - suffix.size());
    const size_t dot = stem.find('.');
    if (dot == 0 || dot == std::string::npos ||
        fileLabel(stem.substr(0, dot)) != stem.substr(0, dot))
        return false;
    size_t at = dot + 1;
    // A run of digits (hex: the salt's eight) ending at the next '-' or the end.
    auto part = [&](bool hex, char end) {
        const size_t from = at;
        while (at < stem.size() && (hex ? isHex(stem[at]) : stem[at] >= '0' && stem[at] <= '9'))
            ++at;
        const size_t n = at - from;
        if (n == 0 || (hex && n != 8) || n > 20) return false;
        if (!end) return true;
        if (at >= stem.size() || stem[at] != end) return false;
        ++at;
        return true;
    };
    const size_t pidAt = at;
    if (!part(false, '-') || !part(true, '-') || !part(false, 0) || at != stem.size()) return false;
    if (pid) *pid = std::strtol(stem.c_str() + pidAt, nullptr, 10);
    return true;
}

Contents read(const File& file) {
    Contents c;
    c.file_ = &file;
    const uint64_t size = file.size();
    if (size < kHeaderSize) return c;
    uint8_t header[kHeaderSize];
    file.read(0, header, kHeaderSize);
    if (std::memcmp(header, kMagic, 8) != 0) return c;
    c.end = kHeaderSize;
    c.number_ = getU64(header + kNumberOffset);
    if (c.number_ == 0) return c;
    c.open = true;
    c.runs_.push_back(kHeaderSize);
    // The entries are read a run at a time into one buffer (a read that large skips the file's
    // mapping, which would keep every page read in memory).
    std::vector<uint8_t> buffer;
    uint64_t bufferAt = 0;
    auto bytesAt = [&](uint64_t at, size_t n) {
        if (at < bufferAt || at + n > bufferAt + buffer.size()) {
            buffer.resize(
                static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(n, kRun), size - at)));
            file.read(at, buffer.data(), buffer.size());
            bufferAt = at;
        }
        return buffer.data() + (at - bufferAt);
    };
    for (uint64_t at = kHeaderSize; size - at >= kEntryMin;) {
        // The head bounds what is read of an entry: a length no entry of its kind has is the
        // end of the journal, whatever follows.
        const size_t len = expectedLength(bytesAt(at, kEntryHead), c.tables, false);
        if (len == 0 || len > size - at) break;
        const uint8_t* e = bytesAt(at, len);
        if (!checks(e, len, c.number_, c.tables, false)) break;
        const auto kind = static_cast<Kind>(e[4]);
        if (kind == Kind::Table) {
            TableEntry t = tableOf(e, len);
            if (t.recordLen == 0) break;
            c.tables.push_back(std::move(t));
            c.done.push_back(false);
        } else if (kind == Kind::Done) {
            c.done[getU16(e + 6)] = true;
        }
        at += len;
        c.end = at;
        if (at - c.runs_.back() >= kRun) c.runs_.push_back(at);
    }
    return c;
}

void Contents::newestFirst(const std::function<void(const Change&)>& visit) const {
    std::vector<uint8_t> run;
    std::vector<uint32_t> changes;  // where the run's changes begin in it
    for (size_t i = runs_.size(); i-- > 0;) {
        const uint64_t from = runs_[i], to = i + 1 < runs_.size() ? runs_[i + 1] : end;
        if (from >= to) continue;
        run.resize(static_cast<size_t>(to - from));
        file_->read(from, run.data(), run.size());
        changes.clear();
        for (size_t at = 0; at < run.size();) {
            const uint8_t* e = run.data() + at;
            const size_t len = run.size() - at >= kEntryMin ? getU32(e) : 0;
            if (len > run.size() - at || !checks(e, len, number_, tables, true))
                throw Error(code::ReadError,
                            {"File: " + file_->path(), "the journal changed while it was read"});
            const auto kind = static_cast<Kind>(e[4]);
            if (kind == Kind::Append || kind == Kind::Change)
                changes.push_back(static_cast<uint32_t>(at));
            at += len;
        }
        for (size_t k = changes.size(); k-- > 0;) {
            const uint8_t* e = run.data() + changes[k];
            Change ch;
            ch.kind = static_cast<Kind>(e[4]);
            ch.table = getU16(e + 6);
            ch.recno = getU32(e + 8);
            if (ch.kind == Kind::Change) {
                ch.before = e + kEntryHead;
                ch.after = ch.before + tables[ch.table].recordLen;
            } else {
                ch.after = e + kEntryHead;
            }
            visit(ch);
        }
    }
}

JournalFile::JournalFile(std::string path, std::unique_ptr<File> file)
    : path_(std::move(path)), file_(std::move(file)), last_(firstNumber()) {}

JournalFile::~JournalFile() {
    // Removed while still held, so that nobody takes over a journal on its way out.
    if (!keep_) fileSystem().remove(path_);
    file_.reset();
}

std::unique_ptr<JournalFile> JournalFile::create(const std::string& folder,
                                                 const std::string& label) {
    FileSystem& fs = fileSystem();
    for (int attempt = 0; attempt < 4; ++attempt) {
        const std::string path =
            joinPath(folder, fileLabel(label) + "." + recovery::uniqueId() + kSuffix);
        auto file = fs.open(path, OpenMode::Create);
        // A program recovering the folder may hold the new empty file for a moment, and
        // removes it: try another name.
        if (!file->tryLock(LockMode::Exclusive)) continue;
        std::unique_ptr<JournalFile> j(new JournalFile(path, std::move(file)));
        uint8_t header[kHeaderSize] = {};
        std::memcpy(header, kMagic, 8);
        j->file_->write(0, header, kHeaderSize);
        j->file_->sync();
        j->end_ = kHeaderSize;
        // Such a program may also have removed the file before this one took its lock.
        std::unique_ptr<File> check;
        try {
            check = fs.open(path, OpenMode::ReadOnly);
        } catch (const Error& e) {
            if (e.code() != code::NoSuchTable) throw;
        }
        if (!check) {
            j->keep();
            continue;
        }
        fs.syncDir(folder);
        return j;
    }
    throw Error(code::SysFileIo, {"Folder: " + folder, "no journal file could be made"});
}

std::unique_ptr<JournalFile> JournalFile::takeOver(const std::string& path) {
    long pid = 0;
    if (!isJournalName(fileNameOf(path), &pid)) return nullptr;
    // Not even opened unless a regular file: an open of a FIFO for reading waits for a writer.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 ? errno == ENOENT : !S_ISREG(st.st_mode)) return nullptr;
    FileSystem& fs = fileSystem();
    std::unique_ptr<File> file;
    std::string readOnly;
    try {
        try {
            file = fs.open(path, OpenMode::ReadWrite);
        } catch (const Error& e) {
            if (e.code() != code::FileNoAccess) throw;
            readOnly = e.what();
            file = fs.open(path, OpenMode::ReadOnly);
        }
    } catch (const Error& e) {
        if (e.code() == code::NoSuchTable) return nullptr;  // removed meanwhile
        // Without a handle the lock cannot be tried: the process the name gives may be the
        // journal's owner, still running (or another process under a reused id).
        if (pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) return nullptr;
        throw;
    }
    if (!file->tryLock(LockMode::Exclusive)) return nullptr;  // its program is running
    const uint64_t size = file->size();
    uint8_t header[kHeaderSize] = {};
    file->read(0, header, size < kHeaderSize ? static_cast<size_t>(size) : kHeaderSize);
    // A file of another name is no journal, and neither is a longer one without the header.
    const bool headed = size >= kHeaderSize && std::memcmp(header, kMagic, 8) == 0;
    if (!headed && (size > kHeaderSize || !blank(header, kHeaderSize))) return nullptr;
    std::unique_ptr<JournalFile> j(new JournalFile(path, std::move(file)));
    j->readOnly_ = std::move(readOnly);
    // Where its next entry goes is found when it is read (or before the first one is added).
    if (headed) j->number_ = getU64(header + kNumberOffset);
    return j;
}

void JournalFile::checkWritable() {
    if (!readOnly_.empty()) throw Error(code::FileNoAccess, {"File: " + path_, readOnly_});
    uint8_t num[8];
    putU64(num, number_);
    file_->write(kNumberOffset, num, 8);  // what it holds already
}

void JournalFile::start() {
    if (number_) return;
    if (++last_ == 0) ++last_;
    uint8_t num[8];
    putU64(num, last_);
    file_->write(kNumberOffset, num, 8);
    number_ = last_;
    end_ = kHeaderSize;
}

void JournalFile::add(Kind kind, uint16_t table, uint32_t recno, const uint8_t* a, size_t aLen,
                      const uint8_t* b, size_t bLen) {
    start();
    if (end_ < kHeaderSize) (void)read();
    const size_t len = kEntryMin + aLen + bLen;
    entry_.resize(len);
    uint8_t* e = entry_.data();
    putU32(e, static_cast<uint32_t>(len));
    e[4] = static_cast<uint8_t>(kind);
    e[5] = 0;
    putU16(e + 6, table);
    putU32(e + 8, recno);
    if (aLen) std::memcpy(e + kEntryHead, a, aLen);
    if (bLen) std::memcpy(e + kEntryHead + aLen, b, bLen);
    putU32(e + len - 4, entryCrc(number_, e, len - 4));
    file_->write(end_, e, len);
    end_ += len;
}

void JournalFile::addTable(uint16_t table, const std::string& name, uint16_t recordLen,
                           uint32_t count) {
    std::vector<uint8_t> body(2 + name.size());
    putU16(body.data(), recordLen);
    std::memcpy(body.data() + 2, name.data(), name.size());
    add(Kind::Table, table, count, body.data(), body.size(), nullptr, 0);
}

void JournalFile::addAppend(uint16_t table, uint32_t recno, const uint8_t* after, size_t len) {
    add(Kind::Append, table, recno, after, len, nullptr, 0);
}

void JournalFile::addChange(uint16_t table, uint32_t recno, const uint8_t* before,
                            const uint8_t* after, size_t len) {
    add(Kind::Change, table, recno, before, len, after, len);
}

void JournalFile::addDone(uint16_t table) {
    add(Kind::Done, table, 0, nullptr, 0, nullptr, 0);
}

void JournalFile::end() {
    if (!number_) return;
    const uint8_t zero[8] = {};
    file_->write(kNumberOffset, zero, 8);
    number_ = 0;
    if (end_ > kKeepSize) file_->truncate(kHeaderSize);
    end_ = kHeaderSize;
}

Contents JournalFile::read() {
    Contents c = journal::read(*file_);
    if (number_) end_ = c.end;
    return c;
}

}  // namespace dbe::journal
