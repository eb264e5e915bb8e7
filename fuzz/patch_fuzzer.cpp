// Any patch applied to any source (see SplitPatchInput for the input's
// layout): a result or a clear message, bounded memory, and made patches
// that give their target back; and the two files compared by layout.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (std::string why = tessaly::fuzz::CheckPatch({data, size}); !why.empty()) {
        std::fprintf(stderr, "patch: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}
