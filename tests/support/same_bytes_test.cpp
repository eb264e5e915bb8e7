// The failure text of the byte comparison must point at the right part of
// the game, or a failing round trip sends its reader to the wrong place.
#include <gtest/gtest.h>

#include <string>

#include "support/game_builder.h"
#include "support/same_bytes.h"

namespace tessaly::test {
namespace {

// Code words 0000-0002 at A0h, 5 graphics bytes at A6h, the icon at ABh,
// DATA-SEG 1 absent, DATA-SEG 2 (10 bytes) at 1CEBh, "ROCK" at 1CF5h.
Bytes Laid() {
    GameSpec g;
    g.code = {0x4002, 0x8000, 0x1FFE};
    g.graphics = Sequence(5);
    g.icon = FilledIcon(0xF81F);
    // DATA-SEG 1 is left absent, so DATA-SEG 2 starts right after the icon and is still named
    // segment 2.
    g.segments = {std::nullopt, Sequence(10)};
    return BuildGame(g);
}

struct RegionCase {
    const char* name;
    std::size_t offset;
    std::string region;
};

// Lets gtest print a failing row by its name and hex offset instead of as a raw dump of the
// struct.
void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.name << " at " << HexOffset(c.offset); }

class Region : public ::testing::TestWithParam<RegionCase> {};

TEST_P(Region, NamesThePartOfTheGame) { EXPECT_EQ(WhereInGame(Laid(), GetParam().offset), GetParam().region); }

// Icon offsets use 120 bytes per row and two per pixel, so 0xAB + 120 + 7 is row 1, pixel 3. The
// file is 0xAB + 7200 + 10 + 4 = 7385 bytes, so PastTheEnd is one byte beyond it.
INSTANTIATE_TEST_SUITE_P(
    Offsets, Region,
    ::testing::Values(RegionCase{"Signature", 0x04, "header field RK  V1.X (HEADER-INFO), byte 4 of 8"},
                      RegionCase{"ScreenWidth", 0x3D, "header field SCREEN-WIDTH  (0140H = 320), byte 1 of 2"},
                      RegionCase{"RockPointer", 0x9F, "header field POSITION_TEXT_'ROCK'=EOF-3Byte, byte 3 of 4"},
                      RegionCase{"FirstCodeWord", 0xA0, "code word 0000, high byte"},
                      RegionCase{"LastCodeWord", 0xA5, "code word 0002, low byte"},
                      RegionCase{"Graphics", 0xA6, "graphics and sound, byte 0"},
                      RegionCase{"IconFirstPixel", 0xAB, "icon row 0, pixel 0"},
                      RegionCase{"IconSecondRow", 0xAB + 120 + 7, "icon row 1, pixel 3"},
                      RegionCase{"SegmentAfterAnAbsentOne", 0xAB + 7200 + 9, "data segment 2, byte 9"},
                      RegionCase{"EndMark", 0xAB + 7200 + 10 + 3, "end mark, byte 3"},
                      RegionCase{"PastTheEnd", 0xAB + 7200 + 14, "past the end of the expected file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SameBytes, ShowsTheBytesAroundTheFirstDifferenceAndBothSizes) {
    const Bytes expected = Laid();
    Bytes actual = expected;
    // 0xA3 is the low byte of word 0001 (8000). The context shows six bytes on either side, ending
    // in the graphics bytes 00 01 02 03.
    actual[0xA3] = 0x01;
    // The extra byte changes only the actual size; the first difference stays at 0xA3.
    actual.push_back(0);
    EXPECT_EQ(DescribeByteDifference(expected, actual),
              "first difference at offset 0000A3h (163), in code word 0001, low byte\n"
              "  expected (7385 bytes): ... 1C 00 00 40 02 80 [00] 1F FE 00 01 02 03 ...\n"
              "  actual   (7386 bytes): ... 1C 00 00 40 02 80 [01] 1F FE 00 01 02 03 ...");
    // Equal inputs give an empty description.
    EXPECT_EQ(DescribeByteDifference(expected, expected), "");
}

TEST(SameBytes, AShorterFileDiffersWhereItEnds) {
    const Bytes expected{1, 2, 3};
    const Bytes actual{1, 2};
    // The first difference is where the actual file ends, marked [end]. Three bytes are too few to
    // be a game file.
    EXPECT_EQ(DescribeByteDifference(expected, actual),
              "first difference at offset 000002h (2), in not a game file\n"
              "  expected (3 bytes): 01 02 [03] \n"
              "  actual   (2 bytes): 01 02 [end]");
}

TEST(SameText, GivesLineAndColumn) {
    // The offset counts CR and LF as one byte each (a, CR, LF, b, then c at 4). Columns start at
    // 1, and the CR is shown escaped.
    EXPECT_EQ(DescribeTextDifference("a\r\nbcd\r\n", "a\r\nbXd\r\n"),
              "first difference at line 2, column 2 (offset 4)\n  expected: bcd\\r\n  actual:   bXd\\r");
}

}  // namespace
}  // namespace tessaly::test
