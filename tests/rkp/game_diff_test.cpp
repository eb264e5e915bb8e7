// Comparing two games: one row per kind of change with the report lines it
// must give.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "rkp/game_diff.h"
#include "rkp/listing.h"
#include "support/game_builder.h"
#include "support/game_fixtures.h"

namespace {

using tessaly::Bytes;
using namespace tessaly::test;

// Every case changes a copy of the same fixture game; the fixture's offsets for the icon, screen
// image 1 and data segment 2 get short names for the byte flips below.
GameSpec BaseSpec() { return ComparedGameSpec(); }
constexpr std::size_t kIcon = kComparedIcon, kScreen1 = kComparedScreen1, kSegment2 = kComparedSegment2;

Bytes Base() { return BuildGame(BaseSpec()); }

// Inverts all bits of each listed byte, so every flipped byte is sure to differ; the file is taken
// by value and returned changed.
Bytes Flip(Bytes file, std::initializer_list<std::size_t> offsets) {
    for (std::size_t o : offsets) file[o] ^= 0xFF;
    return file;
}

struct DiffCase {
    std::string name;
    std::function<Bytes()> changed;
    std::vector<std::string> lines;  // the report after its "---" and "+++" lines
};

// Lets gtest name a failing case by its name instead of dumping the std::function.
void PrintTo(const DiffCase& c, std::ostream* os) { *os << c.name; }

// Drops lines beginning with "---" or "+++" (rfind at position 0 is a prefix test), so cases need
// not spell out the labels passed to DiffText.
std::vector<std::string> ReportLines(const std::string& report) {
    std::vector<std::string> lines;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("---", 0) != 0 && line.rfind("+++", 0) != 0) lines.push_back(line);
    return lines;
}

class Diff : public ::testing::TestWithParam<DiffCase> {};

TEST_P(Diff, ReportsEachChangeInTheFormatsTerms) {
    const DiffCase& c = GetParam();
    // The base game is rebuilt for every case, and each changed file comes fresh from its lambda.
    const tessaly::GameDiff d = tessaly::DiffGames(Base(), c.changed());
    EXPECT_EQ(ReportLines(tessaly::DiffText(d, "a", "b")), c.lines);
    // A diff counts as identical exactly when the report has no lines beyond its labels.
    EXPECT_EQ(d.identical, c.lines.empty());
}

// Flipping 0xA3 hits the low byte of code word 1, since words start at 0xA0 high byte first, so
// 8000 becomes 80FF. The screen case reaches screen image 2 by skipping screen 1's 24 bytes, then
// pixel (3, 2) of a 4-pixel-wide screen at 2 bytes a pixel: 7378 + 24 + 22 = 7424 (1D00H).
INSTANTIATE_TEST_SUITE_P(
    Changes, Diff,
    ::testing::Values(
        DiffCase{"Identical", [] { return Base(); }, {}},
        DiffCase{"Name",
                 [] {
                     auto g = BaseSpec();
                     g.name = "DIFFS";
                     return BuildGame(g);
                 },
                 {"header PROGRAMM-NAME: \"DIFF\" -> \"DIFFS\""}},
        DiffCase{"NumberField",
                 [] {
                     auto g = BaseSpec();
                     g.sysSdramSpace = 0x1234;
                     return BuildGame(g);
                 },
                 {"header SYS_SDRAM_SPACE: 0000H (0) -> 1234H (4660)"}},
        DiffCase{"CodeWord",
                 [] { return Flip(Base(), {0xA3}); },
                 {"code 0001: ADD     r0,r0 (8000) -> ADD     r15,r15 (80FF)"}},
        DiffCase{"CodeWordOfLabelledLine",
                 [] {
                     auto g = BaseSpec();
                     // Word 2's call changes from 1FFE to 1FFD, taking its offset from -2 to -3
                     // words, so the target moves from word 0000 to FFFF; the report shows both
                     // decoded lines with their raw words.
                     g.code[2] = 0x1FFD;
                     return BuildGame(g);
                 },
                 {"code 0002 L:0002: CALL    LB:0000 (-0002) (1FFE) -> CALL    LB:FFFF (-0003) (1FFD)"}},
        DiffCase{"IconPixels",
                 [] {
                     // These are the high byte of pixel (5, 3) and the low byte of pixel (20, 7)
                     // in the 60-pixel-wide icon at 178: 178 + 370 = 548 (224H) and 178 + 881 =
                     // 1059 (423H). The report gives the smallest box holding both.
                     return Flip(Base(), {kIcon + 2 * (60 * 3 + 5), kIcon + 2 * (60 * 7 + 20) + 1});
                 },
                 {"icon: 2 byte(s) differ; pixels x 5-20, y 3-7", "  000224H-000224H (1 byte(s))",
                  "  000423H-000423H (1 byte(s))"}},
        DiffCase{"ScreenPixel",
                 [] { return Flip(Base(), {kScreen1 + 24 + 2 * (4 * 2 + 3)}); },
                 {"screen image 2: 1 byte(s) differ; pixels x 3-3, y 2-2", "  001D00H-001D00H (1 byte(s))"}},
        DiffCase{"RangesCloserThan16Merge",
                 [] {
                     // Bytes 0 and 16 of segment 2 differ with 15 equal bytes between, few enough
                     // to join into one 17-byte range 1D9AH-1DAAH.
                     return Flip(Base(), {kSegment2, kSegment2 + 16});
                 },
                 {"data segment 2: 2 byte(s) differ", "  001D9AH-001DAAH (17 byte(s))"}},
        DiffCase{
            "RangesWith16BetweenStayApart",
            [] {
                // With 16 equal bytes between the changes, they stay two ranges.
                return Flip(Base(), {kSegment2, kSegment2 + 17});
            },
            {"data segment 2: 2 byte(s) differ", "  001D9AH-001D9AH (1 byte(s))", "  001DABH-001DABH (1 byte(s))"}},
        DiffCase{"BytesAfterTheEndMark",
                 [] {
                     // The two appended bytes lie at 7622 and 7623 (1DC6H-1DC7H), past the end
                     // mark where no region lies, so they show as growing from length 0.
                     Bytes f = Base();
                     f.push_back(1);
                     f.push_back(2);
                     return f;
                 },
                 {"file length: 7622 -> 7624 bytes", "no region: 2 byte(s) differ; length 0 -> 2",
                  "  001DC6H-001DC7H (2 byte(s))"}},
        DiffCase{
            "CodeInsertedMovesNoData",
            [] {
                // Two more code words move every later block 4 bytes and change each pointer. Yet
                // every block still matches its old self, so only header and code lines appear.
                auto g = BaseSpec();
                g.code.push_back(0x8001);
                g.code.push_back(0x8002);
                return BuildGame(g);
            },
            {"file length: 7622 -> 7626 bytes", "header CODE-SIZE (X - A0H / 2): 00000004H (4) -> 00000006H (6)",
             "header DATA-OFFSET (END INSTRUCT.): 000000A8H (168) -> 000000ACH (172); points into graphics and sound -> graphics and sound",
             "header ICON-ADRESSE (60x2B-Colorx60): 000000B2H (178) -> 000000B6H (182); points into icon -> icon",
             "header DATA-SEG (LD 2112 + LD 2113): 00001CD2H (7378) -> 00001CD6H (7382); points into screen image 1 -> screen image 1",
             "header DATA-SEG (LD 2114 + LD 2115): 00001D9AH (7578) -> 00001D9EH (7582); points into data segment 2 -> data segment 2",
             "header POSITION_TEXT_'ROCK'=EOF-3Byte: 00001DC2H (7618) -> 00001DC6H (7622); points into end mark -> end mark",
             "code: 2 word(s) inserted at the end of the code, from word address 0004"}},
        DiffCase{
            "CodeRemoved",
            [] {
                // One word fewer moves every later pointer back 2 bytes.
                auto g = BaseSpec();
                g.code.pop_back();
                return BuildGame(g);
            },
            {"file length: 7622 -> 7620 bytes", "header CODE-SIZE (X - A0H / 2): 00000004H (4) -> 00000003H (3)",
             "header DATA-OFFSET (END INSTRUCT.): 000000A8H (168) -> 000000A6H (166); points into graphics and sound -> graphics and sound",
             "header ICON-ADRESSE (60x2B-Colorx60): 000000B2H (178) -> 000000B0H (176); points into icon -> icon",
             "header DATA-SEG (LD 2112 + LD 2113): 00001CD2H (7378) -> 00001CD0H (7376); points into screen image 1 -> screen image 1",
             "header DATA-SEG (LD 2114 + LD 2115): 00001D9AH (7578) -> 00001D98H (7576); points into data segment 2 -> data segment 2",
             "header POSITION_TEXT_'ROCK'=EOF-3Byte: 00001DC2H (7618) -> 00001DC0H (7616); points into end mark -> end mark",
             "code: 1 word(s) removed at the end of the code, from word address 0003"}},
        DiffCase{"NotAGame",
                 [] {
                     // A 2-byte file is no game, so the whole 7622-byte base is compared as plain
                     // bytes in one range.
                     return Bytes{'h', 'i'};
                 },
                 {"file length: 7622 -> 2 bytes", "note: not both are games; compared as plain bytes",
                  "file: 7622 byte(s) differ; length 7622 -> 2", "  000000H-001DC5H (7622 byte(s))"}}),
    [](const auto& info) { return info.param.name; });

TEST(Diff, ASegmentThatMovesIsComparedWithItself) {
    // DATA-SEG 2 grows at its front: its old bytes now lie 3 bytes later.
    auto g = BaseSpec();
    // Segment 2's old 40 bytes now start 3 bytes later and the end mark moves with them. Only data
    // segment 2 is listed as changed, so blocks are matched by region, not by file offset.
    g.segments[1]->insert(g.segments[1]->begin(), {1, 2, 3});
    const tessaly::GameDiff d = tessaly::DiffGames(Base(), BuildGame(g));
    ASSERT_EQ(d.regions.size(), 1u);
    EXPECT_EQ(d.regions[0].name, "data segment 2");
    EXPECT_EQ(d.regions[0].oldLength, 40u);
    EXPECT_EQ(d.regions[0].newLength, 43u);
}

}  // namespace
