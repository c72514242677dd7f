// The command line of dkgen.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "classifier_writer.h"
#include "synthetic_data.h"

namespace dkgen {

struct Arguments {
    std::string baseDir;   // folder of DK_B
    std::string spravDir;  // folder of DK_S
    bool indexes = false;  // --indexes: the production index files too
    GenOptions data;
    std::string kladrDir;  // a KLADR classifier is written here when set
    ClassifierOptions classifier;
    std::string impDir;  // the import's DOS reference tables are written here when set
    bool help = false;
};

// Thrown for a bad command line; the message says what is wrong.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// args without the program name. Defaults: 1000 persons, as many statements, five income
// lines per statement, seed 1; --base and --sprav are required unless --kladr or --imp is
// given without them (or --help). The classifier: 2000 kladr records, 10000 street records, 89 regions.
Arguments ParseArguments(const std::vector<std::string>& args);
const char* UsageText();

}  // namespace dkgen
