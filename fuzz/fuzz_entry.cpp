// One libFuzzer binary per target: VENDRIX_FUZZ_TARGET names the entry function it drives.
#include <cstdio>
#include <cstdlib>

#include "fuzz/targets.h"

namespace {
const vendrix::fuzz::Target* target = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vendrix::fuzz::setUp();
    target = vendrix::fuzz::findTarget(VENDRIX_FUZZ_TARGET);
    if (!target) {
        std::fprintf(stderr, "no fuzz target named %s\n", VENDRIX_FUZZ_TARGET);
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    target->run(data, size);
    return 0;
}
