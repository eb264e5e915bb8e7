// Any text handed to the compile driver: no crash, and messages and image that
// agree with each other.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (std::string why = tessaly::fuzz::CheckCompile(text); !why.empty()) {
        std::fprintf(stderr, "compile: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}
