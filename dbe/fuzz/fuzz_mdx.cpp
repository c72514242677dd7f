// libFuzzer target: the input is a production index file (.mdx), validated, walked and searched.
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = dbefuzz::inputPath("T.mdx");
    dbefuzz::writeFile(path, data, size);
    dbefuzz::exerciseIndex(path);
    return 0;
}
