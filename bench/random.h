// A small fixed-seed generator (xorshift64*), so that every run of a
// benchmark input generator writes the same file.
#pragma once

#include <cstdint>

namespace tessaly::bench {

struct Random {
    std::uint64_t state;
};

inline std::uint64_t Next(Random& r) {
    r.state ^= r.state >> 12;
    r.state ^= r.state << 25;
    r.state ^= r.state >> 27;
    return r.state * 0x2545F4914F6CDD1Dull;
}

inline int Below(Random& r, int n) { return static_cast<int>(Next(r) >> 33) % n; }

}  // namespace tessaly::bench
