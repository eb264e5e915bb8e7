// Any bytes with the signature forced, listed and compiled again; and the
// same bytes shaped into a well-formed game, which must come back unchanged
// apart from the words a listing cannot carry.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (std::string why = tessaly::fuzz::CheckRoundTrip({data, size}); !why.empty()) {
        std::fprintf(stderr, "round trip: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}
