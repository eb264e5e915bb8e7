// Any bytes, chunk checksums made right, as a PNG file imported into a game whose screens have the size
// the file claims: no crash, and an accepted picture keeps every promise of
// the import (fuzz_checks.h, CheckPngImport).
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (std::string why = tessaly::fuzz::CheckPngImport(tessaly::fuzz::WithPngChecksumsFixed({data, size}));
        !why.empty()) {
        std::fprintf(stderr, "png_import: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}
