#include "rkp/rkp_format.h"

namespace tessaly {

const std::array<HeaderField, kHeaderFieldCount>& HeaderFields() {
    // Labels are exactly 30 characters; widths add up to the 160 header bytes.
    static constexpr std::array<HeaderField, kHeaderFieldCount> kFields = {{
        {"RK  V1.X (HEADER-INFO)        ", 0x00, 8},  {"PROGRAMM-NAME                 ", 0x08, 32},
        {"UNBEKANNT                     ", 0x28, 16}, {"SYS_SDRAM_SPACE               ", 0x38, 2},
        {"GAME-ATTRIBUTE                ", 0x3A, 2},  {"SCREEN-WIDTH  (0140H = 320)   ", 0x3C, 2},
        {"SCREEN-HEIGHT (00F0H = 240)   ", 0x3E, 2},  {"CODE-OFFSET                   ", 0x40, 4},
        {"CODE-ADRESSE                  ", 0x44, 2},  {"CODE-CALL (1. INSTRUCTION)    ", 0x46, 2},
        {"CODE-SIZE (X - A0H / 2)       ", 0x48, 4},  {"DATA-OFFSET (END INSTRUCT.)   ", 0x4C, 4},
        {"DATA-ADRESSE                  ", 0x50, 4},  {"DATA-SIZE                     ", 0x54, 4},
        {"STACK-ADRESSE (r12-Register)  ", 0x58, 4},  {"STACK-SIZE                    ", 0x5C, 4},
        {"ICON-ADRESSE (60x2B-Colorx60) ", 0x60, 4},  {"DATA-SEG (LD 2112 + LD 2113)  ", 0x64, 4},
        {"DATA-SEG (LD 2114 + LD 2115)  ", 0x68, 4},  {"DATA-SEG (LD 2116 + LD 2117)  ", 0x6C, 4},
        {"DATA-SEG (LD 2118 + LD 2119)  ", 0x70, 4},  {"DATA-SEG (LD 211A + LD 211B)  ", 0x74, 4},
        {"DATA-SEG (LD 211C + LD 211D)  ", 0x78, 4},  {"DATA-SEG (LD 211E + LD 211F)  ", 0x7C, 4},
        {"DATA-SEG (LD 2120 + LD 2121)  ", 0x80, 4},  {"DATA-SEG (LD 2122 + LD 2123)  ", 0x84, 4},
        {"DATA-SEG (LD 2124 + LD 2125)  ", 0x88, 4},  {"DATA-SEG (LD 2126 + LD 2127)  ", 0x8C, 4},
        {"DATA-SEG (LD 2128 + LD 2129)  ", 0x90, 4},  {"DATA-SEG (LD 212A + LD 212B)  ", 0x94, 4},
        {"DATA-SEG (LD 212C + LD 212D)  ", 0x98, 4},  {"POSITION_TEXT_'ROCK'=EOF-3Byte", 0x9C, 4},
    }};
    return kFields;
}

bool HasRkpSignature(ByteView file) {
    return file.size() >= 5 && file[0] == 0x52 && file[1] == 0x4B && file[2] == 0x00 && file[3] == 0x00 &&
           file[4] == 0x56;
}

std::uint32_t ReadLe32(ByteView file, std::uint64_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        std::uint64_t at = offset + static_cast<std::uint64_t>(i);
        value = (value << 8) | (at < file.size() ? file[at] : 0u);
    }
    return value;
}

std::uint16_t ReadLe16(ByteView file, std::uint64_t offset) {
    unsigned lo = offset < file.size() ? file[offset] : 0u;
    unsigned hi = offset + 1 < file.size() ? file[offset + 1] : 0u;
    return static_cast<std::uint16_t>(hi << 8 | lo);
}

SegmentPointers ReadSegmentPointers(ByteView file) {
    SegmentPointers p;
    for (int k = 1; k <= kPointerRock; ++k)
        p.entry[static_cast<std::size_t>(k)] = ReadLe32(file, PointerFieldOffset(k));
    return p;
}

std::uint16_t ScreenWidth(ByteView file) { return ReadLe16(file, HeaderFields()[kFieldScreenWidth].offset); }
std::uint16_t ScreenHeight(ByteView file) { return ReadLe16(file, HeaderFields()[kFieldScreenHeight].offset); }

Rgb PixelColour(std::uint16_t word) {
    if (word == kTransparentPixel) word = 0xFFFF;
    return {static_cast<std::uint8_t>((word >> 11) * 8), static_cast<std::uint8_t>(((word >> 5) & 0x3F) * 4),
            static_cast<std::uint8_t>((word & 0x1F) * 8)};
}

}  // namespace tessaly
