// A scratch folder for one test, removed with everything in it at the end, and a file's bytes.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../../../dbe/tests/command_output.h"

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

using dbetest::commandOutput;

}  // namespace dkgentest
