// libFuzzer's entry point for one target, chosen when the executable is
// built (FUZZ_TARGET_FUNCTION).
#include "tests/fuzz/FuzzTargets.h"

// libFuzzer wants 0 whatever the reader made of the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FUZZ_TARGET_FUNCTION(data, size);
    return 0;
}
