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
    // Logical size: what has been written so far (a mapped file may be longer on disk while
    // it is open; close and truncate() set the real size).
    virtual uint64_t size() const = 0;
    // Reads exactly n bytes at off; throws ReadError when the file is shorter.
    virtual void read(uint64_t off, void* buf, size_t n) const = 0;
    // Pointer to n bytes at off valid until the next write/truncate, or nullptr when the
    // implementation cannot give one (callers then use read()).
    virtual const uint8_t* view(uint64_t off, size_t n) const = 0;
    virtual void write(uint64_t off, const void* buf, size_t n) = 0;
    virtual void truncate(uint64_t n) = 0;
    // Makes everything written durable (fsync).
    virtual void sync() = 0;
    // Advisory whole-file lock shared by every process of ours (flock). Returns false when
    // another holder prevents it; never waits.
    virtual bool tryLock(LockMode mode) = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual std::unique_ptr<File> open(const std::string& path, OpenMode mode) = 0;
    virtual void rename(const std::string& from, const std::string& to) = 0;
    virtual bool remove(const std::string& path) = 0;  // false when it could not
    virtual void syncDir(const std::string& dir) = 0;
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
