// rkptool run in-process over several games: results in argument order, a
// failing file not stopping the others, the worst status, JSON a script can
// read, and the same words for the same fault in every command.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/rkptool.h"
#include "support/game_builder.h"
#include "support/game_fixtures.h"
#include "support/listing_lines.h"
#include "support/same_bytes.h"
#include "support/table_rows.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace tessaly;
using namespace tessaly::test;

// Exit status and everything written to each stream during one in-process run.
struct ToolResult {
    int status;
    std::string out;
    std::string err;
};

// Runs the tool with string streams in place of the console, so each test reads exactly what one
// command printed.
ToolResult Rkptool(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int status = RunRkptool(args, out, err);
    return {status, out.str(), err.str()};
}

// A small valid game of three code words and one 36-byte segment; only the first word varies
// between callers.
Bytes CleanGame(std::uint16_t firstWord) {
    GameSpec g;
    g.code = {firstWord, 0x8000, 0x1FFE};
    g.segments = {Sequence(36)};
    return BuildGame(g);
}

// Each test gets its own temporary folder named after it. SetUp fills it with a good game, a
// damaged one and a two-byte text without the game signature, and keeps a path that is never
// created.
class RkptoolBatch : public ::testing::Test {
protected:
    tessaly::test::TempFolder folder{std::string("batch-") +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    const fs::path dir = folder.path;
    std::string good, damaged, text, missing;
    void SetUp() override {
        good = Write("good.rkp", CleanGame(0x4002));
        Bytes d = CleanGame(0x4A00);  // an illegal word: comes back as NOP
        damaged = Write("damaged.rkp", d);
        text = Write("text.rkp", Bytes{'h', 'i'});
        missing = (dir / "missing.rkp").string();
    }
    // Writes the bytes under the folder and returns the full path, ready to pass as an argument.
    std::string Write(const std::string& name, const Bytes& bytes) {
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return (dir / name).string();
    }
};

TEST_F(RkptoolBatch, VerifyReportsEachGameUnderItsNameInArgumentOrder) {
    // One good, one non-game, one damaged and one missing argument. Readable games are reported on
    // standard output in argument order, unreadable ones on standard error, and the status is 1.
    ToolResult r = Rkptool({"verify", good, text, damaged, missing});
    EXPECT_EQ(r.status, 1);
    // rfind from position 0 can only match at the start, so this checks that the output begins
    // with these reports.
    EXPECT_EQ(r.out.rfind("==> " + good + " <==\nidentical\n\n==> " + damaged + " <==\noffset 0000A0H: word 4A00", 0),
              0u)
        << r.out;
    EXPECT_EQ(r.err, "rkptool: " + text +
                         ": not a game file (the first five bytes are not 52 4B 00 00 56)\n"
                         "rkptool: " +
                         missing + ": No such file or directory\n");
    // The same game named twice gives two clean reports and status 0.
    EXPECT_EQ(Rkptool({"verify", good, good}).status, 0);
}

TEST_F(RkptoolBatch, JsonIsOneDocumentWithEveryGameInOrder) {
    // Under --json the missing file becomes an entry of the document instead of an error line, so
    // standard error stays empty while the status is still 1.
    ToolResult info = Rkptool({"info", "--json", good, missing});
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(info.err, "");
    nlohmann::json doc = nlohmann::json::parse(info.out);
    EXPECT_EQ(doc["command"], "info");
    ASSERT_EQ(doc["games"].size(), 2u);
    EXPECT_EQ(doc["games"][0]["path"], good);
    EXPECT_EQ(doc["games"][0]["ok"], true);
    EXPECT_EQ(doc["games"][0]["code_words"], 3);
    EXPECT_EQ(doc["games"][0]["pointers"].size(), 22u);
    EXPECT_EQ(doc["games"][0]["warnings"], nlohmann::json::array());
    EXPECT_EQ(doc["games"][1],
              (nlohmann::json{{"path", missing}, {"ok", false}, {"error", "No such file or directory"}}));

    // The name is read as Windows-1252, not Latin-1: 80h to 9Fh are letters
    // and signs, the code page's unassigned bytes stay control characters.
    GameSpec named;
    // The bytes map as in the expected name: 9A to U+0161, 80 to U+20AC, and 81, which the code
    // page leaves unassigned, to U+0081.
    named.name = "K\xE4se \x9A\x80\x81";
    named.code = {0x8000};
    const std::string namedPath = Write("named.rkp", BuildGame(named));
    doc = nlohmann::json::parse(Rkptool({"info", "--json", namedPath}).out);
    EXPECT_EQ(doc["games"][0]["name"], "K\u00E4se \u0161\u20AC\u0081");

    ToolResult verify = Rkptool({"verify", "--json", good, damaged});
    EXPECT_EQ(verify.status, 1);
    doc = nlohmann::json::parse(verify.out);
    EXPECT_EQ(doc["games"][0]["identical"], true);
    EXPECT_EQ(doc["games"][0]["differences"], nlohmann::json::array());
    EXPECT_EQ(doc["games"][1]["identical"], false);
    // The JSON difference carries the same sentence that the plain verify report prints.
    EXPECT_EQ(doc["games"][1]["differences"][0],
              "offset 0000A0H: word 4A00 came back as CF00 (illegal word: comes back as NOP)");
}

TEST_F(RkptoolBatch, DisasmOfSeveralGamesWritesOneListingEachIntoTheFolder) {
    // twin has the same file name in another folder, so its listing would also be out/good.lst. It
    // is refused with a line naming good, and good's listing is kept.
    fs::create_directories(dir / "other");
    std::string twin = Write("other/good.rkp", CleanGame(0x8000));
    ToolResult r = Rkptool({"disasm", good, text, damaged, twin, "-o", (dir / "out").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    ExpectSameText(BuildListing(CleanGame(0x4002)), ReadFile(dir / "out" / "good.lst"));
    ExpectSameText(BuildListing(CleanGame(0x4A00)), ReadFile(dir / "out" / "damaged.lst"));
    // A file that is not a game gets no listing at all.
    EXPECT_FALSE(fs::exists(dir / "out" / "text.lst"));
    EXPECT_EQ(r.err, "rkptool: " + text +
                         ": not a game file (the first five bytes are not 52 4B 00 00 56)\n"
                         "rkptool: " +
                         twin + ": its output " + (dir / "out" / "good.lst").string() + " is already that of " + good +
                         "\n");

    // Without -o, several games are a usage error with status 2. One game with -o - sends its
    // listing to standard output.
    EXPECT_EQ(Rkptool({"disasm", good, damaged}).status, 2);  // several listings need a folder
    ExpectSameText(BuildListing(CleanGame(0x4002)), Rkptool({"disasm", good, "-o", "-"}).out);
}

TEST_F(RkptoolBatch, ImagesOfSeveralGamesGoIntoOneFolderEach) {
    // Each game's pictures land in a subfolder named after its file without the extension.
    fs::copy_file(TESSALY_DEMO_GAME, dir / "first.rkp");
    fs::copy_file(TESSALY_DEMO_GAME, dir / "second.rkp");
    const fs::path pictures = dir / "pictures";
    ToolResult r = Rkptool(
        {"images", (dir / "first.rkp").string(), missing, (dir / "second.rkp").string(), "-o", pictures.string()});
    EXPECT_EQ(r.status, 1);  // the missing game
    for (const char* game : {"first", "second"})
        for (const char* image : {"icon.png", "screen1.png", "screen5.png"})
            EXPECT_TRUE(fs::is_regular_file(pictures / game / image)) << game << "/" << image;
    EXPECT_FALSE(fs::exists(pictures / "missing"));
    // Unlike disasm, images refuses - as the output, with status 1.
    EXPECT_EQ(Rkptool({"images", good, "-o", "-"}).status, 1);  // pictures need a folder
}

TEST_F(RkptoolBatch, AsmWritesTheGameToStandardOutputForDash) {
    // Write takes bytes, so the listing text is copied into a Bytes first.
    std::string listing = Write("good.lst", [] {
        std::string t = BuildListing(CleanGame(0x4002));
        return Bytes(t.begin(), t.end());
    }());
    ToolResult r = Rkptool({"asm", listing, "-o", "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    Bytes game = CleanGame(0x4002);
    // With -o - the game bytes go to standard output and are compared here as text.
    test::ExpectSameBytes(std::string(game.begin(), game.end()), r.out);
}

// The same fault reads the same in every command that opens a file: one
// line naming the path, and the command's status for trouble.
struct FaultCase {
    // A command word, or a two-word form such as header set, which the test turns into a full
    // argument list. Status is the expected exit code, 1 unless a case says otherwise.
    std::string command;
    std::string file;  // "dir", "text" (no signature), "short" (the signature cut short) or "missing"
    std::string reason;
    int status = 1;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.command << " " << c.file << " -> " << c.status; }

class RkptoolFaults : public RkptoolBatch, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(RkptoolFaults, OneLineNamingThePath) {
    const FaultCase& c = GetParam();
    // Four bytes, one short of the five-byte signature, so the file fails like a text file.
    if (c.file == "short") Write("short.rkp", Bytes{'R', 'K', 0, 0});
    const std::string path = c.file == "dir"     ? dir.string()
                             : c.file == "text"  ? text
                             : c.file == "short" ? (dir / "short.rkp").string()
                                                 : missing;
    // Plain commands take the path alone. The lines below replace the list for commands that need
    // more arguments, putting the faulty path where the case wants it.
    std::vector<std::string> args = {c.command, path};
    if (c.command == "asm") args = {"asm", path, "-o", (dir / "out.rkp").string()};
    if (c.command == "images") args = {"images", path, "-o", (dir / "pictures").string()};
    if (c.command == "diff") args = {"diff", good, path};
    if (c.command == "changes") args = {"changes", text, "--base", path};  // the base is read first
    // Here the faulty path is the listing, with good as the base.
    if (c.command == "changes listing") args = {"changes", path, "--base", good};
    if (c.command == "header set") args = {"header", path, "--set", "SCREEN-WIDTH=1", "-o", (dir / "out.rkp").string()};
    if (c.command == "notes show") args = {"notes", "show", path};
    if (c.command == "find") args = {"find", path, "CALL*"};
    if (c.command == "notes export") args = {"notes", "export", path, "--format", "csv"};
    if (c.command == "notes import") args = {"notes", "import", good, path, "--format", "sym"};  // the label file
    // Takes the folder names before the run, so any file the command creates, even a partial one,
    // shows up as a difference.
    const std::vector<std::string> before = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }();
    ToolResult r = Rkptool(args);
    EXPECT_EQ(r.status, c.status);
    // Exactly one line: the tool name, the path as given and the reason.
    EXPECT_EQ(r.err, "rkptool: " + path + ": " + c.reason + "\n");
    // Nothing is written for a file that could not be read.
    std::vector<std::string> after;
    for (const auto& e : fs::directory_iterator(dir)) after.push_back(e.path().filename().string());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
}

std::vector<FaultCase> FaultCases() {
    const std::string notAGame = "not a game file (the first five bytes are not 52 4B 00 00 56)";
    std::vector<FaultCase> cases;
    // The four commands that open a game get every fault kind, each with status 1.
    for (std::string command : {"disasm", "info", "verify", "images"}) {
        cases.push_back({command, "dir", "is a directory"});
        cases.push_back({command, "text", notAGame});
        cases.push_back({command, "short", notAGame});
        cases.push_back({command, "missing", "No such file or directory"});
    }
    // asm reads any text as source, so only an unreadable path is a fault.
    cases.push_back({"asm", "dir", "is a directory"});
    cases.push_back({"asm", "missing", "No such file or directory"});
    // diff compares any two files; it cannot compare one it cannot read.
    cases.push_back({"diff", "dir", "is a directory", 2});
    cases.push_back({"diff", "missing", "No such file or directory", 2});
    // changes compares a listing with a game: the base must be one, the listing may be any text.
    cases.push_back({"changes", "dir", "is a directory", 2});
    cases.push_back({"changes", "text", notAGame, 2});
    cases.push_back({"changes", "short", notAGame, 2});
    cases.push_back({"changes", "missing", "No such file or directory", 2});
    cases.push_back({"changes listing", "dir", "is a directory", 2});
    cases.push_back({"changes listing", "missing", "No such file or directory", 2});
    // find searches a game or a listing: any file it can read is one of them.
    cases.push_back({"find", "dir", "is a directory", 2});
    cases.push_back({"find", "missing", "No such file or directory", 2});
    // header tells a file it cannot read from a game with warnings (exit 1 under --check).
    for (std::string command : {"header", "header set"}) {
        cases.push_back({command, "dir", "is a directory", 2});
        cases.push_back({command, "text", notAGame, 2});
        cases.push_back({command, "short", notAGame, 2});
        cases.push_back({command, "missing", "No such file or directory", 2});
    }
    // The notes are kept beside a listing too: a text is no fault for them.
    for (std::string command : {"notes show", "notes export", "notes import"}) {
        cases.push_back({command, "dir", "is a directory", 2});
        cases.push_back({command, "missing", "No such file or directory", 2});
    }
    return cases;
}

// Test names are built from the command and the file kind, so each case names its own row.
INSTANTIATE_TEST_SUITE_P(Commands, RkptoolFaults, ::testing::ValuesIn(FaultCases()),
                         [](const auto& info) { return RowNameFromText(info.param.command + "_" + info.param.file); });

// Every option of every command is in the general help, and in the command's own.
TEST(RkptoolHelp, ShowsEveryOption) {
    // Option names as the help must print them; -o,--output is matched as one literal string.
    const std::vector<std::pair<std::string, std::vector<std::string>>> options = {
        {"opcodes", {"--by-word"}},
        {"disasm", {"GAME", "-o,--output"}},
        {"info", {"GAME", "--json"}},
        {"asm", {"SOURCE", "-o,--output"}},
        {"verify", {"GAME", "--json"}},
        {"images", {"GAME", "-o,--output"}},
        {"changes", {"LISTING", "--base", "--json", "--revert", "-o,--output"}},
        {"find", {"FILE", "PATTERN", "--words", "--json"}},
        {"header", {"GAME", "--json", "--check", "--set", "-o,--output"}}};
    ToolResult all = Rkptool({"--help"});
    EXPECT_EQ(all.status, 0);
    for (const auto& [command, names] : options) {
        ToolResult one = Rkptool({command, "--help"});
        EXPECT_EQ(one.status, 0);
        // A command's section starts at its name on a line of its own. Its options are searched
        // from there on in the general help, and anywhere in the command's own help.
        std::size_t section = all.out.find("\n" + command + "\n");
        ASSERT_NE(section, std::string::npos) << command;
        for (const std::string& name : names) {
            EXPECT_NE(all.out.find(name, section), std::string::npos) << command << " " << name;
            EXPECT_NE(one.out.find(name), std::string::npos) << command << " " << name << "\n" << one.out;
        }
    }
}

}  // namespace
