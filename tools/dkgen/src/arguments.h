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
    std::string dosDir;  // DOS 2.* source data are written here when set
    std::string sameAsDir;  // --same-as: the folder of the database whose persons are repeated
    uint32_t same = 0;      // --same: how many (read into data.samePersons by the caller)
    bool help = false;
};

// Thrown for a bad command line; the message says what is wrong.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// args without the program name. Defaults: 1000 persons, as many statements, five income
// lines per statement, seed 1; --base and --sprav are required unless --kladr, --imp or
// --dos is given without them (or --help). The classifier: 2000 kladr records, 10000 street
// records, 89 regions. --same N and --same-as DIR go together.
Arguments ParseArguments(const std::vector<std::string>& args);
const char* UsageText();

}  // namespace dkgen
