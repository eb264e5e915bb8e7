// Any bytes through the open path: signature test, then listing or TAB
// expansion.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (std::string why = tessaly::fuzz::CheckOpen({data, size}); !why.empty()) {
        std::fprintf(stderr, "open: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}
