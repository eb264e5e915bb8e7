// The one map of a game's regions: which regions a game has, where each lies,
// and how damaged or unusual headers are cut so that no byte has two names.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "rkp/game_diff.h"
#include "rkp/game_info.h"
#include "rkp/game_map.h"
#include "support/game_builder.h"

namespace {

using tessaly::Bytes;
using namespace tessaly;
using namespace tessaly::test;

// Code A0h-A5h, graphics A6h-A9h, icon AAh-1CC9h, then the segments; 4 x 2
// screens of 16 bytes each.
GameSpec Mapped() {
    // Segment 1 runs 7370-7459: five 16-byte screens take 80 bytes and the remaining 10 stay "data
    // segment 1". Segment 2 is absent, segment 3 takes 7460-7464 and the end mark 7465-7468.
    GameSpec g;
    g.code = {0x8000, 0x8000, 0x8000};
    g.graphics = Sequence(4);
    g.icon = FilledIcon(0);
    g.screenWidth = 4;
    g.screenHeight = 2;
    g.segments = {Sequence(90), std::nullopt, Sequence(5)};
    return g;
}

struct MapCase {
    std::string name;
    std::function<Bytes()> game;
    std::vector<std::string> regions;   // "name offset+length", in file order
    std::vector<std::string> noRegion;  // "offset+length"
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

// Formats a region the way the expectations write it: "name offset+length", or just
// "offset+length" for uncovered bytes.
std::string Shown(const MapRegion& r, bool named = true) {
    return (named ? RegionName(r) + " " : std::string()) + std::to_string(r.offset) + "+" + std::to_string(r.length);
}

class Map : public ::testing::TestWithParam<MapCase> {};

TEST_P(Map, CutsEveryRegionToTheFileAndToItsNeighbours) {
    // Both lists are compared whole and in file order, so a missing, extra or shifted region
    // fails.
    const GameMap map = MapGame(GetParam().game());
    std::vector<std::string> regions, noRegion;
    for (const MapRegion& r : map.regions) regions.push_back(Shown(r));
    for (const MapRegion& r : map.noRegion) noRegion.push_back(Shown(r, false));
    EXPECT_EQ(regions, GetParam().regions);
    EXPECT_EQ(noRegion, GetParam().noRegion);
}

// File offsets of Mapped's blocks: icon at 170, segment 1 at 170 + 7200 = 7370, segment 3 at 7370
// + 90 = 7460, end mark at 7465.
constexpr std::uint32_t kMappedIcon = 0xAA, kMappedSegment1 = kMappedIcon + kIconSize,
                        kMappedSegment3 = kMappedSegment1 + 90, kMappedRock = kMappedSegment3 + 5;

INSTANTIATE_TEST_SUITE_P(
    Games, Map,
    ::testing::Values(
        MapCase{"ScreensThenTheRestOfSegmentOne",
                [] { return BuildGame(Mapped()); },
                {"header 0+160", "code 160+6", "graphics and sound 166+4", "icon 170+7200", "screen image 1 7370+16",
                 "screen image 2 7386+16", "screen image 3 7402+16", "screen image 4 7418+16", "screen image 5 7434+16",
                 "data segment 1 7450+10", "data segment 3 7460+5", "end mark 7465+4"},
                {}},
        MapCase{"AShortSegmentOneCutsTheLastScreenAndHasNoFurtherScreens",
                [] {
                    // 40 bytes give two 16-byte screens and an 8-byte third; screens stop where
                    // segment 1 ends.
                    GameSpec g = Mapped();
                    g.segments[0] = Sequence(40);
                    return BuildGame(g);
                },
                {"header 0+160", "code 160+6", "graphics and sound 166+4", "icon 170+7200", "screen image 1 7370+16",
                 "screen image 2 7386+16", "screen image 3 7402+8", "data segment 3 7410+5", "end mark 7415+4"},
                {}},
        MapCase{"AnEmptySegmentOneHoldsNoScreens",
                [] {
                    // An empty segment 1 still shows as a zero-length region at 7370, and no
                    // screens are cut from it.
                    GameSpec g = Mapped();
                    g.segments = {Bytes{}, Sequence(20), Sequence(5)};
                    return BuildGame(g);
                },
                {"header 0+160", "code 160+6", "graphics and sound 166+4", "icon 170+7200", "data segment 1 7370+0",
                 "data segment 2 7370+20", "data segment 3 7390+5", "end mark 7395+4"},
                {}},
        MapCase{"NoScreenSizeLeavesSegmentOneWhole",
                [] {
                    GameSpec g = Mapped();
                    // With width 0 there is no screen size, so segment 1 stays one region of 90
                    // bytes.
                    g.screenWidth = 0;
                    return BuildGame(g);
                },
                {"header 0+160", "code 160+6", "graphics and sound 166+4", "icon 170+7200", "data segment 1 7370+90",
                 "data segment 3 7460+5", "end mark 7465+4"},
                {}},
        MapCase{"PointersOutOfOrderAreCutNotOverlapped",
                [] {
                    Bytes file = BuildGame(Mapped());
                    // Segment 3 now starts at 7390, so segment 1 ends there. Screen 1 keeps 16
                    // bytes, screen 2 only 4, and segment 3 runs up to the end mark, 75 bytes.
                    SetPointer(file, SegmentPointer(3), kMappedSegment1 + 20);  // inside segment 1
                    return file;
                },
                {"header 0+160", "code 160+6", "graphics and sound 166+4", "icon 170+7200", "screen image 1 7370+16",
                 "screen image 2 7386+4", "data segment 3 7390+75", "end mark 7465+4"},
                {}},
        MapCase{"AnOddDataOffsetLeavesAByteToNoRegion",
                [] {
                    Bytes file = BuildGame(Mapped());
                    // DATA-OFFSET 165 cuts the code to whole 2-byte words. 160-163 stay code, 164
                    // belongs to no region and graphics begin at 165.
                    SetPointer(file, kPointerDataOffset, 0xA5);
                    return file;
                },
                {"header 0+160", "code 160+4", "graphics and sound 165+5", "icon 170+7200", "screen image 1 7370+16",
                 "screen image 2 7386+16", "screen image 3 7402+16", "screen image 4 7418+16", "screen image 5 7434+16",
                 "data segment 1 7450+10", "data segment 3 7460+5", "end mark 7465+4"},
                {"164+1"}},
        MapCase{"BytesAfterTheEndMarkAndAFileCutShort",
                [] {
                    Bytes file = BuildGame(Mapped());
                    // The three appended bytes, 7469-7471, fall to no region.
                    file.insert(file.end(), {1, 2, 3});
                    return file;
                },
                {"header 0+160", "code 160+6", "graphics and sound 166+4", "icon 170+7200", "screen image 1 7370+16",
                 "screen image 2 7386+16", "screen image 3 7402+16", "screen image 4 7418+16", "screen image 5 7434+16",
                 "data segment 1 7450+10", "data segment 3 7460+5", "end mark 7465+4"},
                {"7469+3"}},
        MapCase{"AFileThatEndsInsideTheIcon",
                [] {
                    Bytes file = BuildGame(Mapped());
                    // The file stops 100 bytes into the icon, at 270. The icon is cut to 100
                    // bytes, and each later region starts at 270 with length 0.
                    file.resize(kMappedIcon + 100);
                    return file;
                },
                // The header still places the screens: they are there, with nothing in them.
                {"header 0+160", "code 160+6", "graphics and sound 166+4", "icon 170+100", "screen image 1 270+0",
                 "screen image 2 270+0", "screen image 3 270+0", "screen image 4 270+0", "screen image 5 270+0",
                 "data segment 1 270+0", "data segment 3 270+0", "end mark 270+0"},
                {}}),
    [](const auto& info) { return info.param.name; });

TEST(Map, EveryByteHasOneNameThatInfoAndDiffShare) {
    // A changed byte of data segment 3 in a game whose segment 1 is empty: the
    // comparison names it as the map does, not "no region".
    GameSpec g = Mapped();
    g.segments = {Bytes{}, Sequence(20), Sequence(5)};
    const Bytes before = BuildGame(g);
    Bytes after = before;
    // 7392 is the third byte of segment 3, which starts at 7390 after the 20-byte segment 2.
    const std::uint64_t changed = 7392;
    after[changed] ^= 0xFF;
    const GameMap map = MapGame(before);
    // RegionAt names the byte from the map; the diff must use the same name, and info's region
    // list must match the map's name for name.
    EXPECT_EQ(RegionName(*RegionAt(map, changed)), "data segment 3");
    const GameDiff diff = DiffGames(before, after);
    ASSERT_EQ(diff.regions.size(), 1u);
    EXPECT_EQ(diff.regions[0].name, "data segment 3");
    std::vector<std::string> infoNames;
    for (const GameRegion& r : ReadGameInfo(before).regions) infoNames.push_back(r.name);
    std::vector<std::string> mapNames;
    for (const MapRegion& r : map.regions) mapNames.push_back(RegionName(r));
    EXPECT_EQ(infoNames, mapNames);
}

TEST(Map, RegionAtNamesNoRegionAndNothingPastTheEnd) {
    Bytes file = BuildGame(Mapped());
    // One appended byte makes 7469 the last offset in the file.
    file.push_back(9);
    const GameMap map = MapGame(file);
    EXPECT_EQ(RegionName(*RegionAt(map, 0)), "header");
    EXPECT_EQ(RegionName(*RegionAt(map, kMappedRock + 3)), "end mark");
    EXPECT_EQ(RegionName(*RegionAt(map, kMappedRock + 4)), "no region");
    // 7465-7468 is the end mark, 7469 is the appended byte in no region, and 7470 lies past the
    // file, where RegionAt gives nothing.
    EXPECT_FALSE(RegionAt(map, kMappedRock + 5));
}

TEST(Map, TheDeclaredBlocksKeepWhatThePointersSay) {
    Bytes file = BuildGame(Mapped());
    // The same out-of-order pointer as the cut case above.
    SetPointer(file, SegmentPointer(3), kMappedSegment1 + 20);
    const GameMap map = MapGame(file);
    std::vector<std::string> blocks;
    // Declared blocks run from each pointer to the next in file order and hold no screens. Segment
    // 1 keeps 7370-7390 as declared, while the regions split it.
    for (const DeclaredBlock& b : map.declared)
        blocks.push_back(RegionName(b.kind, b.number) + " " + std::to_string(b.from) + "-" + std::to_string(b.to));
    EXPECT_EQ(blocks,
              (std::vector<std::string>{"header 0-160", "code 160-166", "graphics and sound 166-170", "icon 170-7370",
                                        "data segment 1 7370-7390", "data segment 3 7390-7465", "end mark 7465-7469"}));
}

}  // namespace
