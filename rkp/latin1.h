// Single-byte text: upper-casing as Latin-1 defines it.
#pragma once

#include <string>
#include <string_view>

namespace tessaly {

inline char UpperLatin1(char c) {
    auto u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) return static_cast<char>(u - 0x20);
    return c;
}

inline std::string UpperLatin1(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = UpperLatin1(c);
    return out;
}

// ASCII-only upper-casing; equal to the Latin-1 rule for comparisons with
// ASCII text, since no accented letter upper-cases to an ASCII one.
inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c; }

// Trims blanks (not tabs) at both ends.
inline std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace tessaly

namespace tessaly {

// For terminals and files that expect UTF-8.
inline std::string Latin1ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

}  // namespace tessaly
