// The notes file: which names and comments may be kept, how a notes text is
// read (damaged and unknown lines kept with their numbers), written sorted and
// read back unchanged, read from and written to disk, and where each note
// stands in a game that has changed since it was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "rkp/notes_file.h"
#include "rkp/patch.h"
#include "support/game_builder.h"
#include "support/table_rows.h"
#include "support/temp_folder.h"

namespace {

using namespace tessaly;
using namespace tessaly::test;

// Builds the string of count copies of piece, or the empty string when count is 0. The rows use it
// to sit exactly on a length limit, for example 64 'a' against 65, or 1000 multi-byte characters
// against 1001.
std::string Repeated(std::string_view piece, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += piece;
    return out;
}

// Ends every line with "\n", the last one too, so a text built here can be compared with what
// WriteNotes gives, which ends its last line the same way. An empty list gives the empty text.
std::string NotesText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// A code note has no region: region NoRegion, with number and offset 0. Comparing it with a read
// note through NoteShown then checks only the code fields.
Note CodeNote(NoteKind kind, std::uint32_t address, NoteWords words, std::string text) {
    return {kind, address, words, RegionKind::NoRegion, 0, 0, std::move(text)};
}

// A data note has word address 0 and default words. Its offset counts from the start of the
// region, not of the game.
Note DataNote(RegionKind region, int number, std::uint64_t offset, std::string text) {
    return {NoteKind::DataComment, 0, {}, region, number, offset, std::move(text)};
}

// Every field of a note on one line, so that a failure reads.
std::string NoteShown(const Note& n) {
    // The array is indexed by the numeric value of n.kind, so its order must follow NoteKind:
    // name, comment, data comment. Words print in decimal, so a missing word shows as -1.
    const char* kinds[] = {"name", "comment", "data"};
    return std::string(kinds[static_cast<int>(n.kind)]) + " " + Hex4(n.wordAddress) + " " +
           std::to_string(n.words.before) + "/" + std::to_string(n.words.at) + "/" + std::to_string(n.words.after) +
           " " + RegionName(n.region, n.regionNumber) + " +" + std::to_string(n.regionOffset) + " " + n.text;
}

// Keeps the order it is given, for checks where the order in which lines were read matters.
std::vector<std::string> NotesInFileOrder(const std::vector<Note>& notes) {
    std::vector<std::string> shown;
    for (const Note& n : notes) shown.push_back(NoteShown(n));
    return shown;
}

// Sorts its own copy with NoteSortsBefore first, so two lists holding the same notes in a
// different order show the same. stable_sort leaves notes that sort equal in the order given.
std::vector<std::string> NotesShown(std::vector<Note> notes) {
    std::stable_sort(notes.begin(), notes.end(), NoteSortsBefore);
    return NotesInFileOrder(notes);
}

std::vector<std::string> KeptShown(const std::vector<KeptLine>& kept) {
    std::vector<std::string> shown;
    for (const KeptLine& k : kept) shown.push_back(KeptLineMessage(k) + " | " + k.text);
    return shown;
}

// ---- names and comments ---------------------------------------------------------

struct NameCase {
    // Only the row's name for printing; NameProblem never sees it.
    std::string name;
    std::string text;
    std::string problem;  // a piece of the reason; empty: the name is good
};
// Lets the test framework print a failing row as its name and quoted text.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name << " '" << c.text << "'"; }

class NotesNameRule : public ::testing::TestWithParam<NameCase> {};

// An empty expected problem demands that NameProblem return the empty string. Otherwise the
// expected piece need only occur somewhere in the reason, and the whole reason is printed when it
// does not.
TEST_P(NotesNameRule, TakesOrRefusesTheName) {
    const std::string problem = NameProblem(GetParam().text);
    if (GetParam().problem.empty()) EXPECT_EQ(problem, "");
    else EXPECT_NE(problem.find(GetParam().problem), std::string::npos) << problem;
}

// Four hex digits are refused in either case while three and five are taken, because only four
// would read as a word address. The length limit falls between 64 and 65 characters. A name starts
// with a letter or '_', and '.' and digits may follow. Any other character is named in the reason,
// and a cut multi-byte character is named by its byte in hex.
INSTANTIATE_TEST_SUITE_P(
    Names, NotesNameRule,
    ::testing::Values(NameCase{"Letters", "DrawSprite", ""}, NameCase{"UnderscoreFirst", "_x", ""},
                      NameCase{"DotsAndDigits", "sprite.draw2", ""}, NameCase{"FiveHexDigits", "ABCDE", ""},
                      NameCase{"ThreeHexDigits", "ABC", ""}, NameCase{"SixtyFour", Repeated("a", 64), ""},
                      NameCase{"SixtyFive", Repeated("a", 65), "at most 64 characters long; this one has 65"},
                      NameCase{"Empty", "", "cannot be empty"},
                      NameCase{"DigitFirstLowerHex", "01a0", "starts with a letter or '_', not '0'"},
                      NameCase{"FourHexDigits", "ABCD", "four hex digits"},
                      NameCase{"FourLowerHexDigits", "beef", "four hex digits"},
                      NameCase{"DotFirst", ".x", "starts with a letter or '_', not '.'"},
                      NameCase{"Dash", "a-b", "not '-'"}, NameCase{"Blank", "Draw Sprite", "not a blank"},
                      NameCase{"Tab", "Draw\tSprite", "not U+0009"}, NameCase{"NonAscii", "Zähler", "not 'ä'"},
                      NameCase{"BrokenUtf8", "Z\xC3", "not the byte C3h"}),
    NameOfRow());

// Same shape as NameCase, checked against CommentProblem.
struct CommentCase {
    std::string name;
    std::string text;
    std::string problem;  // a piece of the reason; empty: the comment is good
};
// Prints only the row name, because the texts run to a thousand characters or hold control bytes.
void PrintTo(const CommentCase& c, std::ostream* os) { *os << c.name; }

class NotesCommentRule : public ::testing::TestWithParam<CommentCase> {};

// Matched as for names: an empty expected problem means no reason; otherwise the piece must occur
// in the reason.
TEST_P(NotesCommentRule, TakesOrRefusesTheComment) {
    const std::string problem = CommentProblem(GetParam().text);
    if (GetParam().problem.empty()) EXPECT_EQ(problem, "");
    else EXPECT_NE(problem.find(GetParam().problem), std::string::npos) << problem;
}

// Characters are counted as code points, whatever their length in bytes.
INSTANTIATE_TEST_SUITE_P(
    Comments, NotesCommentRule,
    ::testing::Values(
        CommentCase{"Plain", "loads the sprite table", ""}, CommentCase{"Tab", "x\ty", ""},
        CommentCase{"Blanks", "  leading and trailing  ", ""},
        CommentCase{"ThousandTwoByte", Repeated("\xC3\xA4", 1000), ""},
        CommentCase{"ThousandThreeByte", Repeated("\xE2\x82\xAC", 1000), ""},
        CommentCase{"ThousandFourByte", Repeated("\xF0\x9F\x98\x80", 1000), ""},
        CommentCase{"ThousandAndOneTwoByte", Repeated("\xC3\xA4", 1001),
                    "at most 1000 characters long; this one has 1001"},
        CommentCase{"ThousandAndOneFourByte", Repeated("\xF0\x9F\x98\x80", 1001), "this one has 1001"},
        CommentCase{"Empty", "", "cannot be empty"}, CommentCase{"CutCharacter", "ab\xC3", "byte 3 (C3h)"},
        CommentCase{"LoneContinuation", "\x80", "byte 1 (80h)"}, CommentCase{"Overlong", "\xC0\xAF", "byte 1 (C0h)"},
        CommentCase{"OverlongThreeByte", "\xE0\x80\xAF", "byte 1 (E0h)"},
        CommentCase{"Surrogate", "\xED\xA0\x80", "byte 1 (EDh)"},
        CommentCase{"PastUnicode", "\xF4\x90\x80\x80", "byte 1 (F4h)"}, CommentCase{"Latin1", "Z\xE4hler", "byte 2"},
        CommentCase{"Bell", "ring\x07", "character 5 is U+0007"}, CommentCase{"Delete", "\x7F", "U+007F"},
        CommentCase{"C1Control", "\xC2\x90", "U+0090"}, CommentCase{"LineFeed", "a\nb", "line break (U+000A)"},
        CommentCase{"CarriageReturn", "a\r", "line break (U+000D)"},
        CommentCase{"NextLine", "a\xC2\x85", "line break (U+0085)"},
        CommentCase{"LineSeparator", "a\xE2\x80\xA8", "line break (U+2028)"}),
    NameOfRow());

// ---- reading ---------------------------------------------------------------------

const std::string kNotesExample = NotesText({
    "tessaly-notes 1",
    "base 24576 1A2B3C4D demo.rkp",
    "name 01A0 2C00 CF00 1FFE DrawSprite",
    "comment 01A0 2C00 CF00 1FFE loads the sprite table",
    "name 0000 ---- 4002 8000 Start",
    "data data segment 3 +0040 the font starts here",
    "data header +0008 the game's name",
    "data screen image 2 +0000 title screen",
});

// The base line holds the size in decimal, the CRC32 as eight hex digits, then the game's name;
// NotesBase takes them as name, size, CRC. A word "----" reads as -1, data offsets are hex, and
// the header has no number and reads as 0. An empty kept list shows that no line was refused.
TEST(NotesFileRead, ReadsEveryKindOfRecord) {
    const NotesFile notes = ReadNotes(kNotesExample);
    EXPECT_EQ(KeptShown(notes.kept), std::vector<std::string>{});
    ASSERT_TRUE(notes.base);
    EXPECT_EQ(*notes.base, (NotesBase{"demo.rkp", 24576, 0x1A2B3C4D}));
    // Compared in file order: reading keeps notes in the order their lines stood.
    EXPECT_EQ(NotesInFileOrder(notes.notes),
              NotesInFileOrder({CodeNote(NoteKind::Name, 0x01A0, {0x2C00, 0xCF00, 0x1FFE}, "DrawSprite"),
                                CodeNote(NoteKind::Comment, 0x01A0, {0x2C00, 0xCF00, 0x1FFE}, "loads the sprite table"),
                                CodeNote(NoteKind::Name, 0, {-1, 0x4002, 0x8000}, "Start"),
                                DataNote(RegionKind::DataSegment, 3, 0x40, "the font starts here"),
                                DataNote(RegionKind::Header, 0, 8, "the game's name"),
                                DataNote(RegionKind::ScreenImage, 2, 0, "title screen")}));
}

// What editors on other systems do to a text must not change what it says.
TEST(NotesFileRead, TakesLineEndsCaseAndEmptyLinesAsTheyComeFromEditors) {
    // The text has three leading bytes before the first line, CRLF and lone CR line ends, empty
    // and blank-only lines, lowercase hex, unpadded and over-padded offsets, lines in another
    // order and no break after the last line. None of this may leave a kept line.
    const std::string written =
        "\xEF\xBB\xBFtessaly-notes 1\r\n\r\nbase 24576 1a2b3c4d demo.rkp\r\n   \n"
        "name 01a0 2c00 cf00 1ffe DrawSprite\r\r\ncomment 01A0 2C00 CF00 1FFE loads the sprite "
        "table\n\t\ndata data segment 3 +40 the font starts here\ndata header +8 the game's "
        "name\r\nname 0000 ---- 4002 8000 Start\ndata screen image 2 +000000 title screen";
    const NotesFile notes = ReadNotes(written);
    EXPECT_EQ(KeptShown(notes.kept), std::vector<std::string>{});
    EXPECT_EQ(notes.base, ReadNotes(kNotesExample).base);
    // Sorted before comparing, since here the data lines stand before the Start name, unlike in
    // kNotesExample.
    EXPECT_EQ(NotesShown(notes.notes), NotesShown(ReadNotes(kNotesExample).notes));
}

struct DamagedCase {
    std::string name;
    std::string line;    // stands on line 6, after a name, a comment and a data comment
    std::string reason;  // the whole reason
};
// On failure, prints the row name and the damaged line.
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name << ": " << c.line; }

class NotesDamagedLine : public ::testing::TestWithParam<DamagedCase> {};

// The good lines around a damaged one are read, the damaged one is kept with
// its number and written back after the notes as it stood.
TEST_P(NotesDamagedLine, IsKeptWithItsNumberAndReasonAndWrittenBack) {
    const DamagedCase& c = GetParam();
    // Three notes stand before the damaged line and one after it, so the test shows that reading
    // goes on past a refused line.
    const std::string text = NotesText({"tessaly-notes 1", "base 24576 1A2B3C4D demo.rkp",
                                        "name 01A0 2C00 CF00 1FFE Draw", "comment 01A0 2C00 CF00 1FFE loads",
                                        "data data segment 3 +0040 font", c.line, "name 01C0 ---- 8000 8000 After"});
    const NotesFile notes = ReadNotes(text);
    // Exactly one kept line, numbered 6 as it stood in the text.
    EXPECT_EQ(KeptShown(notes.kept), std::vector<std::string>{"line 6: " + c.reason + " | " + c.line});
    // Four notes: the three before the damaged line and the "After" name behind it. A damaged line
    // costs only itself.
    EXPECT_EQ(notes.notes.size(), 4u);
    EXPECT_TRUE(notes.base);

    // WriteNotes puts kept lines after every note, so the damaged line comes last and unchanged.
    const std::string written = WriteNotes(notes);
    EXPECT_TRUE(written.ends_with("\n" + c.line + "\n")) << written;
    const NotesFile again = ReadNotes(written);
    ASSERT_EQ(again.kept.size(), 1u);
    EXPECT_EQ(again.kept[0].text, c.line);
    EXPECT_EQ(again.kept[0].reason, c.reason);
    EXPECT_EQ(again.kept[0].lineNumber, 7u);
}

// Clashes are judged against lines read earlier: address 01a0 equals 01A0, and offset +40 equals
// +0040. Field errors quote the field as written, show an empty field between two blanks as '',
// and cut a field longer than 40 characters to its first 40 plus "...". 18446744073709551616 is
// one past the largest 64-bit value, and a 17-digit hex offset overflows 64 bits. Region names
// must match their case.
INSTANTIATE_TEST_SUITE_P(
    Lines, NotesDamagedLine,
    ::testing::Values(
        DamagedCase{"NameUsedElsewhere", "name 01B0 2C00 CF00 1FFE Draw", "the name 'Draw' is already used for 01A0"},
        DamagedCase{"SecondName", "name 01a0 2C00 CF00 1FFE Paint", "01A0 already has the name 'Draw'"},
        DamagedCase{"SecondComment", "comment 01A0 2C00 CF00 1FFE again", "01A0 already has a comment"},
        DamagedCase{"SecondDataComment", "data data segment 3 +40 again", "data segment 3 +0040 already has a comment"},
        DamagedCase{"SecondBase", "base 1 00000000 other.rkp", "a second base line; the notes have theirs already"},
        DamagedCase{"BadName", "name 0010 ---- 8000 8000 a-b",
                    "the name 'a-b' cannot be used: a name holds only ASCII letters, digits, '_' and '.', not '-'"},
        DamagedCase{"HexName", "name 0010 ---- 8000 8000 ABCD",
                    "the name 'ABCD' cannot be used: a name is never four hex digits: they read as a word address"},
        DamagedCase{"NoName", "name 0010 ---- 8000 8000 ", "no name after the words"},
        DamagedCase{"NoText", "comment 0010 ---- 8000 8000", "the line ends after the word after it"},
        DamagedCase{"BadComment", "comment 0010 ---- 8000 8000 ring\x07",
                    "the comment cannot be kept: a comment holds no control character but TAB; character 5 is "
                    "U+0007"},
        DamagedCase{"ShortAddress", "name 1A0 2C00 CF00 1FFE Paint",
                    "the word address is '1A0'; it should be four hex digits"},
        DamagedCase{"DashedAddress", "name ---- 2C00 CF00 1FFE Paint",
                    "the word address is '----'; it should be four hex digits"},
        DamagedCase{"BadWord", "name 0010 2C0G CF00 1FFE Paint",
                    "the word before it is '2C0G'; it should be four hex digits or '----'"},
        DamagedCase{"TwoBlanks", "name 0010  2C00 CF00 1FFE Paint",
                    "the word before it is ''; it should be four hex digits or '----'"},
        DamagedCase{"TabAfterKind", "name\t0010 2C00 CF00 1FFE Paint", "the fields are separated by one blank"},
        DamagedCase{"KindAlone", "comment", "nothing follows 'comment'"},
        DamagedCase{"Indented", " name 0010 2C00 CF00 1FFE Paint", "a record begins at the start of its line"},
        DamagedCase{"CodeRegion", "data code +0000 x", "the code holds no data notes"},
        DamagedCase{"EndMarkRegion", "data end mark +0000 x", "the end mark holds no data notes"},
        DamagedCase{"SixthScreen", "data screen image 6 +0000 x", "there is no region 'screen image 6'"},
        DamagedCase{"FifteenthSegment", "data data segment 15 +0000 x", "there is no region 'data segment 15'"},
        DamagedCase{"RegionCase", "data Icon +0000 x", "there is no region 'Icon'"},
        DamagedCase{"NoOffset", "data icon 0000 x", "no ' +' and offset after the region"},
        DamagedCase{"OffsetNotHex", "data icon +00G0 x", "the offset '+00G0' is not hex digits"},
        DamagedCase{"OffsetTooLarge", "data icon +10000000000000000 x", "the offset '+10000000000000000' is too large"},
        DamagedCase{"DataNoComment", "data icon +0010", "no comment after the offset"},
        DamagedCase{"BaseSizeNotDecimal", "base 0x10 1A2B3C4D demo.rkp", "the size '0x10' is not a decimal number"},
        DamagedCase{"BaseSizeTooLarge", "base 18446744073709551616 1A2B3C4D demo.rkp",
                    "the size '18446744073709551616' is too large"},
        DamagedCase{"BaseShortCrc", "base 10 1A2B3C4 demo.rkp", "the CRC32 '1A2B3C4' is not eight hex digits"},
        DamagedCase{"BaseNoCrc", "base 10", "the line ends after the size; the CRC32 and the name follow it"},
        DamagedCase{"FirstLineAgain", "tessaly-notes 1", "'tessaly-notes' belongs on the first line only"},
        DamagedCase{"LongFieldQuotedShort", "name " + Repeated("7", 100) + " 2C00 CF00 1FFE Paint",
                    "the word address is '" + Repeated("7", 40) + "...'; it should be four hex digits"}),
    NameOfRow());

// Lines of a kind the reader does not know are kept with an empty reason, including a kind that
// differs from a known one only in case. They are numbered from 3, after the first and base lines.
// A tab after an unknown kind does not make the line damaged. WriteNotes puts these lines after
// the notes, in the order they stood.
TEST(NotesFileRead, KeepsRecordsOfUnknownKindsAsTheyStand) {
    const std::vector<std::string> unknown = {"# a remark", "label 0010 Start", "NAME 0010 ---- 8000 8000 Upper",
                                              "bookmark\t0010"};
    std::vector<std::string> lines = {"tessaly-notes 1", "base 24576 1A2B3C4D demo.rkp"};
    lines.insert(lines.end(), unknown.begin(), unknown.end());
    lines.push_back("name 0010 ---- 8000 8000 Start");
    const NotesFile notes = ReadNotes(NotesText(lines));
    ASSERT_EQ(notes.kept.size(), unknown.size());
    for (std::size_t i = 0; i < unknown.size(); ++i) {
        EXPECT_EQ(notes.kept[i].text, unknown[i]);
        EXPECT_EQ(notes.kept[i].reason, "");
        EXPECT_EQ(notes.kept[i].lineNumber, i + 3);
    }
    EXPECT_EQ(notes.notes.size(), 1u);
    // An empty reason makes KeptLineMessage give its fixed message for unknown kinds, still with
    // the line number.
    EXPECT_EQ(KeptLineMessage(notes.kept[0]),
              "line 3: a record of a kind this version does not know, kept as it stands");
    EXPECT_EQ(WriteNotes(notes),
              NotesText({"tessaly-notes 1", "base 24576 1A2B3C4D demo.rkp", "name 0010 ---- 8000 8000 Start",
                         "# a remark", "label 0010 Start", "NAME 0010 ---- 8000 8000 Upper", "bookmark\t0010"}));
}

// Rows of whole texts that lack, damage or misplace the first line or the base line.
struct FirstLineCase {
    std::string name;
    std::string text;
    std::vector<std::string> kept;  // KeptShown
    // How many notes are still read despite the problems.
    std::size_t notes;
};
void PrintTo(const FirstLineCase& c, std::ostream* os) { *os << c.name; }

class NotesFirstAndBaseLine : public ::testing::TestWithParam<FirstLineCase> {};

// Kept lines are compared whole through KeptShown, so both the messages and the line texts must
// match.
TEST_P(NotesFirstAndBaseLine, SaysWhatIsMissingAndReadsTheRest) {
    const NotesFile notes = ReadNotes(GetParam().text);
    EXPECT_EQ(KeptShown(notes.kept), GetParam().kept);
    EXPECT_EQ(notes.notes.size(), GetParam().notes);
}

// A missing first line or base line becomes a kept entry with no number and no text, so KeptShown
// gives its message followed by an empty text.
const std::string kNoFirstLine = "the file does not begin with 'tessaly-notes 1' | ";
const std::string kNoBase = "no base line: the notes do not say which game they were written for | ";

// A base line counts wherever it stands, even after a note. When the first line is lost or names a
// newer format, the notes are still read. A damaged base line is reported as damaged, not also as
// missing. A base line that stops after the CRC32, with no name, is taken without complaint.
INSTANTIATE_TEST_SUITE_P(
    Files, NotesFirstAndBaseLine,
    ::testing::Values(
        FirstLineCase{"Empty", "", {kNoFirstLine, kNoBase}, 0},
        FirstLineCase{"OnlyTheFirstLine", "tessaly-notes 1", {kNoBase}, 0},
        FirstLineCase{
            "FirstLineLost", NotesText({"name 0010 ---- 8000 8000 Start", "base 1 00000000 a.rkp"}), {kNoFirstLine}, 1},
        FirstLineCase{"NewerFormat",
                      NotesText({"tessaly-notes 2", "base 1 00000000 a.rkp", "name 0010 ---- 8000 8000 Start"}),
                      {"line 1: the notes are in format '2'; this version reads format 1 only | tessaly-notes 2"},
                      1},
        FirstLineCase{"FirstLineMisspelt",
                      NotesText({"tessaly-notes one", "base 1 00000000 a.rkp"}),
                      {"line 1: the first line should read 'tessaly-notes 1' | tessaly-notes one"},
                      0},
        FirstLineCase{"DamagedBaseIsNoMissingBase",
                      NotesText({"tessaly-notes 1", "base x 00000000 a.rkp"}),
                      {"line 2: the size 'x' is not a decimal number | base x 00000000 a.rkp"},
                      0},
        FirstLineCase{"BaseWithoutFields",
                      NotesText({"tessaly-notes 1", "base\t1 00000000 a.rkp"}),
                      {"line 2: the fields are separated by one blank | base\t1 00000000 a.rkp"},
                      0},
        FirstLineCase{"BaseWithoutName", NotesText({"tessaly-notes 1", "base 0 00000000"}), {}, 0}),
    NameOfRow());

// ---- writing -----------------------------------------------------------------------

constexpr NoteWords kSomeWords{0x8000, 0x4002, -1};

// Code notes come first, by address, with a name before a comment at the same address whatever the
// list order. Data notes follow by region: header, graphics and sound, icon, screen images, data
// segments. Within a region they sort by number compared as a number (2 before 10), then by offset
// (3 before 12345h). Offsets are written with at least four hex digits, the CRC32 with eight, and
// a missing word as "----".
TEST(NotesFileWrite, SortsNotesByPlaceThenKeepsTheKeptLinesInTheirOrder) {
    NotesFile notes;
    notes.base = NotesBase{"demo.rkp", 24576, 0x00AB00CD};
    notes.notes = {DataNote(RegionKind::DataSegment, 10, 0, "ten"),
                   DataNote(RegionKind::DataSegment, 2, 0x12345, "two far"),
                   CodeNote(NoteKind::Comment, 0x0100, kSomeWords, "comment first in the list"),
                   DataNote(RegionKind::ScreenImage, 5, 0, "screen"),
                   DataNote(RegionKind::DataSegment, 2, 3, "two near"),
                   CodeNote(NoteKind::Name, 0x0100, kSomeWords, "Named"),
                   DataNote(RegionKind::Icon, 0, 0, "icon"),
                   CodeNote(NoteKind::Name, 0x00FF, kSomeWords, "Before"),
                   DataNote(RegionKind::DataSegment, 1, 0, "one"),
                   DataNote(RegionKind::GraphicsAndSound, 0, 0, "sound"),
                   DataNote(RegionKind::Header, 0, 0x9C, "header")};
    // Kept entries are line number, text and reason. They are written after the notes in list
    // order, not by line number. The entry with no text, as a missing base gives, writes no line
    // at all.
    notes.kept = {{9, "zzz later kind", ""}, {0, "", "no base line"}, {3, "name 0010 x", "damaged"}};
    EXPECT_EQ(WriteNotes(notes),
              NotesText({"tessaly-notes 1", "base 24576 00AB00CD demo.rkp", "name 00FF 8000 4002 ---- Before",
                         "name 0100 8000 4002 ---- Named", "comment 0100 8000 4002 ---- comment first in the list",
                         "data header +009C header", "data graphics and sound +0000 sound", "data icon +0000 icon",
                         "data screen image 5 +0000 screen", "data data segment 1 +0000 one",
                         "data data segment 2 +0003 two near", "data data segment 2 +12345 two far",
                         "data data segment 10 +0000 ten", "zzz later kind", "name 0010 x"}));
}

// Everything a file can hold, in no order, with damaged and unknown lines.
const std::string kNotesJumble = NotesText({
    "tessaly-notes 1",
    "data data segment 14 +FFFFFFFF last byte",
    "unknown-kind 1 2 3",
    "comment ffff 1234 5678 ---- the very last word",
    "name 0002 4002 8000 1FFE Loop",
    "name 0003 4002 8000 1FFE Loop",
    "base 7 DEADBEEF game with blanks.rkp",
    "comment 0002 4002 8000 1FFE \ttabbed, \xE2\x82\xAC and blanks  ",
    "data icon +0 corner",
    "data icon +0 again",
    "name 0001 ---- 4002 8000 _start.main",
});

// Of the lines in kNotesJumble, six are notes: the segment-14 comment, the comment at FFFF, Loop
// at 0002, the tabbed comment, the icon comment "corner" and _start.main. The second Loop, the
// second icon comment and the unknown kind are the three kept lines. The base line standing after
// the notes is still read.
TEST(NotesFileWrite, ReadingWhatWasWrittenGivesTheSameNotesAndKeptLines) {
    const NotesFile first = ReadNotes(kNotesJumble);
    ASSERT_EQ(first.notes.size(), 6u);
    ASSERT_EQ(first.kept.size(), 3u);
    const std::string written = WriteNotes(first);
    const NotesFile second = ReadNotes(written);
    EXPECT_EQ(second.base, first.base);
    // The leading tab, trailing blanks and multi-byte character in the comment survive the round
    // trip; they are checked through the sorted listing.
    EXPECT_EQ(NotesShown(second.notes), NotesShown(first.notes));
    ASSERT_EQ(second.kept.size(), first.kept.size());
    // Line numbers are left out of the comparison, because kept lines written back after the notes
    // stand on other lines than they first did.
    for (std::size_t i = 0; i < first.kept.size(); ++i) {
        EXPECT_EQ(second.kept[i].text, first.kept[i].text);
        EXPECT_EQ(second.kept[i].reason, first.kept[i].reason);
    }
    // A second write gives the same text, so writing what was read settles after one round.
    EXPECT_EQ(WriteNotes(second), written);
}

// ---- files ---------------------------------------------------------------------------

TEST(NotesFileDisk, WritesAndReadsBackAFile) {
    TempFolder folder("NotesFileDisk");
    // The notes path is the game path with ".notes" added.
    const std::string path = NotesPathFor((folder.path / "demo.rkp").string());
    EXPECT_TRUE(path.ends_with("/demo.rkp.notes"));
    // A file that does not exist is reported as missing, not as an error: there are no notes and
    // the error is empty.
    const NotesReading none = ReadNotesFile(path);
    EXPECT_TRUE(none.missing);
    EXPECT_FALSE(none.notes);
    EXPECT_EQ(none.error, "");

    const NotesFile notes = ReadNotes(kNotesExample);
    std::string error;
    // WriteNotesFile returns false on failure and puts the reason through the pointer.
    ASSERT_TRUE(WriteNotesFile(path, notes, &error)) << error;
    const NotesReading back = ReadNotesFile(path);
    ASSERT_TRUE(back.notes) << back.error;
    EXPECT_FALSE(back.missing);
    // Compared through WriteNotes, which sorts, so equal texts mean the same base, notes and kept
    // lines.
    EXPECT_EQ(WriteNotes(*back.notes), WriteNotes(notes));
}

TEST(NotesFileDisk, RefusesWhatItCannotRead) {
    TempFolder folder("NotesFileRefusals");
    // A folder at the path is refused with its own message and is not reported as missing.
    const NotesReading aFolder = ReadNotesFile(folder.path.string());
    EXPECT_FALSE(aFolder.notes);
    EXPECT_FALSE(aFolder.missing);
    EXPECT_EQ(aFolder.error, "cannot read the notes file: it is a folder");

    // One byte past the limit is refused unread; the limit itself is read.
    const std::filesystem::path large = folder.path / "large.notes";
    { std::ofstream(large) << "tessaly-notes 1\n"; }
    // resize_file pads the 16-byte first line with zero bytes. The message gives the resulting
    // size: 16 MiB (16777216 bytes) plus one.
    std::filesystem::resize_file(large, kLargestNotesFile + 1);
    const NotesReading tooLarge = ReadNotesFile(large.string());
    EXPECT_FALSE(tooLarge.notes);
    EXPECT_EQ(tooLarge.error, "the notes file is 16777217 bytes; notes files are read up to 16 MiB");
    std::filesystem::resize_file(large, kLargestNotesFile);
    // At exactly kLargestNotesFile the file is read. The zero bytes after the first line contain
    // no line break, so they form one more line, which is kept.
    const NotesReading atLimit = ReadNotesFile(large.string());
    ASSERT_TRUE(atLimit.notes) << atLimit.error;
    // Two kept entries, the first of them the line of zero bytes.
    ASSERT_EQ(atLimit.notes->kept.size(), 2u);
    EXPECT_EQ(atLimit.notes->kept[0].text.size(), kLargestNotesFile - 16);  // the zero bytes, kept whole

    std::string error;
    // Writing into a folder that does not exist fails and leaves a reason in error.
    EXPECT_FALSE(WriteNotesFile((folder.path / "no such folder" / "a.notes").string(), NotesFile{}, &error));
    EXPECT_NE(error, "");
}

TEST(NotesFileBase, NamesTheFileWithoutItsFolderOnOneLine) {
    const Bytes game = BuildGame(GameSpec{});
    // The folder is dropped from the path, and the line break in the file name becomes '?', so the
    // base line stays one line. The size and CRC32 are those of the game bytes.
    const NotesBase base = BaseOf("/home/me/games/My Game\n.rkp", game);
    EXPECT_EQ(base, (NotesBase{"My Game?.rkp", game.size(), Crc32(game)}));
    // A path with no folder keeps its name as it is, and no bytes give size 0.
    EXPECT_EQ(BaseOf("listing.lst", {}), (NotesBase{"listing.lst", 0, 0}));
    NotesFile notes;
    notes.base = base;
    // The replaced name reads back equal after writing.
    EXPECT_EQ(ReadNotes(WriteNotes(notes)).base, base);
}

// ---- placing ------------------------------------------------------------------------

// Code words 8000h + address: every word is found at one address only.
std::vector<std::uint16_t> CountingCode(std::size_t words) {
    // Word i is 8000h + i. With 600 words, address 300 (012Ch) holds 812Ch, and no two words are
    // alike below 32768 words.
    std::vector<std::uint16_t> code;
    for (std::size_t i = 0; i < words; ++i) code.push_back(static_cast<std::uint16_t>(0x8000 + i));
    return code;
}

// Screens of 2 x 1 pixels (4 bytes each), so that data segment 1 is the
// 20 bytes after them.
GameSpec NotedGame(std::vector<std::uint16_t> code) {
    // segments[1] left empty gives a game without data segment 2. The ten bytes of segments[2] are
    // data segment 3, and the data notes below measure their offsets from segmentOffset[2].
    // segments[0] is where screen images and data segment 1 are measured from.
    GameSpec g;
    g.code = std::move(code);
    g.graphics = Sequence(6, 0x60);
    g.screenWidth = 2;
    g.screenHeight = 1;
    g.segments = {Sequence(40), std::nullopt, Sequence(10, 0xA0)};
    return g;
}

// A name written on the word at address in game.
Note NameWrittenOn(ByteView game, std::uint32_t address, std::string name) {
    // Takes the words around the address as they stand in game when the note is written;
    // PlaceNotes later looks for these words.
    return {NoteKind::Name, address, WordsAround(game, address), RegionKind::NoRegion, 0, 0, std::move(name)};
}

// The words are the ones before, at and after the address, with -1 where one falls outside the
// code. One past the last word still shows the last word as "before". The graphics and segments
// behind the code are never read as words.
TEST(NotesPlace, WordsAroundReadTheCodeOnly) {
    const Bytes game = BuildGame(NotedGame({0x1111, 0x2222, 0x3333}));
    EXPECT_EQ(WordsAround(game, 0), (NoteWords{-1, 0x1111, 0x2222}));
    EXPECT_EQ(WordsAround(game, 1), (NoteWords{0x1111, 0x2222, 0x3333}));
    EXPECT_EQ(WordsAround(game, 2), (NoteWords{0x2222, 0x3333, -1}));
    EXPECT_EQ(WordsAround(game, 3), (NoteWords{0x3333, -1, -1}));
    EXPECT_EQ(WordsAround(game, 0xFFFF), (NoteWords{-1, -1, -1}));
}

// With the same base, the note keeps its address even though kSomeWords match nothing there. Its
// offset is the header plus two bytes per word: 7 × 2 = 14. Address 8 of an 8-word code is past
// the end and is not looked for elsewhere. Data segment 3 +9 is the last of its ten bytes.
TEST(NotesPlace, SameBaseStandsAtTheAddressWhateverTheWordsSay) {
    const Bytes game = BuildGame(NotedGame(CountingCode(8)));
    NotesFile notes;
    notes.base = BaseOf("game.rkp", game);
    notes.notes = {CodeNote(NoteKind::Name, 7, kSomeWords, "Last"),
                   CodeNote(NoteKind::Comment, 8, kSomeWords, "past the end"),
                   DataNote(RegionKind::DataSegment, 3, 9, "last byte")};
    const NotesPlacement placement = PlaceNotes(notes, game);
    EXPECT_FALSE(placement.baseDiffers);
    ASSERT_EQ(placement.places.size(), 3u);
    EXPECT_TRUE(placement.places[0].placed);
    EXPECT_FALSE(placement.places[0].moved);
    EXPECT_EQ(placement.places[0].wordAddress, 7u);
    EXPECT_EQ(placement.places[0].offset, kHeaderSize + 14);
    EXPECT_FALSE(placement.places[1].placed);
    EXPECT_EQ(placement.places[1].why, "0008 lies past the end of the code (8 words)");
    EXPECT_TRUE(placement.places[2].placed);
    EXPECT_EQ(placement.places[2].offset, PlanLayout(NotedGame(CountingCode(8))).segmentOffset[2] + 9);
}

// Changes away from address 300 leave the note there. Inserting three words before it moves it to
// 303; removing two moves it to 298. 256 inserted words still find it, at 556; 257 do not. A note
// that must move also needs its neighbours to match, so a changed neighbour loses it.
struct MoveCase {
    std::string name;
    std::vector<std::uint16_t> newCode;  // the notes were written on CountingCode(600) at address 300
    // Whether the note should be placed at all.
    bool placed;
    std::uint32_t address;  // where the note stands now
    // The reason the note is not placed; empty when it is placed.
    std::string why;
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

// Removes `removed` words at index at, then inserts the new ones in their place, since erase
// returns the position it emptied. For example, at 10 with {1} and 1 removed, word 10 is replaced
// by 0001.
std::vector<std::uint16_t> CodeWith(std::vector<std::uint16_t> code, std::size_t at,
                                    const std::vector<std::uint16_t>& inserted, std::size_t removed = 0) {
    const auto from = code.begin() + static_cast<std::ptrdiff_t>(at);
    code.insert(code.erase(from, from + static_cast<std::ptrdiff_t>(removed)), inserted.begin(), inserted.end());
    return code;
}

class NotesFollowTheirWord : public ::testing::TestWithParam<MoveCase> {};

// baseDiffers must hold exactly when the game bytes changed. At its own address only the word
// itself is compared, and of two equally near finds the lower address wins. A placed note is moved
// just when it stands away from 300, at the header plus two bytes a word.
TEST_P(NotesFollowTheirWord, OrSayWhyNot) {
    const MoveCase& c = GetParam();
    const Bytes before = BuildGame(NotedGame(CountingCode(600)));
    const Bytes after = BuildGame(NotedGame(c.newCode));
    NotesFile notes;
    notes.base = BaseOf("game.rkp", before);
    notes.notes = {NameWrittenOn(before, 300, "Routine")};
    const NotesPlacement placement = PlaceNotes(notes, after);
    EXPECT_EQ(placement.baseDiffers, after != before);
    ASSERT_EQ(placement.places.size(), 1u);
    const NotePlace& place = placement.places[0];
    EXPECT_EQ(place.placed, c.placed);
    EXPECT_EQ(place.why, c.why);
    if (!c.placed) return;
    EXPECT_EQ(place.wordAddress, c.address);
    EXPECT_EQ(place.moved, c.address != 300);
    EXPECT_EQ(place.offset, kHeaderSize + 2 * c.address);
}

// The counting word of address 300 is 812Ch; its neighbours 812Bh and 812Dh.
INSTANTIATE_TEST_SUITE_P(
    Changes, NotesFollowTheirWord,
    ::testing::Values(MoveCase{"Unchanged", CountingCode(600), true, 300, ""},
                      MoveCase{"OtherWordsChanged", CodeWith(CountingCode(600), 10, {0x0001}, 1), true, 300, ""},
                      MoveCase{"OnlyTheWordMatchesAtTheAddress", CodeWith(CountingCode(600), 299, {0, 0x812C, 0}, 3),
                               true, 300, ""},
                      MoveCase{"ThreeWordsInserted", CodeWith(CountingCode(600), 100, {1, 2, 3}), true, 303, ""},
                      MoveCase{"TwoWordsRemoved", CodeWith(CountingCode(600), 100, {}, 2), true, 298, ""},
                      MoveCase{"MovedTheWholeWindow",
                               CodeWith(CountingCode(600), 0, std::vector<std::uint16_t>(256, 1)), true, 556, ""},
                      MoveCase{"MovedPastTheWindow", CodeWith(CountingCode(600), 0, std::vector<std::uint16_t>(257, 1)),
                               false, 0, "the word at 012C is 802B, not 812C; not found within 256 words"},
                      MoveCase{"WordGone", CodeWith(CountingCode(600), 300, {0x9999}, 1), false, 0,
                               "the word at 012C is 9999, not 812C; not found within 256 words"},
                      MoveCase{"NeighbourChanged", CodeWith(CodeWith(CountingCode(600), 301, {0x7777}, 1), 0, {1}),
                               false, 0, "the word at 012C is 812B, not 812C; not found within 256 words"},
                      MoveCase{"CodeShorterThanTheAddress", CountingCode(200), false, 0,
                               "012C lies past the end of the code (200 words); 812C not found within 256 words"},
                      // 812B 812C 812D both 2 below and 2 above the address: the lower wins.
                      MoveCase{"TieGoesToTheLowerAddress",
                               CodeWith(CountingCode(600), 297, {0x812B, 0x812C, 0x812D, 1, 0x812B, 0x812C, 0x812D}, 7),
                               true, 298, ""}),
    NameOfRow());

// Words outside the code are -1 and are not compared. Entry was written at 0 with no word before
// it and still matches at 1, behind 7777. Last was written at 3 with no word after it and is found
// at 4. With no base at all, baseDiffers is true.
TEST(NotesPlace, AMissingNeighbourIsNotCompared) {
    const Bytes before = BuildGame(NotedGame(CountingCode(4)));
    const Bytes after = BuildGame(NotedGame({0x7777, 0x8000, 0x8001, 0x8002, 0x8003}));
    NotesFile notes;
    notes.notes = {NameWrittenOn(before, 0, "Entry"), NameWrittenOn(before, 3, "Last")};
    const NotesPlacement placement = PlaceNotes(notes, after);
    EXPECT_TRUE(placement.baseDiffers);  // no base at all
    ASSERT_EQ(placement.places.size(), 2u);
    EXPECT_EQ(placement.places[0].wordAddress, 1u);
    EXPECT_EQ(placement.places[1].wordAddress, 4u);
    EXPECT_TRUE(placement.places[0].moved && placement.places[1].moved);
}

// A note found at its own address keeps it, and the first of the moved ones
// keeps where it was found; the others are unplaced.
TEST(NotesPlace, NotesThatWouldShareAPlaceAreUnplaced) {
    // Notes found at their own address are placed before any moved one, whatever the list order,
    // so "moved onto a comment", first in the list, still loses 0008 to "stays". Among notes at
    // one address the earlier wins ("second of two"). A moved name may not repeat a name placed
    // elsewhere ("Twice"). Of two notes moving to 000B, the earlier in the list wins. Places come
    // back in list order.
    const Bytes game = BuildGame(NotedGame(CountingCode(20)));
    // Written where 8007 8008 8009 stood at 4..6: found at 7..9 now.
    constexpr NoteWords kFoundAt8{0x8007, 0x8008, 0x8009};
    NotesFile notes;
    notes.notes = {CodeNote(NoteKind::Comment, 5, kFoundAt8, "moved onto a comment"),
                   CodeNote(NoteKind::Name, 8, WordsAround(game, 8), "Stays"),
                   CodeNote(NoteKind::Comment, 8, WordsAround(game, 8), "stays"),
                   CodeNote(NoteKind::Name, 5, kFoundAt8, "MovedOntoAName"),
                   CodeNote(NoteKind::Name, 14, WordsAround(game, 14), "Twice"),
                   CodeNote(NoteKind::Name, 2, WordsAround(game, 10), "Twice"),
                   CodeNote(NoteKind::Comment, 3, WordsAround(game, 3), "first of two"),
                   CodeNote(NoteKind::Comment, 3, WordsAround(game, 3), "second of two"),
                   CodeNote(NoteKind::Comment, 12, WordsAround(game, 11), "found first"),
                   CodeNote(NoteKind::Comment, 10, WordsAround(game, 11), "found later")};
    const NotesPlacement placement = PlaceNotes(notes, game);
    std::vector<std::string> shown;
    for (const NotePlace& p : placement.places) shown.push_back(p.placed ? Hex4(p.wordAddress) : p.why);
    EXPECT_EQ(shown,
              (std::vector<std::string>{"found at 0008, which has a comment already", "0008", "0008",
                                        "found at 0008, which has the name 'Stays' already", "000E",
                                        "the name 'Twice' already stands at 000E", "0003", "0003 has a comment already",
                                        "000B", "found at 000B, which has a comment already"}));
}

// Data notes are placed from the region layout, not from code words, so one list gives the same
// answers for a 4-word and a 300-word code, at the offsets PlanLayout gives. Segment 3 has 10
// bytes: +9 is placed and +10 (000Ah) is not. Screen image 5 +3 lands one byte before data segment
// 1 +0, at segmentOffset[0] + 19.
TEST(NotesPlace, DataNotesFollowTheirRegionWhenTheCodeGrows) {
    const GameSpec small = NotedGame(CountingCode(4));
    const GameSpec grown = NotedGame(CountingCode(300));
    const Bytes before = BuildGame(small), after = BuildGame(grown);
    NotesFile notes;
    notes.base = BaseOf("game.rkp", before);
    notes.notes = {DataNote(RegionKind::DataSegment, 3, 9, "last byte of segment 3"),
                   DataNote(RegionKind::DataSegment, 3, 10, "one past it"),
                   DataNote(RegionKind::DataSegment, 1, 0, "after the screens"),
                   DataNote(RegionKind::ScreenImage, 5, 3, "last screen"),
                   DataNote(RegionKind::DataSegment, 2, 0, "absent segment"),
                   DataNote(RegionKind::Icon, 0, 0, "no icon"),
                   DataNote(RegionKind::Code, 0, 0, "not a data region")};
    for (const Bytes* game : {&before, &after}) {
        // The spec for each game is found by comparing the loop's pointer with &before.
        const GameLayout layout = PlanLayout(game == &before ? small : grown);
        const NotesPlacement placement = PlaceNotes(notes, *game);
        // Only the grown game differs from the base recorded for the small one.
        EXPECT_EQ(placement.baseDiffers, game == &after);
        ASSERT_EQ(placement.places.size(), notes.notes.size());
        std::vector<std::string> shown;
        for (const NotePlace& p : placement.places) shown.push_back(p.placed ? std::to_string(p.offset) : p.why);
        EXPECT_EQ(
            shown,
            (std::vector<std::string>{
                std::to_string(layout.segmentOffset[2] + 9), "data segment 3 is 10 bytes long; +000A lies past its end",
                std::to_string(layout.segmentOffset[0] + 20), std::to_string(layout.segmentOffset[0] + 19),
                "the game has no data segment 2", "the game has no icon", "the code holds no data notes"}));
        // The last byte of data segment 3 holds A9h in both games, so the offset lands on the same
        // byte after the code grows.
        EXPECT_EQ((*game)[placement.places[0].offset], 0xA9);
    }
}

// ---------------------------------------------------------------- named views

TEST(NotesViews, AreReadWrittenByPlaceAndReadBackTheSame) {
    // A view line holds the name, the region, +offset in hex, width, height and format, each
    // separated by one blank.
    const std::string text =
        NotesText({"tessaly-notes 1", "base 24576 1A2B3C4D demo.rkp", "view Title data segment 3 +40 320 240 rgb565be",
                   "view Font icon +0078 8 1024 gray1", "data icon +0000 first pixel",
                   "view Back screen image 2 +0000 60 2 rgb565le"});
    const NotesFile notes = ReadNotes(text);
    EXPECT_EQ(KeptShown(notes.kept), std::vector<std::string>{});
    // Views are kept apart from notes, in the order their lines stood.
    ASSERT_EQ(notes.views.size(), 3u);
    EXPECT_EQ(notes.views[0], (NamedView{"Title", RegionKind::DataSegment, 3, 0x40, 320, 240, ViewFormat::Rgb565Be}));
    EXPECT_EQ(notes.views[1], (NamedView{"Font", RegionKind::Icon, 0, 0x78, 8, 1024, ViewFormat::Gray1}));
    // Views are written after the data notes and sorted by region as data notes are (icon, screen
    // image, data segment), not by name or file order. Offset +40 is written as +0040, and reading
    // back and writing again gives the same text.
    const std::string written = WriteNotes(notes);
    EXPECT_EQ(written, NotesText({"tessaly-notes 1", "base 24576 1A2B3C4D demo.rkp", "data icon +0000 first pixel",
                                  "view Font icon +0078 8 1024 gray1", "view Back screen image 2 +0000 60 2 rgb565le",
                                  "view Title data segment 3 +0040 320 240 rgb565be"}));
    EXPECT_EQ(WriteNotes(ReadNotes(written)), written);
}

class NotesDamagedView : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(NotesDamagedView, IsKeptWithItsReason) {
    const DamagedCase& c = GetParam();
    const NotesFile notes = ReadNotes(NotesText(
        {"tessaly-notes 1", "base 24576 1A2B3C4D demo.rkp", "view Font data segment 3 +0040 8 16 gray1", c.line}));
    EXPECT_EQ(KeptShown(notes.kept), std::vector<std::string>{"line 4: " + c.reason + " | " + c.line});
    EXPECT_EQ(notes.views.size(), 1u);
    // As with notes, the damaged view line is written back last and unchanged.
    EXPECT_TRUE(WriteNotes(notes).ends_with("\n" + c.line + "\n"));
}

// View names clash without regard to case ('font' against 'Font'). A name whose lowercase form is
// the file name the icon or a screen image is exported under is refused. Width and height run from
// 1 to 65535, only the six listed formats are taken, and nothing may follow the format.
INSTANTIATE_TEST_SUITE_P(
    Lines, NotesDamagedView,
    ::testing::Values(
        DamagedCase{"NameTwice", "view font icon +0000 8 8 gray1",
                    "the view name 'font' cannot be used: another view is named 'Font'"},
        DamagedCase{"IconsFileName", "view Icon icon +0000 60 60 rgb565be",
                    "the view name 'Icon' cannot be used: the icon and the screen images are exported as icon.png"},
        DamagedCase{"ScreensFileName", "view SCREEN3 icon +0000 60 60 rgb565be",
                    "the view name 'SCREEN3' cannot be used: the icon and the screen images are exported as "
                    "screen3.png"},
        DamagedCase{"BadName", "view a/b icon +0000 8 8 gray1",
                    "the view name 'a/b' cannot be used: a name holds only ASCII letters, digits, '_' and '.', not "
                    "'/'"},
        DamagedCase{"NameAlone", "view Sprite",
                    "the line ends after the name; the region, offset, width, height "
                    "and format follow it"},
        DamagedCase{"CodeRegion", "view Sprite code +0000 8 8 gray1", "the code holds no named views"},
        DamagedCase{"NoSize", "view Sprite icon +0000",
                    "the line ends after the offset; the width, height and "
                    "format follow it"},
        DamagedCase{"WidthZero", "view Sprite icon +0000 0 8 gray1", "the width '0' is not a number from 1 to 65535"},
        DamagedCase{"HeightTooLarge", "view Sprite icon +0000 8 65536 gray1",
                    "the height '65536' is not a number from 1 to 65535"},
        DamagedCase{"NoFormat", "view Sprite icon +0000 8 8", "the line ends after the height; the format follows it"},
        DamagedCase{"UnknownFormat", "view Sprite icon +0000 8 8 gray3",
                    "the format 'gray3' is none of rgb565be, rgb565le, gray8, gray4, gray2, gray1"},
        DamagedCase{"MoreAfterFormat", "view Sprite icon +0000 8 8 gray1 big", "something follows the format: 'big'"}),
    NameOfRow());

// A view follows its region when the code grows; one whose region is gone or
// too short is not placed, saying why.
TEST(NotesViews, FollowTheirRegionWhenTheCodeGrows) {
    // PlaceNamedView turns a region-relative view into a PixelView at an offset in the game, and
    // RecordNamedView turns it back; both must agree for either code size. A missing segment, an
    // offset past the region's end, or a view in the code gives a reason instead.
    const GameSpec small = NotedGame(CountingCode(4));
    const GameSpec grown = NotedGame(CountingCode(300));
    const NamedView inThird{"Third", RegionKind::DataSegment, 3, 2, 4, 2, ViewFormat::Gray8};
    for (const GameSpec* shape : {&small, &grown}) {
        const Bytes game = BuildGame(*shape);
        const GameMap map = MapGame(game);
        PixelView view;
        std::string why;
        ASSERT_TRUE(PlaceNamedView(map, inThird, view, why)) << why;
        // The view moves with its segment: its offset is segmentOffset[2] + 2 in each layout.
        EXPECT_EQ(view, (PixelView{PlanLayout(*shape).segmentOffset[2] + 2u, 4, 2, ViewFormat::Gray8}));
        NamedView recorded;
        ASSERT_TRUE(RecordNamedView(map, view, "Third", recorded, why)) << why;
        // Recording the placed view gives back the named view unchanged.
        EXPECT_EQ(recorded, inThird);

        EXPECT_FALSE(PlaceNamedView(map, {"Gone", RegionKind::DataSegment, 2, 0, 1, 1, ViewFormat::Gray8}, view, why));
        EXPECT_EQ(why, "the game has no data segment 2");
        EXPECT_FALSE(PlaceNamedView(map, {"Far", RegionKind::DataSegment, 3, 10, 1, 1, ViewFormat::Gray8}, view, why));
        EXPECT_EQ(why, "data segment 3 is 10 bytes long; +000A lies past its end");
        // An offset of kHeaderSize lies in the code, which no view may name.
        EXPECT_FALSE(RecordNamedView(map, {kHeaderSize, 1, 1, ViewFormat::Gray8}, "Code", recorded, why));
        EXPECT_EQ(why, "0000A0h lies in the code, which holds no named views");
    }
}

}  // namespace
