// libFuzzer target: the input is one line of SQL text.
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dbefuzz::exerciseSql(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
