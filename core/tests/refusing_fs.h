// A file system for the tests on which chosen files are read-only (opening one for writing
// fails as it does for a file without write permission, whoever runs the test) or cannot be
// deleted; every other call goes to the real one. Installed for the lifetime of the object.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dbe/error.h"
#include "dbe/file.h"

namespace dktest {

class RefusingFileSystem final : public dbe::ForwardingFileSystem {
  public:
    RefusingFileSystem() { dbe::setFileSystem(this); }
    ~RefusingFileSystem() override { dbe::setFileSystem(nullptr); }
    RefusingFileSystem(const RefusingFileSystem&) = delete;
    RefusingFileSystem& operator=(const RefusingFileSystem&) = delete;

    std::vector<std::string> readOnly, undeletable;

    std::unique_ptr<dbe::File> open(const std::string& path, dbe::OpenMode mode) override {
        if (mode != dbe::OpenMode::ReadOnly && listed(readOnly, path))
            throw dbe::Error(dbe::code::FileNoAccess, {"File: " + path, "open: Permission denied"});
        return dbe::posixFileSystem().open(path, mode);
    }
    bool remove(const std::string& path) override {
        if (listed(undeletable, path)) return false;
        return dbe::posixFileSystem().remove(path);
    }

  private:
    static bool listed(const std::vector<std::string>& files, const std::string& path) {
        for (const std::string& f : files) {
            std::error_code ec;
            if (std::filesystem::equivalent(f, path, ec)) return true;
        }
        return false;
    }
};

}  // namespace dktest
