// The command line of dkgen.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "synthetic_data.h"

namespace dkgen {

struct Arguments {
    std::string baseDir;   // folder of DK_B
    std::string spravDir;  // folder of DK_S
    GenOptions data;
    bool help = false;
};

// Thrown for a bad command line; the message says what is wrong.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// args without the program name. Defaults: 1000 persons, as many statements, five income
// lines per statement, seed 1; --base and --sprav are required (unless --help).
Arguments ParseArguments(const std::vector<std::string>& args);
const char* UsageText();

}  // namespace dkgen
