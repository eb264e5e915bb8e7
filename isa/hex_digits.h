// Upper-case hexadecimal digits, the only kind the opcode texts, the listing
// and the reports write. In the lowest layer so that every other may use it.
#pragma once

#include <array>
#include <cstdint>

namespace tessaly {

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

constexpr char HexDigit(unsigned value) { return kHexDigits[value & 15]; }

// The low 4 × count bits of value as count digits at `at`, most significant first.
constexpr void WriteHexDigits(char* at, std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i) at[i] = HexDigit(static_cast<unsigned>(value >> (4 * (count - 1 - i))));
}

// Each byte's two digits, so that writing a byte is one copy.
inline constexpr std::array<char, 512> kHexPairs = [] {
    std::array<char, 512> pairs{};
    for (unsigned b = 0; b < 256; ++b) {
        pairs[2 * b] = HexDigit(b >> 4);
        pairs[2 * b + 1] = HexDigit(b);
    }
    return pairs;
}();

}  // namespace tessaly
