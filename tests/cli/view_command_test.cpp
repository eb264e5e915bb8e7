// rkptool view and rkptool images --views, run in-process on the sample
// game: the icon seen as a view, export then import in every format, a
// changed pixel, the height that fits, every refusal, and named views.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "rkp/pixel_view.h"
#include "rkp/png_codec.h"
#include "support/game_fixtures.h"
#include "support/png_writer.h"
#include "support/same_bytes.h"
#include "support/table_rows.h"
#include "support/temp_folder.h"
#include "support/tool_process.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::ToolRun;
using test::WriteFile;

// The sample game: the icon at 0002C6h, the code ending at 000146h, data
// segment 2 from 0BD6E6h (300 bytes), data segment 5 from 0BD83Dh (48
// bytes), "ROCK" at 0BD86Dh; 776,305 bytes.
constexpr std::uint64_t kDemoIcon = 0x2C6, kDemoSegment2 = 0xBD6E6, kDemoSegment5 = 0xBD83D, kDemoRock = 0xBD86D;

// The expected width and height are passed to the decoder along with the file's bytes, and the
// caller checks the status.
PngDecode DecodedFile(const fs::path& path, int width, int height) {
    return DecodePng(ReadFileBytes(path), width, height);
}

class ViewCommand : public ::testing::Test {
protected:
    // Each test writes into a folder of its own named after the test.
    test::TempFolder folder{std::string("view-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    const fs::path dir = folder.path;
    // The sample game's path comes from the TESSALY_DEMO_GAME macro.
    const std::string demo = TESSALY_DEMO_GAME;

    std::string P(const std::string& name) const { return (dir / name).string(); }
    static ToolRun Tool(const std::vector<std::string>& args) { return test::RunRkptoolInProcess(args); }
    // The arguments for exporting one view; passing them again with --import takes the same bytes
    // back.
    static std::vector<std::string> ViewArgs(const std::string& game, std::uint64_t offset, int width, int height,
                                             std::string_view format) {
        return {"view",     game,
                "--offset", std::to_string(offset),
                "--width",  std::to_string(width),
                "--height", std::to_string(height),
                "--format", std::string(format)};
    }
    // The list is taken by value, so a base list such as ViewArgs' result can be extended many
    // times.
    static std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
};

// The icon's 60 x 60 rgb565be bytes, seen as a view, must decode to the same RGBA as the images
// command's icon.png, transparency included, with nothing printed.
TEST_F(ViewCommand, TheIconsBytesAsAViewAreTheIconsPicture) {
    ASSERT_EQ(Tool({"images", demo, "-o", P("pictures")}).status, 0);
    const ToolRun r = Tool(With(ViewArgs(demo, kDemoIcon, 60, 60, "rgb565be"), {"-o", P("icon view.png")}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const PngDecode icon = DecodedFile(P("pictures/icon.png"), 60, 60);
    const PngDecode view = DecodedFile(P("icon view.png"), 60, 60);
    ASSERT_EQ(icon.status, PngStatus::Ok);
    ASSERT_EQ(view.status, PngStatus::Ok);
    test::ExpectSameBytes(icon.image.rgba, view.image.rgba);
}

// An rgb565be row of 60 pixels is 120 bytes. 0x2C6 (710) plus 10 rows (1200 bytes) is 1910, which
// is 0x776, so the decimal and hex offsets must give the same file.
TEST_F(ViewCommand, OffsetsReadInDecimalAndHexAndTheHeightFitsTheRegion) {
    // Ten rows into the icon: 50 rows of it are left.
    const std::string at = std::to_string(kDemoIcon + 10 * 120);
    ToolRun r = Tool({"view", demo, "--offset", at, "--width", "60", "--format", "rgb565be", "-o", P("a.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Tool({"view", demo, "--offset", "0x776", "--width", "60", "--format", "rgb565be", "-o", P("b.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    test::ExpectSameBytes(ReadFileBytes(P("a.png")), ReadFileBytes(P("b.png")));
    // With --height left out, the height is what is left of the icon: 60 - 10 = 50 rows.
    const PngDecode decoded = DecodedFile(P("a.png"), 60, 50);
    EXPECT_EQ(decoded.status, PngStatus::Ok) << decoded.width << " x " << decoded.height;
    // 300 bytes of data segment 2 as gray1, 7 pixels a row: 300 rows.
    r = Tool({"view", demo, "--offset", "0XBD6E6", "--width", "7", "--format", "gray1", "-o", P("c.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Seven gray1 pixels need 7 bits, so each row takes one whole byte, and 300 bytes give 300
    // rows. The 0X prefix is also accepted.
    EXPECT_EQ(DecodedFile(P("c.png"), 7, 300).status, PngStatus::Ok);
}

struct FormatRoundTrip {
    const char* name;
    std::uint64_t offset;
    int width;
    int height;
    ViewFormat format;
};
// Google Test prints the case's name when it reports a failure, rather than its bytes.
void PrintTo(const FormatRoundTrip& c, std::ostream* os) { *os << c.name; }

class ViewRoundTrip : public ViewCommand, public ::testing::WithParamInterface<FormatRoundTrip> {};

// Exported, imported back and written: the same game, byte for byte, and no
// pixel reported changed.
TEST_P(ViewRoundTrip, ExportThenImportGivesTheSameGame) {
    // Export, then import the same view from the exported PNG into back.rkp. The game must come
    // back unchanged, with nothing changed or rounded.
    const FormatRoundTrip& c = GetParam();
    const std::string format(ViewFormatName(c.format));
    const auto args = ViewArgs(demo, c.offset, c.width, c.height, format);
    ToolRun r = Tool(With(args, {"-o", P("out.png")}));
    ASSERT_EQ(r.status, 0) << r.err;
    r = Tool(With(args, {"--import", P("out.png"), "-o", P("back.rkp")}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  pixels changed: 0\n  pixels rounded: 0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("written: " + P("back.rkp") + "\n"), std::string::npos) << r.out;
    test::ExpectSameBytes(ReadFileBytes(demo), ReadFileBytes(P("back.rkp")));
}

// The odd widths test row padding in sub-byte formats: 13 gray4 pixels take 7 bytes, 37 gray2
// pixels take 10 bytes (at an odd offset), and 11 gray1 pixels take 2 bytes, so 24 rows are
// segment 5's 48 bytes exactly.
INSTANTIATE_TEST_SUITE_P(Formats, ViewRoundTrip,
                         ::testing::Values(FormatRoundTrip{"Rgb565BeScreen", 0x1EE6, 320, 240, ViewFormat::Rgb565Be},
                                           FormatRoundTrip{"Rgb565LeIcon", kDemoIcon, 60, 60, ViewFormat::Rgb565Le},
                                           FormatRoundTrip{"Gray8", 0x1EE6 + 999, 101, 37, ViewFormat::Gray8},
                                           FormatRoundTrip{"Gray4OddWidth", kDemoSegment2, 13, 40, ViewFormat::Gray4},
                                           FormatRoundTrip{"Gray2OddWidth", kDemoIcon + 1, 37, 60, ViewFormat::Gray2},
                                           FormatRoundTrip{"Gray1OddWidth", kDemoSegment5, 11, 24, ViewFormat::Gray1}),
                         test::NameOfRow());

// One pixel changed in an exported picture: the game written back differs in
// that pixel's bits only.
TEST_F(ViewCommand, AChangedPixelChangesExactlyItsBytes) {
    // firstBit counts bits from the view's offset, from each byte's high bit down. bits is the
    // width of one pixel.
    struct Case {
        ViewFormat format;
        int width;
        std::uint64_t firstBit, bits;  // of pixel (2, 3) from the view's offset
    };
    // gray4, 5 wide: 3 bytes a row, pixel 2 in the high half of byte 1;
    // rgb565le, 4 wide: 8 bytes a row, pixel 2 at bytes 4 and 5.
    for (const Case& c :
         {Case{ViewFormat::Gray4, 5, (3 * 3 + 1) * 8, 4}, Case{ViewFormat::Rgb565Le, 4, (3 * 8 + 4) * 8, 16}}) {
        const std::string format(ViewFormatName(c.format));
        SCOPED_TRACE(format);
        const auto args = ViewArgs(demo, kDemoSegment2, c.width, 6, format);
        ASSERT_EQ(Tool(With(args, {"-o", P("out.png")})).status, 0);
        PngDecode decoded = DecodedFile(P("out.png"), c.width, 6);
        ASSERT_EQ(decoded.status, PngStatus::Ok);
        // Four RGBA bytes per pixel, row-major: pixel (2, 3) starts at 4 * (3 * width + 2).
        std::uint8_t* pixel = decoded.image.rgba.data() + 4 * (3 * c.width + 2);
        // Setting the pixel to the other extreme, white for a black pixel and black otherwise,
        // makes sure it differs after rounding to the format.
        const std::uint8_t level = pixel[0] == 0 ? 255 : 0;
        pixel[0] = pixel[1] = pixel[2] = level;
        // Full alpha keeps the pixel from being counted as made transparent.
        pixel[3] = 255;
        Bytes png;
        std::string error;
        ASSERT_TRUE(EncodePng(decoded.image, png, error)) << error;
        WriteFile(P("changed.png"), png);
        const ToolRun r = Tool(With(args, {"--import", P("changed.png"), "-o", P("changed.rkp")}));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("  pixels changed: 1\n"), std::string::npos) << r.out;

        const Bytes before = ReadFileBytes(demo), after = ReadFileBytes(P("changed.rkp"));
        ASSERT_EQ(before.size(), after.size());
        // The absolute bit position is the view's byte offset times 8 plus the bit within the
        // view.
        const std::uint64_t first = kDemoSegment2 * 8 + c.firstBit;
        std::uint64_t changedBits = 0;
        for (std::uint64_t i = 0; i < before.size(); ++i) {
            if (before[i] == after[i]) continue;
            for (int b = 0; b < 8; ++b) {
                // The bits are numbered from the high bit, 7 - b, to match firstBit's counting.
                // Any changed bit outside the pixel fails the case.
                if (((before[i] ^ after[i]) >> (7 - b) & 1) == 0) continue;
                const std::uint64_t bit = i * 8 + static_cast<std::uint64_t>(b);
                ASSERT_TRUE(bit >= first && bit < first + c.bits) << "byte " << i << " bit " << b << " changed";
                ++changedBits;
            }
        }
        // At least one bit must have changed, so the import really wrote the pixel.
        EXPECT_GT(changedBits, 0u);
    }
}

TEST_F(ViewCommand, WithoutOutputAnImportIsADryRun) {
    const auto args = ViewArgs(demo, kDemoIcon, 60, 60, "rgb565be");
    ASSERT_EQ(Tool(With(args, {"-o", P("icon.png")})).status, 0);
    // With no -o, the import only reports. The icon's transparent pixels are counted as made
    // transparent, yet none count as changed.
    const ToolRun r = Tool(With(args, {"--import", P("icon.png")}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, P("icon.png") +
                         ": rgb565be view, 60 \u00D7 60 at 0002C6h\n"
                         "  pixels changed: 0\n"
                         "  pixels rounded: 0\n"
                         "  pixels made transparent (alpha below 128): 184\n"
                         "  opaque pixels that became transparent (nearest colour F81Fh): 0\n"
                         "dry run: nothing written (-o OUT writes the game)\n");
    // Only the exported icon.png is in the folder, so nothing was written.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// ---------------------------------------------------------------- refusals

Bytes FlatPng(int width, int height, std::array<std::uint16_t, 4> colour) {
    // Every pixel gets the same four samples, so a case controls only the size and the one colour.
    test::PngSpec s;
    s.width = width;
    s.height = height;
    s.samples = [colour](int, int) { return colour; };
    return test::MakePng(s);
}

struct ViewRefusalCase {
    const char* name;
    // The caller supplies everything after "view GAME"; the test itself adds "-o out" and checks
    // that out never appears.
    std::vector<std::string> args;  // after "view GAME"; "PIC" stands for the picture's path
    std::function<Bytes()> file;    // written as PIC, when set
    int status;
    std::string message;  // standard error's first line; "GAME" and "PIC" stand for the paths
};
void PrintTo(const ViewRefusalCase& c, std::ostream* os) { *os << c.name; }

class ViewRefusal : public ViewCommand, public ::testing::WithParamInterface<ViewRefusalCase> {};

TEST_P(ViewRefusal, SaysWhyAndWritesNothing) {
    const ViewRefusalCase& c = GetParam();
    if (c.file) WriteFile(P("pic.png"), c.file());
    // Each "GAME" and "PIC" in a case is replaced with the sample game's path and the picture's
    // path before use.
    const auto expand = [&](std::string text) {
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"GAME", demo}, {"PIC", P("pic.png")}})
            for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
        return text;
    };
    std::vector<std::string> args{"view", demo};
    for (const std::string& a : c.args) args.push_back(expand(a));
    args.insert(args.end(), {"-o", P("out")});
    const ToolRun r = Tool(args);
    EXPECT_EQ(r.status, c.status);
    // Only the first line of standard error is compared; standard output must be empty.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), expand(c.message) + "\n") << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(P("out")));
}

// The list ends at "--format" so that IconViewAs can append the format name and any further
// arguments.
const std::vector<std::string> kIconView{"--offset", "0x2C6", "--width", "60", "--height", "60", "--format"};
std::vector<std::string> IconViewAs(std::string format, std::vector<std::string> more) {
    std::vector<std::string> args = kIconView;
    args.push_back(std::move(format));
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The file is 776305 bytes (0BD871h), and "ROCK" takes its last 4. A gray8 4 x 2 view at 16 covers
// 000010h to 000017h, inside the header. A rgb565be 2 x 2 view at 140h ends at 147h, past the
// code's end at 146h. A view at 0BD86Fh has 2 bytes for a 4-byte row. Exporting 3 x 2 at 776300
// (0BD86Ch) finds 5 bytes, which is one whole row, and is refused rather than cut. With no height,
// 0BD86Dh to 0BD871h holds 4 bytes, fewer than a 5-byte row.
INSTANTIATE_TEST_SUITE_P(
    Imports, ViewRefusal,
    ::testing::Values(
        ViewRefusalCase{"IntoTheHeader",
                        {"--offset", "16", "--width", "4", "--height", "2", "--format", "gray8", "--import", "PIC"},
                        [] {
                            return FlatPng(4, 2, {9, 9, 9, 255});
                        },
                        1,
                        "rkptool: GAME: the view (bytes 000010h to 000017h) would overwrite the header or the code, "
                        "which end at 000146h: PIC cannot be imported"},
        ViewRefusalCase{
            "IntoTheCode",
            {"--offset", "0x140", "--width", "2", "--height", "2", "--format", "rgb565be", "--import", "PIC"},
            [] {
                return FlatPng(2, 2, {9, 9, 9, 255});
            },
            1,
            "rkptool: GAME: the view (bytes 000140h to 000147h) would overwrite the header or the code, "
            "which end at 000146h: PIC cannot be imported"},
        ViewRefusalCase{
            "IntoTheEndMark",
            {"--offset", "0xBD86C", "--width", "2", "--height", "1", "--format", "gray8", "--import", "PIC"},
            [] {
                return FlatPng(2, 1, {9, 9, 9, 255});
            },
            1,
            "rkptool: GAME: the view (bytes 0BD86Ch to 0BD86Dh) would overwrite the end mark \"ROCK\" at "
            "0BD86Dh: PIC cannot be imported"},
        ViewRefusalCase{
            "PastTheEnd",
            {"--offset", "0xBD86F", "--width", "4", "--height", "1", "--format", "gray8", "--import", "PIC"},
            [] {
                return FlatPng(4, 1, {9, 9, 9, 255});
            },
            1,
            "rkptool: GAME: gray8 view, 4 \u00D7 1 at 0BD86Fh needs 4 bytes; the file (776305 bytes) "
            "holds 0 whole rows of it"},
        ViewRefusalCase{"OtherSize", IconViewAs("rgb565be", {"--import", "PIC"}),
                        [] {
                            return FlatPng(61, 60, {9, 9, 9, 255});
                        },
                        1, "rkptool: PIC: 61 \u00D7 60 pixels; the view is 60 \u00D7 60"},
        ViewRefusalCase{"NotAPng", IconViewAs("rgb565be", {"--import", "PIC"}),
                        [] { return Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}; }, 1,
                        "rkptool: PIC: not a PNG file"},
        ViewRefusalCase{"DamagedPng", IconViewAs("rgb565be", {"--import", "PIC"}),
                        [] {
                            Bytes png = FlatPng(60, 60, {9, 9, 9, 255});
                            png.resize(png.size() - 20);
                            return png;
                        },
                        1, "rkptool: PIC: the PNG file is cut short"},
        ViewRefusalCase{"MissingPng", IconViewAs("rgb565be", {"--import", "PIC"}), nullptr, 1,
                        "rkptool: PIC: No such file or directory"},
        ViewRefusalCase{"ColourIntoGrey", IconViewAs("gray4", {"--import", "PIC"}),
                        [] {
                            return FlatPng(60, 60, {200, 100, 200, 255});
                        },
                        1,
                        "rkptool: PIC: pixel x 0, y 0 is not grey (red 200, green 100, blue 200): a gray4 view takes "
                        "only pixels whose red, green and blue are equal"},
        ViewRefusalCase{"ExportPastTheEnd",
                        {"--offset", "776300", "--width", "3", "--height", "2", "--format", "gray8"},
                        nullptr,
                        1,
                        "rkptool: GAME: gray8 view, 3 \u00D7 2 at 0BD86Ch needs 6 bytes; the file (776305 bytes) "
                        "holds 1 whole rows of it"},
        ViewRefusalCase{"NoRowFits",
                        {"--offset", "0xBD86D", "--width", "5", "--format", "gray8"},
                        nullptr,
                        1,
                        "rkptool: GAME: not one row of 5 pixels (5 bytes) fits between 0BD86Dh and the end of the end "
                        "mark at 0BD871h"},
        ViewRefusalCase{"OffsetNotANumber",
                        {"--offset", "0x12G", "--width", "5", "--format", "gray8"},
                        nullptr,
                        2,
                        "rkptool: view: --offset 0x12G is neither a decimal number nor 0x and hex digits (try "
                        "'rkptool view --help')"},
        ViewRefusalCase{"UnknownFormat",
                        {"--offset", "0x2C6", "--width", "5", "--format", "rgb555"},
                        nullptr,
                        2,
                        "rkptool: --format: rgb555 not in {rgb565be,rgb565le,gray8,gray4,gray2,gray1} "
                        "(try 'rkptool --help')"}),
    test::NameOfRow());

// ---------------------------------------------------------------- named views

TEST_F(ViewCommand, NamedViewsAreExportedAndImportedBesideTheIconAndScreens) {
    // A view record gives a name, a region, an offset, a width, a height and a format. Strip's 10
    // x 30 gray8 takes all 300 bytes of segment 2. Font starts at 0BD83Dh + 4 = 0BD841h, and its
    // 12 x 11 gray1 takes 2 bytes a row, 22 in all.
    WriteFile(P("game.rkp"), ReadFileBytes(demo));
    const std::string notes =
        "tessaly-notes 1\n"
        "view Strip data segment 2 +0000 10 30 gray8\n"
        "view Font data segment 5 +0004 12 11 gray1\n";
    WriteFile(P("game.rkp.notes"), Bytes(notes.begin(), notes.end()));
    // --views adds a PNG for each named view to the icon and the screens.
    ToolRun r = Tool({"images", P("game.rkp"), "--views", "-o", P("pictures")});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"icon", "screen1", "screen5", "Strip", "Font"})
        EXPECT_TRUE(fs::exists(dir / "pictures" / (std::string(name) + ".png"))) << name;
    // The same bytes exported with view directly must give the same pixels as the named view Font.
    r = Tool(With(ViewArgs(demo, kDemoSegment5 + 4, 12, 11, "gray1"), {"-o", P("font.png")}));
    ASSERT_EQ(r.status, 0) << r.err;
    test::ExpectSameBytes(DecodedFile(P("font.png"), 12, 11).image.rgba,
                          DecodedFile(P("pictures/Font.png"), 12, 11).image.rgba);

    // Taken back with the icon and screens: the same game.
    r = Tool({"images", P("game.rkp"), "--views", "--import", P("pictures"), "-o", P("back.rkp")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(P("pictures/Font.png") + " (view Font): gray1 view, 12 \u00D7 11 at 0BD841h\n"),
              std::string::npos)
        << r.out;
    test::ExpectSameBytes(ReadFileBytes(demo), ReadFileBytes(P("back.rkp")));

    // A view over the icon's bytes cannot come back with the icon.
    fs::copy_file(P("pictures/icon.png"), P("pictures/Over.png"));
    // Over covers the same bytes as the icon, so the import is refused as a whole and no game is
    // written.
    const std::string over = notes + "view Over icon +0000 60 60 rgb565be\n";
    WriteFile(P("game.rkp.notes"), Bytes(over.begin(), over.end()));
    r = Tool({"images", P("game.rkp"), "--views", "--import", P("pictures"), "-o", P("refused.rkp")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the view Over shares bytes with the icon"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(P("refused.rkp")));
}

TEST_F(ViewCommand, ANamedViewThatCannotBeShownIsToldAndTheOthersWritten) {
    WriteFile(P("game.rkp"), ReadFileBytes(demo));
    const std::string notes =
        "tessaly-notes 1\n"
        "view Gone data segment 4 +0000 8 8 gray1\n"
        "view Long data segment 5 +0000 8 100 gray8\n"
        "view Bad data segment 5 +0000 8 8 gray3\n"
        "view Fine data segment 5 +0000 8 2 gray8\n";
    WriteFile(P("game.rkp.notes"), Bytes(notes.begin(), notes.end()));
    const ToolRun r = Tool({"images", P("game.rkp"), "--views", "-o", P("pictures")});
    EXPECT_EQ(r.status, 1);
    const std::string g = "rkptool: " + P("game.rkp");
    EXPECT_EQ(r.err, "rkptool: " + P("game.rkp.notes") +
                         ": line 4: the format 'gray3' is none of rgb565be, rgb565le, gray8, gray4, gray2, gray1\n" +
                         g + ": the view Gone: the game has no data segment 4: Gone.png not written\n" + g +
                         ": the view Long: gray8 view, 8 \u00D7 100 at 0BD83Dh needs 800 bytes; the file (776305 "
                         "bytes) holds 6 whole rows of it: Long.png not written\n");
    EXPECT_TRUE(fs::exists(dir / "pictures" / "Fine.png"));
    EXPECT_TRUE(fs::exists(dir / "pictures" / "icon.png"));
}

TEST_F(ViewCommand, NoNotesMeansNoNamedViewsAndNoFailure) {
    // With no notes file beside the game, --views adds nothing and is no failure: status 0, with
    // one line on standard error.
    const ToolRun r = Tool({"images", demo, "--views", "-o", P("pictures")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "rkptool: " + demo + ": no notes file " + demo + ".notes: no named views\n");
}

}  // namespace
}  // namespace tessaly
