// The source map behind navigation, references, regions and the undefined-label
// check: it must place and resolve lines exactly as compile does, also after edits.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "editor/jump_history.h"
#include "editor/source_map.h"
#include "rkp/listing.h"
#include "support/game_builder.h"

namespace {

using namespace tessaly;
using namespace tessaly::test;

// BZ +2, ADD, CALL -2 (the words of the listing example), an icon and data segments 1 and 3.
GameSpec Example() {
    GameSpec g;
    g.name = "MAP";
    g.screenWidth = 4;
    g.screenHeight = 2;
    g.code = {0x4002, 0x8000, 0x1FFE};
    g.graphics = Sequence(6);
    g.icon = FilledIcon(0xF81F);
    // At 4 × 2 pixels, a screen image is 16 bytes, so segment 1's 40 bytes read as screen images
    // of 16, 16 and 8 bytes. Segment 2 is absent, and segment 3 keeps its plain data-segment name.
    g.segments = {Sequence(40), std::nullopt, Sequence(3)};
    return g;
}

// The members are initialised in declaration order, and each one depends on the one before it: the
// game, then its layout, then its listing, then that listing's lines and source map.
class ListedGame : public ::testing::Test {
protected:
    Bytes game = BuildGame(Example());
    GameLayout layout = PlanLayout(Example());
    std::string text = BuildListing(game);
    std::vector<std::string_view> lines = SplitLines(text);
    SourceMap map = BuildSourceMap(text);

    // Returns the index of the first line containing the part. When no line matches, it records a
    // failure and returns 0, so the test carries on against the first line.
    std::size_t LineHolding(std::string_view part) const {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(part) != std::string_view::npos) return i;
        ADD_FAILURE() << "no line holds " << part;
        return 0;
    }
};

TEST_F(ListedGame, EveryLineSitsAtTheOffsetItsColumnsShow) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;  // after the last CR LF
        // The first eight characters of a listing line are its file offset in decimal, and the
        // map's offset for that line must equal them.
        ASSERT_EQ(LineOffset(map, i), std::stoull(std::string(lines[i].substr(0, 8)))) << lines[i];
    }
}

TEST_F(ListedGame, RegionsAreTheFilesBlocks) {
    const std::vector<Region> regions = ListRegions(text, map);
    std::vector<std::string> seen;
    for (const Region& r : regions)
        seen.push_back(r.name + " " + std::to_string(r.offset) + "+" + std::to_string(r.size));
    // Segment offsets come from the planned layout, not fixed numbers. The header is 160 bytes,
    // and the three code words take 6 bytes starting at 160.
    const std::uint32_t s1 = layout.segmentOffset[0], s3 = layout.segmentOffset[2];
    EXPECT_EQ(
        seen,
        (std::vector<std::string>{
            "header 0+160", "code 160+6", "graphics and sound 166+6",
            "icon " + std::to_string(layout.iconOffset) + "+7200", "screen image 1 " + std::to_string(s1) + "+16",
            "screen image 2 " + std::to_string(s1 + 16) + "+16", "screen image 3 " + std::to_string(s1 + 32) + "+8",
            "data segment 3 " + std::to_string(s3) + "+3", "end mark " + std::to_string(layout.rockOffset) + "+4"}));
    // A region's first line may begin before the region's own first byte, but never after it.
    for (const Region& r : regions) EXPECT_EQ(LineOffset(map, r.firstLine) <= r.offset, true) << r.name;
}

TEST_F(ListedGame, EachLineLiesInTheRegionOfItsFirstByte) {
    const std::vector<Region> regions = ListRegions(text, map);
    // The optional is dereferenced unchecked, so every line asked about here must fall in some
    // region.
    auto nameOf = [&](std::size_t line) { return regions[*RegionOfLine(regions, map, line)].name; };
    EXPECT_EQ(nameOf(0), "header");
    EXPECT_EQ(nameOf(LineHolding("ADD     r0,r0")), "code");
    EXPECT_EQ(nameOf(LineHolding("ADR:0060H") + 1), "icon");
    EXPECT_EQ(nameOf(LineHolding("ADR:0064H")), "screen image 1");
    EXPECT_EQ(nameOf(LineHolding("END_OF_FILE")), "end mark");
}

TEST_F(ListedGame, ALineWithoutBytesStaysInTheRegionItStandsIn) {
    // A comment after the last code word, and a faulty instruction inside the code.
    std::string edited = text;
    // Stepping back 60 characters from the ADR:004CH mark and taking the next CR LF finds the
    // start of the line holding that mark, so the comment line is inserted just above it.
    const std::size_t data = edited.find("\r\n", edited.find("ADR:004CH") - 60) + 2;
    edited.insert(data, "* the code ends here\r\n");
    edited.insert(edited.find("ADD     r0,r0"), "XYZ\r\n");
    const SourceMap edit = BuildSourceMap(edited);
    const std::vector<Region> regions = ListRegions(edited, edit);
    const std::vector<std::string_view> editedLines = SplitLines(edited);
    for (std::size_t i = 0; i < editedLines.size(); ++i) {
        // Only the two inserted lines are checked, and neither compiles to any byte.
        if (editedLines[i] != "* the code ends here" && editedLines[i].find("XYZ") == std::string_view::npos) continue;
        EXPECT_EQ(regions[*RegionOfLine(regions, edit, i)].name, "code") << editedLines[i];
    }
}

TEST_F(ListedGame, TheEditorNamesEveryByteAsTheGameMapDoes) {
    // The listing's regions come from the header its lines compile to, so they
    // agree with the map of the game itself, byte for byte.
    const GameMap fromGame = MapGame(game);
    const std::vector<Region> regions = ListRegions(text, map);
    // Every offset from 0 to the end of the file must have a region, so the regions leave no gap.
    for (std::uint64_t offset = 0; offset < game.size(); ++offset) {
        const std::optional<std::size_t> index = RegionAtOffset(regions, offset);
        ASSERT_TRUE(index) << offset;
        ASSERT_EQ(regions[*index].name, RegionName(*RegionAt(fromGame, offset))) << offset;
    }
}

// One go-to query with its expected outcome.
struct GoToCase {
    std::string name;
    std::string query;
    std::string lineHolds;  // a part of the line reached; empty when none
    std::string message;    // the start of the message when no line is reached
};
void PrintTo(const GoToCase& c, std::ostream* os) { *os << c.query; }

class GoTo : public ListedGame, public ::testing::WithParamInterface<GoToCase> {};

TEST_P(GoTo, ReachesTheLineOrSaysWhy) {
    const GoToCase& c = GetParam();
    GoToResult r = ParseGoTo(c.query, map);
    // An empty lineHolds marks a query that must reach no line; in that case only the start of the
    // message is compared.
    if (c.lineHolds.empty()) {
        EXPECT_FALSE(r.line);
        EXPECT_EQ(r.message.substr(0, c.message.size()), c.message);
    } else {
        ASSERT_TRUE(r.line) << r.message;
        EXPECT_NE(lines[*r.line].find(c.lineHolds), std::string_view::npos) << lines[*r.line];
    }
}

// Line numbers count from one, so "33" is index 32, the line of word 0. 0x0000A2 is 162, which is
// the header's 160 bytes plus 2, so it reaches word 1. 0x00003D, which is 61, falls inside a
// header line. L:00021 is cut to L:0002, as compile cuts it.
INSTANTIATE_TEST_SUITE_P(
    Queries, GoTo,
    ::testing::Values(
        GoToCase{"LineNumber", "33", "=0000] L:0000", ""}, GoToCase{"LineNumberWithBlanks", "  34 ", "=0001]", ""},
        GoToCase{"WordAddress", "=0002", "=0002] L:0002", ""}, GoToCase{"WordAddressShort", "=1", "=0001]", ""},
        GoToCase{"Label", "L:0002", "=0002] L:0002", ""},
        GoToCase{"BranchLabelLowerCase", "lb:0000", "=0000] L:0000", ""},
        GoToCase{"LongNameCutLikeCompile", "L:00021", "=0002] L:0002", ""},
        GoToCase{"LabellessWordByAddressName", "L:0001", "=0001]", ""},
        GoToCase{"FileOffset", "0x0000A2", "=0001]", ""},
        GoToCase{"FileOffsetInsideALine", "0x00003D", "SCREEN-WIDTH", ""},
        GoToCase{"LineZero", "0", "", "Line 0 does not exist"},
        GoToCase{"LineBeyond", "99999999999999999999999", "", "Line 99999999999999999999999 does not exist"},
        GoToCase{"NoWordThere", "=0100", "", "No instruction word has the word address 0100"},
        GoToCase{"UnknownLabel", "L:LOOP", "", "No line defines the label L:LOOP"},
        GoToCase{"PastTheEnd", "0xFFFFFF", "", "The file offset lies past the end"},
        GoToCase{"Nonsense", "hello", "", "Go to: a line number"}, GoToCase{"Empty", "", "", "Go to: a line number"}),
    [](const ::testing::TestParamInfo<GoToCase>& info) { return info.param.name; });

TEST_F(ListedGame, FollowAndReferences) {
    // BZ +2 at word 0 lands on word 2, the CALL, and CALL -2 at word 2 lands back on word 0. ADD
    // branches nowhere, and nothing branches to it.
    const std::size_t bz = LineHolding("BZ      LB:0002"), call = LineHolding("CALL    LB:0000");
    EXPECT_EQ(FollowBranch(map, bz), call);
    EXPECT_EQ(FollowBranch(map, call), bz);
    EXPECT_FALSE(FollowBranch(map, LineHolding("ADD     r0,r0")));
    EXPECT_EQ(BranchesTo(map, call), std::vector<std::size_t>{bz});
    EXPECT_EQ(BranchCountTo(map, LineHolding("ADD     r0,r0")), 0u);
    const std::vector<std::string> listed = ListedLines(text, BranchesTo(map, call));
    // The expected text builds a six-digit, one-based line number from bz. With the BZ line at
    // index 32, as the "33" go-to case implies, it reads "Li:000033 " followed by the line itself.
    EXPECT_EQ(listed, std::vector<std::string>{"Li:" + std::string(bz < 99 ? "0000" : "000") + std::to_string(bz + 1) +
                                               " " + std::string(lines[bz])});
}

// An edit as the editor reports it: lines replaced from `first`.
struct Edit {
    // first is a zero-based line index, and removed lines are taken out starting there before
    // added is put in.
    std::size_t first, removed;
    std::vector<std::string> added;
};

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    // Lines are joined with CR LF between them and no break after the last one.
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
    return text;
}

// Each edit patches the map in place while the same edit is applied to a plain line vector. The
// patched map must then equal a map built fresh from the rebuilt text, definitions, references and
// per-line facts alike.
TEST(SourceMapEdits, AfterEveryEditTheMapIsTheMapOfTheNewText) {
    // LOOP is defined and NEXT is not. LB:0123 is never listed as undefined in any step.
    std::vector<std::string> lines = {"L:LOOP NOP", " BR LB:LOOP", " BR LB:NEXT", " BZ LB:0123", "comment"};
    SourceMap map = BuildSourceMap(Joined(lines));
    // The first step is an empty edit, which checks the untouched map. The fifth step shows that
    // two references to GONE list it only once.
    const std::vector<std::pair<Edit, std::vector<std::string>>> steps = {
        {{0, 0, {}}, {"NEXT"}},
        {{0, 1, {" NOP"}}, {"LOOP", "NEXT"}},                    // the definition goes
        {{4, 0, {"L:NEXT", "L:LOOP ADD r0,r1"}}, {}},            // two definitions come
        {{1, 3, {}}, {}},                                        // the branches go
        {{0, 0, {" CALL LB:GONE", " CALL LB:GONE"}}, {"GONE"}},  // two references to one name
        {{0, 1, {}}, {"GONE"}},
        {{0, 1, {}}, {}},
    };
    for (const auto& [edit, undefined] : steps) {
        // The views point into edit.added, which outlives the ReplaceLines call.
        std::vector<std::string_view> added(edit.added.begin(), edit.added.end());
        ReplaceLines(map, edit.first, edit.removed, added);
        // The same edit is mirrored on the vector: erase first, then insert at the same index.
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(edit.first),
                    lines.begin() + static_cast<std::ptrdiff_t>(edit.first + edit.removed));
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(edit.first), edit.added.begin(), edit.added.end());
        const SourceMap fresh = BuildSourceMap(Joined(lines));
        EXPECT_EQ(UndefinedLabels(map), undefined) << Joined(lines);
        EXPECT_EQ(map.definitions, fresh.definitions);
        EXPECT_EQ(map.references, fresh.references);
        ASSERT_EQ(map.lines.size(), fresh.lines.size());
        // Per-line facts are compared up to the vector's size, which the size assertion above ties
        // to both maps.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(map.lines[i].reference, fresh.lines[i].reference) << lines[i];
            EXPECT_EQ(map.lines[i].bytes, fresh.lines[i].bytes) << lines[i];
        }
    }
}

TEST(SourceMapEdits, UndefinedLabelsAreTheOnesCompileRefuses) {
    GameSpec g;
    g.name = "U";
    std::string text = BuildListing(BuildGame(g));
    // Searching from size − 3 skips the final CR LF, so the new lines go in just before the last
    // line.
    const std::size_t end = text.rfind("\r\n", text.size() - 3);
    text.insert(end + 2, " BR LB:NOPE\r\n BR LB:0042\r\nL:HERE\r\n BZ LB:HERE\r\n");
    const SourceMap map = BuildSourceMap(text);
    // HERE is defined after its use, and LB:0042 is not reported. Only NOPE is left undefined.
    EXPECT_EQ(UndefinedLabels(map), std::vector<std::string>{"NOPE"});
    const CompileResult compiled = CompileSource(text);
    ASSERT_EQ(compiled.messages.size(), 1u);
    EXPECT_EQ(compiled.messages[0], UndefinedLabelMessage(33, "NOPE"));
    EXPECT_TRUE(RefersToUndefinedLabel(map, 32));
    EXPECT_FALSE(RefersToUndefinedLabel(map, 33));
}

struct HistoryCase {
    std::string name;
    std::string steps;  // J<line>: jump from line; B<line>/F<line>: back/forward from line, expecting the next number
    std::vector<long> reached;  // what each B/F step reached, -1 for nothing
};
void PrintTo(const HistoryCase& c, std::ostream* os) { *os << c.steps; }

class History : public ::testing::TestWithParam<HistoryCase> {};

// Each step is an opening letter followed by a decimal line number, with single spaces between
// steps.
TEST_P(History, GoesBackAndForward) {
    JumpHistory h;
    std::vector<long> reached;
    std::size_t i = 0;
    const std::string& s = GetParam().steps;
    while (i < s.size()) {
        const char op = s[i++];
        std::size_t end = s.find(' ', i);
        if (end == std::string::npos) end = s.size();
        const std::size_t line = std::stoul(s.substr(i, end - i));
        i = end + 1;
        if (op == 'J') RecordJump(h, line);
        else {
            auto to = op == 'B' ? GoBack(h, line) : GoForward(h, line);
            reached.push_back(to ? static_cast<long>(*to) : -1);
        }
    }
    EXPECT_EQ(reached, GetParam().reached);
}

// BackThenForward: back from 9 reaches 7 and back from 7 reaches 1; forward from 1 reaches 7 and
// forward from 7 reaches the 9 that was left. A new jump clears the forward steps, and a repeated
// jump from the same line is recorded once.
INSTANTIATE_TEST_SUITE_P(Steps, History,
                         ::testing::Values(HistoryCase{"NothingToGoBackTo", "B5 F5", {-1, -1}},
                                           HistoryCase{"BackThenForward", "J1 J7 B9 B7 F1 F7", {7, 1, 7, 9}},
                                           HistoryCase{"NewJumpDropsForward", "J1 B4 J1 F2", {1, -1}},
                                           HistoryCase{"SameLineTwiceIsOneStep", "J3 J3 B8 B3", {3, -1}}),
                         [](const ::testing::TestParamInfo<HistoryCase>& info) { return info.param.name; });

}  // namespace
