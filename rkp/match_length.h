// How far two byte runs agree: the inner loop of both the game comparison
// and the patch writers, where most bytes are equal.
#pragma once

#include <cstdint>
#include <cstring>

namespace tessaly {

// How many bytes from a and b agree, at most limit; eight at a time.
inline std::uint64_t MatchLength(const std::uint8_t* a, const std::uint8_t* b, std::uint64_t limit) {
    std::uint64_t n = 0;
    while (n + 8 <= limit) {
        std::uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) break;
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

}  // namespace tessaly
