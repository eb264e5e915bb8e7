// Notes tied to the editor's lines: they must move with their lines through
// edits, come out at the addresses as compiled, and never be dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/assembler.h"
#include "editor/line_notes.h"
#include "io/text_lines.h"
#include "rkp/listing.h"
#include "support/game_builder.h"

namespace {

using namespace tessaly;
using namespace tessaly::test;

// The text "on " plus the line's text lets a test later tell which original line a note belonged
// to. text has to be built before lineText is moved from.
LineNote CommentOn(std::size_t line, std::string lineText) {
    LineNote note;
    note.line = line;
    note.kind = NoteKind::Comment;
    note.text = "on " + lineText;
    note.lineText = std::move(lineText);
    // record.text mirrors the text because an unplaced note is read back through its record.
    note.record.text = note.text;
    return note;
}

// A change replaces `removed` lines starting at `first` with `added` lines. For example, first 1,
// removed 2, added 1 turns "b","c" into "c": the note on c moves from 2 to 1, and the note on b
// becomes unplaced.
struct FollowCase {
    const char* what;
    std::vector<std::string> before;  // the text's lines before the change
    std::vector<std::string> after;
    std::size_t first, removed, added;
    std::vector<std::size_t> notedLines;  // notes on these lines before
    std::vector<long> expected;           // their lines after; -1: unplaced
};

// The cases show that notes follow matching line text, not position. Enter at the start of "b"
// moves its note from 1 to 2, while Enter at its end leaves it on 1. Joining "b" and "c" into "bc"
// matches neither line, so both notes become unplaced.
TEST(FollowLineChange, NotesStayWithTheirLines) {
    const std::vector<FollowCase> cases = {
        {"a line typed in", {"a", "b", "c"}, {"a", "bx", "c"}, 1, 1, 1, {0, 1, 2}, {0, 1, 2}},
        {"a line inserted above (Enter at the start of b)",
         {"a", "b", "c"},
         {"a", "", "b", "c"},
         1,
         1,
         2,
         {1, 2},
         {2, 3}},
        {"Enter at the end of a line", {"a", "b", "c"}, {"a", "b", "", "c"}, 1, 1, 2, {1, 2}, {1, 3}},
        {"a line removed", {"a", "b", "c"}, {"a", "c"}, 1, 2, 1, {0, 1, 2}, {0, -1, 1}},
        {"two lines joined, the upper edited", {"a", "b", "c"}, {"a", "bc"}, 1, 2, 1, {1, 2}, {-1, -1}},
        {"lines pasted into a line", {"a", "bc", "d"}, {"a", "b", "x", "c", "d"}, 1, 1, 3, {1, 2}, {1, 4}},
        {"the whole text removed", {"a", "b"}, {""}, 0, 2, 1, {0, 1}, {-1, -1}},
    };
    for (const FollowCase& c : cases) {
        ListingNotes notes;
        for (const std::size_t line : c.notedLines) notes.notes.push_back(CommentOn(line, c.before[line]));
        // at() throws if FollowLineChange asks for a line past the new text.
        FollowLineChange(notes, c.first, c.removed, c.added, [&](std::size_t line) { return c.after.at(line); });
        std::vector<long> lines(c.notedLines.size(), -1);
        // A note is matched back to its original line by its text. A -1 stays for every note that
        // is no longer among the placed ones.
        for (const LineNote& note : notes.notes)
            for (std::size_t i = 0; i < c.notedLines.size(); ++i)
                if (note.text == "on " + c.before[c.notedLines[i]]) lines[i] = static_cast<long>(note.line);
        EXPECT_EQ(lines, c.expected) << c.what;
        // Every note missing from the lines has to turn up in unplaced, so nothing is silently
        // dropped.
        const auto unplaced = std::count(c.expected.begin(), c.expected.end(), -1);
        EXPECT_EQ(notes.unplaced.size(), static_cast<std::size_t>(unplaced)) << c.what << ": nothing is dropped";
    }
}

TEST(FollowLineChange, ALineThatComesBackTakesItsNotesBack) {
    ListingNotes notes;
    notes.notes = {CommentOn(1, "b"), CommentOn(2, "c")};
    std::vector<std::string> text = {"a", "b", "c", "d"};
    // The lambda captures text by reference, so each reassignment below changes what
    // FollowLineChange reads.
    const auto line = [&](std::size_t l) { return text.at(l); };
    // "b" cut: its comment is unplaced, kept with where it stood.
    text = {"a", "c", "d"};
    FollowLineChange(notes, 1, 2, 1, line);
    ASSERT_EQ(notes.unplaced.size(), 1u);
    EXPECT_EQ(notes.unplaced[0].record.text, "on b");
    // Pasted below "d": it comes back there, and nothing is left unplaced.
    text = {"a", "c", "d", "b"};
    FollowLineChange(notes, 2, 1, 2, line);
    EXPECT_TRUE(notes.unplaced.empty());
    ASSERT_NE(NoteOnLine(notes, 3, NoteKind::Comment), nullptr);
    EXPECT_EQ(NoteOnLine(notes, 3, NoteKind::Comment)->text, "on b");
    EXPECT_EQ(NoteOnLine(notes, 1, NoteKind::Comment)->text, "on c");
}

// NOP, a CALL back to it, two ADDs, and data segments 1 and 3.
GameSpec NotedExample() {
    GameSpec g;
    g.name = "NOTES";
    g.screenWidth = 2;
    g.screenHeight = 1;
    g.code = {0xCF00, 0x1FFF, 0x8000, 0x8000};
    g.graphics = Sequence(6);
    g.icon = FilledIcon(0xF81F);
    g.segments = {Sequence(40), std::nullopt, Sequence(70)};
    return g;
}

// game, text and map must stay in this order, since each is built from the one before.
class NotedListing : public ::testing::Test {
protected:
    Bytes game = BuildGame(NotedExample());
    std::string text = BuildListing(game);
    SourceMap map = BuildSourceMap(text);

    std::string Line(std::size_t line) const { return std::string(SplitLines(text).at(line)); }
    // The optional is dereferenced unchecked, so the address must be a word that appears in the
    // listing.
    std::size_t LineOfWord(std::uint32_t address) const { return *WordLine(map, address); }

    // The name and the comment sit on word 2 together with the words around it. The data note sits
    // at offset 0x41 of segment 3. The last note's word 0x0800 lies past the four code words, so
    // it cannot be placed. kept and views are carried through so the save can be checked against
    // them.
    NotesFile Written() const {
        NotesFile file;
        file.base = BaseOf("NOTES.RKP", game);
        Note name{NoteKind::Name, 2, WordsAround(game, 2), RegionKind::NoRegion, 0, 0, "Add_It"};
        Note comment{NoteKind::Comment, 2, WordsAround(game, 2), RegionKind::NoRegion, 0, 0, "adds, äh, it"};
        Note data{NoteKind::DataComment, 0, {}, RegionKind::DataSegment, 3, 0x41, "the table"};
        Note lost{NoteKind::Comment, 0x0800, {}, RegionKind::NoRegion, 0, 0, "past the code"};
        file.notes = {name, comment, data, lost};
        file.kept = {{9, "name 12", "line 9: not a record"}};
        file.views = {{"Table", RegionKind::DataSegment, 3, 0x40, 8, 2, ViewFormat::Gray1}};
        return file;
    }
};

TEST_F(NotedListing, SurviveAnInsertedLineAndComeOutAtTheCompiledAddresses) {
    const NotesFile file = Written();
    const LineTable table = LineTableOf(map);
    ListingNotes notes =
        TieNotes(file, PlaceNotes(file, game), FinderOf(table), [&](std::size_t l) { return Line(l); });
    // Three of the four notes are tied to lines; only the note past the code stays unplaced.
    ASSERT_EQ(notes.notes.size(), 3u);
    ASSERT_EQ(notes.unplaced.size(), 1u) << "the note past the code is kept, not dropped";
    const std::size_t addLine = LineOfWord(2);
    EXPECT_EQ(NoteOnLine(notes, addLine, NoteKind::Name)->text, "Add_It");

    // A NOP inserted above the first word: every word and every block behind it moves by two bytes.
    const std::size_t firstWordLine = LineOfWord(0);
    std::vector<std::string> lines;
    for (std::string_view l : SplitLines(text)) lines.emplace_back(l);
    // The source map and the notes must both be told of the same change: line firstWordLine
    // becomes the new NOP line followed by the old line.
    lines.insert(lines.begin() + static_cast<long>(firstWordLine), "                          NOP");
    std::string edited;
    for (std::size_t i = 0; i < lines.size(); ++i) edited += lines[i] + (i + 1 < lines.size() ? "\r\n" : "");
    ReplaceLines(map, firstWordLine, 1, {lines[firstWordLine], lines[firstWordLine + 1]});
    FollowLineChange(notes, firstWordLine, 1, 2, [&](std::size_t l) { return lines.at(l); });
    EXPECT_EQ(NoteOnLine(notes, addLine + 1, NoteKind::Name)->text, "Add_It");

    const CompileResult compiled = CompileSource(edited);
    ASSERT_TRUE(compiled.success) << (compiled.messages.empty() ? "" : compiled.messages[0]);
    // NotesForSave works each note's address out again from the compiled image, not from the
    // addresses that were read in.
    const NotesFile saved = NotesForSave(notes, map, compiled.image, BaseOf("PROG_TEST_00.RKP", compiled.image));
    ASSERT_EQ(saved.notes.size(), 4u);
    for (const Note& note : saved.notes) {
        if (note.kind == NoteKind::Name || (note.kind == NoteKind::Comment && note.text != "past the code")) {
            // With the NOP inserted, the ADD that was at word 2 now sits at word 3, and its
            // surrounding words are taken from the new image.
            EXPECT_EQ(note.wordAddress, 3u) << note.text;
            EXPECT_EQ(note.words, WordsAround(compiled.image, 3)) << note.text;
        }
        if (note.kind == NoteKind::DataComment) {
            EXPECT_EQ(note.region, RegionKind::DataSegment);
            EXPECT_EQ(note.regionNumber, 3);
            EXPECT_EQ(note.regionOffset, 0x41u) << "a data note keeps its place inside its region";
        }
    }
    EXPECT_EQ(saved.kept, file.kept) << "damaged lines are written back as they stand";
    EXPECT_EQ(saved.views, file.views) << "named views are written back as they were read";
    // Read back in the compiled game, every note but the lost one stands on the same line again.
    const LineTable editedTable = LineTableOf(BuildSourceMap(edited));
    const ListingNotes reopened = TieNotes(saved, PlaceNotes(saved, compiled.image), FinderOf(editedTable),
                                           [&](std::size_t l) { return lines.at(l); });
    EXPECT_EQ(reopened.notes.size(), 3u);
    EXPECT_EQ(NoteOnLine(reopened, addLine + 1, NoteKind::Comment)->text, "adds, äh, it");
}

// LineTableOfListing reads the offsets printed on each line. Line by line, they must equal the
// offsets in the assembler's map.
TEST_F(NotedListing, AFreshListingsPrintedOffsetsAgreeWithTheAssembler) {
    const LineTable printed = LineTableOfListing(text, game.size());
    const LineTable compiled = LineTableOf(map);
    ASSERT_EQ(printed.offsets.size(), compiled.offsets.size());
    for (std::size_t i = 0; i < printed.offsets.size(); ++i)
        ASSERT_EQ(printed.offsets[i], compiled.offsets[i]) << "line " << i << " of " << printed.offsets.size();
    EXPECT_EQ(printed.kinds, compiled.kinds);
    // A line that does not read as a listing line leaves the answer to the assembler's map.
    EXPECT_TRUE(LineTableOfListing("not a listing\r\n" + text, game.size()).kinds.empty());
}

TEST_F(NotedListing, RefusesNamesThatWouldBreakTheFile) {
    ListingNotes notes;
    const GameMap regions = ListingMap(text, map);
    SetLineNote(notes, map, regions, LineOfWord(1), NoteKind::Name, 0, "Wait", [&](std::size_t l) { return Line(l); });
    // The unplaced note is pushed directly, so its name is known only through unplaced.
    notes.unplaced.push_back({Note{NoteKind::Name, 9, {}, RegionKind::NoRegion, 0, 0, "Gone"}, "moved away"});
    struct Case {
        const char* name;
        std::size_t line;
        bool refused;
    };
    const std::size_t add = LineOfWord(2);
    const std::vector<Case> cases = {
        {"Draw_1.b", add, false}, {"Wait", add, true}, {"Wait", LineOfWord(1), false},
        {"Gone", add, true},      {"01a0", add, true}, {"ab-c", add, true},
        {"1abc", add, true},      {"Draw", 0, true},  // a header line holds no word
    };
    for (const Case& c : cases)
        EXPECT_EQ(!NameRefusal(notes, map, c.line, c.name).empty(), c.refused) << c.name << " on line " << c.line;
}

// The CALL at word 1 leads back to the NOP at word 0. Naming that target puts the name, after the
// marker bytes, into the margin of the branch line. The ADD at word 3 branches nowhere and gets an
// empty margin.
TEST_F(NotedListing, MarginShowsTheNameBesideBranchesToIt) {
    ListingNotes notes;
    const GameMap regions = ListingMap(text, map);
    const std::size_t call = LineOfWord(1);
    ASSERT_NE(map.lines[call].reference, 0u);
    const auto target = FollowBranch(map, call);
    ASSERT_TRUE(target);
    SetLineNote(notes, map, regions, *target, NoteKind::Name, 0, "Loop", [&](std::size_t l) { return Line(l); });
    // The label names are worked out once from the notes and the map, then handed to every
    // MarginText call.
    const auto labels = NamesOfLabels(notes, map);
    EXPECT_NE(MarginText(notes, call, map.lines[call].reference, labels).find("\xE2\x86\x92 Loop"), std::string::npos);
    EXPECT_EQ(MarginText(notes, LineOfWord(3), map.lines[LineOfWord(3)].reference, labels), "");
}

}  // namespace
