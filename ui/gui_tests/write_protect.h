// Makes a file or a folder refuse changes for a while: by its mode, or for root, whom the mode
// does not stop, by the immutable attribute. A protected folder takes no new file; the files
// already in it stay writable.
#pragma once

#include <QFile>
#include <QString>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace guitest {

class WriteProtect {
  public:
    WriteProtect(const QString& path, bool folder)
        : path_(QFile::encodeName(path).toStdString()), folder_(folder) {
        ::chmod(path_.c_str(), folder_ ? 0555 : 0444);
        if (!holds()) immutable_ = setImmutable(true);
    }
    ~WriteProtect() { release(); }
    WriteProtect(const WriteProtect&) = delete;
    WriteProtect& operator=(const WriteProtect&) = delete;

    // False when nothing here could make it refuse changes (the test cannot be made).
    bool holds() const {
        if (!folder_) {
            const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND);
            if (fd >= 0) ::close(fd);
            return fd < 0;
        }
        const std::string probe = path_ + "/write_protect_probe";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) return true;
        ::close(fd);
        ::unlink(probe.c_str());
        return false;
    }

    void release() {
        if (immutable_) setImmutable(false);
        immutable_ = false;
        ::chmod(path_.c_str(), folder_ ? 0755 : 0644);
    }

  private:
    bool setImmutable(bool on) const {
        const int fd = ::open(path_.c_str(), O_RDONLY | (folder_ ? O_DIRECTORY : 0));
        if (fd < 0) return false;
        long flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | long(FS_IMMUTABLE_FL)) : (flags & ~long(FS_IMMUTABLE_FL));
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    std::string path_;
    bool folder_;
    bool immutable_ = false;
};

}  // namespace guitest
