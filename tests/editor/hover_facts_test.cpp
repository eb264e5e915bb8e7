// Help where the caret is (tooltip facts), the instruction chart and completion.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "editor/hover_facts.h"
#include "editor/instruction_chart.h"
#include "editor/line_notes.h"
#include "editor/source_map.h"
#include "rkp/listing.h"
#include "support/game_builder.h"

namespace {

using namespace tessaly;
using namespace tessaly::test;

struct HoverCase {
    std::string name;
    std::string lineHolds;              // picks the line of the listing below
    std::vector<std::string> mentions;  // parts the facts must hold
};
void PrintTo(const HoverCase& c, std::ostream* os) { *os << c.lineHolds; }

GameSpec HoverGame() {
    GameSpec g;
    g.name = "HOVER";
    g.screenWidth = 4;
    g.screenHeight = 2;
    // BZ +2, ADD r0,r1, CALL -2, CALL r5 (shared by 16 words), an illegal word.
    g.code = {0x4002, 0x8001, 0x1FFE, 0xA75F, 0x4A00};
    Bytes icon = FilledIcon(0xF81F);
    icon[120] = 0xF8;  // row 2 starts with pure red
    icon[121] = 0x00;
    g.icon = icon;
    g.segments = {Sequence(40)};
    return g;
}

// Each test gets a fresh listing of the hover game. Members are set up in declaration order, so
// text must stay first: lines holds string_views into it, and map is built from it.
class Hover : public ::testing::TestWithParam<HoverCase> {
protected:
    std::string text = BuildListing(BuildGame(HoverGame()));
    std::vector<std::string_view> lines = SplitLines(text);
    SourceMap map = BuildSourceMap(text);
};

// Takes the first line whose text contains lineHolds. The ASSERT_LT stops the test before
// lines[line] is read when no line matches. The test then needs every mention to occur somewhere
// in the facts, in any order.
TEST_P(Hover, TellsTheFacts) {
    std::size_t line = 0;
    while (line < lines.size() && lines[line].find(GetParam().lineHolds) == std::string_view::npos) ++line;
    ASSERT_LT(line, lines.size());
    // HoverFacts gets the whole text and the source map as well as the line, so it can report
    // facts that lie on other lines, such as a branch target's label or how many branches reach a
    // label.
    const std::string facts = HoverFacts(text, map, line, lines[line]);
    for (const std::string& part : GetParam().mentions)
        EXPECT_NE(facts.find(part), std::string::npos) << part << " in\n" << facts;
}

// The BZ at word 0 with offset +2 reaches word 2, the CALL -2 (1FFE) at word 2 reaches word 0, and
// the "=0003]" and "=0004]" cases pick the lines of word addresses 3 and 4. Each case's name
// becomes the test name, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Lines, Hover,
    ::testing::Values(
        HoverCase{"TwoRegisters",
                  "ADD     r0,r1",
                  {"Word 8001 = 1000 0000 0000 0001", "Family: arithmetic and logic, two registers",
                   "bits 15-8: operation\n", "bits 7-4: register r0", "bits 3-0: register r1", "Word address 0001"}},
        HoverCase{"BranchAndItsTarget",
                  "BZ      LB:0002",
                  {"Word 4002", "bits 7-0: offset (+0002)", "Branch target: word address 0002, label L:0002",
                   "CALL    LB:0000", "Label L:0000: reached by 1 branch"}},
        HoverCase{"SharedText",
                  "CALL    r5",
                  {"Word A750", "16 words share this text; all come back as A750", "bits 3-0: not read"}},
        HoverCase{"IllegalWordComesBackAsNop",
                  "=0004]",
                  {"Word CF00", "Family: NOP", "The listing shows word 4A00; compile writes CF00"}},
        HoverCase{"SharedWordComesBackAsLowest", "=0003]", {"The listing shows word A75F; compile writes A750"}},
        HoverCase{"HeaderNumber", "SCREEN-WIDTH", {"SCREEN-WIDTH", "screen width in pixels", "Value: 4 (0004h)"}},
        HoverCase{"HeaderPointer", "ICON-ADRESSE", {"file offset of the icon", "Points into: icon"}},
        HoverCase{"HeaderText", "PROGRAMM-NAME", {"the game's name", "Text: \"HOVER"}},
        HoverCase{"IconRow", "ICON-DATA           ADR:0060H", {"icon, row 1", "transparent"}},
        HoverCase{"ScreenRow", "ADR:0064H", {"screen image 1, row 1", "#000008 #004018"}},
        HoverCase{"RockEnd", "END_OF_FILE", {"end mark", "The end mark \"ROCK\""}}),
    [](const ::testing::TestParamInfo<HoverCase>& info) { return info.param.name; });

// The line just after the first icon row, the one at ADR:0060H, is taken as icon row 2. Its first
// pixel comes from the two bytes that HoverGame writes over the filled icon.
TEST_F(Hover, PixelColoursOfAnIconRow) {
    std::size_t first = 0;
    while (lines[first].find("ADR:0060H") == std::string_view::npos) ++first;
    const std::string facts = HoverFacts(text, map, first + 1, lines[first + 1]);
    EXPECT_NE(facts.find("icon, row 2"), std::string::npos) << facts;
    EXPECT_NE(facts.find("Colours:\n  #F80000 transparent"), std::string::npos) << facts;
}

// The Branch-target part of a case is compared by erasing nameShown from the facts, so nameShown
// must match the inserted text exactly, including its trailing ", ".
struct NotedHoverCase {
    std::string name;
    std::string lineHolds;
    std::string notes;      // the line's NoteFacts
    std::string nameShown;  // what the facts gain after "Branch target: "; empty when nothing
};
void PrintTo(const NotedHoverCase& c, std::ostream* os) { *os << c.lineHolds; }

// The hover game with names on both branches, a comment on the call and two
// on the bytes of a screen row.
class NotedHover : public ::testing::TestWithParam<NotedHoverCase> {
protected:
    // Same order rule as in Hover: notes comes last because Noted() reads text, lines and map.
    std::string text = BuildListing(BuildGame(HoverGame()));
    std::vector<std::string_view> lines = SplitLines(text);
    SourceMap map = BuildSourceMap(text);
    ListingNotes notes = Noted();

    std::size_t LineHolding(std::string_view part) const {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(part) != std::string_view::npos) return i;
        ADD_FAILURE() << "no line holds " << part;
        return 0;
    }
    // The lineText callback lets SetLineNote read any line's text. The int argument is a byte
    // offset within the line: the note at offset 3 shows as "Comment on byte +3".
    ListingNotes Noted() const {
        ListingNotes n;
        const GameMap regions = ListingMap(text, map);
        auto lineText = [&](std::size_t line) { return std::string(lines[line]); };
        const std::size_t bz = LineHolding("BZ      LB:0002"), call = LineHolding("CALL    LB:0000");
        const std::size_t row = LineHolding("ADR:0064H");
        SetLineNote(n, map, regions, bz, NoteKind::Name, 0, "Start", lineText);
        SetLineNote(n, map, regions, call, NoteKind::Comment, 0,
                    "l\xC3\xA4"
                    "dt die Sprites",
                    lineText);
        // The name is set after the comment, yet the expected NoteFacts list Name before Comment,
        // so the order of the facts does not follow the order of the calls.
        SetLineNote(n, map, regions, call, NoteKind::Name, 0, "DrawSprite", lineText);
        SetLineNote(n, map, regions, row, NoteKind::DataComment, 3, "eye", lineText);
        // Offset 0 is set after offset 3, but "top left" comes out first: data comments are listed
        // by byte offset.
        SetLineNote(n, map, regions, row, NoteKind::DataComment, 0, "top left", lineText);
        return n;
    }
};

// Each case checks the line's note text. It then compares hover facts built without notes against
// facts built with them.
TEST_P(NotedHover, ShowsTheLinesNotesAndNamesTheTarget) {
    const NotedHoverCase& c = GetParam();
    const std::size_t line = LineHolding(c.lineHolds);
    EXPECT_EQ(NoteFacts(notes, line), c.notes);
    ListingContext context = MakeListingContext(text, map);
    const std::string plain = HoverFacts(context, line, lines[line]);
    // The notes are attached only after plain has been computed, so plain holds the facts of a
    // text without notes.
    context.notes = &notes;
    std::string named = HoverFacts(context, line, lines[line]);
    // Besides the target's name the facts are those of a text without notes.
    if (!c.nameShown.empty()) {
        const std::size_t at = named.find("Branch target: " + c.nameShown);
        ASSERT_NE(at, std::string::npos) << named;
        // For example, the BZ targets word 2, the CALL line named DrawSprite, so "Branch target:
        // DrawSprite, word address 0002" becomes "Branch target: word address 0002" once the name
        // is erased.
        named.erase(at + std::string_view("Branch target: ").size(), c.nameShown.size());
    }
    EXPECT_EQ(named, plain);
}

INSTANTIATE_TEST_SUITE_P(Lines, NotedHover,
                         ::testing::Values(NotedHoverCase{"BranchNamesItsTarget", "BZ      LB:0002", "Name: Start\n",
                                                          "DrawSprite, "},
                                           NotedHoverCase{"TargetWithNameAndComment", "CALL    LB:0000",
                                                          "Name: DrawSprite\nComment: l\xC3\xA4"
                                                          "dt die Sprites\n",
                                                          "Start, "},
                                           NotedHoverCase{"UnnamedLine", "ADD     r0,r1", "", ""},
                                           NotedHoverCase{"CommentsOnBytesOfARow", "ADR:0064H",
                                                          "Comment: top left\nComment on byte +3: eye\n", ""}),
                         [](const ::testing::TestParamInfo<NotedHoverCase>& info) { return info.param.name; });

struct ChartCase {
    std::string name;
    std::string query;
    std::size_t count;
    std::string firstText;  // empty when nothing matches
};
void PrintTo(const ChartCase& c, std::ostream* os) { *os << c.query; }

class Chart : public ::testing::TestWithParam<ChartCase> {};

// FilterChart returns indices into the chart. The order counts, because only the first entry's
// text is compared.
TEST_P(Chart, Filters) {
    const std::vector<int> found = FilterChart(GetParam().query);
    EXPECT_EQ(found.size(), GetParam().count);
    if (!found.empty()) {
        EXPECT_EQ(ChartEntryAt(found.front()).text, GetParam().firstText);
    }
}

// A query of blanks matches all 54142 entries. The illegal word 4A00 has no entry. A query word
// may match inside a longer one, as "%hwfl" does in "%hwflag".
INSTANTIATE_TEST_SUITE_P(
    Queries, Chart,
    ::testing::Values(ChartCase{"Everything", "  ", 54142, "ABS     r0,r0"},
                      ChartCase{"HexWord", "8001", 1, "ADD     r0,r1"},
                      ChartCase{"HexWordWithPrefix", "&hcf55", 1, "NOP"}, ChartCase{"IllegalWord", "4A00", 0, ""},
                      ChartCase{"WordsInAnyOrderAndCase", "r12.e,r15 round", 1, "ROUND.e r12.e,r15.e12.e"},
                      ChartCase{"WordInsideAWord", "%hwfl mov", 32, "MOV     %hwflag,r0"},
                      ChartCase{"NoMatch", "JMP", 0, ""}),
    [](const ::testing::TestParamInfo<ChartCase>& info) { return info.param.name; });

struct CompletionCase {
    std::string name;
    std::string typed;
    std::size_t count;
    std::string firstText;
};
void PrintTo(const CompletionCase& c, std::ostream* os) { *os << c.typed; }

class Completion : public ::testing::TestWithParam<CompletionCase> {};

// Unlike the chart filter, completion matches only from the start of an entry's text.
TEST_P(Completion, OffersTheTextsThatBeginWithWhatIsTyped) {
    const std::vector<int> found = CompletionCandidates(GetParam().typed);
    EXPECT_EQ(found.size(), GetParam().count);
    if (!found.empty()) {
        EXPECT_EQ(ChartEntryAt(found.front()).text, GetParam().firstText);
    }
}

// Typing "ADD" reaches three blocks of 512, 128 and 128 entries. A trailing blank after "add" ends
// the mnemonic and leaves only the 512. A single blank also matches the padding in "ADD
// r0,r1", and a blank-only entry offers nothing.
INSTANTIATE_TEST_SUITE_P(
    Typed, Completion,
    ::testing::Values(CompletionCase{"MnemonicPrefixCoversItsBlocks", "ADD", 512 + 128 + 128, "ADD     r0,+0"},
                      CompletionCase{"FinishedMnemonic", "add ", 512, "ADD     r0,+0"},
                      CompletionCase{"PaddedAsListed", "ADD     r0,r1", 7, "ADD     r0,r1"},
                      CompletionCase{"OneBlankLikeThePadding", "add r0,r1", 7, "ADD     r0,r1"},
                      CompletionCase{"SharedPrefix", "RET", 2, "RET"}, CompletionCase{"Nothing", "XYZ", 0, ""},
                      CompletionCase{"Blank", "   ", 0, ""}),
    [](const ::testing::TestParamInfo<CompletionCase>& info) { return info.param.name; });

// In the listed line the instruction field starts at column 33, after "00000162 = 0000A2] =0001]
// L:0001 ", and is 30 characters wide. "short" is therefore padded with 28 blanks to reach column
// 33. TypedInstruction at column 36 returns the 3 characters "ADD" typed so far, while column 10
// lies in the offset part and gives "".
TEST(InstructionField, WritesThePaddedTextIntoTheField) {
    const std::string listed = "00000162 = 0000A2] =0001] L:0001 ADD     r0,r1                  &H8001   ";
    EXPECT_EQ(WithInstructionField(listed, "MOVL    r12,#FFH"),
              "00000162 = 0000A2] =0001] L:0001 MOVL    r12,#FFH               &H8001   ");
    EXPECT_EQ(WithInstructionField("short", "NOP"), "short" + std::string(28, ' ') + "NOP");
    EXPECT_EQ(InstructionFieldText("RET").size(), 30u);
    EXPECT_EQ(TypedInstruction(listed, 36), "ADD");
    EXPECT_EQ(TypedInstruction(listed, 10), "");
}

}  // namespace
