// The listing of a small hand-laid file, compared byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "rkp/listing.h"
#include "support/game_builder.h"
#include "support/listing_lines.h"

namespace {

using tessaly::Bytes;
using tessaly::test::Lines;
using tessaly::test::PutLe32;

// Three code words and one data segment of 36 bytes, then "ROCK".
Bytes ThreeWordGame() {
    // The 160-byte header starts zeroed: only the signature, the screen width and the pointers set
    // below differ, and every other field lists as zero.
    Bytes f(160, 0);
    const std::uint8_t sig[] = {0x52, 0x4B, 0x00, 0x00, 0x56};
    std::copy(std::begin(sig), std::end(sig), f.begin());
    // Little-endian 0x0140 is listed as SCREEN-WIDTH 320 on the line for offset 60 (0x3C).
    f[0x3C] = 0x40;
    f[0x3D] = 0x01;
    // Three code words, high byte first, at offsets 160 to 165. Word 0 (4002) branches two words
    // on and word 2 (1FFE) calls two words back, so words 0 and 2 both carry labels.
    for (std::uint8_t b : {0x40, 0x02, 0x80, 0x00, 0x1F, 0xFE}) f.push_back(b);
    PutLe32(f, 0x48, 3);
    // 0x4C and 0x64 both hold 166, where the code ends. Nothing lies between code and segment, so
    // the segment line names ADR:0064H.
    PutLe32(f, 0x4C, 166);
    PutLe32(f, 0x64, 166);
    for (int i = 0; i < 36; ++i) f.push_back(static_cast<std::uint8_t>(i));
    // 0x9C holds 202 (0xCA), the offset at which the next line appends the end mark.
    PutLe32(f, 0x9C, static_cast<std::uint32_t>(f.size()));
    for (char c : std::string("ROCK")) f.push_back(static_cast<std::uint8_t>(c));
    return f;
}

TEST(ListingExample, MatchesTheDocumentedLinesByteForByte) {
    Bytes game = ThreeWordGame();
    std::string listing = tessaly::BuildListing(game);
    auto lines = Lines(listing);
    // 32 header lines, one per code word, the 36-byte segment as a 32-byte line and a 4-byte line,
    // and the end line.
    ASSERT_EQ(lines.size(), 32u + 3u + 2u + 1u);
    EXPECT_EQ(lines[0], "00000000 = 000000] =DATA]        RK  V1.X (HEADER-INFO)         &H524B000056000000   ");
    EXPECT_EQ(lines[5], "00000060 = 00003C] =DATA]        SCREEN-WIDTH  (0140H = 320)    &H4001   ");
    EXPECT_EQ(lines[31], "00000156 = 00009C] =DATA]        POSITION_TEXT_'ROCK'=EOF-3Byte &HCA000000   ");
    EXPECT_EQ(lines[32], "00000160 = 0000A0] =0000] L:0000 BZ      LB:0002 (+0002)        &H4002   ");
    EXPECT_EQ(lines[33], "00000162 = 0000A2] =0001]        ADD     r0,r0                  &H8000   ");
    EXPECT_EQ(lines[34], "00000164 = 0000A4] =0002] L:0002 CALL    LB:0000 (-0002)        &H1FFE   ");
    EXPECT_EQ(lines[35],
              "00000166 = 0000A6] =DATA]        GRAPHICS_AND_SOUND  ADR:0064H  "
              "&H000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F   ");
    EXPECT_EQ(lines[36], "00000198 = 0000C6] =DATA]        GRAPHICS_AND_SOUND             &H20212223   ");
    EXPECT_EQ(lines[37], "00000202 = 0000CA] =DATA]        END_OF_FILE_'ROCK'  ADR:009CH  &H524F434B   ");
    EXPECT_EQ(listing.substr(listing.size() - 2), "\r\n");
}

// Even with the pointer at 0x9C left zero, the last four bytes still list as the end line with
// ADR:009CH.
TEST(ListingExample, HeaderOnlyFileListsFieldsAndEndLine) {
    // 164 bytes: the signature, a zero header and four bytes after it.
    Bytes f(164, 0);
    f[0] = 0x52, f[1] = 0x4B, f[4] = 0x56;
    f[160] = 'R', f[161] = 'O', f[162] = 'C', f[163] = 'K';
    auto lines = Lines(tessaly::BuildListing(f));
    ASSERT_EQ(lines.size(), 33u);
    EXPECT_EQ(lines[32], "00000160 = 0000A0] =DATA]        END_OF_FILE_'ROCK'  ADR:009CH  &H524F434B   ");
}

}  // namespace
