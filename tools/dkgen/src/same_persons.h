// The persons of another database that a generated one repeats (GenOptions::samePersons),
// so that the import of one into the other finds them identical.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "row.h"

namespace dkgen {

// The first count persons of SPISOK32 in the folder, in record order, every field that is
// not empty. std::runtime_error when the table holds fewer; engine errors pass through.
std::vector<Row> ReadSamePersons(const std::string& baseFolder, uint32_t count);

}  // namespace dkgen
