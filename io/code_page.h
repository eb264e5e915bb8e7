// Single-byte text. Listings, messages and labels hold one byte per
// character in the Windows-1252 code page: bytes 80h to 9Fh are the printable
// letters and signs that code page puts there (Š, œ, €, ...), every other byte
// is the Latin-1 character of the same value. The five bytes that code page
// leaves unassigned (81h, 8Dh, 8Fh, 90h, 9Dh) map to the control characters
// of the same value, so that every byte survives a trip through Unicode.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

// Upper-casing as the code page defines it: a-z, à-þ except ÷, and the pairs
// š/Š, œ/Œ, ž/Ž, ÿ/Ÿ. ß and µ have no single-byte capital and stay.
char UpperCp1252(char c);
std::string UpperCp1252(std::string_view text);

// ASCII-only upper-casing; equal to the code page's rule for comparisons with
// ASCII text, since no other letter upper-cases to an ASCII one.
inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c; }

// Trims blanks (not tabs) at both ends.
inline std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The Unicode code point of a byte, and back; nullopt for a character the
// code page cannot hold.
char16_t Cp1252ToUnicode(unsigned char byte);
std::optional<unsigned char> UnicodeToCp1252(char32_t codePoint);

// For terminals and files that expect UTF-8.
std::string Cp1252ToUtf8(std::string_view text);

// One character of UTF-8 text: its code point and how many bytes it takes.
struct CodePoint {
    char32_t value = 0;
    std::size_t length = 0;  // 0: no valid UTF-8 starts here
};

// The character at text[at] (at < text.size()). Overlong forms, surrogates
// and values past U+10FFFF count as invalid, so that whatever is kept from
// the text can be shown by any program that reads it.
CodePoint DecodeUtf8(std::string_view text, std::size_t at);

}  // namespace tessaly
