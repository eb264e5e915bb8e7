// rkptool notes, run in-process: each note where it stands with the
// instruction there, what cannot be placed or read, the label files written
// and merged back, and the exit status of each outcome. The file faults of
// these commands are in the one table of tests/cli/cli_batch_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "io/text_format.h"
#include "rkp/listing.h"
#include "rkp/notes_file.h"
#include "support/game_builder.h"
#include "support/game_fixtures.h"
#include "support/same_bytes.h"
#include "support/table_rows.h"
#include "support/temp_folder.h"
#include "support/tool_process.h"

namespace {

namespace fs = std::filesystem;
using namespace tessaly;
using namespace tessaly::test;

// Code A0h-A7h: BZ +2, ADD, CALL -2, ADD; screen image 1 at 1CD2h (7378),
// data segment 2 at 1D9Ah (7578).
Bytes NotedGame() { return BuildGame(ComparedGameSpec()); }

// A notes file's text: the first line, a base, the records.
std::string NotesText(const std::optional<NotesBase>& base, const std::string& records) {
    // The first line always opens the text; the base line comes only when a base is given, so a
    // call with no base yields a notes file whose records follow the first line directly.
    std::string text = std::string(kNotesFirstLine) + "\n";
    // The base line carries the size in decimal and the CRC32 as eight upper-case hex digits:
    // NotesBase{"old.rkp", 8, 0x12345678} gives "base 8 12345678 old.rkp".
    if (base)
        text += Format("base %llu %08X ", static_cast<unsigned long long>(base->size), base->crc32) + base->name + "\n";
    return text + records;
}

// Each code record gives a word address, then three code words: the word before, the word at and
// the word after it ("----" where none lies before word 0000). With the code BZ, ADD, CALL, ADD,
// that is 4002 8000 1FFE 8000, so Loop at 0002 reads 8000 1FFE 8000. A data record names a region
// and a byte offset into it.
constexpr char kPlacedRecords[] =
    "name 0000 ---- 4002 8000 Start\n"
    "comment 0000 ---- 4002 8000 skips the add, then calls\n"
    "name 0002 8000 1FFE 8000 Loop\n"
    "data data segment 2 +0003 the table\n";

// Each test gets a folder of its own named after the test, with the noted game written there as
// game.rkp before it runs.
class RkptoolNotes : public ::testing::Test {
protected:
    TempFolder folder{std::string("notes-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    const fs::path dir = folder.path;
    // The fixture keeps the game's bytes so that BaseOf can give the size and CRC32 that a notes
    // file written for this game must carry.
    const Bytes game = NotedGame();
    std::string gamePath;

    void SetUp() override {
        gamePath = P("game.rkp");
        WriteFile(gamePath, game);
    }
    std::string P(const std::string& name) const { return (dir / name).string(); }
    void Put(const std::string& name, const std::string& text) {
        WriteFile(dir / name, Bytes(text.begin(), text.end()));
    }
    std::string Get(const std::string& name) const { return ReadFile(dir / name); }
    // The notes always carry this game's base, so show, export and import find it unchanged and
    // print no base note.
    void PutNotes(const std::string& records) { Put("game.rkp.notes", NotesText(BaseOf("game.rkp", game), records)); }
    // The tool runs in-process; the status and both streams come back in the ToolRun.
    static ToolRun Tool(const std::vector<std::string>& args) { return RunRkptoolInProcess(args); }
};

// Code begins at file offset 160 (A0h), and each word address takes two bytes, so word 0002 stands
// at 160 + 2 * 2 = 164. The data comment has no word address; its offset is data segment 2's 7578
// plus 3, which is 7581.
TEST_F(RkptoolNotes, ShowListsEachNoteWithTheInstructionWhereItStands) {
    PutNotes(kPlacedRecords);
    const ToolRun r = Tool({"notes", "show", gamePath});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "0000       160  name          BZ      LB:0002 (+0002)         Start\n"
              "0000       160  comment       BZ      LB:0002 (+0002)         skips the add, then calls\n"
              "0002       164  name          CALL    LB:0000 (-0002)         Loop\n"
              "----      7581  data comment  data segment 2 +0003            the table\n");
}

// Missing notes are no failure: the text and the JSON forms both say so with status 0, and showing
// never creates the notes file.
TEST_F(RkptoolNotes, ShowWithoutNotesSaysSo) {
    ToolRun r = Tool({"notes", "show", gamePath});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "no notes beside " + gamePath + "\n");
    EXPECT_EQ(r.err, "");
    r = Tool({"notes", "show", "--json", gamePath});
    EXPECT_EQ(r.status, 0);
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["notes_found"], false);
    EXPECT_EQ(doc["base_differs"], false);
    EXPECT_EQ(doc["notes"], nlohmann::json::array());
    EXPECT_FALSE(fs::exists(dir / "game.rkp.notes"));
}

// Notes written for another version: said once, a moved note says where it
// was recorded, an unplaced one why, a damaged line its number and reason.
TEST_F(RkptoolNotes, ShowOfNotesForAnotherVersionTellsWhatMovedWhatIsLostAndWhatIsDamaged) {
    Put("game.rkp.notes", NotesText(NotesBase{"old.rkp", 8, 0x12345678},
                                    "name 0002 4002 8000 1FFE Moved\n"
                                    "name 0003 1111 2222 3333 Lost\n"
                                    "name 0001 4002 8000 1FFE 9bad\n"));
    const ToolRun r = Tool({"notes", "show", gamePath});
    // A note that cannot be placed, or a damaged line, gives status 1 even though everything else
    // was shown.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1),
              "0001       162  name          ADD     r0,r0                   Moved  (recorded at 0002)\n");
    EXPECT_NE(r.out.find("not placed:\n  name 0003 Lost: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("lines kept as they stand:\n  line 5: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(": name 0001 4002 8000 1FFE 9bad\n"), std::string::npos) << r.out;
    // The differing base is told on one line of standard error. rfind at position 0 checks only
    // how that line starts, because the rest holds this game's size and CRC32.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("rkptool: " + gamePath +
                              ".notes: note: the notes were written for old.rkp of 8 bytes, "
                              "CRC32 12345678; this file is ",
                          0),
              0u)
        << r.err;
}

TEST_F(RkptoolNotes, ShowJsonHoldsEveryNoteTheUnplacedAndTheDamaged) {
    PutNotes(std::string(kPlacedRecords) + "name 0010 1111 2222 3333 Lost\nname 0003 ---- ---- ---- 0bad\n");
    const ToolRun r = Tool({"notes", "show", gamePath, "--json"});
    EXPECT_EQ(r.status, 1);
    // A status of 1 with an empty standard error shows that unplaced and damaged notes are
    // reported only in the JSON.
    EXPECT_EQ(r.err, "");  // the base is the same
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["file"], gamePath);
    EXPECT_EQ(doc["notes_file"], gamePath + ".notes");
    EXPECT_EQ(doc["base_differs"], false);
    ASSERT_EQ(doc["notes"].size(), 4u);
    // A note that did not move still carries its recorded word address, which is then the same as
    // its word address.
    EXPECT_EQ(doc["notes"][2], (nlohmann::json{{"word_address", "0002"},
                                               {"offset", 164},
                                               {"kind", "name"},
                                               {"text", "Loop"},
                                               {"instruction", "CALL    LB:0000 (-0002)"},
                                               {"moved", false},
                                               {"recorded_word_address", "0002"}}));
    // A data comment has a null word address, and it gives a region and an offset in place of an
    // instruction.
    EXPECT_EQ(doc["notes"][3], (nlohmann::json{{"word_address", nullptr},
                                               {"offset", 7581},
                                               {"kind", "data comment"},
                                               {"text", "the table"},
                                               {"region", "data segment 2"},
                                               {"region_offset", 3}}));
    ASSERT_EQ(doc["unplaced"].size(), 1u);
    EXPECT_EQ(doc["unplaced"][0]["word_address"], "0010");
    EXPECT_EQ(doc["unplaced"][0]["text"], "Lost");
    EXPECT_FALSE(doc["unplaced"][0]["why"].get<std::string>().empty());
    ASSERT_EQ(doc["damaged"].size(), 1u);
    EXPECT_EQ(doc["damaged"][0]["line"], 8);
    EXPECT_EQ(doc["damaged"][0]["text"], "name 0003 ---- ---- ---- 0bad");
    EXPECT_EQ(doc["unknown"], nlohmann::json::array());
}

// A listing's notes stand over the game it compiles to, errors or not.
TEST_F(RkptoolNotes, ListingNotesStandOverWhatItCompilesTo) {
    // The error line goes in right after the listing's first line. The test expects Loop still at
    // word 0002 and a base equal to the game's, so that line adds no code word.
    std::string listing = BuildListing(game);
    listing.insert(listing.find("\r\n") + 2, "        ADD r0, r1\r\n");  // an error line; the rest still compiles
    Put("game.lst", listing);
    Put("labels.sym", "00:0002 Loop\n");
    // Importing beside a listing writes game.lst.notes, and the base is what the listing compiles
    // to.
    ToolRun r = Tool({"notes", "import", P("game.lst"), P("labels.sym")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("does not compile cleanly"), std::string::npos) << r.err;
    const NotesFile notes = ReadNotes(Get("game.lst.notes"));
    ASSERT_TRUE(notes.base.has_value());
    // The base takes the listing's name but the size and CRC32 of the game compiled from it.
    EXPECT_EQ(*notes.base, BaseOf("game.lst", game));  // the listing compiles back to the game
    r = Tool({"notes", "show", P("game.lst")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "0002       164  name          CALL    LB:0000 (-0002)         Loop\n");
}

TEST_F(RkptoolNotes, ExportGoesToStandardOutputOrAFileAndLeavesOutWhatStandsNowhere) {
    // In mlb, addresses are file offsets in hex (160 = 00A0, 164 = 00A4, 7581 = 1D9D). A name and
    // a comment at one place share a line, and a data comment has an empty name. Lost stands
    // nowhere, so it is left out with status 1.
    PutNotes(std::string(kPlacedRecords) + "name 0010 1111 2222 3333 Lost\n");
    ToolRun r = Tool({"notes", "export", gamePath, "--format", "mlb"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "P:00A0:Start:skips the add, then calls\nP:00A4:Loop\nP:1D9D::the table\n");
    EXPECT_EQ(r.err, "rkptool: " + gamePath +
                         ".notes: 1 note(s) left out: they stand nowhere in this file (rkptool notes show says why)\n");
    // The format name is matched without regard to case, and "-o -" means standard output.
    EXPECT_EQ(Tool({"notes", "export", gamePath, "--format", "MLB", "-o", "-"}).out, r.out);
    // Written to a file, the export leaves standard output empty and still gives status 1 for the
    // note it left out.
    const ToolRun toFile = Tool({"notes", "export", gamePath, "--format", "mlb", "-o", P("out.mlb")});
    EXPECT_EQ(toFile.status, 1);
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(Get("out.mlb"), r.out);
}

// sym takes word addresses and names only. The Start comment and the data comment are both dropped
// with a note, and dropping them alone gives status 0.
TEST_F(RkptoolNotes, ExportToSymSaysTheCommentsAreLeftOut) {
    PutNotes(kPlacedRecords);
    const ToolRun r = Tool({"notes", "export", gamePath, "--format", "sym"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "00:0000 Start\n00:0002 Loop\n");
    EXPECT_EQ(r.err, "rkptool: " + gamePath + ".notes: note: 2 comment(s) left out: sym holds names only\n");
}

// The code is four words, 0000 to 0003, so 0009 is refused, and so is a name beginning with '1'.
// Each refusal names the source line, and any refusal gives status 1. The two records taken get
// their three code words from the game.
TEST_F(RkptoolNotes, ImportCreatesTheNotesWithTheirBaseAndNamesEachRefusedLine) {
    Put("labels.sym", "00:0000 Start\n00:0009 Far\n00:0002 1bad\n00:0002 Loop\n");
    const ToolRun r = Tool({"notes", "import", gamePath, P("labels.sym")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, P("labels.sym") + ":2: word address 0009 lies outside the code (4 words)\n" + P("labels.sym") +
                         ":3: a name starts with a letter or '_', not '1'\n");
    EXPECT_EQ(r.out, "2 record(s) taken, 2 line(s) refused; written to " + gamePath + ".notes\n");
    EXPECT_EQ(Get("game.rkp.notes"), NotesText(BaseOf("game.rkp", game),
                                               "name 0000 ---- 4002 8000 Start\n"
                                               "name 0002 8000 1FFE 8000 Loop\n"));
}

// A name and a comment in one CSV row make two records. The existing notes' damaged line is kept
// and goes after the records, and a merge with nothing refused gives status 0.
TEST_F(RkptoolNotes, ImportKeepsTheDamagedLinesOfTheNotesItMergesInto) {
    PutNotes("name 0000 ---- 4002 8000 Start\nname 0001 ---- ---- ---- 1bad\n");
    Put("labels.csv", "word_address,file_offset,name,comment\n0002,,Loop,calls back\n");
    const ToolRun r = Tool({"notes", "import", gamePath, P("labels.csv")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2 record(s) taken, 0 line(s) refused; merged into " + gamePath + ".notes\n");
    EXPECT_EQ(Get("game.rkp.notes"), NotesText(BaseOf("game.rkp", game),
                                               "name 0000 ---- 4002 8000 Start\n"
                                               "name 0002 8000 1FFE 8000 Loop\n"
                                               "comment 0002 8000 1FFE 8000 calls back\n"
                                               "name 0001 ---- ---- ---- 1bad\n"));
}

// Only P: lines are taken from mlb, so the R: line is refused. When no record is taken, no notes
// file is created.
TEST_F(RkptoolNotes, ImportThatTakesNothingWritesNothing) {
    Put("labels.mlb", "R:0000:Ram\n");
    const ToolRun r = Tool({"notes", "import", gamePath, P("labels.mlb")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "0 record(s) taken, 1 line(s) refused; " + gamePath + ".notes left as it was\n");
    EXPECT_FALSE(fs::exists(dir / "game.rkp.notes"));
}

// Only the .sym, .mlb and .csv endings name a format. An unknown ending, or an unknown --format
// such as txt, is a usage error with status 2.
TEST_F(RkptoolNotes, ImportTellsTheFormatByTheNameUnlessGiven) {
    Put("labels.txt", "00:0002 Loop\n");
    ToolRun r = Tool({"notes", "import", gamePath, P("labels.txt")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "rkptool: " + P("labels.txt") +
                         ": cannot tell the format from the name: end it in .sym, .mlb or .csv, or give --format\n");
    EXPECT_EQ(Tool({"notes", "import", gamePath, P("labels.txt"), "--format", "txt"}).status, 2);
    r = Tool({"notes", "import", gamePath, P("labels.txt"), "--format", "sym"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Tool({"notes", "export", gamePath, "--format", "sym"}).out, "00:0002 Loop\n");
}

// What cannot be read at all stops the command with status 2, and nothing
// is written.
TEST_F(RkptoolNotes, NotesThatCannotBeReadAreTrouble) {
    // A folder at the notes path stops show, export and import alike with status 2 and nothing on
    // standard output.
    Put("labels.sym", "00:0002 Loop\n");
    fs::create_directory(dir / "game.rkp.notes");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"notes", "show", gamePath},
                                                 {"notes", "export", gamePath, "--format", "csv"},
                                                 {"notes", "import", gamePath, P("labels.sym")}}) {
        const ToolRun r = Tool(args);
        EXPECT_EQ(r.status, 2) << args[1];
        EXPECT_EQ(r.out, "") << args[1];
        EXPECT_EQ(r.err, "rkptool: " + gamePath + ".notes: cannot read the notes file: it is a folder\n") << args[1];
    }
    fs::remove(dir / "game.rkp.notes");
    PutNotes("");
    // One byte past kLargestNotesFile is enough to be refused whole.
    fs::resize_file(dir / "game.rkp.notes", kLargestNotesFile + 1);
    const ToolRun large = Tool({"notes", "show", gamePath});
    EXPECT_EQ(large.status, 2);
    EXPECT_NE(large.err.find("notes files are read up to 16 MiB"), std::string::npos) << large.err;
    // A source file to import is held to the same 16 MiB limit as a notes file.
    fs::resize_file(dir / "labels.sym", kLargestNotesFile + 1);
    const ToolRun source = Tool({"notes", "import", gamePath, P("labels.sym")});
    EXPECT_EQ(source.status, 2);
    EXPECT_EQ(source.err,
              "rkptool: " + P("labels.sym") + ": larger than 16 MiB, the largest notes file; nothing imported\n");
}

// A missing subcommand, game, format or source, or a format that is not a notes format, each gives
// status 2 with a message starting "rkptool: ".
TEST_F(RkptoolNotes, UsageErrors) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"notes"},
                                                 {"notes", "show"},
                                                 {"notes", "export", gamePath},
                                                 {"notes", "export", gamePath, "--format", "ips"},
                                                 {"notes", "import", gamePath}}) {
        const ToolRun r = Tool(args);
        EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
        EXPECT_EQ(r.err.rfind("rkptool: ", 0), 0u) << r.err;
    }
}

// Notes are kept outside the listing so that no listing byte changes for them.
TEST_F(RkptoolNotes, DisasmIsTheSameWithNotesBeside) {
    // Notes beside the game must leave disasm's output the same, both with and without them and
    // compared with BuildListing.
    const std::string without = Tool({"disasm", gamePath}).out;
    PutNotes(kPlacedRecords);
    const ToolRun with = Tool({"disasm", gamePath});
    EXPECT_EQ(with.status, 0);
    EXPECT_EQ(with.err, "");
    ExpectSameText(without, with.out);
    ExpectSameText(BuildListing(game), with.out);

    // A listing written to a file takes the notes beside it, as they stand,
    // so that it opens with them; the listing's bytes are the same.
    const ToolRun toFile = Tool({"disasm", gamePath, "-o", P("game.lst")});
    EXPECT_EQ(toFile.status, 0) << toFile.err;
    ExpectSameText(BuildListing(game), Get("game.lst"));
    EXPECT_EQ(Get("game.lst.notes"), Get("game.rkp.notes"));
    const ToolRun shown = Tool({"notes", "show", P("game.lst")});
    EXPECT_EQ(shown.status, 0) << shown.err;
}

// Through the command: an export imported beside another copy of the game
// exports the same again.
class RkptoolNotesRoundTrip : public RkptoolNotes, public ::testing::WithParamInterface<std::string> {};

// The comma, quotes and colon in the comment test each format's quoting. The copy has the same
// bytes, so every note is placed again and the second export must match the first.
TEST_P(RkptoolNotesRoundTrip, ExportImportExportGivesTheSameFile) {
    PutNotes(std::string(kPlacedRecords) + "comment 0003 1FFE 8000 ---- last, \"quoted\": word\n" +
             "data screen image 1 +0000 first pixel\n");
    const std::string format = GetParam();
    const ToolRun first = Tool({"notes", "export", gamePath, "--format", format, "-o", P("labels." + format)});
    EXPECT_EQ(first.status, 0) << first.err;
    WriteFile(dir / "copy.rkp", game);
    const ToolRun import = Tool({"notes", "import", P("copy.rkp"), P("labels." + format)});
    EXPECT_EQ(import.status, 0) << import.err;
    EXPECT_EQ(Tool({"notes", "export", P("copy.rkp"), "--format", format}).out, Get("labels." + format));
}

// Each of the three formats is run as its own test.
INSTANTIATE_TEST_SUITE_P(Formats, RkptoolNotesRoundTrip, ::testing::Values("sym", "mlb", "csv"));

}  // namespace
