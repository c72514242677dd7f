// The input of one fuzz run as a file in a private folder of the process.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "fuzz_exercise.h"

namespace dbefuzz {

inline std::string inputPath(const char* name) {
    static const std::string dir = [] {
        const auto d =
            std::filesystem::temp_directory_path() / ("dbe-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d.string();
    }();
    return dir + "/" + name;
}

}  // namespace dbefuzz
