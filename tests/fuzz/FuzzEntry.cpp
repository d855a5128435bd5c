// libFuzzer's entry point for one target, chosen when the executable is
// built (FUZZ_TARGET_FUNCTION).
#include "tests/fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FUZZ_TARGET_FUNCTION(data, size); }
