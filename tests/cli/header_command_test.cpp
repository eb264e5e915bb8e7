// rkptool header, run in-process: the table as text and JSON, --check, and
// --set with its refusals and what it writes.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/game_builder.h"
#include "support/same_bytes.h"
#include "support/temp_folder.h"
#include "support/tool_process.h"

namespace {

namespace fs = std::filesystem;
using tessaly::Bytes;
using namespace tessaly::test;

// Fixture with a small game named "OLD NAME": a 2 by 2 pixel screen, two code words and one
// segment. It is written to game.rkp in a folder named after the test.
class RkptoolHeader : public ::testing::Test {
protected:
    TempFolder folder{std::string("header-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    // Set from folder, which is declared first and so is built first.
    const fs::path dir = folder.path;
    void SetUp() override {
        GameSpec g;
        g.name = "OLD NAME";
        g.screenWidth = 2;
        g.screenHeight = 2;
        g.code = {0x8000, 0x8000};
        g.segments = {Sequence(40)};
        game = BuildGame(g);
        Put("game.rkp", game);
    }
    std::string P(const std::string& name) const { return (dir / name).string(); }
    void Put(const std::string& name, const Bytes& bytes) { WriteFile(dir / name, bytes); }
    ToolRun Tool(const std::vector<std::string>& args) { return RunRkptoolInProcess(args); }

    // The game as built, kept so that tests can work out the expected bytes of an edited copy.
    Bytes game;
};

TEST_F(RkptoolHeader, ListsEveryFieldInFixedColumns) {
    ToolRun r = Tool({"header", P("game.rkp")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The first line is the column heading.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1),
              "OFFSET  WIDTH  LABEL                               VALUE  ASM  BYTES\n");
    for (const std::string& part :
         {std::string("\n0008h      32  PROGRAMM-NAME                           -       4F4C44204E414D45") +
              std::string(48, '0') + "\n               the game's name: \"OLD NAME\"\n",
          std::string("\n003Ch       2  SCREEN-WIDTH  (0140H = 320)             2       0200\n"
                      "               screen width in pixels\n"),
          std::string("\n0048h       4  CODE-SIZE (X - A0H / 2)                 2  asm  02000000\n"),
          std::string("\nThe game as a whole:\n  no warning\n")})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
}

TEST_F(RkptoolHeader, CheckCountsFieldWarningsAndWarningsAboutTheGame) {
    struct Case {
        std::string name;
        // Damages a copy of the game before it is checked.
        std::function<void(Bytes&)> damage;
        int status;
        std::string shown;  // a part of the text
    };
    const std::vector<Case> cases = {
        {"clean", [](Bytes&) {}, 0, "  no warning\n"},
        {"code size", [](Bytes& f) { SetPointer(f, tessaly::kPointerCodeSize, 9); }, 1,
         "               warning: CODE-SIZE does not match DATA-OFFSET\n"},
        {"bytes after ROCK", [](Bytes& f) { f.push_back(0); }, 1,
         "The game as a whole:\n  warning: 1 byte(s) follow \"ROCK\" (the listing leaves them out)\n"},
    };
    for (const Case& c : cases) {
        Bytes f = game;
        c.damage(f);
        Put("damaged.rkp", f);
        // With --check, any warning gives status 1.
        ToolRun check = Tool({"header", P("damaged.rkp"), "--check"});
        EXPECT_EQ(check.status, c.status) << c.name;
        EXPECT_NE(check.out.find(c.shown), std::string::npos) << c.name << "\n" << check.out;
        // Without --check, the table is shown and the status is 0 however damaged the game is.
        EXPECT_EQ(Tool({"header", P("damaged.rkp")}).status, 0) << c.name << ": without --check, no verdict";
    }
}

TEST_F(RkptoolHeader, JsonHoldsTheTable) {
    Bytes f = game;
    SetPointer(f, tessaly::kPointerCodeSize, 9);
    Put("damaged.rkp", f);
    ToolRun r = Tool({"header", P("damaged.rkp"), "--json"});
    EXPECT_EQ(r.status, 0);
    const nlohmann::json j = nlohmann::json::parse(r.out);
    // There are 32 fields in file order, with PROGRAMM-NAME at index 1 and CODE-SIZE at index 10.
    ASSERT_EQ(j["fields"].size(), 32u);
    const nlohmann::json& name = j["fields"][1];
    EXPECT_EQ(name["label"], "PROGRAMM-NAME");
    EXPECT_EQ(name["offset"], 8);
    EXPECT_EQ(name["width"], 32);
    // A text field has no number; its content is in "text" instead.
    EXPECT_TRUE(name["value"].is_null());
    EXPECT_EQ(name["text"], "OLD NAME");
    EXPECT_EQ(name["computed"], false);
    EXPECT_EQ(name["state"], "ok");
    const nlohmann::json& size = j["fields"][10];
    EXPECT_EQ(size["label"], "CODE-SIZE (X - A0H / 2)");
    EXPECT_EQ(size["bytes"], "09000000");
    EXPECT_EQ(size["value"], 9);
    EXPECT_EQ(size["computed"], true);
    EXPECT_EQ(size["computed_by"], "asm counts the code words and writes their number here");
    EXPECT_EQ(size["state"], "CODE-SIZE does not match DATA-OFFSET");
    // The damage touches one field only, so the game warnings list is empty while warning_count is
    // 1.
    EXPECT_EQ(j["game_warnings"], nlohmann::json::array());
    EXPECT_EQ(j["warning_count"], 1);
}

TEST_F(RkptoolHeader, RenamingChangesOnlyTheName) {
    // Without -o, --set only shows the change. "NEU €" is encoded in Windows-1252, where € is byte
    // 80. Its five bytes make 10 hex digits, and 54 zeros fill the rest of the 32-byte field.
    ToolRun dry = Tool({"header", P("game.rkp"), "--set", "programm-name=NEU \xE2\x82\xAC"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, "PROGRAMM-NAME (0008h, 32 bytes): 4F4C44204E414D45" + std::string(48, '0') + " -> 4E45552080" +
                           std::string(54, '0') + "\ndry run: nothing written (-o OUT writes the game)\n");
    EXPECT_FALSE(fs::exists(dir / "new.rkp"));

    // The label is matched regardless of case: "programm-name" above, upper case here.
    ToolRun r = Tool({"header", P("game.rkp"), "--set", "PROGRAMM-NAME=NEU \xE2\x82\xAC", "-o", P("new.rkp")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("written: " + P("new.rkp") + "\n"), std::string::npos);
    Bytes expected = game;
    const Bytes name = {'N', 'E', 'U', ' ', 0x80, 0, 0, 0};
    // The three zeros after the five new bytes clear the rest of "OLD NAME"; the field past its
    // first eight bytes was already zero.
    std::copy(name.begin(), name.end(), expected.begin() + 8);
    ExpectSameBytes(expected, ReadFileBytes(dir / "new.rkp"));

    // diff sees one field changed and nothing else.
    ToolRun diff = Tool({"diff", P("game.rkp"), P("new.rkp")});
    EXPECT_EQ(diff.status, 1);
    // diff starts with the two paths on --- and +++ lines.
    const std::string head = "--- " + P("game.rkp") + "\n+++ " + P("new.rkp") + "\n";
    ASSERT_EQ(diff.out.substr(0, head.size()), head);
    const std::string rest = diff.out.substr(head.size());
    EXPECT_EQ(rest.rfind("header PROGRAMM-NAME: \"OLD NAME\" -> \"NEU ", 0), 0u) << rest;
    // After those two lines comes exactly one line: the changed name.
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1) << rest;
}

TEST_F(RkptoolHeader, SeveralSettingsAndTheGameOnStandardOutput) {
    // One --set takes several settings. A field may be named by its label or by its hex offset
    // (0x3E), a value may be written in hex, and "-o -" sends the game to standard output.
    ToolRun r = Tool({"header", P("game.rkp"), "--set", "screen-width=0x140", "0x3E=240", "-o", "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    Bytes expected = game;
    // 0x140 is 320, stored as the bytes 40 01; 240 is stored as F0 00, matching the messages
    // below.
    PutLe16(expected, 0x3C, 320);
    PutLe16(expected, 0x3E, 240);
    ExpectSameBytes(std::string(expected.begin(), expected.end()), r.out);
    // With the game on standard output, the report of changes goes to standard error.
    EXPECT_EQ(r.err,
              "SCREEN-WIDTH (003Ch, 2 bytes): 0200 -> 4001\nSCREEN-HEIGHT (003Eh, 2 bytes): 0200 -> F000\n"
              "written to standard output\n");
}

// A refusal names the setting and the reason; nothing is written, not even
// the settings that were fine.
TEST_F(RkptoolHeader, RefusalsWriteNothing) {
    struct Case {
        std::vector<std::string> settings;
        std::string reason;
    };
    // Computed fields are refused whether named by label or by offset. DATA-SEG also names 14
    // fields, so its name alone cannot pick one, while 0x64 does. The last two cases put a valid
    // setting first.
    const std::vector<Case> cases = {
        {{"CODE-SIZE=3"}, "--set CODE-SIZE=3: CODE-SIZE is not set by hand: asm counts the code words"},
        {{"0x64=0"}, "--set 0x64=0: DATA-SEG (LD 2112 + LD 2113) is not set by hand"},
        {{"DATA-SEG=1"}, "--set DATA-SEG=1: 'DATA-SEG' names 14 fields"},
        {{"ICON-ADRESSE=0"}, "ICON-ADRESSE is not set by hand"},
        {{"POSITION_TEXT_'ROCK'=1"}, "POSITION_TEXT_'ROCK' is not set by hand"},
        {{"SCREEN-WIDTH=65536"}, "'65536' does not fit SCREEN-WIDTH, which holds two bytes (0 to 65535)"},
        {{"PROGRAMM-NAME=" + std::string(33, 'N')}, "PROGRAMM-NAME holds at most 32"},
        {{"PROGRAMM-NAME=\xE2\x86\x92"}, "which Windows-1252 has no byte for"},
        {{"NAME=X"}, "--set NAME=X: no header field is called 'NAME'"},
        {{"SCREEN-WIDTH=1", "SCREEN-HEIGHT=x"}, "--set SCREEN-HEIGHT=x: 'x' for SCREEN-HEIGHT is not a number"},
        {{"SCREEN-WIDTH=1", "screen-width=2"}, "--set screen-width=2: SCREEN-WIDTH is set twice"},
    };
    // Every case runs with -o, so any partial write would leave out.rkp behind.
    for (const Case& c : cases) {
        std::vector<std::string> args = {"header", P("game.rkp"), "--set"};
        args.insert(args.end(), c.settings.begin(), c.settings.end());
        args.insert(args.end(), {"-o", P("out.rkp")});
        ToolRun r = Tool(args);
        EXPECT_EQ(r.status, 1) << c.reason;
        // The message starts with the game's path and then the setting it refuses.
        EXPECT_EQ(r.err.rfind("rkptool: " + P("game.rkp") + ": --set ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        // Even where the first setting is valid, nothing at all is set or written.
        EXPECT_NE(r.err.find("nothing set, nothing written\n"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(dir / "out.rkp")) << c.reason;
    }
}

TEST_F(RkptoolHeader, OptionsThatDoNotGoTogether) {
    ToolRun output = Tool({"header", P("game.rkp"), "-o", P("out.rkp")});
    EXPECT_EQ(output.status, 2);
    // -o without --set is a usage error, with status 2.
    EXPECT_EQ(output.err, "rkptool: header: -o is only for --set\n");
    ToolRun check = Tool({"header", P("game.rkp"), "--check", "--set", "SCREEN-WIDTH=1"});
    EXPECT_EQ(check.status, 2);
    EXPECT_EQ(check.err, "rkptool: header: --check and --set go in separate calls\n");
    EXPECT_FALSE(fs::exists(dir / "out.rkp"));
}

}  // namespace
