/*
 * Checks that BuildGame lays a GameSpec out as a game file and writes header pointers that match
 * the layout. The order is a 160-byte header, the code words, graphics, an optional 7200-byte
 * icon, up to 14 data segments and a four-byte end mark. The helpers read pointers back with
 * GetPointer and cut byte ranges from the built file. Later tests poke header fields in place and
 * check that BuildGame refuses specs the format cannot hold.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/game_builder.h"

namespace {

using namespace tessaly;
using namespace tessaly::test;

struct PointerCase {
    int entry;
    std::uint32_t expected;
};

// Tags each mismatch with its entry number, since one call checks many pointers.
void ExpectPointers(const Bytes& file, const std::vector<PointerCase>& cases) {
    for (const auto& c : cases) EXPECT_EQ(GetPointer(file, c.entry), c.expected) << "pointer entry " << c.entry;
}

// Copies count bytes from offset from; callers must keep from + count within the file's size.
Bytes Slice(const Bytes& file, std::size_t from, std::size_t count) {
    return Bytes(file.begin() + from, file.begin() + from + count);
}

// No icon: the graphics block runs from the code up to the first present segment.
TEST(GameBuilder, LaysOutAGameWithoutIcon) {
    GameSpec g;
    g.name = "DEMO";
    g.code = {0x4002, 0x8000, 0x1FFE};
    g.graphics = Sequence(6, 0xE0);
    g.segments = {std::nullopt, Sequence(32), std::nullopt, Sequence(33, 0x40)};
    // Traced layout: 3 code words fill 0xA0-0xA5 and 6 graphics bytes fill 0xA6-0xAB. Segment 2
    // (32 bytes) fills 0xAC-0xCB, segment 4 (33 bytes) fills 0xCC-0xEC and the end mark fills
    // 0xED-0xF0, so the file is 0xF1 bytes.
    const Bytes file = BuildGame(g);

    ASSERT_EQ(file.size(), 0xF1u);
    // Absent segments and the missing icon get pointer 0, while DATA-OFFSET is the byte just past
    // the code even though graphics start there.
    ExpectPointers(file, {{kPointerCodeSize, 3},
                          {kPointerDataOffset, 0xA6},
                          {kPointerIcon, 0},
                          {SegmentPointer(1), 0},
                          {SegmentPointer(2), 0xAC},
                          {SegmentPointer(3), 0},
                          {SegmentPointer(4), 0xCC},
                          {SegmentPointer(5), 0},
                          {SegmentPointer(14), 0},
                          {kPointerRock, 0xED}});

    EXPECT_EQ(Slice(file, 0, 8), (Bytes{0x52, 0x4B, 0x00, 0x00, 0x56, 0x31, 0x2E, 0x30}));
    EXPECT_EQ(Slice(file, 0x08, 6), (Bytes{'D', 'E', 'M', 'O', 0, 0}));
    // 0x27 is the last byte of the 32-byte name field that starts at 0x08, so a short name is
    // zero-padded to the field's end.
    EXPECT_EQ(file[0x27], 0);
    EXPECT_EQ(Slice(file, 0x3C, 4), (Bytes{0x40, 0x01, 0xF0, 0x00}));              // 320 x 240, little-endian
    EXPECT_EQ(Slice(file, 0xA0, 6), (Bytes{0x40, 0x02, 0x80, 0x00, 0x1F, 0xFE}));  // high byte first
    // Each block's first byte equals the start value given to its Sequence, which shows no block
    // landed at a shifted offset.
    EXPECT_EQ(file[0xA6], 0xE0);
    EXPECT_EQ(file[0xAC], 0x00);
    EXPECT_EQ(file[0xCC], 0x40);
    EXPECT_EQ(Slice(file, 0xED, 4), (Bytes{'R', 'O', 'C', 'K'}));
}

// Icon right after the code, the first and last segments present, the last one empty.
TEST(GameBuilder, LaysOutAGameWithIconDirectlyAfterCode) {
    GameSpec g;
    g.code = {0xBF01, 0xCF00};
    g.icon = FilledIcon(0xF81F);
    g.segments.assign(14, std::nullopt);
    g.segments[0] = Sequence(10, 1);
    g.segments[13] = Bytes{};
    // The 2 code words end at 0xA4, where the icon starts, and 0xA4 + 7200 (0x1C20) = 0x1CC4 for
    // segment 1. Its 10 bytes end at 0x1CCE. The empty but present segment 14 still gets a nonzero
    // pointer, equal to the end mark's.
    const Bytes file = BuildGame(g);

    ASSERT_EQ(file.size(), 0x1CD2u);
    ExpectPointers(file, {{kPointerCodeSize, 2},
                          {kPointerDataOffset, 0xA4},
                          {kPointerIcon, 0xA4},
                          {SegmentPointer(1), 0x1CC4},
                          {SegmentPointer(2), 0},
                          {SegmentPointer(13), 0},
                          {SegmentPointer(14), 0x1CCE},
                          {kPointerRock, 0x1CCE}});
    // Icon pixels are stored high byte first, like code words.
    EXPECT_EQ(Slice(file, 0xA4, 2), (Bytes{0xF8, 0x1F}));
    EXPECT_EQ(Slice(file, 0x1CC2, 2), (Bytes{0xF8, 0x1F}));  // last icon pixel
    EXPECT_EQ(file[0x1CC4], 1);
    EXPECT_EQ(Slice(file, 0x1CCE, 4), (Bytes{'R', 'O', 'C', 'K'}));
}

TEST(GameBuilder, GraphicsLieBetweenCodeAndIcon) {
    GameSpec g;
    g.code = {0x0000};
    g.graphics = Sequence(4);
    g.icon = FilledIcon(0x07E0);
    g.segments = {Sequence(3)};
    const Bytes file = BuildGame(g);
    // Code fills 0xA0-0xA1 and graphics 0xA2-0xA5, then the icon runs from 0xA6 to 0x1CC6 and the
    // 3-byte segment ends at 0x1CC9, where the end mark sits.
    ExpectPointers(
        file, {{kPointerDataOffset, 0xA2}, {kPointerIcon, 0xA6}, {SegmentPointer(1), 0x1CC6}, {kPointerRock, 0x1CC9}});
}

TEST(GameBuilder, EmptyGameIsHeaderAndRock) {
    const Bytes file = BuildGame(GameSpec{});
    // 160 header bytes plus the 4-byte end mark; with no code, DATA-OFFSET and the end mark both
    // point at 0xA0.
    ASSERT_EQ(file.size(), 164u);
    ExpectPointers(file, {{kPointerCodeSize, 0}, {kPointerDataOffset, 0xA0}, {kPointerIcon, 0}, {kPointerRock, 0xA0}});
}

TEST(GameBuilder, HeaderFieldsCanBePokedAfterwards) {
    Bytes file = BuildGame(GameSpec{});
    SetPointer(file, kPointerRock, 0x12345678);
    PutLe16(file, 0x3C, 0x0140);
    // SetPointer stores the end-mark pointer at 0x9C, low byte first.
    EXPECT_EQ(Slice(file, 0x9C, 4), (Bytes{0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(PeekLe16(file, 0x3C), 0x0140);
    // The empty file is 164 bytes, so a 4-byte write at 162 or read at 161 would run past its end
    // and throws; 160 is the last offset that can hold four bytes.
    EXPECT_THROW(PutLe32(file, 162, 0), std::out_of_range);
    EXPECT_THROW(PeekLe32(file, 161), std::out_of_range);
}

TEST(GameBuilder, RefusesWhatTheFormatCannotHold) {
    std::vector<std::pair<std::string, GameSpec>> cases;
    {
        GameSpec g;
        // One byte short of the 7200 bytes the icon takes in the layout.
        g.icon = Bytes(7199);
        cases.emplace_back("short icon", g);
    }
    {
        GameSpec g;
        // Only 14 segment pointer slots exist in the header.
        g.segments.assign(15, Bytes{1});
        cases.emplace_back("fifteen segments", g);
    }
    {
        GameSpec g;
        g.code.assign(65537, 0xCF00);
        cases.emplace_back("65537 code words", g);
    }
    {
        GameSpec g;
        g.name = std::string(33, 'A');
        cases.emplace_back("33-byte name", g);
    }
    for (const auto& [what, g] : cases) EXPECT_THROW(BuildGame(g), std::invalid_argument) << what;

    GameSpec full;
    full.code.assign(65536, 0xCF00);
    full.name = std::string(32, 'A');
    // The largest accepted spec: 65536 words are 0x20000 bytes, so DATA-OFFSET = 0xA0 + 0x20000 =
    // 0x200A0, and a 32-byte name fills its field exactly.
    EXPECT_EQ(GetPointer(BuildGame(full), kPointerDataOffset), 0x200A0u);
}

}  // namespace
