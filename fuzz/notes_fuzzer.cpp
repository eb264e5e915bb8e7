// Any bytes read as a notes text: written and read back unchanged, and
// placed in a small game without a note landing where it may not.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (std::string why = tessaly::fuzz::CheckNotes(text); !why.empty()) {
        std::fprintf(stderr, "notes: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}
