// rkptool as a user runs it: output bytes, messages and exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "asm/assembler.h"
#include "io/file_io.h"
#include "support/game_builder.h"
#include "support/game_fixtures.h"
#include "support/same_bytes.h"
#include "support/temp_folder.h"
#include "support/tool_process.h"

namespace {

namespace fs = std::filesystem;

using tessaly::test::ToolRun;

// Fixture that runs the built rkptool program from its own temporary folder and checks its output,
// messages and exit status.
class Rkptool : public ::testing::Test {
protected:
    tessaly::test::TempFolder folder{std::string("test-") +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    // Initialized from folder, so folder has to stay declared first.
    const fs::path dir = folder.path;

    static std::string Slurp(const fs::path& p) { return tessaly::test::ReadFile(p); }

    // This starts the program found at TESSALY_RKPTOOL and passes dir to RunProgram along with the
    // arguments; the other test files run the tool in-process instead.
    ToolRun Tool(const std::vector<std::string>& args) { return tessaly::test::RunProgram(TESSALY_RKPTOOL, dir, args); }
    std::string P(const std::string& name) const { return (dir / name).string(); }

    // Binary mode writes the bytes exactly as given, so CR LF and LF line ends reach the tool
    // unchanged.
    void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
};

TEST_F(Rkptool, OpcodesListEveryLegalTextWithCrLf) {
    ToolRun r = Tool({"opcodes"});
    ASSERT_EQ(r.status, 0);
    // 1732544 bytes is 54142 lines of 32 bytes, the width of the first and the last line, each
    // ending in CR LF.
    EXPECT_EQ(r.out.size(), 1732544u);
    EXPECT_EQ(r.out.substr(0, 32), "ABS     r0,r0             8C00\r\n");
    EXPECT_EQ(r.out.substr(r.out.size() - 32), "XOR.e   r9.e,r8.e         9A98\r\n");
}

TEST_F(Rkptool, OpcodesByWordKeepTrailingBlanks) {
    ToolRun r = Tool({"opcodes", "--by-word"});
    ASSERT_EQ(r.status, 0);
    // There is one line for each of the 65536 16-bit words.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 65536);
    EXPECT_EQ(r.out.substr(0, 29), "0000 BR      LB:     (+0000)\n");
    // The blanks before the newline are part of the expected text and must not be trimmed.
    EXPECT_NE(r.out.find("\nACCF BITC    %vitr,#0FH     \n"), std::string::npos);
    EXPECT_NE(r.out.find("\nFFFF NOP   (->ILLEGALER COMMAND!!) \n"), std::string::npos);
}

TEST_F(Rkptool, UsageErrorsExitWithTwo) {
    // The cases are no command, an unknown command, an unknown option, and disasm or asm without a
    // file.
    const std::vector<std::vector<std::string>> usages = {
        {}, {"frobnicate"}, {"opcodes", "--nope"}, {"disasm"}, {"asm"}};
    for (const std::vector<std::string>& args : usages) {
        const std::string shown = ::testing::PrintToString(args);
        ToolRun r = Tool(args);
        EXPECT_EQ(r.status, 2) << shown;
        // Each misuse prints exactly one line, and that line starts with "rkptool: ".
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << shown << ": " << r.err;
        EXPECT_EQ(r.err.rfind("rkptool: ", 0), 0u) << r.err;
    }
    // Asking for the version or for help is not a usage error.
    EXPECT_EQ(Tool({"--version"}).status, 0);
    EXPECT_EQ(Tool({"--help"}).status, 0);
}

TEST_F(Rkptool, DemoGameDisassemblesAssemblesAndVerifies) {
    ToolRun d = Tool({"disasm", TESSALY_DEMO_GAME, "-o", P("demo.lst")});
    ASSERT_EQ(d.status, 0) << d.err;
    std::string listing = Slurp(dir / "demo.lst");
    EXPECT_EQ(listing.rfind("00000000 = 000000] =DATA]", 0), 0u);
    // Without -o, the listing goes to standard output with the same text as the file.
    tessaly::test::ExpectSameText(listing, Tool({"disasm", TESSALY_DEMO_GAME}).out);

    ToolRun a = Tool({"asm", P("demo.lst"), "-o", P("back.rkp")});
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.err, "Programm erfolgreich compiliert und gespeichert!\n");
    // Reassembling the listing gives a file of the same size as the demo.
    EXPECT_EQ(Slurp(dir / "back.rkp").size(), Slurp(TESSALY_DEMO_GAME).size());

    ToolRun v = Tool({"verify", TESSALY_DEMO_GAME});
    EXPECT_EQ(v.status, 1);  // the demo carries illegal words on purpose
    EXPECT_NE(v.out.find("came back as CF00 (illegal word"), std::string::npos) << v.out;

    ToolRun i = Tool({"info", TESSALY_DEMO_GAME});
    EXPECT_EQ(i.status, 0);
    EXPECT_NE(i.out.find("Name:          TESSALY DEMO"), std::string::npos) << i.out;
    // info must report no warnings for the demo.
    EXPECT_NE(i.out.find("Warnings:\n  none\n"), std::string::npos) << i.out;
}

TEST_F(Rkptool, VerifySaysIdenticalForACleanGame) {
    tessaly::test::GameSpec g;
    g.code = {0x4002, 0x8000, 0x1FFE};
    g.segments = {tessaly::test::Sequence(36)};
    tessaly::Bytes game = tessaly::test::BuildGame(g);
    Write(dir / "g.rkp", std::string(game.begin(), game.end()));
    ToolRun v = Tool({"verify", P("g.rkp")});
    // A game made only of the words above comes back from its own listing unchanged.
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "identical\n");
}

TEST_F(Rkptool, InfoWarnsAboutDamage) {
    tessaly::test::GameSpec g;
    g.code = {0x8000};
    g.segments = {tessaly::test::Sequence(8)};
    tessaly::Bytes game = tessaly::test::BuildGame(g);
    // 163 makes DATA-OFFSET odd and 999999 points segment 2 past the end of the file; the byte
    // pushed on afterwards follows the end marker.
    tessaly::test::SetPointer(game, tessaly::kPointerDataOffset, 163);
    tessaly::test::SetPointer(game, tessaly::test::SegmentPointer(2), 999999);
    game.push_back(0);
    Write(dir / "bad.rkp", std::string(game.begin(), game.end()));
    ToolRun i = Tool({"info", P("bad.rkp")});
    // info reports the damage as warnings but still exits with 0.
    EXPECT_EQ(i.status, 0);
    for (const char* warning : {"DATA-OFFSET is odd", "points past the end of the file", "lies before the block",
                                "1 byte(s) follow \"ROCK\""})
        EXPECT_NE(i.out.find(warning), std::string::npos) << warning << "\n" << i.out;
}

TEST_F(Rkptool, AsmWithErrorsWritesNothingAndKeepsTheOldFile) {
    // A line led by a tab with an unknown instruction and no end marker gives an error on each of
    // the two lines.
    Write(dir / "bad.src", "\t ADD r0, r1\r\n");
    Write(dir / "out.rkp", "old");
    ToolRun a = Tool({"asm", P("bad.src"), "-o", P("out.rkp")});
    EXPECT_EQ(a.status, 1);
    EXPECT_EQ(a.err,  // UTF-8 on the terminal
              "Li:000001 Fehler: Ungültiger Befehl #ADD# r0,#, #\n"
              "Li:000002 Fehler: END_OF_FILE_'ROCK' ADR:009CH &H524F434B fehlt/falsch -> ABBRUCH\n");
    // The failed assembly leaves the existing output file untouched.
    EXPECT_EQ(Slurp(dir / "out.rkp"), "old");
}

TEST_F(Rkptool, AsmReportsAFailedWrite) {
    ToolRun d = Tool({"disasm", TESSALY_DEMO_GAME, "-o", P("demo.lst")});
    ASSERT_EQ(d.status, 0);
    // The folder does not exist, so the write has to fail.
    fs::path target = dir / "no-such-folder" / "out.rkp";
    ToolRun a = Tool({"asm", P("demo.lst"), "-o", target.string()});
    EXPECT_EQ(a.status, 1);
    // Both the assembler's own message and rkptool's message with the system error are printed.
    EXPECT_EQ(a.err, "Fehler: " + target.string() + " konnte nicht gespeichert werden -> ABBRUCH\n" +
                         "rkptool: " + target.string() + ": No such file or directory\n");
}

TEST_F(Rkptool, ListingWithLinuxLineEndsAssemblesWithANote) {
    ToolRun d = Tool({"disasm", TESSALY_DEMO_GAME, "-o", P("demo.lst")});
    ASSERT_EQ(d.status, 0);
    std::string listing = Slurp(dir / "demo.lst"), lf;
    // Drops every CR, leaving LF line ends only.
    for (char c : listing)
        if (c != '\r') lf += c;
    Write(dir / "lf.lst", lf);
    ToolRun crlf = Tool({"asm", P("demo.lst"), "-o", P("a.rkp")});
    ToolRun a = Tool({"asm", P("lf.lst"), "-o", P("b.rkp")});
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.err, "rkptool: " + (dir / "lf.lst").string() +
                         ": note: lines ending in LF alone were read as CR LF lines\n"
                         "Programm erfolgreich compiliert und gespeichert!\n");
    EXPECT_EQ(crlf.err, "Programm erfolgreich compiliert und gespeichert!\n");  // no note for CR LF
    // Both line-end styles must assemble to the same bytes.
    tessaly::test::ExpectSameBytes(Slurp(dir / "a.rkp"), Slurp(dir / "b.rkp"));
}

TEST_F(Rkptool, InfoShowsTheGameNameInUtf8) {
    tessaly::test::GameSpec g;
    // The name is stored as Windows-1252 bytes, and info must show them as UTF-8.
    g.name = "K\xE4se \x9A\x80\x01";  // Käse š€ and a control character
    g.code = {0x8000};
    tessaly::Bytes game = tessaly::test::BuildGame(g);
    Write(dir / "g.rkp", std::string(game.begin(), game.end()));
    ToolRun i = Tool({"info", P("g.rkp")});
    // The control character 0x01 has no printable form and is shown as '?'.
    EXPECT_NE(i.out.find("Name:          K\u00E4se \u0161\u20AC?\n"), std::string::npos) << i.out;
}

}  // namespace
