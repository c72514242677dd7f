// POSIX implementation of the file seam. Files are mapped into memory: a write is a copy into
// the shared mapping, so it is visible to every process at once and survives the writer being
// killed; only growth, large reads, large writes past the end and sync are system calls.
// Growth reserves disk blocks first (fallocate), so a full disk is an error at growth, never a
// fault on a later page access.
//
// A file that several processes have open grows by whoever writes beyond its end; the others
// take in the new length when they read beyond what they knew or take a lock. No handle on an
// existing file makes it shorter unless told to (truncate): the process that cuts must know
// that nobody else has the file mapped, or their next access beyond the new end would fault.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dbe/cp1251.h"
#include "dbe/error.h"
#include "dbe/file.h"

namespace dbe {
namespace {

uint16_t codeFor(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
            return code::NoSuchTable;
        case EACCES:
        case EPERM:
        case EROFS:
            return code::FileNoAccess;
        case ENOSPC:
        case EDQUOT:
            return code::NoDiskSpace;
        default:
            return code::SysFileIo;
    }
}

[[noreturn]] void fail(int err, const std::string& path, const char* what) {
    throw Error(codeFor(err), {"File: " + path, std::string(what) + ": " + std::strerror(err)});
}

constexpr uint64_t kMinGrowth = 64 * 1024;
constexpr uint64_t kMaxGrowth = 64ull * 1024 * 1024;
constexpr size_t kDirectIo = 64 * 1024;  // reads, and writes past the end, that skip the mapping

class PosixFile final : public File {
public:
    PosixFile(std::string path, int fd, bool writable, bool created)
        : path_(std::move(path)), fd_(fd), writable_(writable), created_(created) {
        struct stat st{};
        if (::fstat(fd_, &st) != 0) {
            int e = errno;
            ::close(fd_);
            fail(e, path_, "stat");
        }
        if (!S_ISREG(st.st_mode)) {
            ::close(fd_);
            throw Error(code::SysFileIo, {"File: " + path_, "not a regular file"});
        }
        logical_ = disk_ = static_cast<uint64_t>(st.st_size);
        try {
            mapTo(disk_);
        } catch (...) {
            ::close(fd_);
            throw;
        }
    }

    ~PosixFile() override {
        if (created_ && writable_ && disk_ != logical_)
            (void)::ftruncate(fd_, static_cast<off_t>(logical_));
        unmapAll();
        ::close(fd_);
    }

    const std::string& path() const override { return path_; }
    uint64_t size() const override { return logical_; }

    void read(uint64_t off, void* buf, size_t n) const override {
        const uint8_t* p = view(off, n);
        if (!p && n) throw Error(code::ReadError, {"File: " + path_, "read beyond the end of the file"});
        // Large reads (a bulk scan of the records) take read(): copying through the mapping
        // costs a TLB miss per page, several times more in a virtual machine.
        if (n >= kDirectIo) return readDirect(off, buf, n);
        if (n) std::memcpy(buf, p, n);
    }

    const uint8_t* view(uint64_t off, size_t n) const override {
        if (off + n > logical_ || off + n < off) {
            const_cast<PosixFile*>(this)->refresh();
            if (off + n > logical_ || off + n < off) return nullptr;
        }
        if (n == 0) return map_ ? map_ + off : reinterpret_cast<const uint8_t*>("");
        return map_ + off;
    }

    void write(uint64_t off, const void* buf, size_t n) override {
        if (!writable_) throw Error(code::ReadOnlyTable, {"File: " + path_});
        if (n == 0) return;
        const uint64_t end = off + n;
        // The first bytes of an empty file go to it directly too: grown first, it would be
        // left all zeros by a program that ends before it wrote them.
        if ((n >= kDirectIo && (off >= disk_ || (created_ && off >= logical_))) || disk_ == 0)
            return writeDirect(off, buf, n);
        if (end > disk_) grow(end);
        std::memcpy(map_ + off, buf, n);
        if (end > logical_) logical_ = end;
    }

    void truncate(uint64_t n) override {
        if (!writable_) throw Error(code::ReadOnlyTable, {"File: " + path_});
        if (::ftruncate(fd_, static_cast<off_t>(n)) != 0) fail(errno, path_, "truncate");
        logical_ = disk_ = n;
        mapTo(n);
    }

    void sync() override {
        if (!writable_) return;
        if (created_ && disk_ != logical_) truncate(logical_);
        if (map_ && ::msync(map_, mapLen_, MS_SYNC) != 0) fail(errno, path_, "msync");
        if (::fsync(fd_) != 0) fail(errno, path_, "fsync");
    }

    bool tryLock(LockMode mode) override {
        int op = mode == LockMode::None ? LOCK_UN : mode == LockMode::Shared ? LOCK_SH : LOCK_EX;
        if (::flock(fd_, op | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) return false;
            fail(errno, path_, "lock");
        }
        // Whoever held the file before may have changed its length.
        if (mode != LockMode::None) refresh();
        return true;
    }

    bool tryLockRange(uint64_t off, uint64_t len, LockMode mode) override {
        struct flock fl{};
        fl.l_type = mode == LockMode::None ? F_UNLCK : mode == LockMode::Shared ? F_RDLCK : F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(off);
        fl.l_len = static_cast<off_t>(len);
        if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) return true;
        if (errno == EAGAIN || errno == EACCES) return false;
        fail(errno, path_, "lock");
    }

private:
    void readDirect(uint64_t off, void* buf, size_t n) const {
        auto* p = static_cast<uint8_t*>(buf);
        for (size_t done = 0; done < n;) {
            const ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(off + done));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) fail(errno, path_, "read");
            if (r == 0)
                throw Error(code::ReadError, {"File: " + path_, "read beyond the end of the file"});
            done += static_cast<size_t>(r);
        }
    }

    // Large writes past the end (a bulk build of an index) go to the file with write(): copying
    // them into a freshly grown mapping faults in every page, and syncing pages written
    // through a mapping costs several times more. The mapping follows without touching them.
    void writeDirect(uint64_t off, const void* buf, size_t n) {
        const auto* p = static_cast<const uint8_t*>(buf);
        for (size_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(off + done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                const int e = w < 0 ? errno : ENOSPC;
                refresh();  // what did get written is part of the file now
                fail(e, path_, "write");
            }
            done += static_cast<size_t>(w);
        }
        if (off + n > disk_) {
            mapTo(off + n);
            disk_ = off + n;
        }
        if (off + n > logical_) logical_ = off + n;
    }

    // Takes in the length on disk: another process may have made the file longer, or (before
    // this handle took its lock) shorter.
    void refresh() {
        struct stat st{};
        if (::fstat(fd_, &st) != 0) return;
        const auto sz = static_cast<uint64_t>(st.st_size);
        if (sz == disk_) return;
        if (sz > disk_) {
            mapTo(sz);
            if (logical_ == disk_) logical_ = sz;
            disk_ = sz;
        } else {
            // Nothing beyond the new end is touched again (the mapping may stay larger).
            disk_ = sz;
            if (logical_ > sz) logical_ = sz;
        }
    }

    void grow(uint64_t end) {
        // Another process may have made the file long enough already.
        if (!created_) {
            refresh();
            if (end <= disk_) return;
        }
        uint64_t step = disk_ / 2;
        if (step < kMinGrowth) step = kMinGrowth;
        if (step > kMaxGrowth) step = kMaxGrowth;
        const uint64_t target = end + step;
        int r = ::posix_fallocate(fd_, static_cast<off_t>(disk_), static_cast<off_t>(target - disk_));
        if (r == EOPNOTSUPP || r == EINVAL) r = ::ftruncate(fd_, static_cast<off_t>(target)) == 0 ? 0 : errno;
        uint64_t size = target;
        if (r != 0) {
            // Try the exact size before giving up: the disk may hold that much.
            r = ::posix_fallocate(fd_, static_cast<off_t>(disk_), static_cast<off_t>(end - disk_));
            if (r != 0) fail(r, path_, "extend");
            size = end;
        }
        const uint64_t before = mapLen_;
        mapTo(size);
        // A file others may have open: the room is part of it for everyone (they may write
        // into it), and this handle cuts nothing at close.
        if (!created_) logical_ = size;
        disk_ = size;
#ifdef MADV_POPULATE_WRITE
        // Fault the new pages in with one call rather than one fault per page while appending.
        if (map_ && size > before) {
            const uint64_t page = 4096, from = before / page * page;
            (void)::madvise(map_ + from, size - from, MADV_POPULATE_WRITE);
        }
#endif
    }

    void mapTo(uint64_t len) {
        if (len == mapLen_) return;
        if (len == 0) {
            unmapAll();
            return;
        }
        void* p;
        if (map_) {
            p = ::mremap(map_, mapLen_, len, MREMAP_MAYMOVE);
        } else {
            p = ::mmap(nullptr, len, PROT_READ | (writable_ ? PROT_WRITE : 0), MAP_SHARED, fd_, 0);
        }
        if (p == MAP_FAILED) {
            if (map_ && len < mapLen_) return;  // keeping a larger mapping is harmless
            fail(errno, path_, "map");
        }
        map_ = static_cast<uint8_t*>(p);
        mapLen_ = len;
    }

    void unmapAll() {
        if (map_) ::munmap(map_, mapLen_);
        map_ = nullptr;
        mapLen_ = 0;
    }

    std::string path_;
    int fd_;
    bool writable_;
    bool created_;  // made by this handle (OpenMode::Create): nobody else writes it
    uint8_t* map_ = nullptr;
    uint64_t mapLen_ = 0;
    uint64_t logical_ = 0;
    uint64_t disk_ = 0;
};

class PosixFileSystem final : public FileSystem {
public:
    std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
        // Never waiting in open(2) (a FIFO opened for reading waits for a writer): what is
        // not a regular file is refused once it is open, and O_NONBLOCK changes nothing for one.
        int flags = O_CLOEXEC | O_NONBLOCK;
        switch (mode) {
            case OpenMode::ReadOnly:
                flags |= O_RDONLY;
                break;
            case OpenMode::ReadWrite:
                flags |= O_RDWR;
                break;
            case OpenMode::Create:
                flags |= O_RDWR | O_CREAT | O_TRUNC;
                break;
        }
        // 0666 less the umask, as every program creates files: a folder shared by a group
        // (umask 002) gets files its users can all write.
        int fd = ::open(path.c_str(), flags, 0666);
        if (fd < 0) fail(errno, path, "open");
        return std::make_unique<PosixFile>(path, fd, mode != OpenMode::ReadOnly, mode == OpenMode::Create);
    }

    void rename(const std::string& from, const std::string& to) override {
        // A rebuilt file takes the place of the one it replaces with that file's permissions,
        // so a pack or a conversion does not lock other users out of a shared table.
        struct stat old {};
        if (::stat(to.c_str(), &old) == 0 && S_ISREG(old.st_mode))
            (void)::chmod(from.c_str(), old.st_mode & 07777);
        if (::rename(from.c_str(), to.c_str()) != 0) fail(errno, to, "rename");
    }

    bool remove(const std::string& path) override { return ::unlink(path.c_str()) == 0; }

    void syncDir(const std::string& dir) override {
        int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        (void)::fsync(fd);
        ::close(fd);
    }
};

FileSystem* gFileSystem = nullptr;

bool existsExactly(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

FileSystem& posixFileSystem() {
    static PosixFileSystem fs;
    return fs;
}

FileSystem& fileSystem() { return gFileSystem ? *gFileSystem : posixFileSystem(); }

std::unique_ptr<File> ForwardingFileSystem::open(const std::string& path, OpenMode mode) {
    return posixFileSystem().open(path, mode);
}
void ForwardingFileSystem::rename(const std::string& from, const std::string& to) {
    posixFileSystem().rename(from, to);
}
bool ForwardingFileSystem::remove(const std::string& path) {
    return posixFileSystem().remove(path);
}
void ForwardingFileSystem::syncDir(const std::string& dir) { posixFileSystem().syncDir(dir); }

void setFileSystem(FileSystem* fs) { gFileSystem = fs; }

std::string folderOf(const std::string& path) {
    auto p = path.find_last_of('/');
    if (p == std::string::npos) return {};
    return p == 0 ? std::string("/") : path.substr(0, p);
}

std::string fileNameOf(const std::string& path) {
    auto p = path.find_last_of('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == kPathSeparator) return folder + name;
    return folder + kPathSeparator + name;
}

std::string replaceExtension(const std::string& name, const std::string& extWithDot) {
    const auto slash = name.find_last_of('/');
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + extWithDot;
    return name.substr(0, dot) + extWithDot;
}

std::string resolveCaseInsensitive(const std::string& path) {
    if (path.empty()) return {};
    if (existsExactly(path)) return path;
    std::string folder = folderOf(path);
    const std::string name = fileNameOf(path);
    if (name.empty()) return {};
    if (!folder.empty() && !existsExactly(folder)) {
        folder = resolveCaseInsensitive(folder);
        if (folder.empty()) return {};
    }
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return {};
    const std::string want = cp1251::upper(name);
    std::string found;
    while (dirent* e = ::readdir(dir)) {
        if (cp1251::upper(e->d_name) == want) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(dir);
    if (found.empty()) return {};
    return folder.empty() ? found : joinPath(folder, found);
}

bool fileExists(const std::string& path) { return !resolveCaseInsensitive(path).empty(); }

long long fileSizeOf(const std::string& path) {
    const std::string real = resolveCaseInsensitive(path);
    struct stat st{};
    if (real.empty() || ::stat(real.c_str(), &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

}  // namespace dbe
