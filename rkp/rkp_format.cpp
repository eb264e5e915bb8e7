/*
 * Reads the fixed 160-byte game header. A table names each field with its offset and width, and
 * the readers below take little-endian values through those offsets. Missing bytes read as zero,
 * so a short or cut-off file yields zeros rather than a read past its end. The pointer fields are
 * read as one table indexed 1 to 22, and pixel words are turned into preview colours.
 */
#include "rkp/rkp_format.h"

namespace tessaly {

// Each row begins where the one before ends (3Ch + 2 = 3Eh, 48h + 4 = 4Ch), and row order is
// fixed: the kField constants index it, row 5 being SCREEN-WIDTH at 3Ch, and rows 10 to 31 are the
// pointer fields at 48h + 4(k - 1), so inserting or reordering a row moves every reader that uses
// those indices.
const std::array<HeaderField, kHeaderFieldCount>& HeaderFields() {
    // Labels are exactly 30 characters; widths add up to the 160 header bytes.
    static constexpr std::array<HeaderField, kHeaderFieldCount> kFields = {{
        {"RK  V1.X (HEADER-INFO)        ", 0x00, 8,
         "signature and version: \"RK\", two zero bytes, \"V\" and the version"},
        {"PROGRAMM-NAME                 ", 0x08, 32, "the game's name"},
        {"UNBEKANNT                     ", 0x28, 16, "bytes without a known meaning, carried unchanged"},
        {"SYS_SDRAM_SPACE               ", 0x38, 2, "system SDRAM space"},
        {"GAME-ATTRIBUTE                ", 0x3A, 2, "game attributes"},
        {"SCREEN-WIDTH  (0140H = 320)   ", 0x3C, 2, "screen width in pixels"},
        {"SCREEN-HEIGHT (00F0H = 240)   ", 0x3E, 2, "screen height in pixels"},
        {"CODE-OFFSET                   ", 0x40, 4, "offset of the code (the code always starts at 160)"},
        {"CODE-ADRESSE                  ", 0x44, 2, "load address of the code"},
        {"CODE-CALL (1. INSTRUCTION)    ", 0x46, 2, "the first instruction to call"},
        {"CODE-SIZE (X - A0H / 2)       ", 0x48, 4, "number of code words; compile writes it", false,
         "asm counts the code words and writes their number here"},
        {"DATA-OFFSET (END INSTRUCT.)   ", 0x4C, 4, "file offset of the first byte after the code; compile writes it",
         true, "asm writes where the code ends, also through the data line with ADR:004CH"},
        {"DATA-ADRESSE                  ", 0x50, 4, "data address"},
        {"DATA-SIZE                     ", 0x54, 4, "data size"},
        {"STACK-ADRESSE (r12-Register)  ", 0x58, 4, "stack address, the initial value of r12"},
        {"STACK-SIZE                    ", 0x5C, 4, "stack size"},
        {"ICON-ADRESSE (60x2B-Colorx60) ", 0x60, 4,
         "file offset of the icon (0: no icon); the line with ADR:0060H sets it", true,
         "asm writes the offset of the data line with ADR:0060H here"},
        {"DATA-SEG (LD 2112 + LD 2113)  ", 0x64, 4,
         "file offset of data segment 1 (0: absent); the line with ADR:0064H sets it", true,
         "asm writes the offset of the data line with ADR:0064H here"},
        {"DATA-SEG (LD 2114 + LD 2115)  ", 0x68, 4,
         "file offset of data segment 2 (0: absent); the line with ADR:0068H sets it", true,
         "asm writes the offset of the data line with ADR:0068H here"},
        {"DATA-SEG (LD 2116 + LD 2117)  ", 0x6C, 4,
         "file offset of data segment 3 (0: absent); the line with ADR:006CH sets it", true,
         "asm writes the offset of the data line with ADR:006CH here"},
        {"DATA-SEG (LD 2118 + LD 2119)  ", 0x70, 4,
         "file offset of data segment 4 (0: absent); the line with ADR:0070H sets it", true,
         "asm writes the offset of the data line with ADR:0070H here"},
        {"DATA-SEG (LD 211A + LD 211B)  ", 0x74, 4,
         "file offset of data segment 5 (0: absent); the line with ADR:0074H sets it", true,
         "asm writes the offset of the data line with ADR:0074H here"},
        {"DATA-SEG (LD 211C + LD 211D)  ", 0x78, 4,
         "file offset of data segment 6 (0: absent); the line with ADR:0078H sets it", true,
         "asm writes the offset of the data line with ADR:0078H here"},
        {"DATA-SEG (LD 211E + LD 211F)  ", 0x7C, 4,
         "file offset of data segment 7 (0: absent); the line with ADR:007CH sets it", true,
         "asm writes the offset of the data line with ADR:007CH here"},
        {"DATA-SEG (LD 2120 + LD 2121)  ", 0x80, 4,
         "file offset of data segment 8 (0: absent); the line with ADR:0080H sets it", true,
         "asm writes the offset of the data line with ADR:0080H here"},
        {"DATA-SEG (LD 2122 + LD 2123)  ", 0x84, 4,
         "file offset of data segment 9 (0: absent); the line with ADR:0084H sets it", true,
         "asm writes the offset of the data line with ADR:0084H here"},
        {"DATA-SEG (LD 2124 + LD 2125)  ", 0x88, 4,
         "file offset of data segment 10 (0: absent); the line with ADR:0088H sets it", true,
         "asm writes the offset of the data line with ADR:0088H here"},
        {"DATA-SEG (LD 2126 + LD 2127)  ", 0x8C, 4,
         "file offset of data segment 11 (0: absent); the line with ADR:008CH sets it", true,
         "asm writes the offset of the data line with ADR:008CH here"},
        {"DATA-SEG (LD 2128 + LD 2129)  ", 0x90, 4,
         "file offset of data segment 12 (0: absent); the line with ADR:0090H sets it", true,
         "asm writes the offset of the data line with ADR:0090H here"},
        {"DATA-SEG (LD 212A + LD 212B)  ", 0x94, 4,
         "file offset of data segment 13 (0: absent); the line with ADR:0094H sets it", true,
         "asm writes the offset of the data line with ADR:0094H here"},
        {"DATA-SEG (LD 212C + LD 212D)  ", 0x98, 4,
         "file offset of data segment 14 (0: absent); the line with ADR:0098H sets it", true,
         "asm writes the offset of the data line with ADR:0098H here"},
        {"POSITION_TEXT_'ROCK'=EOF-3Byte", 0x9C, 4,
         "file offset of the closing \"ROCK\"; the line with ADR:009CH sets it", true,
         "asm writes the offset of the end mark's data line, the one with ADR:009CH, here"},
    }};
    // Returned by reference to one static table whose views point at string literals, so callers
    // may keep the string_views it holds.
    return kFields;
}

bool HasRkpSignature(ByteView file) {
    // A file under five bytes fails before any byte is read.
    return file.size() >= 5 && file[0] == 0x52 && file[1] == 0x4B && file[2] == 0x00 && file[3] == 0x00 &&
           file[4] == 0x56;
}

std::uint32_t ReadLe32(ByteView file, std::uint64_t offset) {
    std::uint32_t value = 0;
    // Starting at the highest byte and shifting left puts the byte at offset + 3 at the top: bytes
    // A0 00 00 00 give A0h = 160, and a field cut off after its first two bytes keeps those as the
    // low half with zeros above.
    for (int i = 3; i >= 0; --i) {
        std::uint64_t at = offset + static_cast<std::uint64_t>(i);
        value = (value << 8) | (at < file.size() ? file[at] : 0u);
    }
    return value;
}

std::uint16_t ReadLe16(ByteView file, std::uint64_t offset) {
    // Each byte is checked on its own, so a field whose first byte is the file's last reads that
    // byte as the low half and 0 as the high one.
    unsigned lo = offset < file.size() ? file[offset] : 0u;
    unsigned hi = offset + 1 < file.size() ? file[offset + 1] : 0u;
    return static_cast<std::uint16_t>(hi << 8 | lo);
}

SegmentPointers ReadSegmentPointers(ByteView file) {
    SegmentPointers p;
    // Fills entries 1 to 22 from 48h up to 9Ch (entry 22 at 48h + 4 × 21 = 9Ch); entry 0 stays 0.
    for (int k = 1; k <= kPointerRock; ++k)
        p.entry[static_cast<std::size_t>(k)] = ReadLe32(file, PointerFieldOffset(k));
    return p;
}

// Taken through the table's offsets rather than fixed numbers, so they follow the SCREEN-WIDTH and
// SCREEN-HEIGHT rows.
std::uint16_t ScreenWidth(ByteView file) { return ReadLe16(file, HeaderFields()[kFieldScreenWidth].offset); }
std::uint16_t ScreenHeight(ByteView file) { return ReadLe16(file, HeaderFields()[kFieldScreenHeight].offset); }

Rgb PixelColour(std::uint16_t word) {
    // The word is 5-6-5 bits: red and blue reach at most 31 × 8 = 248, green at most 63 × 4 = 252,
    // so FFFFh and the transparent word both show as (248, 252, 248), and 07E0h shows as (0, 252,
    // 0).
    if (word == kTransparentPixel) word = 0xFFFF;
    return {static_cast<std::uint8_t>((word >> 11) * 8), static_cast<std::uint8_t>(((word >> 5) & 0x3F) * 4),
            static_cast<std::uint8_t>((word & 0x1F) * 8)};
}

}  // namespace tessaly
