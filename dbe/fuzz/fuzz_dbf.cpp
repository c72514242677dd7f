// libFuzzer target: the input is a table file (.dbf), opened and read to its end.
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = dbefuzz::inputPath("T.dbf");
    dbefuzz::writeFile(path, data, size);
    dbefuzz::exerciseTable(path);
    return 0;
}
