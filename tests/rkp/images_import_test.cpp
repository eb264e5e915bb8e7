// rkptool images --import, run in-process: round trips through PNG files,
// the report, dry runs and every refusal.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "rkp/picture_import.h"
#include "rkp/png_codec.h"
#include "support/game_builder.h"
#include "support/game_fixtures.h"
#include "support/png_writer.h"
#include "support/same_bytes.h"
#include "support/temp_folder.h"
#include "support/tool_process.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::GameSpec;

using test::ReadFileBytes;
using test::ToolRun;
using test::WriteFile;

// A game with screens of 100 × 60 and an icon, with transparent pixels in both.
Bytes OtherSizeGame() {
    GameSpec g;
    g.name = "OTHER SIZE";
    g.code = {0x8000, 0x8000, 0x8000};
    std::vector<std::uint16_t> icon(60 * 60);
    // The icon is 60 × 60 = 3600 words; every seventh word is F81F and the rest vary with the
    // index, so the export sees more than one colour.
    for (std::size_t i = 0; i < icon.size(); ++i) icon[i] = i % 7 == 0 ? 0xF81F : static_cast<std::uint16_t>(i * 331);
    g.icon = test::WordsToBytes(icon);
    g.screenWidth = 100;
    g.screenHeight = 60;
    // Five screens of 100 × 60 words each, 30000 words in all, laid out back to back in the first
    // segment; every eleventh word is F81F.
    std::vector<std::uint16_t> screens(5 * 100 * 60);
    for (std::size_t i = 0; i < screens.size(); ++i)
        screens[i] = i % 11 == 0 ? 0xF81F : static_cast<std::uint16_t>(i * 40503u >> 3);
    g.segments = {test::WordsToBytes(screens), test::Sequence(40)};
    return test::BuildGame(g);
}

class ImagesImport : public ::testing::Test {
protected:
    // Each test gets its own folder named after the test, so exports and outputs from different
    // tests never meet.
    tessaly::test::TempFolder folder{std::string("import-") +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    const fs::path dir = folder.path;

    ToolRun Tool(const std::vector<std::string>& args) { return test::RunRkptoolInProcess(args); }

    std::string P(const std::string& name) const { return (dir / name).string(); }

    // Export, import everything back, export again: the same game and the same pixels.
    void CheckRoundTrip(const fs::path& game) {
        ToolRun r = Tool({"images", game.string(), "-o", P("first")});
        ASSERT_EQ(r.status, 0) << r.err;
        // Imports the folder just exported back into the same game; since the pictures came from
        // that game, the written bytes must match it exactly.
        r = Tool({"images", game.string(), "--import", P("first"), "-o", P("back.rkp")});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.find("pixels changed: 1"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("written: " + P("back.rkp")), std::string::npos) << r.out;
        test::ExpectSameBytes(ReadFileBytes(game), ReadFileBytes(P("back.rkp")));  // the game must not change
        r = Tool({"images", P("back.rkp"), "-o", P("second")});
        ASSERT_EQ(r.status, 0) << r.err;
        const Bytes original = ReadFileBytes(game);
        // Picture 0 is the icon, always 60 × 60; pictures 1 to 5 are screens sized by the game's
        // own header, so the check also holds for the 100 × 60 game.
        for (int screen = 0; screen <= 5; ++screen) {
            const std::string name = PictureFileName({screen});
            const int w = screen == 0 ? 60 : ScreenWidth(original), h = screen == 0 ? 60 : ScreenHeight(original);
            const PngDecode a = DecodePng(ReadFileBytes(dir / "first" / name), w, h);
            const PngDecode b = DecodePng(ReadFileBytes(dir / "second" / name), w, h);
            ASSERT_EQ(a.status, PngStatus::Ok) << name << a.error;
            ASSERT_EQ(b.status, PngStatus::Ok) << name << b.error;
            SCOPED_TRACE(name);
            // The first and second exports are compared as decoded RGBA rather than as PNG bytes,
            // so only the pixels have to agree.
            test::ExpectSameBytes(a.image.rgba, b.image.rgba);
        }
    }
};

TEST_F(ImagesImport, RoundTripKeepsTheSampleGame) { CheckRoundTrip(TESSALY_DEMO_GAME); }

TEST_F(ImagesImport, RoundTripKeepsAGameWithOtherScreenSize) {
    // The screen size comes from the game's header here, which tests that import does not assume
    // 320 × 240.
    WriteFile(P("other.rkp"), OtherSizeGame());
    CheckRoundTrip(P("other.rkp"));
}

TEST_F(ImagesImport, OnlyThePicturesBytesChange) {
    const Bytes demo = ReadFileBytes(TESSALY_DEMO_GAME);
    test::PngSpec s;
    s.width = 320;
    s.height = 240;
    s.colourType = test::kRgb;
    s.bitDepth = 16;
    // The PNG is 16-bit and interlaced, so the import must reduce 16-bit samples and undo Adam7
    // ordering. Since the colour type is RGB, the fourth sample is unused and the pixels count as
    // opaque.
    s.interlaced = true;
    s.samples = [](int x, int y) {
        return std::array<std::uint16_t, 4>{std::uint16_t(x * 200), std::uint16_t(y * 270), 0xFF00, 0};
    };
    WriteFile(P("new.png"), test::MakePng(s));
    // Only screen 4 is replaced; the output must keep the file's length and every byte outside
    // that picture.
    const ToolRun r = Tool({"images", TESSALY_DEMO_GAME, "--screen", "4", P("new.png"), "-o", P("out.rkp")});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes out = ReadFileBytes(P("out.rkp"));
    ASSERT_EQ(out.size(), demo.size());
    PicturePlace place;
    std::string error;
    // The picture's place is looked up in the unchanged game, giving the byte range that the loop
    // below treats as the picture.
    ASSERT_TRUE(LocatePicture(demo, {4}, place, error)) << error;
    std::uint64_t changedWords = 0;
    for (std::uint64_t i = 0; i < out.size(); ++i) {
        if (i < place.offset || i >= place.offset + place.ByteCount()) {
            ASSERT_EQ(out[i], demo[i]) << "byte " << i << " outside the picture changed";
        } else if (i % 2 == place.offset % 2) {
            // For example, the byte at offset + 642 is pixel 321, which is x 1, y 1 in a 320-wide
            // screen.
            const int p = static_cast<int>((i - place.offset) / 2), x = p % 320, y = p / 320;
            // FF00h is 254 in 8 bits, which rounds to blue 31.
            const Rgba expected{std::uint8_t((x * 200 * 255 + 32767) / 65535),
                                std::uint8_t((y * 270 * 255 + 32767) / 65535), 254, 255};
            const std::uint16_t word = static_cast<std::uint16_t>(out[i] << 8 | out[i + 1]);
            ASSERT_EQ(word, RgbaPixelWord(expected)) << "pixel " << x << ", " << y;
            // Counts only the words whose value differs from the original, since a new pixel can
            // equal the old one.
            changedWords += word != (demo[i] << 8 | demo[i + 1]);
        }
    }
    // The trailing newline stops a count such as 12 from matching a report of 120.
    EXPECT_NE(r.out.find("pixels changed: " + std::to_string(changedWords) + "\n"), std::string::npos) << r.out;
}

TEST_F(ImagesImport, WithoutOutputNothingIsWritten) {
    ASSERT_EQ(Tool({"images", TESSALY_DEMO_GAME, "-o", P("png")}).status, 0);
    const ToolRun r = Tool({"images", TESSALY_DEMO_GAME, "--icon", P("png/icon.png")});
    EXPECT_EQ(r.status, 0) << r.err;
    // rfind with position 0 tests that the report starts with the icon's line.
    EXPECT_EQ(r.out.rfind(P("png/icon.png") + ": the icon, 60 \u00D7 60 at ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\ndry run: nothing written (-o OUT writes the game)\n"), std::string::npos) << r.out;
    // Only the png folder from the export is left, so the dry run created no file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // png
}

// ---------------------------------------------------------------- refusals

Bytes PlainPng(int width, int height) {
    test::PngSpec s;
    s.width = width;
    s.height = height;
    // Every pixel is the same opaque colour; only the picture's size matters to the refusals.
    s.samples = [](int, int) { return std::array<std::uint16_t, 4>{1, 2, 3, 255}; };
    return test::MakePng(s);
}

struct RefusalCase {
    const char* name;
    std::function<Bytes()> game;
    std::function<Bytes()> file;  // written as pic.png
    std::vector<std::string> args;  // after GAME; "PIC" stands for the picture's path
    std::string message;          // the first line of standard error; "GAME", "PIC" and "DIR" stand for paths
};
// Lets the test framework print a case as its name and arguments when it fails.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name << ":";
    for (const std::string& a : c.args) *os << " " << a;
}

class Refusal : public ImagesImport, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, NamesTheReasonAndWritesNothing) {
    const RefusalCase& c = GetParam();
    WriteFile(P("game.rkp"), c.game());
    fs::create_directories(dir / "in");
    // Cases with no file, such as a missing file or an empty folder, leave in/ empty.
    if (c.file) WriteFile(P("in/pic.png"), c.file());
    auto expand = [&](std::string text) {
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"GAME", P("game.rkp")}, {"PIC", P("in/pic.png")}, {"DIR", P("in")}}) {
            // Replaces every occurrence, in the order GAME, PIC, DIR.
            for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
        }
        return text;
    };
    std::vector<std::string> args{"images", P("game.rkp")};
    for (const std::string& a : c.args) args.push_back(expand(a));
    // -o is always given, so each refusal must hold even when an output is requested.
    args.insert(args.end(), {"-o", P("out.rkp")});
    const ToolRun r = Tool(args);
    EXPECT_EQ(r.status, 1);
    // Only the first line of standard error is compared. If there were no newline, find gives
    // npos, and npos + 1 wraps to 0, making the substring empty.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), expand(c.message) + "\n") << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(P("out.rkp")));
}

Bytes Demo() { return ReadFileBytes(TESSALY_DEMO_GAME); }
Bytes NoIconGame() {
    GameSpec g;
    g.code = {0x8000};
    g.screenWidth = 4;
    g.screenHeight = 2;
    // Five screens of 4 × 2 pixels at two bytes each take 16 bytes apiece, 80 bytes in all.
    g.segments = {Bytes(5 * 16, 0)};
    return test::BuildGame(g);
}

INSTANTIATE_TEST_SUITE_P(
    Imports, Refusal,
    ::testing::Values(
        RefusalCase{"WrongSizeIcon",
                    Demo,
                    [] { return PlainPng(64, 64); },
                    {"--icon", "PIC"},
                    "rkptool: PIC: 64 \u00D7 64 pixels; the icon is 60 \u00D7 60"},
        RefusalCase{"WrongSizeScreen",
                    Demo,
                    [] { return PlainPng(60, 60); },
                    {"--screen", "5", "PIC"},
                    "rkptool: PIC: 60 \u00D7 60 pixels; a screen image is 320 \u00D7 240"},
        RefusalCase{"NoIcon",
                    NoIconGame,
                    [] { return PlainPng(60, 60); },
                    {"--icon", "PIC"},
                    "rkptool: GAME: the game has no icon (ICON-ADRESSE is 0): PIC cannot be imported"},
        RefusalCase{"NotAPng",
                    Demo,
                    [] { return Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}; },
                    {"--icon", "PIC"},
                    "rkptool: PIC: not a PNG file"},
        RefusalCase{"TruncatedPng",
                    Demo,
                    [] {
                        Bytes b = PlainPng(60, 60);
                        // Dropping the last 20 bytes cuts the PNG inside its data, so decoding
                        // runs out of bytes.
                        b.resize(b.size() - 20);
                        return b;
                    },
                    {"--icon", "PIC"},
                    "rkptool: PIC: the PNG file is cut short"},
        RefusalCase{"MissingFile",
                    Demo,
                    nullptr,
                    {"--screen", "1", "DIR/none.png"},
                    "rkptool: DIR/none.png: No such file or directory"},
        RefusalCase{
            "PastTheEndOfTheFile",
            [] {
                Bytes g = NoIconGame();
                // Screen 1 starts 8 bytes before the end but needs 16. With a 246-byte file (F6h),
                // it starts at EEh and would end at FDh.
                test::SetPointer(g, kPointerFirstSegment, static_cast<std::uint32_t>(g.size() - 8));
                return g;
            },
            [] { return PlainPng(4, 2); },
            {"--screen", "1", "PIC"},
            "rkptool: GAME: screen image 1 (bytes 0000EEh to 0000FDh) would reach past the end of the file (246 bytes): "
            "PIC cannot be imported"},
        RefusalCase{"IntoTheCode",
                    [] {
                        Bytes g = NoIconGame();
                        // Starting at 90h, the 16 bytes of screen 1 end at 9Fh, inside the header
                        // and code, which end at A2h.
                        test::SetPointer(g, kPointerFirstSegment, 0x90);
                        return g;
                    },
                    [] { return PlainPng(4, 2); },
                    {"--screen", "1", "PIC"},
                    "rkptool: GAME: screen image 1 (bytes 000090h to 00009Fh) would overwrite the header or the code, "
                    "which end at 0000A2h: PIC cannot be imported"},
        RefusalCase{"FolderWithoutPictures",
                    Demo,
                    nullptr,
                    {"--import", "DIR"},
                    "rkptool: DIR: holds none of icon.png, screen1.png to screen5.png"},
        RefusalCase{"NoSuchScreen",
                    Demo,
                    [] { return PlainPng(4, 2); },
                    {"--screen", "6", "PIC"},
                    "rkptool: PIC: --screen 6: the screen images are numbered 1 to 5"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImagesImport, TwoPicturesOverTheSameBytesAreRefused) {
    Bytes g = NoIconGame();
    // The last four bytes of the built game are taken as the place of "ROCK"; the icon is put
    // there, and "ROCK" is moved to the new end.
    const std::uint32_t icon = static_cast<std::uint32_t>(g.size() - 4);  // where "ROCK" was
    g.erase(g.begin() + icon, g.end());
    // 7200 bytes hold the 60 × 60 icon at two bytes per pixel, and 16 more hold the overlapping 4
    // × 2 screen.
    g.insert(g.end(), 7200 + 16, 0);
    for (char ch : {'R', 'O', 'C', 'K'}) g.push_back(static_cast<std::uint8_t>(ch));
    test::SetPointer(g, kPointerIcon, icon);
    // Screen 1 starts 8 bytes before the icon's end, so its 16 bytes cover the icon's last 8 bytes
    // and the 8 after them.
    test::SetPointer(g, kPointerFirstSegment, icon + 7200 - 8);  // screen 1: the icon's last 4 pixels and 4 more
    // The rock pointer follows "ROCK" to its new place, the last four bytes.
    test::SetPointer(g, kPointerRock, static_cast<std::uint32_t>(g.size() - 4));
    WriteFile(P("game.rkp"), g);
    WriteFile(P("icon.png"), PlainPng(60, 60));
    WriteFile(P("screen.png"), PlainPng(4, 2));
    const ToolRun r =
        Tool({"images", P("game.rkp"), "--icon", P("icon.png"), "--screen", "1", P("screen.png"), "-o", P("out.rkp")});
    EXPECT_EQ(r.status, 1);
    // Two lines are expected: the clash, naming both files, and then a summary saying nothing was
    // imported or written.
    EXPECT_EQ(r.err, "rkptool: " + P("screen.png") + ": screen image 1 shares bytes with the icon (" + P("icon.png") +
                         "): import them one at a time\nrkptool: " + P("game.rkp") +
                         ": nothing imported, nothing written\n");
    EXPECT_FALSE(fs::exists(P("out.rkp")));
}

}  // namespace
}  // namespace tessaly
