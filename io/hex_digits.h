// Upper-case hexadecimal digits, the only kind the opcode texts, the listing
// and the reports write. In the lowest layer so that every other may use it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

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

// Digit values by character, -1 for anything that is not a hexadecimal digit
// (either case: source text may be typed in lower case).
inline constexpr std::array<std::int8_t, 256> kHexDigitValues = [] {
    std::array<std::int8_t, 256> v{};
    v.fill(-1);
    for (int c = '0'; c <= '9'; ++c) v[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) v[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) v[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'a' + 10);
    return v;
}();

constexpr int HexValue(char c) { return kHexDigitValues[static_cast<unsigned char>(c)]; }
constexpr bool IsHexDigit(char c) { return HexValue(c) >= 0; }

// The value of the hexadecimal digits at the start of text, stopping at the
// first other character (0 when there is none).
constexpr std::uint32_t HexPrefixValue(std::string_view text) {
    std::uint32_t value = 0;
    for (char c : text) {
        const int d = HexValue(c);
        if (d < 0) break;
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return value;
}

}  // namespace tessaly
