// The layout of a game file: the 160-byte header, its fields and pointers,
// and the pixel format of the icon and the screen images.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "io/bytes.h"

namespace tessaly {

inline constexpr std::uint32_t kHeaderSize = 160;
inline constexpr std::uint32_t kIconSize = 60 * 60 * 2;
inline constexpr std::uint32_t kIconRowSize = 120;
inline constexpr std::uint16_t kTransparentPixel = 0xF81F;

// One header field: its 30-character label as the listing prints it, where
// it lies, what it means to a person, whether it holds a file offset (then
// the region it points into is worth telling), and, for a field that asm
// writes from the rest of the listing, how it does so (empty otherwise): a
// value typed into such a field would not survive the next compile.
struct HeaderField {
    std::string_view label;
    std::uint32_t offset;
    std::uint32_t width;
    std::string_view meaning;
    bool holdsFileOffset = false;
    std::string_view computedBy = {};
};
inline constexpr int kHeaderFieldCount = 32;
const std::array<HeaderField, kHeaderFieldCount>& HeaderFields();

// A field's name: its label without the blanks that pad it to 30 characters.
constexpr std::string_view HeaderFieldName(const HeaderField& field) {
    std::string_view name = field.label;
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return name;
}

// Rows of HeaderFields that readers other than the listing name.
inline constexpr int kFieldProgramName = 1;
inline constexpr int kFieldScreenWidth = 5;
inline constexpr int kFieldScreenHeight = 6;
inline constexpr int kFieldCodeAddress = 8;
inline constexpr int kFieldFirstInstruction = 9;
inline constexpr int kFieldFirstPointer = 10;  // CODE-SIZE, SegmentPointers entry 1

// SegmentPointers: the 22 four-byte fields from 48h to 9Ch, indexed 1 to 22.
inline constexpr int kPointerCodeSize = 1;
inline constexpr int kPointerDataOffset = 2;
inline constexpr int kPointerIcon = 7;
inline constexpr int kPointerFirstSegment = 8;  // DATA-SEG 1
inline constexpr int kPointerLastSegment = 21;  // DATA-SEG 14
inline constexpr int kPointerRock = 22;
inline constexpr std::uint32_t kPointerTableOffset = 0x48;

struct SegmentPointers {
    std::array<std::uint32_t, 23> entry{};  // entry[0] unused
};

// Header offset of pointer k (48h + 4(k - 1)).
constexpr std::uint32_t PointerFieldOffset(int k) {
    return kPointerTableOffset + 4 * static_cast<std::uint32_t>(k - 1);
}

// The first five bytes are 52h 4Bh 00h 00h 56h ("RK", two zeros, "V").
bool HasRkpSignature(ByteView file);

// Little-endian reads; bytes past the end of the file read as 0.
std::uint32_t ReadLe32(ByteView file, std::uint64_t offset);
std::uint16_t ReadLe16(ByteView file, std::uint64_t offset);

SegmentPointers ReadSegmentPointers(ByteView file);
std::uint16_t ScreenWidth(ByteView file);   // at 3Ch
std::uint16_t ScreenHeight(ByteView file);  // at 3Eh

// A pixel word (high byte first in the file) as the colour the previews show:
// F81Fh shows as FFFFh; red and blue times 8, green times 4.
struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};
Rgb PixelColour(std::uint16_t word);

}  // namespace tessaly
