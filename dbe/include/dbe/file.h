// The one seam for all file I/O of the engine. The POSIX implementation maps files into memory
// (reads and writes cost no system call; what was written survives the process being killed);
// tests wrap it to inject faults. Every operation that fails throws dbe::Error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dbe {

enum class OpenMode { ReadOnly, ReadWrite, Create /* create or truncate, read-write */ };
enum class LockMode { None, Shared, Exclusive };

class File {
public:
    virtual ~File() = default;
    virtual const std::string& path() const = 0;
    // The size as this handle knows it. A file the handle created (OpenMode::Create) is its own:
    // size() is what has been written so far, and the room reserved for growth is cut off again
    // at sync() and close. An existing file may be open in other processes as well: size() is
    // its length on disk as last seen (at open, on taking a lock, on a read beyond it, after a
    // growth), reserved room included, and close leaves that length alone, since another
    // process may be writing into the room (the table layer cuts a table to its contents when
    // the last process closes it).
    virtual uint64_t size() const = 0;
    // Reads exactly n bytes at off; throws ReadError when the file is shorter.
    virtual void read(uint64_t off, void* buf, size_t n) const = 0;
    // Pointer to n bytes at off valid until the next call on this handle (growth, taken in at a
    // read beyond the known end too, may move the mapping), or nullptr when the implementation
    // cannot give one (callers then use read()).
    virtual const uint8_t* view(uint64_t off, size_t n) const = 0;
    virtual void write(uint64_t off, const void* buf, size_t n) = 0;
    virtual void truncate(uint64_t n) = 0;
    // Makes everything written durable (fsync).
    virtual void sync() = 0;
    // Advisory whole-file lock shared by every process of ours (flock). Returns false when
    // another holder prevents it; never waits. After a lock is taken the handle knows the
    // file's length on disk again.
    virtual bool tryLock(LockMode mode) = 0;
    // Advisory lock of the bytes [off, off + len), which need not exist (fcntl locks of the
    // open file: independent of tryLock, held by this handle, so that two handles conflict
    // even in one process; LockMode::None releases). Shared is a read lock, Exclusive a write
    // lock (a handle open for writing). Returns false when another holder prevents it; never
    // waits.
    virtual bool tryLockRange(uint64_t off, uint64_t len, LockMode mode) = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual std::unique_ptr<File> open(const std::string& path, OpenMode mode) = 0;
    // Puts from in the place of to; a file replaced passes its permissions on to from.
    virtual void rename(const std::string& from, const std::string& to) = 0;
    virtual bool remove(const std::string& path) = 0;  // false when it could not
    virtual void syncDir(const std::string& dir) = 0;
};

// Wrappers pass every call on and override only what they change.
class ForwardingFile : public File {
public:
    explicit ForwardingFile(std::unique_ptr<File> inner) : inner_(std::move(inner)) {}
    const std::string& path() const override { return inner_->path(); }
    uint64_t size() const override { return inner_->size(); }
    void read(uint64_t off, void* buf, size_t n) const override { inner_->read(off, buf, n); }
    const uint8_t* view(uint64_t off, size_t n) const override { return inner_->view(off, n); }
    void write(uint64_t off, const void* buf, size_t n) override { inner_->write(off, buf, n); }
    void truncate(uint64_t n) override { inner_->truncate(n); }
    void sync() override { inner_->sync(); }
    bool tryLock(LockMode mode) override { return inner_->tryLock(mode); }
    bool tryLockRange(uint64_t off, uint64_t len, LockMode mode) override {
        return inner_->tryLockRange(off, len, mode);
    }

protected:
    File& inner() const { return *inner_; }

private:
    std::unique_ptr<File> inner_;
};

// The POSIX file system, for wrappers (tests) that change some of its calls.
class ForwardingFileSystem : public FileSystem {
public:
    std::unique_ptr<File> open(const std::string& path, OpenMode mode) override;
    void rename(const std::string& from, const std::string& to) override;
    bool remove(const std::string& path) override;
    void syncDir(const std::string& dir) override;
};

// The file system the engine uses; tests may install a wrapper (nullptr restores POSIX).
FileSystem& fileSystem();
void setFileSystem(FileSystem* fs);
FileSystem& posixFileSystem();

// Path helpers. Names match without regard to letter case: resolve() returns the existing
// entry whose name equals the last component ignoring case (ASCII and Windows-1251 letters),
// or an empty string when there is none.
std::string resolveCaseInsensitive(const std::string& path);
bool fileExists(const std::string& path);        // any letter case
long long fileSizeOf(const std::string& path);   // -1 when missing; any letter case
std::string joinPath(const std::string& folder, const std::string& name);
std::string folderOf(const std::string& path);
std::string fileNameOf(const std::string& path);
std::string replaceExtension(const std::string& name, const std::string& extWithDot);
inline constexpr char kPathSeparator = '/';

}  // namespace dbe
