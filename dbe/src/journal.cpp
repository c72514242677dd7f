#include "journal.h"

#include <cstring>
#include <random>

#include <zlib.h>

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

std::vector<uint8_t> readAll(const File& f) {
    std::vector<uint8_t> bytes(static_cast<size_t>(f.size()));
    if (!bytes.empty()) f.read(0, bytes.data(), bytes.size());
    return bytes;
}

// The first bytes of a journal whose maker ended before it wrote its header are zeros.
bool blankStart(const std::vector<uint8_t>& bytes) {
    const size_t n = bytes.size() < kHeaderSize ? bytes.size() : kHeaderSize;
    for (size_t i = 0; i < n; ++i)
        if (bytes[i]) return false;
    return true;
}

bool isJournal(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= kHeaderSize && std::memcmp(bytes.data(), kMagic, 8) == 0;
}

}  // namespace

bool isTableName(const std::string& name) {
    if (name.empty() || name.front() == kPathSeparator || name.back() == kPathSeparator)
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

Contents parse(std::vector<uint8_t> bytes) {
    Contents c;
    c.bytes = std::move(bytes);
    const std::vector<uint8_t>& b = c.bytes;
    if (!isJournal(b)) return c;
    const uint64_t number = getU64(b.data() + kNumberOffset);
    c.end = kHeaderSize;
    if (number == 0) return c;
    c.open = true;
    for (size_t at = kHeaderSize; b.size() - at >= kEntryMin;) {
        const uint8_t* e = b.data() + at;
        const uint32_t len = getU32(e);
        if (len < kEntryMin || len > b.size() - at) break;
        if (getU32(e + len - 4) != entryCrc(number, e, len - 4)) break;
        const auto kind = static_cast<Kind>(e[4]);
        const uint16_t table = getU16(e + 6);
        const uint32_t recno = getU32(e + 8);
        const size_t body = len - kEntryMin;
        const size_t data = at + kEntryHead;
        bool ok = false;
        if (kind == Kind::Table) {
            ok = table == c.tables.size() && body >= 2;
            if (ok) {
                TableEntry t;
                t.recordLen = getU16(e + kEntryHead);
                t.countAtStart = recno;
                t.name.assign(reinterpret_cast<const char*>(e + kEntryHead + 2), body - 2);
                ok = t.recordLen > 0 && isTableName(t.name);
                c.tables.push_back(std::move(t));
                c.done.push_back(false);
            }
        } else if (table < c.tables.size()) {
            const size_t rl = c.tables[table].recordLen;
            if (kind == Kind::Append && body == rl) {
                c.changes.push_back({kind, table, recno, 0, data});
                ok = true;
            } else if (kind == Kind::Change && body == 2 * rl) {
                c.changes.push_back({kind, table, recno, data, data + rl});
                ok = true;
            } else if (kind == Kind::Done && body == 0) {
                c.done[table] = true;
                ok = true;
            }
        }
        if (!ok) break;
        at += len;
        c.end = at;
    }
    return c;
}

JournalFile::JournalFile(std::string path, std::unique_ptr<File> file, bool writable)
    : path_(std::move(path)), file_(std::move(file)), writable_(writable), last_(firstNumber()) {}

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
        std::unique_ptr<JournalFile> j(new JournalFile(path, std::move(file), true));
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
    FileSystem& fs = fileSystem();
    std::unique_ptr<File> file;
    bool writable = true;
    try {
        try {
            file = fs.open(path, OpenMode::ReadWrite);
        } catch (const Error& e) {
            if (e.code() != code::FileNoAccess) throw;
            file = fs.open(path, OpenMode::ReadOnly);
            writable = false;
        }
    } catch (const Error& e) {
        if (e.code() == code::NoSuchTable) return nullptr;  // removed meanwhile
        throw;
    }
    if (!file->tryLock(LockMode::Exclusive)) return nullptr;  // its program is running
    const std::vector<uint8_t> bytes = readAll(*file);
    if (!isJournal(bytes) && !blankStart(bytes)) return nullptr;  // not ours
    std::unique_ptr<JournalFile> j(new JournalFile(path, std::move(file), writable));
    if (isJournal(bytes)) {
        j->number_ = getU64(bytes.data() + kNumberOffset);
        j->end_ = parse(bytes).end;
    }
    return j;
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

Contents JournalFile::read() const {
    return parse(readAll(*file_));
}

}  // namespace dbe::journal
