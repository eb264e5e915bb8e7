// Notes to and from the label files of other tools: what each format writes,
// that an import of an export gives the same records back, and one table of
// the lines an import refuses or takes, with the records it leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "rkp/notes_exchange.h"
#include "rkp/notes_file.h"
#include "support/game_builder.h"
#include "support/game_fixtures.h"
#include "support/table_rows.h"

namespace {

using namespace tessaly;
using namespace tessaly::test;

// ComparedGameSpec: code A0h-A7h (4002 8000 1FFE 8000), graphics A8h-B1h,
// icon B2h, screen image 1 at 1CD2h (7378), data segment 2 at 1D9Ah (7578),
// "ROCK" at 1DC2h; 7622 bytes in all.
Bytes ExchangeGame() { return BuildGame(ComparedGameSpec()); }

// Notes written for another version of the game, so that code notes stand
// where their words say: 0000 and 0001 at their own words, "Moved" (written
// on 8000 between 4002 and 1FFE) found again at 0001, "Lost" nowhere.
constexpr std::string_view kKeptNotes =
    "tessaly-notes 1\n"
    "base 1 00000000 old.rkp\n"
    "name 0000 ---- 4002 8000 Start\n"
    "comment 0001 4002 8000 1FFE adds\n"
    "name 0002 4002 8000 1FFE Moved\n"
    "name 0010 1111 2222 3333 Lost\n"
    "data data segment 2 +0003 table\n";

// One of each kind of place, a comment holding a comma, quotes and a colon,
// and a note this game does not place.
constexpr std::string_view kExportedNotes =
    "tessaly-notes 1\n"
    "base 1 00000000 old.rkp\n"
    "name 0000 ---- 4002 8000 Start\n"
    "comment 0000 ---- 4002 8000 jumps over, \"the\" add\n"
    "comment 0001 4002 8000 1FFE adds: r0 to r0\n"
    "name 0002 8000 1FFE 8000 Loop\n"
    "name 0003 1111 2222 3333 Lost\n"
    "data data segment 2 +0003 table, part \"one\"\n"
    "data screen image 1 +0000 first pixel\n";

// One row of the export table: a test name, the format, and the exact text ExportNotes must give
// for kExportedNotes in ExchangeGame.
struct ExportCase {
    std::string name;
    NotesExchangeFormat format;
    std::string text;
};

// gtest finds this overload when it prints a parameter, so failure messages and test names show
// the row's name instead of its raw bytes.
void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

class NotesExport : public ::testing::TestWithParam<ExportCase> {};

TEST_P(NotesExport, WritesThePlacedNotesByFileOffset) {
    const Bytes game = ExchangeGame();
    const NotesFile notes = ReadNotes(kExportedNotes);
    // kExportedNotes must read with no record set aside. The reason is streamed only when the
    // assertion fails, so kept[0] is reached only then.
    ASSERT_TRUE(notes.kept.empty()) << notes.kept[0].reason;
    // PlaceNotes finds each note in this game, and only placed notes are exported, so Lost never
    // appears. Mlb and Csv write file offsets, with word w at 160 + 2w: word 0002 is 00A4, and
    // data segment 2 +0003 is 7578 + 3 = 7581 (1D9D).
    EXPECT_EQ(ExportNotes(notes, PlaceNotes(notes, game), GetParam().format), GetParam().text);
}

// An import of an export into notes without any gives the same text again,
// each code record with the words around its address in this game.
TEST_P(NotesExport, ComesBackTheSameThroughAnImport) {
    const Bytes game = ExchangeGame();
    // A notes file with only a base, so every record must come from the imported text and none can
    // clash with a kept one.
    NotesFile notes;
    notes.base = BaseOf("game.rkp", game);
    const ImportOutcome outcome = ImportNotes(notes, game, GetParam().text, GetParam().format);
    EXPECT_TRUE(outcome.refused.empty()) << outcome.refused[0].lineNumber << ": " << outcome.refused[0].reason;
    // Each imported record must be taken, and each one counts once.
    EXPECT_EQ(outcome.taken, notes.notes.size());
    EXPECT_EQ(ExportNotes(notes, PlaceNotes(notes, game), GetParam().format), GetParam().text);
    // Code records get the words around their address so that they can be found again. Data
    // comments are skipped because they are placed by region and offset, not by word.
    for (const Note& note : notes.notes) {
        if (note.kind == NoteKind::DataComment) continue;
        EXPECT_EQ(note.words, WordsAround(game, note.wordAddress)) << note.text;
    }
}

// Sym keeps names only, writing bank 00 and the word address, so comments and both data comments
// vanish. Csv quotes a field holding a comma or a quote and doubles each inner quote, but leaves
// "adds: r0 to r0" bare. Its data rows leave word_address empty.
INSTANTIATE_TEST_SUITE_P(Formats, NotesExport,
                         ::testing::Values(ExportCase{"SymHoldsNamesOnly", NotesExchangeFormat::Sym,
                                                      "00:0000 Start\n"
                                                      "00:0002 Loop\n"},
                                           ExportCase{"MlbHoldsANameAndACommentAnOffset", NotesExchangeFormat::Mlb,
                                                      "P:00A0:Start:jumps over, \"the\" add\n"
                                                      "P:00A2::adds: r0 to r0\n"
                                                      "P:00A4:Loop\n"
                                                      "P:1CD2::first pixel\n"
                                                      "P:1D9D::table, part \"one\"\n"},
                                           ExportCase{"CsvQuotesWhatNeedsIt", NotesExchangeFormat::Csv,
                                                      "word_address,file_offset,name,comment\r\n"
                                                      "0000,160,Start,\"jumps over, \"\"the\"\" add\"\r\n"
                                                      "0001,162,,adds: r0 to r0\r\n"
                                                      "0002,164,Loop,\r\n"
                                                      ",7378,,first pixel\r\n"
                                                      ",7581,,\"table, part \"\"one\"\"\"\r\n"}),
                         NameOfRow{});

TEST(NotesExchangeFormat, ByNameAndByExtension) {
    // Names match in any letter case. Anything else, the empty name included, gives nullopt.
    EXPECT_EQ(ExchangeFormatNamed("sym"), NotesExchangeFormat::Sym);
    EXPECT_EQ(ExchangeFormatNamed("MLB"), NotesExchangeFormat::Mlb);
    EXPECT_EQ(ExchangeFormatNamed("Csv"), NotesExchangeFormat::Csv);
    EXPECT_EQ(ExchangeFormatNamed("txt"), std::nullopt);
    EXPECT_EQ(ExchangeFormatNamed(""), std::nullopt);
    // Only the extension of the last path component counts, in any letter case. A name that is all
    // extension, like .csv, has none.
    EXPECT_EQ(ExchangeFormatOfPath("labels/game.SYM"), NotesExchangeFormat::Sym);
    EXPECT_EQ(ExchangeFormatOfPath("game.rkp.mlb"), NotesExchangeFormat::Mlb);
    EXPECT_EQ(ExchangeFormatOfPath("out.csv/labels"), std::nullopt);  // the folder's extension is not the file's
    EXPECT_EQ(ExchangeFormatOfPath(".csv"), std::nullopt);            // a hidden file without an extension
    EXPECT_EQ(ExchangeFormatOfPath("labels"), std::nullopt);
}

// ---------------------------------------------------------------- import

struct ImportCase {
    std::string name;
    NotesExchangeFormat format;
    std::string source;
    std::size_t taken = 0;
    // Each entry is "LINE: text", and the text need only occur somewhere in that line's reason.
    std::vector<std::string> refused;  // "LINE: part of the reason"
    std::vector<std::string> gained;   // record lines the notes file has after the import and not before
    std::vector<std::string> lost;     // and those it had before and no longer
};

void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.name; }

// Splits WriteNotes' output at each line feed and sorts the lines so that Missing can compare two
// snapshots. Lines an import leaves alone, such as the header and base lines, appear in both
// snapshots and cancel out.
std::vector<std::string> RecordLines(const NotesFile& notes) {
    std::vector<std::string> lines;
    const std::string text = WriteNotes(notes);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t lf = text.find('\n', at);
        lines.push_back(text.substr(at, lf - at));
        at = lf + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<std::string> Missing(const std::vector<std::string>& from, const std::vector<std::string>& in) {
    // std::set_difference needs both inputs sorted, as RecordLines returns them. A line present
    // twice in from and once in in leaves one copy.
    std::vector<std::string> out;
    std::set_difference(from.begin(), from.end(), in.begin(), in.end(), std::back_inserter(out));
    return out;
}

class NotesImport : public ::testing::TestWithParam<ImportCase> {};

TEST_P(NotesImport, TakesWhatKeepsTheRulesAndRefusesTheRestByLine) {
    const ImportCase& c = GetParam();
    const Bytes game = ExchangeGame();
    // Starts from kKeptNotes rather than empty notes, so that every row meets the kept records:
    // Start at word 0000, Moved recorded for 0002 but now standing at 0001, and Lost placed
    // nowhere. A name for 0002 would be a second record for that word, and a name for 0001 meets
    // Moved.
    NotesFile notes = ReadNotes(kKeptNotes);
    const std::vector<std::string> before = RecordLines(notes);
    // ImportNotes changes notes in place and reports what it took and what it refused.
    const ImportOutcome outcome = ImportNotes(notes, game, c.source, c.format);

    // taken counts records, so an Mlb line with a name and a comment adds two. A name already
    // present, as in TheSameNameAgainIsTaken, counts even though the record lines stay the same.
    EXPECT_EQ(outcome.taken, c.taken);
    std::vector<std::string> refused;
    // Refusals never stop an import, and lines already taken count against later ones: in
    // TwoNamesForOneWordInOneSource the second name for word 0003 is refused because of the first.
    for (const RefusedImportLine& r : outcome.refused)
        refused.push_back(std::to_string(r.lineNumber) + ": " + r.reason);
    // Refusals must come in source order, as many as the row lists.
    ASSERT_EQ(refused.size(), c.refused.size()) << ::testing::PrintToString(refused);
    for (std::size_t i = 0; i < refused.size(); ++i) {
        const std::string& expected = c.refused[i];
        // The prefix runs through the first ": ". For "4: 3 fields" the refusal must start with
        // "4: " and contain "3 fields". For "9: " the rest is empty and any reason passes, so only
        // the line number is checked.
        const std::string line = expected.substr(0, expected.find(": ") + 2);
        EXPECT_TRUE(refused[i].starts_with(line) && refused[i].find(expected.substr(line.size())) != std::string::npos)
            << "expected " << expected << "\n     got " << refused[i];
    }
    const std::vector<std::string> after = RecordLines(notes);
    // gained is after minus before, and lost is before minus after. A replaced comment shows up in
    // both, as in MlbCommentReplacesTheKeptOne.
    EXPECT_EQ(Missing(after, before), c.gained);
    EXPECT_EQ(Missing(before, after), c.lost);
    // What was taken reads back as it was written: no rule of the notes file is broken.
    EXPECT_EQ(ReadNotes(WriteNotes(notes)).kept.size(), 0u) << WriteNotes(notes);
}

// Sym lines read BANK:WORD NAME. The bank is needed but not kept, so "7F:0003 Three" lands at word
// 0003. Lines starting with ';', [sections] and blank lines are skipped, and CR LF endings and
// lower-case hex digits are accepted.
constexpr auto kSym = NotesExchangeFormat::Sym;
// Mlb lines read P:OFFSET:NAME:COMMENT with the offset in hex of any case, such as 00a6. The
// comment runs to the end of the line, colons included, and a line goes in whole or not at all.
constexpr auto kMlb = NotesExchangeFormat::Mlb;
// The Csv header may carry a leading byte order mark, column names in any case, and blanks around
// them. A row may place a code word by word_address, by file_offset or by both, and both must
// agree.
constexpr auto kCsv = NotesExchangeFormat::Csv;
// The header ends in a bare line feed: the import reads LF-ended lines as well as the CR LF ones
// the Csv export writes.
constexpr char kCsvHeader[] = "word_address,file_offset,name,comment\n";

// The code words are 4002 8000 1FFE 8000, so word 0003 is recorded with the word before, its own,
// and ---- past the end: 1FFE 8000 ----. A Csv offset for word 0003 must be 160 + 2*3 = 166. An
// Mlb offset must fall on a code word's first byte, outside the end mark and inside the 7622
// bytes. Data offsets turn relative to their region, so 7578 gives data segment 2 +0000 and 7579
// gives +0001.
INSTANTIATE_TEST_SUITE_P(
    Lines, NotesImport,
    ::testing::Values(
        // sym: names only
        ImportCase{"SymSkipsCommentsSectionsAndEmptyLines",
                   kSym,
                   "; labels\n[bank 0]\n\n   \n7F:0003 Three\n",
                   1,
                   {},
                   {"name 0003 1FFE 8000 ---- Three"},
                   {}},
        ImportCase{"SymTakesCrLfAndLowerCaseDigits",
                   kSym,
                   "00:0003\tthird\r\n",
                   1,
                   {},
                   {"name 0003 1FFE 8000 ---- third"},
                   {}},
        ImportCase{"SymRefusesWhatItCannotRead",
                   kSym,
                   "0:0003 A\n00:00G3 B\n00:0003\n00:0004 Outside\n00:0003 3abc\n00:0003 two words\n",
                   0,
                   {"1: no bank before the colon", "2: the word address \"00G3\" is not hexadecimal",
                    "3: no name after the word address", "4: word address 0004 lies outside the code (4 words)",
                    "5: a name starts with a letter", "6: not a blank"},
                   {},
                   {}},
        // the rules of the notes kept already
        ImportCase{"TheSameNameAgainIsTaken", kSym, "00:0000 Start\n", 1, {}, {}, {}},
        ImportCase{
            "ASecondNameForAWord", kSym, "00:0000 Begin\n", 0, {"1: word 0000 already has the name Start"}, {}, {}},
        ImportCase{"ANameUsedForAnotherWord",
                   kSym,
                   "00:0003 Start\n",
                   0,
                   {"1: the name Start is already used: it stands at word 0000"},
                   {},
                   {}},
        ImportCase{"ANameKeptForANoteThatStandsNowhere",
                   kSym,
                   "00:0003 Lost\n",
                   0,
                   {"1: the name Lost is already used: it stands nowhere in this game"},
                   {},
                   {}},
        // A second record for a word a kept record names would make the notes file damaged.
        ImportCase{"AWordANameIsRecordedForThatStandsElsewhere",
                   kSym,
                   "00:0002 Fresh\n",
                   0,
                   {"1: the notes keep a name recorded for word 0002 (\"Moved\") that stands at word 0001"},
                   {},
                   {}},
        ImportCase{"ANameWhereAMovedNoteStandsNow",
                   kSym,
                   "00:0001 Fresh\n",
                   0,
                   {"1: word 0001 already has the name Moved"},
                   {},
                   {}},
        ImportCase{"ALineAfterARefusedOneIsTaken",
                   kSym,
                   "00:0000 Begin\n00:0003 Three\n",
                   1,
                   {"1: already has the name"},
                   {"name 0003 1FFE 8000 ---- Three"},
                   {}},
        ImportCase{"TwoNamesForOneWordInOneSource",
                   kSym,
                   "00:0003 Three\n00:0003 Drei\n",
                   1,
                   {"2: word 0003 already has the name Three"},
                   {"name 0003 1FFE 8000 ---- Three"},
                   {}},
        // mlb: offsets
        ImportCase{"MlbCommentReplacesTheKeptOne",
                   kMlb,
                   "P:00A2::adds: twice\n",
                   1,
                   {},
                   {"comment 0001 4002 8000 1FFE adds: twice"},
                   {"comment 0001 4002 8000 1FFE adds"}},
        ImportCase{"MlbNameAndCommentOfANewWord",
                   kMlb,
                   "P:00a6:Three:the: last\n",
                   2,
                   {},
                   {"comment 0003 1FFE 8000 ---- the: last", "name 0003 1FFE 8000 ---- Three"},
                   {}},
        ImportCase{"MlbDataCommentsInTheirRegions",
                   kMlb,
                   "P:0008::a header field\nP:1D9D::the table\n",
                   2,
                   {},
                   {"data data segment 2 +0003 the table", "data header +0008 a header field"},
                   {"data data segment 2 +0003 table"}},
        // The name cannot be taken, so neither is the comment beside it.
        ImportCase{"MlbLineGoesInWholeOrNotAtAll",
                   kMlb,
                   "P:00A4:Moved:loops\n",
                   0,
                   {"1: the name Moved is already used: it stands at word 0001"},
                   {},
                   {}},
        ImportCase{"MlbRefusesWhatItCannotRead",
                   kMlb,
                   "R:00A0:Ram\nP00A0\nP:00A1:Odd\nP:1DC2::rock\nP:1DC6::past\nP:0000:Head\nP:00A0::\nP:xyz:X\n"
                   "P:00A6::bad\x01",
                   0,
                   {"1: a line of kind \"R\": only P lines", "2: a line reads P:OFFSET:NAME:COMMENT",
                    "3: offset 00A1 is the second byte of code word 0000",
                    "4: offset 1DC2 lies in the end mark, which keeps no notes",
                    "5: offset 1DC6 lies past the end of the file (7622 bytes)",
                    "6: the name Head is for offset 0000 in the header; names stand on code words only",
                    "7: neither a name nor a comment", "8: the offset \"xyz\" is not hexadecimal", "9: "},
                   {},
                   {}},
        // csv: RFC 4180
        ImportCase{"CsvHeaderInAnyCaseAfterAByteOrderMark",
                   kCsv,
                   "\xEF\xBB\xBFWord_Address, File_Offset ,NAME,comment\r\n3,,Three,\r\n",
                   1,
                   {},
                   {"name 0003 1FFE 8000 ---- Three"},
                   {}},
        ImportCase{"CsvWithoutItsHeaderIsNotRead",
                   kCsv,
                   "0003,,Three,\n0003,,Drei,\n",
                   0,
                   {"1: the first line is not the header"},
                   {},
                   {}},
        ImportCase{
            "CsvQuotedFieldsAndAnEmptyLine",
            kCsv,
            std::string(kCsvHeader) + "\n0003,166,\"Three\",\"a, \"\"b\"\"\"\n,7578,\"\",x\n",
            3,
            {},
            {"comment 0003 1FFE 8000 ---- a, \"b\"", "data data segment 2 +0000 x", "name 0003 1FFE 8000 ---- Three"},
            {}},
        // A record spanning lines is refused at its first line; the lines after it keep their numbers.
        ImportCase{"CsvLineBreakInAFieldRefusesItsRecord",
                   kCsv,
                   std::string(kCsvHeader) + "0003,,Three,\"two\nlines\"\n,7579,,x\n",
                   1,
                   {"2: a field holds a line break"},
                   {"data data segment 2 +0001 x"},
                   {}},
        ImportCase{
            "CsvRefusesWhatBreaksTheFormat",
            kCsv,
            std::string(kCsvHeader) +
                "0003,,\"Three\"x,\n0003,,Th\"ree,\n0003,,Three\n0003,164,Three,\n,,,lost\n0003,1a,Three,\n"
                "0003,,Three,\"never closed\n0003,,Drei,\n",
            0,
            {"2: field 3 goes on after its closing quote", "3: field 3 holds a quote but does not start with one",
             "4: 3 fields", "5: file offset 164 is not that of word 0003 (166)",
             "6: neither a word address nor a file offset", "7: the file offset \"1a\" is not a decimal number",
             "8: the quote that opens field 4 is never closed"},
            {},
            {}},
        ImportCase{"CsvOffsetAloneNamesACodeWord",
                   kCsv,
                   std::string(kCsvHeader) + ",166,Three,",
                   1,
                   {},
                   {"name 0003 1FFE 8000 ---- Three"},
                   {}}),
    NameOfRow{});

}  // namespace
