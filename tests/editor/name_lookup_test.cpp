// Lines taken by the names of the notes: go to, "Who branches here" and the
// completion of a branch's target, which writes a label and never a name.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "editor/instruction_chart.h"
#include "editor/line_notes.h"
#include "editor/name_lookup.h"
#include "editor/source_map.h"
#include "rkp/listing.h"
#include "rkp/listing_columns.h"
#include "support/game_builder.h"
#include "support/table_rows.h"

namespace {

using namespace tessaly;
using namespace tessaly::test;

// BZ to 0002, ADD, CALL back to 0000, BR, ADD. The listing gives 0000 and
// 0002 their labels; the BR is then pointed at 0004 by word address, which
// no line defines as a label.
std::string NamedListingText() {
    GameSpec g;
    g.name = "NAMES";
    g.screenWidth = 4;
    g.screenHeight = 2;
    g.code = {0x4002, 0x8001, 0x1FFE, 0x0FFD, 0x8000};
    g.segments = {Bytes(4, 0)};
    std::string text = BuildListing(BuildGame(g));
    const std::size_t branch = text.find("BR      LB:0000");
    text.replace(branch, 15, "BR      LB:0004");
    return text;
}

// A change of one line of that listing before its map is made: the line of
// a word address, from a column, so many characters (npos: the rest).
struct LineEdit {
    std::string word;  // "0001" for the line "=0001]"
    std::size_t at = 0;
    std::size_t width = std::string::npos;
    std::string with;
};

class NamedListing : public ::testing::Test {
protected:
    std::string text = NamedListingText();
    std::vector<std::string_view> lines = SplitLines(text);
    SourceMap map = BuildSourceMap(text);
    ListingNotes notes = NamesOfTheWords();

    std::size_t LineOfWord(std::string_view word) const {
        const std::string wanted = std::string(word) + "]";
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (ListingField(lines[i], kKindColumn) == wanted) return i;
        ADD_FAILURE() << "no line holds word " << word;
        return 0;
    }

    // The words' names: two that differ in letter case alone, one on a
    // labelled line, and one the notes file holds that no line took.
    ListingNotes NamesOfTheWords() const {
        ListingNotes named;
        const GameMap regions = ListingMap(text, map);
        auto lineText = [&](std::size_t line) { return std::string(lines[line]); };
        for (const auto& [word, name] : std::vector<std::pair<std::string, std::string>>{
                 {"0001", "tick"}, {"0002", "DrawSprite"}, {"0003", "again"}, {"0004", "AGAIN"}})
            SetLineNote(named, map, regions, LineOfWord(word), NoteKind::Name, 0, name, lineText);
        Note lost;
        lost.kind = NoteKind::Name;
        lost.text = "Lost";
        named.unplaced.push_back({lost, "the word at 0040 is 8000, not 2C00"});
        return named;
    }

    // The text with the edits made, one per line.
    std::string Edited(const std::vector<LineEdit>& edits) const {
        std::vector<std::string> changed(lines.begin(), lines.end());
        for (const LineEdit& e : edits) changed[LineOfWord(e.word)].replace(e.at, e.width, e.with);
        std::string out;
        for (std::size_t i = 0; i < changed.size(); ++i) out += (i ? "\r\n" : "") + changed[i];
        return out;
    }
};

// ---- Go to ------------------------------------------------------------------

struct NamedGoToCase {
    std::string name;
    std::string query;
    std::string word;     // the word whose line is reached; empty when none
    std::string message;  // the message's start when no line is reached
};
void PrintTo(const NamedGoToCase& c, std::ostream* os) { *os << '"' << c.query << '"'; }

class NamedGoTo : public NamedListing, public ::testing::WithParamInterface<NamedGoToCase> {};

TEST_P(NamedGoTo, ReachesTheNamedLineOrSaysWhy) {
    const NamedGoToCase& c = GetParam();
    const GoToResult r = GoToLineOrName(c.query, map, notes);
    if (c.word.empty()) {
        EXPECT_FALSE(r.line) << lines[*r.line];
        EXPECT_EQ(r.message.substr(0, c.message.size()), c.message) << r.message;
    } else {
        ASSERT_TRUE(r.line) << r.message;
        EXPECT_EQ(*r.line, LineOfWord(c.word)) << lines[*r.line];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Queries, NamedGoTo,
    ::testing::Values(NamedGoToCase{"NameAsWritten", "DrawSprite", "0002", ""},
                      NamedGoToCase{"NameInOtherLetterCase", "drawSPRITE", "0002", ""},
                      NamedGoToCase{"NameWithBlanksAround", "  tick ", "0001", ""},
                      NamedGoToCase{"ExactNameAmongCaseTwins", "again", "0003", ""},
                      NamedGoToCase{"ItsTwinAsWritten", "AGAIN", "0004", ""},
                      NamedGoToCase{"CaseTwinsAreNotGuessed", "Again", "",
                                    "No line has the name Again; AGAIN and again differ from it in letter case only"},
                      NamedGoToCase{"UnplacedNameSaysWhy", "lost", "",
                                    "The name Lost stands on no line of this text: the word at 0040 is 8000, not 2C00"},
                      NamedGoToCase{"UnknownName", "Nowhere", "", "No line has the name Nowhere"},
                      // The forms keep their meaning beside the names.
                      NamedGoToCase{"WordAddressFirst", "=0001", "0001", ""},
                      NamedGoToCase{"LabelFirst", "L:0002", "0002", ""},
                      NamedGoToCase{"FileOffsetFirst", "0x0000A8", "0004", ""},
                      NamedGoToCase{"LineNumberThatIsNoLine", "0", "", "Line 0 does not exist"},
                      // What can be no name gets the forms' help, now naming names too.
                      NamedGoToCase{"FourHexDigitsAreNoName", "ABCD", "", std::string(kGoToHelp)},
                      NamedGoToCase{"NoNameCharacter", "Draw Sprite", "", std::string(kGoToHelp)},
                      NamedGoToCase{"Empty", " ", "", std::string(kGoToHelp)}),
    NameOfRow{});

// ---- Who branches here ------------------------------------------------------

struct ReferencesCase {
    std::string name;
    std::string word;  // the line asked about; empty: the first line, a header line
    bool asked = true;
    std::string target;
    std::vector<std::string> from;  // the words of the branches found
};
void PrintTo(const ReferencesCase& c, std::ostream* os) { *os << (c.word.empty() ? "header" : c.word); }

class NamedReferences : public NamedListing, public ::testing::WithParamInterface<ReferencesCase> {};

TEST_P(NamedReferences, ListTheBranchesAndNameTheTarget) {
    const ReferencesCase& c = GetParam();
    const LineReferences r = ReferencesTo(map, notes, c.word.empty() ? 0 : LineOfWord(c.word));
    EXPECT_EQ(r.asked, c.asked);
    EXPECT_EQ(r.target, c.target);
    std::vector<std::size_t> from;
    for (const std::string& word : c.from) from.push_back(LineOfWord(word));
    EXPECT_EQ(r.branches, from);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, NamedReferences,
    ::testing::Values(ReferencesCase{"LabelWithoutName", "0000", true, "L:0000", {"0002"}},
                      ReferencesCase{"LabelAndName", "0002", true, "DrawSprite (L:0002)", {"0000"}},
                      ReferencesCase{"NameReachedByWordAddress", "0004", true, "AGAIN (=0004)", {"0003"}},
                      ReferencesCase{"NameNoBranchReaches", "0001", true, "tick (=0001)", {}},
                      ReferencesCase{"NeitherLabelNorName", "", false, "", {}}),
    NameOfRow{});

// ---- The targets a branch can name ------------------------------------------

struct TargetsCase {
    std::string name;
    std::vector<LineEdit> edits;
    std::vector<std::string> targets;  // "name label"
};
void PrintTo(const TargetsCase& c, std::ostream* os) { *os << c.name; }

class NamedTargetsOfText : public NamedListing, public ::testing::WithParamInterface<TargetsCase> {};

TEST_P(NamedTargetsOfText, AreTheLabelsCompileLeadsToTheNamedLine) {
    const std::string edited = Edited(GetParam().edits);
    const SourceMap editedMap = BuildSourceMap(edited);
    std::vector<std::string> seen;
    for (const NamedTarget& t : NamedTargets(notes, editedMap)) {
        seen.push_back(t.name + " " + t.label);
        // Whatever is offered leads where the name stands.
        const std::string branch = "        BR      LB:" + t.label;
        SourceMap withBranch = editedMap;
        ReplaceLines(withBranch, withBranch.lines.size(), 0, {branch});
        EXPECT_EQ(FollowBranch(withBranch, withBranch.lines.size() - 1), t.line) << t.name;
    }
    EXPECT_EQ(seen, GetParam().targets);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NamedTargetsOfText,
    ::testing::Values(TargetsCase{"AsListed", {}, {"AGAIN 0004", "again 0003", "DrawSprite 0002", "tick 0001"}},
                      // Another line defines 0003: the named word there is reached by no four characters.
                      TargetsCase{"AddressTakenByAnotherLinesLabel",
                                  {{"0001", kLabelFieldColumn.at, kLabelFieldColumn.width, " L:0003 "}},
                                  {"AGAIN 0004", "DrawSprite 0002", "tick 0003"}},
                      // A second definition of a label is no target: its line is reached by address.
                      TargetsCase{"LaterDefinitionOfALabel",
                                  {{"0003", kLabelFieldColumn.at, kLabelFieldColumn.width, " L:0002 "}},
                                  {"AGAIN 0004", "again 0003", "DrawSprite 0002", "tick 0001"}},
                      // A word taken out moves the addresses below it; labels stay.
                      TargetsCase{
                          "WordTakenOut", {{"0001", 0, std::string::npos, ""}}, {"AGAIN 0003", "DrawSprite 0002"}}),
    NameOfRow{});

// ---- Completion -------------------------------------------------------------

// A code line with its instruction field holding field.
std::string CodeLine(std::string_view field) {
    return "00000168 = 0000A8] =0004]        " + InstructionFieldText(field) + " &H4002   ";
}

struct TargetAtCase {
    std::string name;
    std::string field;
    int caret;                        // from the field's first column; negative: before the field
    std::optional<TargetAtCaret> at;  // columns from the field's first
};
void PrintTo(const TargetAtCase& c, std::ostream* os) { *os << '"' << c.field << "\" at " << c.caret; }

class BranchTarget : public ::testing::TestWithParam<TargetAtCase> {};

TEST_P(BranchTarget, IsFoundWhereTheCaretStands) {
    const TargetAtCase& c = GetParam();
    const std::size_t caret = static_cast<std::size_t>(static_cast<int>(kInstructionFieldStart) + c.caret);
    std::optional<TargetAtCaret> expected = c.at;
    if (expected) {
        expected->begin += kInstructionFieldStart;
        expected->end += kInstructionFieldStart;
    }
    const std::optional<TargetAtCaret> found = BranchTargetAt(CodeLine(c.field), caret);
    ASSERT_EQ(found.has_value(), expected.has_value());
    if (found) {
        EXPECT_EQ(found->begin, expected->begin);
        EXPECT_EQ(found->end, expected->end);
        EXPECT_EQ(found->typed, expected->typed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Carets, BranchTarget,
    ::testing::Values(TargetAtCase{"RightAfterLb", "BZ      LB:0002 (+0002)", 11, TargetAtCaret{8, 15, ""}},
                      TargetAtCase{"PartOfANameOverTheLabel", "BZ      LB:Dr02 (+0002)", 13,
                                   TargetAtCaret{8, 15, "Dr"}},
                      TargetAtCase{"LowerCaseLb", "bz      lb:dr", 13, TargetAtCaret{8, 13, "dr"}},
                      TargetAtCase{"StartOfTheOperand", "BZ      LB:0002 (+0002)", 8, TargetAtCaret{8, 15, ""}},
                      TargetAtCase{"BareOperandOfABranch", "CALL    Dra", 11, TargetAtCaret{8, 11, "Dra"}},
                      TargetAtCase{"BareOperandWithAPoint", "AGN2    ui.wait", 11, TargetAtCaret{8, 15, "ui."}},
                      TargetAtCase{"NoBranch", "ADD     r0", 10, std::nullopt},
                      TargetAtCase{"TheDistance", "BZ      LB:0002 (+0002)", 19, std::nullopt},
                      TargetAtCase{"InTheMnemonic", "BZ      LB:0002 (+0002)", 2, std::nullopt},
                      TargetAtCase{"NoNameCharacter", "CALL    #1", 10, std::nullopt},
                      TargetAtCase{"SecondWordAfterTheMnemonic", "CALL    r5 Dr", 13, std::nullopt},
                      TargetAtCase{"BeforeTheField", "BZ      LB:0002 (+0002)", -5, std::nullopt},
                      TargetAtCase{"PastTheField", "BZ      LB:0002 (+0002)", 31, std::nullopt}),
    NameOfRow{});

struct MatchCase {
    std::string name;
    std::string typed;
    std::vector<std::string> names;
};
void PrintTo(const MatchCase& c, std::ostream* os) { *os << '"' << c.typed << '"'; }

class MatchingNames : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchingNames, BeginningFirstLetterCaseIgnored) {
    // In NamedTargets' order.
    std::vector<NamedTarget> targets;
    for (const char* name : {"DrawSprite", "draw_text", "Redraw", "sprites", "tick"})
        targets.push_back({name, "0001", 0});
    std::vector<std::string> seen;
    for (const NamedTarget& t : MatchingTargets(targets, GetParam().typed)) seen.push_back(t.name);
    EXPECT_EQ(seen, GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Typed, MatchingNames,
    ::testing::Values(MatchCase{"Nothing", "", {"DrawSprite", "draw_text", "Redraw", "sprites", "tick"}},
                      MatchCase{"Beginning", "DRAW", {"DrawSprite", "draw_text", "Redraw"}},
                      MatchCase{"InsideAfterBeginning", "spr", {"sprites", "DrawSprite"}}, MatchCase{"None", "zz", {}}),
    NameOfRow{});

struct WriteCase {
    std::string name;
    std::string field;
    int caret;
    std::string label;
    std::string written;  // the field after
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << '"' << c.field << "\" + " << c.label; }

class WriteTarget : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteTarget, WritesTheLabelThatCompileReads) {
    const WriteCase& c = GetParam();
    const std::string line = CodeLine(c.field);
    const std::optional<TargetAtCaret> at =
        BranchTargetAt(line, static_cast<std::size_t>(static_cast<int>(kInstructionFieldStart) + c.caret));
    ASSERT_TRUE(at);
    const std::string written = WithBranchTarget(line, *at, c.label);
    EXPECT_EQ(ListingField(written, kTextColumn), InstructionFieldText(c.written));
    // Only the instruction field changes: every column before and after it stays.
    ASSERT_EQ(written.size(), line.size());
    EXPECT_EQ(written.substr(0, kTextColumn.at), line.substr(0, kTextColumn.at));
    EXPECT_EQ(written.substr(kTextColumn.at + kTextColumn.width), line.substr(kTextColumn.at + kTextColumn.width));
    // The label, not the name, is what compile reads.
    const LineFacts facts = ReadLineFacts(written);
    EXPECT_EQ(facts.kind, LineKind::Word);
    EXPECT_EQ(LabelKeyName(facts.reference), c.label);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, WriteTarget,
    ::testing::Values(
        WriteCase{"OverTheTypedName", "BZ      LB:st02 (+0002)", 13, "0000", "BZ      LB:0000 (+0002)"},
        WriteCase{"FromTheStartOfTheOperand", "BZ      LB:0002 (+0002)", 8, "0000", "BZ      LB:0000 (+0002)"},
        WriteCase{"BareOperand", "CALL    Dra", 11, "0002", "CALL    LB:0002"},
        WriteCase{"LowerCaseLb", "bz      lb:dr", 13, "0002", "bz      LB:0002"},
        WriteCase{"ShortLabelPaddedToFour", "BR      LB:0002 (+0002)", 11, "AB", "BR      LB:AB   (+0002)"},
        WriteCase{"LongerTargetTakesTheBlanksAfterIt", "CALL    LB:x                 1", 12, "0002",
                  "CALL    LB:0002              1"}),
    NameOfRow{});

}  // namespace
