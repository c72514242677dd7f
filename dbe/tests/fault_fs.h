// A file system for tests that counts every write call (write, truncate, sync, rename) and
// makes a chosen one fail, completely or after writing only part of its bytes, or ends the
// process right before it (a kill: what was written stays, nothing else runs; removals count
// as calls too then). It can tell the file of each call, so that a sweep can pick the calls
// that matter to it.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbe/error.h"
#include "dbe/file.h"

namespace dbe::testing {

class FaultyFileSystem final : public ForwardingFileSystem {
public:
    enum class Fault { Fail, ShortWrite, Kill };
    static constexpr int kKilledStatus = 75;  // exit status of a process ended by Kill

    // failAt: 1-based number of the write call that fails; 0 = none.
    void arm(long failAt, Fault fault = Fault::Fail) {
        failAt_ = failAt;
        fault_ = fault;
        calls_ = 0;
        fired_ = false;
    }
    long calls() const { return calls_; }
    bool fired() const { return fired_; }
    // The file of every call counted since arm(), when asked for.
    void recordFiles(std::vector<std::string>* files) { files_ = files; }

    // Counts one write call to the file; true when this one must fail.
    bool hit(const std::string& file) {
        ++calls_;
        if (files_) files_->push_back(file);
        if (failAt_ > 0 && calls_ == failAt_) {
            if (fault_ == Fault::Kill) ::_exit(kKilledStatus);
            fired_ = true;
            return true;
        }
        return false;
    }

    std::unique_ptr<File> open(const std::string& path, OpenMode mode) override;
    void rename(const std::string& from, const std::string& to) override {
        if (hit(to)) throw Error(code::WriteError, {"File: " + to, "injected rename fault"});
        posixFileSystem().rename(from, to);
    }
    bool remove(const std::string& path) override {
        if (fault_ == Fault::Kill) hit(path);
        return posixFileSystem().remove(path);
    }
    Fault fault() const { return fault_; }

private:
    long failAt_ = 0;
    long calls_ = 0;
    bool fired_ = false;
    Fault fault_ = Fault::Fail;
    std::vector<std::string>* files_ = nullptr;
};

class FaultyFile final : public ForwardingFile {
public:
    FaultyFile(std::unique_ptr<File> inner, FaultyFileSystem& fs)
        : ForwardingFile(std::move(inner)), fs_(fs) {}
    void write(uint64_t off, const void* buf, size_t n) override {
        if (fs_.hit(path())) {
            if (fs_.fault() == FaultyFileSystem::Fault::ShortWrite && n > 1) inner().write(off, buf, n / 2);
            throw Error(code::WriteError, {"File: " + path(), "injected write fault"});
        }
        inner().write(off, buf, n);
    }
    void truncate(uint64_t n) override {
        if (fs_.hit(path())) throw Error(code::WriteError, {"File: " + path(), "injected truncate fault"});
        inner().truncate(n);
    }
    void sync() override {
        if (fs_.hit(path())) throw Error(code::WriteError, {"File: " + path(), "injected sync fault"});
        inner().sync();
    }

private:
    FaultyFileSystem& fs_;
};

inline std::unique_ptr<File> FaultyFileSystem::open(const std::string& path, OpenMode mode) {
    return std::make_unique<FaultyFile>(posixFileSystem().open(path, mode), *this);
}

// A file system for tests that refuses, for the files it applies to, what a file system
// refuses to a program without the rights to them (the tests run as root, whom the rights do
// not stop), or makes their reads or writes fail.
class RefusingFileSystem final : public ForwardingFileSystem {
public:
    explicit RefusingFileSystem(std::function<bool(const std::string& path)> appliesTo)
        : appliesTo_(std::move(appliesTo)) {}

    bool refuseWriteOpen = false;  // write-protected
    bool refuseOpen = false;       // not even readable
    bool refuseRemove = false;     // another user's in a folder with the sticky bit
    bool failWrites = false;
    bool failReads = false;

    std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
        if (!appliesTo_(path)) return posixFileSystem().open(path, mode);
        if (refuseOpen || (refuseWriteOpen && mode != OpenMode::ReadOnly))
            throw Error(code::FileNoAccess, {"File: " + path, "open: Permission denied"});
        return std::make_unique<Handle>(posixFileSystem().open(path, mode), *this);
    }
    bool remove(const std::string& path) override {
        if (refuseRemove && appliesTo_(path)) return false;
        return posixFileSystem().remove(path);
    }

private:
    class Handle final : public ForwardingFile {
    public:
        Handle(std::unique_ptr<File> f, RefusingFileSystem& fs)
            : ForwardingFile(std::move(f)), fs_(fs) {}
        void read(uint64_t off, void* buf, size_t n) const override {
            if (fs_.failReads)
                throw Error(code::ReadError, {"File: " + path(), "read: Input/output error"});
            inner().read(off, buf, n);
        }
        const uint8_t* view(uint64_t off, size_t n) const override {
            return fs_.failReads ? nullptr : inner().view(off, n);
        }
        void write(uint64_t off, const void* buf, size_t n) override {
            if (fs_.failWrites)
                throw Error(code::WriteError, {"File: " + path(), "write: Input/output error"});
            inner().write(off, buf, n);
        }

    private:
        RefusingFileSystem& fs_;
    };

    std::function<bool(const std::string& path)> appliesTo_;
};

// Installs a file system for the lifetime of the guard.
class ScopedFileSystem {
public:
    explicit ScopedFileSystem(FileSystem& fs) { setFileSystem(&fs); }
    ~ScopedFileSystem() { setFileSystem(nullptr); }
    ScopedFileSystem(const ScopedFileSystem&) = delete;
    ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;
};

// A run of an operation for a kill sweep: it calls armed() where the sweep begins (after its
// own setup), and installs no file system itself.
using ArmedRun = std::function<void(const std::function<void()>& armed)>;

// The calls a kill sweep of run goes through: those from armed() to its end, in this process;
// with files, the file of each of them in turn.
inline long countCalls(const ArmedRun& run, std::vector<std::string>* files = nullptr) {
    FaultyFileSystem fs;
    ScopedFileSystem use(fs);
    run([&] {
        fs.arm(0, FaultyFileSystem::Fault::Kill);
        fs.recordFiles(files);
    });
    return fs.calls();
}

// Runs run in a child process that is killed right before its n-th call from armed() on;
// the child's exit status (FaultyFileSystem::kKilledStatus when it was killed, 0 when run
// ended first, 2 when run threw, -1 for a signal).
inline int killedRunStatus(long n, const ArmedRun& run) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        FaultyFileSystem fs;
        ScopedFileSystem use(fs);
        try {
            run([&] { fs.arm(n, FaultyFileSystem::Fault::Kill); });
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace dbe::testing
