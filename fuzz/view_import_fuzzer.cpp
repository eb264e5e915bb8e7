// A format byte, the bytes of a view and a PNG file (chunk checksums made
// right) imported into the view: decoding and encoding every format gives the
// bytes back, and an import changes only the view's bytes
// (fuzz_checks.h, CheckViewImport).
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (std::string why = tessaly::fuzz::CheckViewImport({data, size}); !why.empty()) {
        std::fprintf(stderr, "view_import: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}
