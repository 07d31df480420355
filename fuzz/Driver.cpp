// libFuzzer's entry point for one target, chosen when the program is built (LS_FUZZ_TARGET).
#include "fuzz/Targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz::LS_FUZZ_TARGET(data, size); }
