// Any bytes, with the signature forced on so that every input reaches the
// listing: no crash, no read past the file, and a listing of the fixed layout.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tessaly::Bytes file = tessaly::fuzz::WithSignature({data, size});
    if (std::string why = tessaly::fuzz::CheckListing(file); !why.empty()) {
        std::fprintf(stderr, "listing: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}
