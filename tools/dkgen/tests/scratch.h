// A scratch folder for one test, removed with everything in it at the end, and a file's bytes.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace dkgentest {

struct Scratch {
    Scratch() {
        std::string t = (std::filesystem::temp_directory_path() / "dkgen-test-XXXXXX").string();
        path = ::mkdtemp(t.data());
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string sub(const std::string& name) const { return path + "/" + name; }

    std::string path;
};

inline std::string bytesOf(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a shell command prints on standard output; a failed command adds "\nEXIT FAILURE".
inline std::string commandOutput(const std::string& cmd) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    if (::pclose(p) != 0) out += "\nEXIT FAILURE";
    return out;
}

}  // namespace dkgentest
