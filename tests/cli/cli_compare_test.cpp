// rkptool diff, rkptool changes and rkptool patch, run in-process: output, messages,
// exit status, and what is (not) written.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "rkp/listing.h"
#include "rkp/patch.h"
#include "support/game_builder.h"
#include "support/same_bytes.h"
#include "support/temp_folder.h"
#include "support/tool_process.h"

namespace {

namespace fs = std::filesystem;
using tessaly::Bytes;
using namespace tessaly::test;

// Fixture for the diff, changes and patch commands. Each test gets its own temporary folder
// holding an old game and a new game, written there before the test body runs; the new game
// differs from the old in one code word and one image byte.
class RkptoolCompare : public ::testing::Test {
protected:
    // The folder is named after the running test, so no two tests share files.
    tessaly::test::TempFolder folder{std::string("compare-") +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    // Declared after folder, so folder is built first and its path is ready here; swapping these
    // two members would read a path that is not yet set.
    const fs::path dir = folder.path;
    void SetUp() override {
        GameSpec g;
        g.name = "CLI";
        g.code = {0x4002, 0x8000, 0x1FFE};
        g.segments = {Sequence(100)};
        oldGame = BuildGame(g);
        // The new game is copied from the old one and then edited, so the two files differ only in
        // the two bytes changed below.
        newGame = oldGame;
        newGame[0xA3] = 0x01;    // ADD r0,r0 -> ADD r0,r1
        // 0xA6 + 5 is 0xAB, the offset that the diff text and the JSON in the tests below expect
        // for this byte.
        newGame[0xA6 + 5] ^= 1;  // pixel 2 of the first screen image
        Put("old.rkp", oldGame);
        Put("new.rkp", newGame);
    }

    // The full path of a file in the test folder, in the same form the tool's arguments and
    // messages use.
    std::string P(const std::string& name) const { return (dir / name).string(); }
    void Put(const std::string& name, const Bytes& bytes) { WriteFile(dir / name, bytes); }
    void PutText(const std::string& name, const std::string& text) { Put(name, Bytes(text.begin(), text.end())); }
    Bytes Get(const std::string& name) const { return ReadFileBytes(dir / name); }
    // Runs the tool inside this process and collects its status, standard output and standard
    // error.
    ToolRun Tool(const std::vector<std::string>& args) { return RunRkptoolInProcess(args); }

    Bytes oldGame, newGame;
};

// Trouble (status 2, a file that cannot be read) is in the fault table of
// every command, tests/cli/cli_batch_test.cpp.
TEST_F(RkptoolCompare, DiffExitStatusSaysSameOrDifferent) {
    // Identical inputs give status 0 and nothing on standard output.
    ToolRun same = Tool({"diff", P("old.rkp"), P("old.rkp")});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, "");
    // The changed code word is shown as disassembled text with its word before and after; the
    // image byte is shown as a pixel range and a byte range.
    ToolRun differ = Tool({"diff", P("old.rkp"), P("new.rkp")});
    EXPECT_EQ(differ.status, 1);
    EXPECT_NE(differ.out.find("\ncode 0001: ADD     r0,r0 (8000) -> ADD     r0,r1 (8001)\n"), std::string::npos)
        << differ.out;
    EXPECT_NE(
        differ.out.find("\nscreen image 1: 1 byte(s) differ; pixels x 2-2, y 0-0\n  0000ABH-0000ABH (1 byte(s))\n"),
        std::string::npos)
        << differ.out;
}

TEST_F(RkptoolCompare, DiffOfANonGameComparesBytesWithANote) {
    Put("text.txt", Bytes{'h', 'i'});
    // A file that is not a game is still compared, byte by byte, and a difference still gives
    // status 1.
    ToolRun r = Tool({"diff", P("old.rkp"), P("text.txt")});
    EXPECT_EQ(r.status, 1);
    // The note on standard error names the file that is not a game; standard output carries a note
    // of its own.
    EXPECT_EQ(r.err, "rkptool: " + P("text.txt") + ": note: not a game file; compared as plain bytes\n");
    EXPECT_NE(r.out.find("note: not both are games; compared as plain bytes"), std::string::npos);
}

TEST_F(RkptoolCompare, DiffJsonIsOneDocumentForScripts) {
    ToolRun r = Tool({"diff", "--json", P("old.rkp"), P("new.rkp")});
    EXPECT_EQ(r.status, 1);
    // parse throws on anything but a single JSON document, so any extra text on standard output
    // fails the test.
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["identical"], false);
    EXPECT_EQ(j["as_games"], true);
    ASSERT_EQ(j["code"].size(), 1u);
    // Here the word address is a number, while the changes command's JSON gives it as the text
    // "0001".
    EXPECT_EQ(j["code"][0]["word_address"], 1);
    EXPECT_EQ(j["code"][0]["new"]["word"], "8001");
    EXPECT_EQ(j["code"][0]["new"]["text"], "ADD     r0,r1");
    ASSERT_EQ(j["regions"].size(), 1u);
    EXPECT_EQ(j["regions"][0]["name"], "screen image 1");
    EXPECT_EQ(j["regions"][0]["pixels"]["left"], 2);
    EXPECT_EQ(j["regions"][0]["ranges"][0]["new_offset"], 0xAB);
    // This pair has no code tail entry, so the key is present but null.
    EXPECT_TRUE(j["code_tail"].is_null());

    ToolRun same = Tool({"diff", "--json", P("old.rkp"), P("old.rkp")});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(nlohmann::json::parse(same.out)["identical"], true);
}

TEST_F(RkptoolCompare, PatchMakeApplyGivesTheNewGameInBothFormats) {
    // Each name makes its own patch; "change.BPS" checks that the format is taken from the
    // extension whatever its case.
    for (const std::string name : {"change.bps", "change.ips", "change.BPS"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Tool({"patch", "make", P("old.rkp"), P("new.rkp"), "-o", P(name)}).status, 0);
        ToolRun apply = Tool({"patch", "apply", P("old.rkp"), P(name), "-o", P("out.rkp")});
        EXPECT_EQ(apply.status, 0);
        // Applying the patch must give back the new game byte for byte, whatever the format.
        tessaly::test::ExpectSameBytes(newGame, Get("out.rkp"));
        // Only the IPS patch draws a note; a BPS patch applies without a message.
        const bool unchecked = name == "change.ips";
        EXPECT_EQ(apply.err, unchecked
                                 ? "rkptool: " + P(name) +
                                       ": note: IPS patches carry no checksums: neither the original nor the result "
                                       "could be checked\n"
                                 : "");
        // Removed so that the next name cannot pass on the output of the one before it.
        fs::remove(dir / "out.rkp");
    }
}

TEST_F(RkptoolCompare, PatchFormatFollowsTheOptionOverTheName) {
    // --format ips takes precedence over the .bps name.
    ASSERT_EQ(Tool({"patch", "make", P("old.rkp"), P("new.rkp"), "--format", "ips", "-o", P("change.bps")}).status, 0);
    // An IPS file starts with the text "PATCH", so its first byte is 'P'.
    EXPECT_EQ(Get("change.bps")[0], 'P');
    // With no --format and an extension that names no format, the status is 1 and no file is left
    // behind.
    ToolRun unknown = Tool({"patch", "make", P("old.rkp"), P("new.rkp"), "-o", P("change.txt")});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_FALSE(fs::exists(dir / "change.txt"));
}

TEST_F(RkptoolCompare, PatchApplyRefusesTheWrongOriginalAndWritesNothing) {
    ASSERT_EQ(Tool({"patch", "make", P("old.rkp"), P("new.rkp"), "-o", P("change.bps")}).status, 0);
    // A file already at the output path must come out unchanged when apply refuses.
    Put("out.rkp", Bytes{'k', 'e', 'e', 'p'});
    // The patch was made from old.rkp; new.rkp has another CRC32, so apply must refuse it.
    ToolRun r = Tool({"patch", "apply", P("new.rkp"), P("change.bps"), "-o", P("out.rkp")});
    EXPECT_EQ(r.status, 1);
    char expected[160];
    // Both checksums appear as eight upper-case hex digits; 160 bytes hold the whole message.
    std::snprintf(expected, sizeof expected, "this patch is for a file with CRC32 %08X; this one has %08X\n",
                  tessaly::Crc32(oldGame), tessaly::Crc32(newGame));
    EXPECT_EQ(r.err, "rkptool: " + P("new.rkp") + ": " + expected);
    EXPECT_EQ(Get("out.rkp"), (Bytes{'k', 'e', 'e', 'p'}));
}

TEST_F(RkptoolCompare, ADamagedPatchWritesNothing) {
    ASSERT_EQ(Tool({"patch", "make", P("old.rkp"), P("new.rkp"), "-o", P("change.bps")}).status, 0);
    Bytes patch = Get("change.bps");
    // Flipping one bit of the middle byte damages the patch, and apply must notice this and
    // refuse.
    patch[patch.size() / 2] ^= 0x40;
    Put("damaged.bps", patch);
    ToolRun r = Tool({"patch", "apply", P("old.rkp"), P("damaged.bps"), "-o", P("out.rkp")});
    EXPECT_EQ(r.status, 1);
    // find(':', 9) skips the colon of "rkptool: " and finds the one after the path. The 17
    // characters from there cover ": damaged patch: ", so only the start of the message is
    // compared and the reason after it may vary.
    EXPECT_EQ(r.err.substr(0, r.err.find(':', 9) + 17), "rkptool: " + P("damaged.bps") + ": damaged patch: ");
    EXPECT_FALSE(fs::exists(dir / "out.rkp"));
}

TEST_F(RkptoolCompare, PatchInfoShowsSizesChecksumsAndMetadata) {
    ASSERT_EQ(Tool({"patch", "make", P("old.rkp"), P("new.rkp"), "--metadata", "by Ann", "-o", P("change.bps")}).status,
              0);
    ToolRun r = Tool({"patch", "info", P("change.bps")});
    EXPECT_EQ(r.status, 0);
    char sizes[200];
    // The sizes and CRC32s shown must be those of the old game as source and the new game as
    // target.
    std::snprintf(sizes, sizeof sizes, "Source:        %zu bytes, CRC32 %08X\nTarget:        %zu bytes, CRC32 %08X\n",
                  oldGame.size(), tessaly::Crc32(oldGame), newGame.size(), tessaly::Crc32(newGame));
    EXPECT_NE(r.out.find(sizes), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Metadata:      by Ann\n"), std::string::npos) << r.out;
}

// The listing of the old game with ADD r0,r0 (word 1) made ADD r0,r1.
std::string EditedListing(const Bytes& game) {
    std::string listing = tessaly::BuildListing(game);
    // "=0001]" marks the line of code word 1. The search for the instruction text starts there, so
    // an earlier line with the same text is not edited.
    const std::size_t line = listing.find("=0001]");
    const std::size_t text = listing.find("ADD     r0,r0", line);
    // 13 is the length of "ADD     r0,r0". The new text has the same length, so the columns of the
    // line stay in place.
    listing.replace(text, 13, "ADD     r0,r1");
    return listing;
}

TEST_F(RkptoolCompare, ChangesExitStatusSaysNoneOrSome) {
    PutText("same.lst", tessaly::BuildListing(oldGame));
    PutText("edited.lst", EditedListing(oldGame));
    // The unedited listing of the base has no changes, and the command exits with 0.
    ToolRun none = Tool({"changes", P("same.lst"), "--base", P("old.rkp")});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.out, "0 changes; the base has 0 words that do not come back unchanged from its own listing\n");
    ToolRun some = Tool({"changes", P("edited.lst"), "--base", P("old.rkp")});
    EXPECT_EQ(some.status, 1) << some.err;
    // rfind at position 0 checks that the output starts with this text; the listing line number
    // that follows it is left open.
    EXPECT_EQ(some.out.rfind("C0001  code  code 0001: ADD     r0,r0 (8000) -> ADD     r0,r1 (8001)  (line ", 0), 0u)
        << some.out;

    ToolRun json = Tool({"changes", P("edited.lst"), "--base", P("old.rkp"), "--json"});
    EXPECT_EQ(json.status, 1);
    const auto doc = nlohmann::json::parse(json.out);
    // Zero, as in the text output above.
    EXPECT_EQ(doc["base_words_not_coming_back"], 0);
    ASSERT_EQ(doc["changes"].size(), 1u);
    const auto& change = doc["changes"][0];
    EXPECT_EQ(change["id"], "C0001");
    EXPECT_EQ(change["kind"], "code");
    EXPECT_EQ(change["word_address"], "0001");
    EXPECT_EQ(change["change"], "changed");
    EXPECT_EQ(change["new"][0]["word"], "8001");
    // The change points at the one listing line that was edited.
    EXPECT_EQ(change["lines"].size(), 1u);
}

TEST_F(RkptoolCompare, ChangesRevertWritesTheListingBack) {
    const std::string base = tessaly::BuildListing(oldGame);
    PutText("edited.lst", EditedListing(oldGame));
    // Reverting C0001, the only change, must give back exactly the base listing.
    ToolRun r = Tool({"changes", P("edited.lst"), "--base", P("old.rkp"), "--revert", "C0001", "-o", P("back.lst")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "back.lst"), base);
}

// Trouble is status 2, with nothing written.
struct ChangesTroubleCase {
    const char* name;
    std::vector<std::string> extra;  // after LISTING --base GAME
    bool broken = false;             // the listing does not assemble
    std::string err;                 // the start of standard error
    bool tab = false;                // a tab in the listing: compared as asm reads it, never rewritten
};
// Lets googletest show a case by its name instead of by its bytes.
void PrintTo(const ChangesTroubleCase& c, std::ostream* os) { *os << c.name; }

// Each case runs in the RkptoolCompare fixture, with its games, and receives one
// ChangesTroubleCase.
class RkptoolChangesTrouble : public RkptoolCompare, public ::testing::WithParamInterface<ChangesTroubleCase> {};

TEST_P(RkptoolChangesTrouble, ExitsWithTwoAndWritesNothing) {
    const ChangesTroubleCase& c = GetParam();
    std::string listing = EditedListing(oldGame);
    // "rX" does not assemble, so the listing is broken.
    if (c.broken) listing.replace(listing.find("ADD     r0,r1"), 13, "ADD     r0,rX");
    if (c.tab) listing.replace(listing.find("ADD     r0,r1"), 8, "ADD\t");
    PutText("edited.lst", listing);
    std::vector<std::string> args = {"changes", P("edited.lst"), "--base", P("old.rkp")};
    // "OUT" in a case stands for out.lst in this test's folder, whose path is only known once the
    // fixture has run.
    for (const std::string& a : c.extra) args.push_back(a == "OUT" ? P("out.lst") : a);
    ToolRun r = Tool(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // The case's err must be a prefix of standard error.
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    // No case may create out.lst, whether or not it asked for one.
    EXPECT_FALSE(fs::exists(dir / "out.lst"));
}

// Each instantiated test is named after the case's name field, so a failure names its case.
INSTANTIATE_TEST_SUITE_P(
    Changes, RkptoolChangesTrouble,
    ::testing::Values(
        ChangesTroubleCase{"UnknownId", {"--revert", "C0009", "-o", "OUT"}, false, "rkptool: "},
        ChangesTroubleCase{
            "RevertWithoutOutput", {"--revert", "all"}, false, "rkptool: changes: --revert needs -o NEW_LISTING"},
        ChangesTroubleCase{"OutputWithoutRevert", {"-o", "OUT"}, false, "rkptool: changes: -o is only"},
        ChangesTroubleCase{"ListingDoesNotAssemble", {}, true, "Li:"},
        ChangesTroubleCase{"RevertOfAListingThatDoesNotAssemble", {"--revert", "all", "-o", "OUT"}, true, "Li:"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
