// What info warns about: blocks the listing cannot give back, and bytes that
// belong to no block.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rkp/game_info.h"
#include "support/game_builder.h"

namespace {

using namespace tessaly;
using namespace tessaly::test;

// Code fills 0xA0-0xA3; read as built, this game gives no warnings, and the cases below move its
// pointers to cause each one.
Bytes GameWithIcon() {
    GameSpec g;
    g.code = {0x8000, 0x8000};
    g.graphics = Sequence(6);
    g.icon = FilledIcon(0x07E0);
    g.segments = {Sequence(40), Sequence(8)};
    return BuildGame(g);
}

struct InfoCase {
    std::string name;
    std::function<Bytes()> make;
    std::vector<std::string> warnings;  // exactly these, in order
};

void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }

class InfoWarnings : public ::testing::TestWithParam<InfoCase> {};

TEST_P(InfoWarnings, NameWhatTheListingCannotGiveBack) {
    // The whole vector is compared, so an extra or reordered warning also fails.
    EXPECT_EQ(ReadGameInfo(GetParam().make()).warnings, GetParam().warnings);
}

// GameWithIcon: header 160, code 4, graphics 6 (170), icon 170-7369, DATA-SEG 1
// at 7370 (40 bytes), DATA-SEG 2 at 7410 (8 bytes), "ROCK" at 7418.
INSTANTIATE_TEST_SUITE_P(
    Games, InfoWarnings,
    ::testing::Values(InfoCase{"Clean", GameWithIcon, {}},
                      InfoCase{"SegmentInsideTheIcon",
                               [] {
                                   Bytes f = GameWithIcon();
                                   // DATA-SEG 1 (at 0064H) now points 1000 bytes past the icon's
                                   // start at 170.
                                   SetPointer(f, SegmentPointer(1), 170 + 1000);
                                   return f;
                               },
                               {"pointer at 0064H (DATA-SEG 1) points inside the icon, 1000 bytes into its 7200"}},
                      InfoCase{"GapAfterTheIcon",
                               [] {
                                   Bytes f = GameWithIcon();
                                   // Segment 1 now begins 4 bytes late, leaving 7370-7373 between
                                   // the icon's end and it.
                                   SetPointer(f, SegmentPointer(1), 7370 + 4);
                                   return f;
                               },
                               {"bytes 7370 to 7373 (00001CCAH to 00001CCDH, 4 byte(s)) belong to no region"}},
                      InfoCase{
                          "EndMarkInsideTheIconLeavesTheRestUncovered",
                          [] {
                              Bytes f = GameWithIcon();
                              SetPointer(f, SegmentPointer(1), 0);
                              SetPointer(f, SegmentPointer(2), 0);
                              // With both segments gone, the end-mark pointer at 7000 lies 6830
                              // bytes into the icon, but the real end mark still sits at 7418. So
                              // 7370 through 7421, 52 bytes, fall to no region, and the three
                              // warnings come in this order.
                              SetPointer(f, kPointerRock, 7000);
                              return f;
                          },
                          {"pointer at 009CH (POSITION_TEXT_'ROCK') points inside the icon, 6830 bytes into its 7200",
                           "\"ROCK\" is not at POSITION_TEXT_'ROCK'",
                           "bytes 7370 to 7421 (00001CCAH to 00001CFDH, 52 byte(s)) belong to no region"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
