// Shared helpers of the table tests: a scratch folder and small file utilities.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "command_output.h"
#include "dbe/error.h"

namespace dbetest {

class ScratchDir {
  public:
    explicit ScratchDir(const std::string& base = std::filesystem::temp_directory_path().string()) {
        std::string tmpl = base + "/dbe-test-XXXXXX";
        path_ = ::mkdtemp(tmpl.data());
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// The engine code of the error f raises; 0 when it raises none.
inline uint16_t errorCode(const std::function<void()>& f) {
    try {
        f();
    } catch (const dbe::Error& e) {
        return e.code();
    }
    return 0;
}

// Copies every file of the folder from into the folder to.
inline void copyFiles(const std::string& from, const std::string& to) {
    for (const auto& e : std::filesystem::directory_iterator(from))
        std::filesystem::copy_file(e.path(), to + "/" + e.path().filename().string());
}

inline std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

}  // namespace dbetest
