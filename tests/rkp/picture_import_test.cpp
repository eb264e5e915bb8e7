// Pixel words to RGBA and back, PNG files of every kind read as a paint
// program writes them, the import's report, and where a picture may be written.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include "rkp/picture_import.h"
#include "rkp/png_codec.h"
#include "support/game_builder.h"
#include "support/png_writer.h"
#include "support/same_bytes.h"

namespace tessaly {
namespace {

using test::GameSpec;
using test::MakePng;
using test::PngSpec;

// Four upper-case hex digits, such as F81F. Tests compare and print words through this so failures
// read in hex.
std::string Word(std::uint16_t w) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", w);
    return text;
}

// Channels are widened to int so uint8_t values print as numbers, not as characters.
std::ostream& operator<<(std::ostream& os, const Rgba& p) {
    return os << "(" << int{p.r} << ", " << int{p.g} << ", " << int{p.b} << ", " << int{p.a} << ")";
}

// ---------------------------------------------------------------- conversion

TEST(PixelWords, EveryWordComesBackFromItsExport) {
    // The counter is 32-bit because a 16-bit one would wrap after FFFF and never end the loop. All
    // 65536 words are checked.
    for (std::uint32_t w = 0; w <= 0xFFFF; ++w) {
        const auto word = static_cast<std::uint16_t>(w);
        // ASSERT stops at the first word that fails rather than reporting thousands.
        ASSERT_EQ(RgbaPixelWord(PixelWordRgba(word)), word) << Word(word);
    }
}

struct ToWordCase {
    const char* name;
    Rgba pixel;
    std::uint16_t word;
};
void PrintTo(const ToWordCase& c, std::ostream* os) { *os << c.name << " " << c.pixel << " -> " << Word(c.word); }

class ToWord : public ::testing::TestWithParam<ToWordCase> {};
TEST_P(ToWord, GivesTheNearestWordOfTheGrid) {
    // Compared as hex text so a failing case shows both words in hex.
    EXPECT_EQ(Word(RgbaPixelWord(GetParam().pixel)), Word(GetParam().word));
}

// As the cases show, red takes the top five bits, green the middle six and blue the low five, each
// rounded to the nearest step. For example, {4, 2, 4}: red 4/8 = 0.5 rounds up to 1 (0800h), green
// 2/4 to 1 (0020h) and blue to 1, giving 0821h. {128, 129, 7} alone give 8000h, 0400h and 0001h.
// Any alpha below 128, and opaque magenta, give F81Fh.
INSTANTIATE_TEST_SUITE_P(Pixels, ToWord,
                         ::testing::Values(ToWordCase{"Black", {0, 0, 0, 255}, 0x0000},
                                           ToWordCase{"WhiteClampsToTheTopOfTheGrid", {255, 255, 255, 255}, 0xFFFF},
                                           ToWordCase{"ExportedWhite", {248, 252, 248, 255}, 0xFFFF},
                                           ToWordCase{"HalfwayRoundsUp", {4, 2, 4, 255}, 0x0821},
                                           ToWordCase{"BelowHalfwayRoundsDown", {3, 1, 3, 255}, 0x0000},
                                           ToWordCase{"RedOnly", {128, 0, 0, 255}, 0x8000},
                                           ToWordCase{"GreenOnly", {0, 129, 0, 255}, 0x0400},
                                           ToWordCase{"BlueOnly", {0, 0, 7, 255}, 0x0001},
                                           ToWordCase{"AlphaBelowHalfIsTransparent", {10, 20, 30, 127}, 0xF81F},
                                           ToWordCase{"AlphaOfHalfIsOpaque", {8, 4, 8, 128}, 0x0821},
                                           ToWordCase{"OpaqueMagentaIsTheTransparentWord", {248, 0, 248, 255}, 0xF81F},
                                           ToWordCase{"ClearMagenta", {248, 0, 248, 0}, 0xF81F}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PixelWords, TheTransparentWordExportsClearAndEveryOtherOpaque) {
    // F81Fh is the only word here that exports with alpha 0. Its neighbour F81Eh exports with blue
    // 240 (30 × 8) and full alpha.
    EXPECT_EQ(PixelWordRgba(0xF81F), (Rgba{248, 0, 248, 0}));
    EXPECT_EQ(PixelWordRgba(0xF81E), (Rgba{248, 0, 240, 255}));
    // Channels export as the grid value shifted up without filling the low bits: FFFFh gives 31 ×
    // 8 = 248 and 63 × 4 = 252, not 255.
    EXPECT_EQ(PixelWordRgba(0xFFFF), (Rgba{248, 252, 248, 255}));
}

// ---------------------------------------------------------------- report

struct ReportCase {
    const char* name;
    std::vector<Rgba> pixels;  // one row
    std::vector<std::uint16_t> before;
    std::vector<std::uint16_t> after;
    // In aggregate order: changed, rounded, largest error per channel {r, g, b, a}, transparent,
    // opaque turned transparent, then the first such pixel's x and y, which are -1 when there is
    // none.
    ImportReport report;
};
void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name << ":";
    // Indexes before with each pixel's index, so every case must give before as long as pixels.
    for (std::size_t i = 0; i < c.pixels.size(); ++i) *os << " " << c.pixels[i] << " over " << Word(c.before[i]);
}

class Report : public ::testing::TestWithParam<ReportCase> {};
TEST_P(Report, CountsWhatTheImportDid) {
    const ReportCase& c = GetParam();
    // One row as wide as the pixel list. Its RGBA bytes are filled below, four per pixel in r, g,
    // b, a order.
    RgbaImage image{static_cast<int>(c.pixels.size()), 1, {}};
    for (const Rgba& p : c.pixels) image.rgba.insert(image.rgba.end(), {p.r, p.g, p.b, p.a});
    Bytes bytes = test::WordsToBytes(c.before);
    // Writes the converted words into bytes in place and returns the counts that are checked
    // below.
    const ImportReport r = ConvertPicture(image, bytes);
    EXPECT_EQ(bytes, test::WordsToBytes(c.after));
    EXPECT_EQ(r.changed, c.report.changed);
    EXPECT_EQ(r.rounded, c.report.rounded);
    EXPECT_EQ(r.largestError, c.report.largestError);
    EXPECT_EQ(r.transparent, c.report.transparent);
    EXPECT_EQ(r.opaqueTurnedTransparent, c.report.opaqueTurnedTransparent);
    EXPECT_EQ(r.firstTurnedX, c.report.firstTurnedX);
    EXPECT_EQ(r.firstTurnedY, c.report.firstTurnedY);
}

// In OffGridColoursAreRoundedWithTheirLargestError, 3 rounds to 0 (error 3) and 253 to 248 (error
// 5). White becomes FFFFh, whose export 248, 252, 248 is off by 7, 3, 7. The report keeps the
// largest error per channel across pixels: {7, 3, 7, 0}. Three pixels were rounded, but only two
// words changed, since the first stays 0000h. In PartlyClearPixelsRoundTheirAlpha, alpha 100
// counts an alpha error of 100 and alpha 200 one of 55.
INSTANTIATE_TEST_SUITE_P(Pictures, Report,
                         ::testing::Values(ReportCase{"ExportedPixelsChangeNothing",
                                                      {{248, 0, 248, 0}, {8, 4, 8, 255}},
                                                      {0xF81F, 0x0821},
                                                      {0xF81F, 0x0821},
                                                      {0, 0, {0, 0, 0, 0}, 1, 0, -1, -1}},
                                           ReportCase{"NewColoursCountAsChanged",
                                                      {{0, 0, 0, 255}, {8, 4, 8, 255}},
                                                      {0x0821, 0x0821},
                                                      {0x0000, 0x0821},
                                                      {1, 0, {0, 0, 0, 0}, 0, 0, -1, -1}},
                                           ReportCase{"OffGridColoursAreRoundedWithTheirLargestError",
                                                      {{3, 0, 0, 255}, {0, 1, 253, 255}, {255, 255, 255, 255}},
                                                      {0, 0, 0},
                                                      {0x0000, 0x001F, 0xFFFF},
                                                      {2, 3, {7, 3, 7, 0}, 0, 0, -1, -1}},
                                           ReportCase{"PartlyClearPixelsRoundTheirAlpha",
                                                      {{0, 0, 0, 100}, {0, 0, 0, 200}},
                                                      {0, 0},
                                                      {0xF81F, 0x0000},
                                                      {1, 2, {0, 0, 0, 100}, 1, 0, -1, -1}},
                                           ReportCase{"OpaqueMagentaIsReportedWithItsFirstPosition",
                                                      {{0, 0, 0, 255}, {248, 0, 248, 255}, {250, 1, 246, 255}},
                                                      {0, 0, 0},
                                                      {0x0000, 0xF81F, 0xF81F},
                                                      {2, 1, {2, 1, 2, 0}, 0, 2, 1, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Report, DescribesEveryCount) {
    PictureImport import;
    import.slot = {2};
    import.place = {0x1234, 8, 4};
    import.report = {5, 3, {7, 3, 0, 55}, 4, 2, 6, 1};
    // The offset is written as six hex digits with a trailing h. The largest-error and
    // first-position parts appear only when their counts are not zero, as the second call shows.
    EXPECT_EQ(DescribeImport(import, "in/screen2.png"),
              "in/screen2.png: screen image 2, 8 \u00D7 4 at 001234h\n"
              "  pixels changed: 5\n"
              "  pixels rounded: 3 (largest error: red 7, green 3, blue 0, alpha 55)\n"
              "  pixels made transparent (alpha below 128): 4\n"
              "  opaque pixels that became transparent (nearest colour F81Fh): 2 (first at x 6, y 1)\n");
    import.slot = kIconSlot;
    import.report = {};
    // kIconSlot is named "the icon" instead of a screen image number. A report of all zeros drops
    // the bracketed details.
    EXPECT_EQ(DescribeImport(import, "icon.png"),
              "icon.png: the icon, 8 \u00D7 4 at 001234h\n"
              "  pixels changed: 0\n"
              "  pixels rounded: 0\n"
              "  pixels made transparent (alpha below 128): 0\n"
              "  opaque pixels that became transparent (nearest colour F81Fh): 0\n");
}

// ---------------------------------------------------------------- PNG files

// A picture of 5 × 5, enough for every interlace pass to hold pixels, whose
// samples differ from pixel to pixel, so that a pixel read into the wrong
// place shows.
constexpr int kSide = 5;

// 16-bit samples that an 8-bit shortcut gets wrong: FF00h is 254 (not 255),
// 00FFh is 1 (not 0); 0080h is 0, 8080h is 128.
constexpr std::uint16_t kWideSamples[] = {0x0000, 0xFFFF, 0xFF00, 0x00FF, 0x0080, 0x8080, 0x7FFF, 0x1234, 0xABCD};

// The index mixes position and channel, so no two neighbours or channels agree by accident. For
// example, at depth 2, channel 0 of pixel (1, 1) has i = 6, and (6 × 37 + 11) % 4 = 233 % 4 = 1.
// Depth 16 cycles through kWideSamples instead.
std::uint16_t SampleAt(int depth, int x, int y, int channel) {
    const int i = x + kSide * y + 7 * channel;
    // The nine wide samples repeat every nine indices.
    if (depth == 16) return kWideSamples[static_cast<std::size_t>(i) % std::size(kWideSamples)];
    return static_cast<std::uint16_t>((i * 37 + 11) % (1 << depth));
}

// round(v × 255 / max), written apart from the reader's formula.
std::uint8_t Expected8(std::uint16_t v, int depth) {
    // The largest sample value: 1 at depth 1 and 65535 at depth 16, where 1u << 16 still fits in
    // unsigned.
    const std::uint64_t max = (1u << depth) - 1;
    // Adding max before dividing by 2 × max rounds to the nearest integer. For example, FF00h
    // gives (510 × 65280 + 65535) / 131070 = 254, and at depth 1 sample 1 gives (510 + 1) / 2 =
    // 255.
    return static_cast<std::uint8_t>((2 * 255 * std::uint64_t{v} + max) / (2 * max));
}

struct PngCase {
    const char* name;
    int colourType;
    int depth;
    bool interlaced;
    bool trns;
};
void PrintTo(const PngCase& c, std::ostream* os) {
    *os << c.name << ": colour type " << c.colourType << ", " << c.depth << " bits"
        << (c.interlaced ? ", interlaced" : "") << (c.trns ? ", tRNS" : "");
}

// The file for a case, and the RGBA each pixel must come out as.
struct MadePng {
    Bytes file;
    std::function<Rgba(int x, int y)> expected;
};

MadePng Make(const PngCase& c) {
    PngSpec s;
    s.width = kSide;
    s.height = kSide;
    s.colourType = c.colourType;
    s.bitDepth = c.depth;
    s.interlaced = c.interlaced;
    const int d = c.depth;
    // Every pixel gets four samples whatever the colour type. The expected functions below use
    // only the channels that type has.
    s.samples = [d](int x, int y) {
        return std::array<std::uint16_t, 4>{SampleAt(d, x, y, 0), SampleAt(d, x, y, 1), SampleAt(d, x, y, 2),
                                            SampleAt(d, x, y, 3)};
    };
    MadePng made;
    if (c.colourType == test::kPalette) {
        // One palette entry per possible index, so every sample at this depth names an entry. Each
        // entry e is (13e, 255 − e, 7e + 1) truncated to a byte; entry 20, for example, has red
        // 260 − 256 = 4.
        const int entries = 1 << d;
        for (int e = 0; e < entries; ++e)
            s.palette.insert(s.palette.end(), {static_cast<std::uint8_t>(e * 13), static_cast<std::uint8_t>(255 - e),
                                               static_cast<std::uint8_t>(e * 7 + 1)});
        // One alpha each for the first three entries. The expected function gives 255 to every
        // index past the tRNS list.
        if (c.trns) s.trns = {0, 90, 200};  // entries 0, 1, 2; the rest opaque
        // Copied so the expected function keeps its own tRNS list after s is used to write the
        // file.
        const auto trns = s.trns;
        made.expected = [d, trns](int x, int y) {
            // In a palette picture, channel 0's sample is the index, and the expected colour is
            // that entry's.
            const int e = SampleAt(d, x, y, 0);
            const std::uint8_t a = static_cast<std::size_t>(e) < trns.size() ? trns[static_cast<std::size_t>(e)] : 255;
            return Rgba{static_cast<std::uint8_t>(e * 13), static_cast<std::uint8_t>(255 - e),
                        static_cast<std::uint8_t>(e * 7 + 1), a};
        };
    } else {
        // tRNS names the colour of pixel (1, 1): that pixel, and any other of
        // the same colour, comes out clear.
        const auto key = s.samples(1, 1);
        const int channels = test::PngChannels(c.colourType);
        if (c.trns) {
            // Grey names one sample and RGB three, each written as two bytes with the high byte
            // first. At 8 bits the high byte is 0, since samples stay below 256.
            for (int ch = 0; ch < (c.colourType == test::kGrey ? 1 : 3); ++ch)
                s.trns.insert(s.trns.end(),
                              {static_cast<std::uint8_t>(key[ch] >> 8), static_cast<std::uint8_t>(key[ch])});
        }
        const bool trns = c.trns;
        const int type = c.colourType;
        // Captures a copy of the sample function and the key, so expected values don't depend on s
        // outliving this call.
        made.expected = [d, trns, type, key, channels, samples = s.samples](int x, int y) {
            const auto v = samples(x, y);
            const bool grey = type == test::kGrey || type == test::kGreyAlpha;
            // Grey pictures repeat their one sample into red, green and blue. Alpha starts opaque
            // unless the type carries its own.
            Rgba p{Expected8(v[0], d), Expected8(grey ? v[0] : v[1], d), Expected8(grey ? v[0] : v[2], d), 255};
            if (type == test::kGreyAlpha) p.a = Expected8(v[1], d);
            if (type == test::kRgbAlpha) p.a = Expected8(v[3], d);
            const int colourChannels = grey ? 1 : 3;
            bool isKey = trns;
            // The key is matched on raw samples before scaling. So at 16 bits, only the exact
            // sample values of pixel (1, 1) turn clear, not others that scale to the same 8-bit
            // value.
            for (int ch = 0; ch < colourChannels && isKey; ++ch) isKey = v[ch] == key[ch];
            if (isKey) p.a = 0;
            (void)channels;
            return p;
        };
    }
    made.file = MakePng(s);
    return made;
}

class PngKinds : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngKinds, ReadAsEightBitRgbaWithoutGamma) {
    const MadePng made = Make(GetParam());
    // The expected size is passed in; a picture of another size gives WrongSize, as BadPng checks.
    const PngDecode decoded = DecodePng(made.file, kSide, kSide);
    ASSERT_EQ(decoded.status, PngStatus::Ok) << decoded.error;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // The decoded image holds four bytes per pixel, row by row.
            const std::uint8_t* s = decoded.image.rgba.data() + 4 * (x + kSide * y);
            EXPECT_EQ((Rgba{s[0], s[1], s[2], s[3]}), made.expected(x, y)) << "pixel " << x << ", " << y;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Files, PngKinds,
    ::testing::Values(
        PngCase{"Grey1", test::kGrey, 1, false, false}, PngCase{"Grey2", test::kGrey, 2, false, false},
        PngCase{"Grey4", test::kGrey, 4, false, false}, PngCase{"Grey8", test::kGrey, 8, false, false},
        PngCase{"Grey16", test::kGrey, 16, false, false}, PngCase{"Grey8WithTrns", test::kGrey, 8, false, true},
        PngCase{"Grey16WithTrns", test::kGrey, 16, false, true}, PngCase{"Rgb8", test::kRgb, 8, false, false},
        PngCase{"Rgb16", test::kRgb, 16, false, false}, PngCase{"Rgb8WithTrns", test::kRgb, 8, false, true},
        PngCase{"Palette1", test::kPalette, 1, false, false}, PngCase{"Palette2", test::kPalette, 2, false, true},
        PngCase{"Palette4", test::kPalette, 4, false, true},
        PngCase{"Palette8WithTrns", test::kPalette, 8, false, true},
        PngCase{"GreyAlpha8", test::kGreyAlpha, 8, false, false},
        PngCase{"GreyAlpha16", test::kGreyAlpha, 16, false, false}, PngCase{"Rgba8", test::kRgbAlpha, 8, false, false},
        PngCase{"Rgba16", test::kRgbAlpha, 16, false, false},
        PngCase{"InterlacedRgba16", test::kRgbAlpha, 16, true, false},
        PngCase{"InterlacedRgb16", test::kRgb, 16, true, false},
        PngCase{"InterlacedGrey2", test::kGrey, 2, true, false},
        PngCase{"InterlacedPalette4", test::kPalette, 4, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PngFiles, WrittenPicturesReadBackUnchanged) {
    RgbaImage image{3, 2, {}};
    // Red steps by 40 and alpha by 51 from pixel to pixel, so pixel 0 has alpha 0 while keeping
    // green 7 and blue 255. The round trip must keep the colour of a clear pixel too.
    for (int i = 0; i < 6; ++i)
        image.rgba.insert(image.rgba.end(), {std::uint8_t(40 * i), 7, 255, std::uint8_t(i * 51)});
    Bytes png;
    std::string error;
    ASSERT_TRUE(EncodePng(image, png, error)) << error;
    const PngDecode decoded = DecodePng(png, 3, 2);
    ASSERT_EQ(decoded.status, PngStatus::Ok) << decoded.error;
    // The comparison is exact, so rounding or premultiplying any channel would fail.
    test::ExpectSameBytes(image.rgba, decoded.image.rgba);
}

// The fast writing takes a palette for up to 256 colours (transparent ones
// among them) and RGBA beyond: the same pixels come back either way, and at
// exactly 256 and 257 colours.
TEST(PngFiles, WrittenFastPicturesReadBackUnchanged) {
    // 256 and 257 sit on either side of the palette limit. 4000 colours over 4000 pixels makes
    // each pixel a different colour.
    for (const int colours : {1, 2, 256, 257, 4000}) {
        RgbaImage image{50, 80, {}};
        for (int i = 0; i < 50 * 80; ++i) {
            // Every third colour index has alpha 0, so the palettes tested include transparent
            // entries.
            const int c = i % colours;
            image.rgba.insert(image.rgba.end(), {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c * 7),
                                                 std::uint8_t(c % 3 == 0 ? 0 : 255)});
        }
        Bytes fast, small;
        std::string error;
        ASSERT_TRUE(EncodePng(image, fast, error, PngEffort::Fast)) << error;
        ASSERT_TRUE(EncodePng(image, small, error)) << error;
        const PngDecode decoded = DecodePng(fast, 50, 80);
        ASSERT_EQ(decoded.status, PngStatus::Ok) << decoded.error;
        SCOPED_TRACE(std::to_string(colours) + " colours");
        test::ExpectSameBytes(image.rgba, decoded.image.rgba);
        // Byte 25 is the colour type in the IHDR header: 8 signature bytes, 4 of length, 4 of
        // type, 4 of width, 4 of height and 1 of depth come before it. Type 3 means palette, 6
        // means RGBA.
        EXPECT_EQ(fast[25], colours <= 256 ? 3 : 6) << "the colour type";
        // The default writing always chose RGBA in these pictures.
        EXPECT_EQ(small[25], 6);
    }
}

struct BadPngCase {
    const char* name;
    std::function<Bytes()> make;
    PngStatus status;
};
void PrintTo(const BadPngCase& c, std::ostream* os) { *os << c.name; }

Bytes GoodIconPng() {
    PngSpec s;
    s.width = 60;
    s.height = 60;
    // Red and green grow with x and y, so the 60 × 60 pixels are not all alike and the compressed
    // data is not trivial.
    s.samples = [](int x, int y) {
        return std::array<std::uint16_t, 4>{std::uint16_t(x * 4), std::uint16_t(y * 4), 9, 255};
    };
    return MakePng(s);
}

class BadPng : public ::testing::TestWithParam<BadPngCase> {};
TEST_P(BadPng, IsRefusedWithAReason) {
    // Every case is read as a 60 × 60 picture, the size GoodIconPng has.
    const PngDecode decoded = DecodePng(GetParam().make(), 60, 60);
    EXPECT_EQ(decoded.status, GetParam().status);
    // Only damaged files must give a message. WrongSize reports the file's size instead, as the
    // test after this one checks.
    if (decoded.status == PngStatus::Damaged) {
        EXPECT_FALSE(decoded.error.empty());
    }
    // Whatever the reason, a refused file gives no pixels.
    EXPECT_TRUE(decoded.image.rgba.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadPng,
    ::testing::Values(BadPngCase{"Empty", [] { return Bytes{}; }, PngStatus::Damaged},
                      BadPngCase{"Text", [] { return Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}; },
                                 PngStatus::Damaged},
                      BadPngCase{"SignatureOnly",
                                 [] {
                                     Bytes b = GoodIconPng();
                                     // Eight bytes leave the PNG signature and nothing else.
                                     b.resize(8);
                                     return b;
                                 },
                                 PngStatus::Damaged},
                      BadPngCase{"CutInTheHeader",
                                 [] {
                                     Bytes b = GoodIconPng();
                                     // Twenty bytes stop inside the IHDR chunk, after its width
                                     // and before its height, depth and CRC.
                                     b.resize(20);
                                     return b;
                                 },
                                 PngStatus::Damaged},
                      BadPngCase{"CutInThePixels",
                                 [] {
                                     Bytes b = GoodIconPng();
                                     b.resize(b.size() / 2);
                                     return b;
                                 },
                                 PngStatus::Damaged},
                      BadPngCase{"CutBeforeTheEnd",
                                 [] {
                                     Bytes b = GoodIconPng();
                                     // Removes the last 12 bytes, which is exactly an empty IEND
                                     // chunk (length, type and CRC).
                                     b.resize(b.size() - 12);
                                     return b;
                                 },
                                 PngStatus::Damaged},
                      BadPngCase{"DamagedPixelChecksum",
                                 [] {
                                     Bytes b = GoodIconPng();
                                     // Size − 14 lands in the four-byte CRC of the chunk just
                                     // before the 12-byte IEND.
                                     b[b.size() - 14] ^= 1;
                                     return b;
                                 },
                                 PngStatus::Damaged},
                      BadPngCase{"OtherSize",
                                 [] {
                                     PngSpec s;
                                     // 64 × 64 differs from the 60 × 60 that every case is decoded
                                     // as.
                                     s.width = 64;
                                     s.height = 64;
                                     s.samples = [](int, int) { return std::array<std::uint16_t, 4>{}; };
                                     return MakePng(s);
                                 },
                                 PngStatus::WrongSize},
                      BadPngCase{"HugeClaimedSize",
                                 [] {
                                     Bytes b = GoodIconPng();
                                     // Byte 16 is the high byte of the IHDR width, after the
                                     // 8-byte signature and the chunk's 4-byte length and 4-byte
                                     // type.
                                     b[16] =
                                         0x7F;  // width 7F00003Ch in the header; its checksum no longer matches either
                                     return b;
                                 },
                                 PngStatus::Damaged}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PngFiles, AWrongSizeNamesTheFilesSize) {
    PngSpec s;
    s.width = 64;
    s.height = 48;
    s.samples = [](int, int) { return std::array<std::uint16_t, 4>{}; };
    // The file is 64 × 48 but read as 60 × 60, so the result must still carry the file's own width
    // and height.
    const PngDecode decoded = DecodePng(MakePng(s), 60, 60);
    EXPECT_EQ(decoded.status, PngStatus::WrongSize);
    EXPECT_EQ(decoded.width, 64u);
    EXPECT_EQ(decoded.height, 48u);
}

// ---------------------------------------------------------------- where pictures lie

struct PlaceCase {
    const char* name;
    std::function<Bytes()> game;
    PictureSlot slot;
    std::string error;  // empty: the picture may be written
};
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name << ", " << PictureDescription(c.slot); }

// An icon and DATA-SEG 1 holding five images of 4 × 2 pixels, then DATA-SEG 2.
GameSpec TinyScreensGame() {
    GameSpec g;
    g.code = {0x8000, 0x8000};
    // The icon is filled with one colour, 07E0h, which is not the transparent word F81Fh.
    g.icon = test::FilledIcon(0x07E0);
    g.screenWidth = 4;
    g.screenHeight = 2;
    // At two bytes per pixel, each 4 × 2 image is 16 bytes, so DATA-SEG 1 holds exactly five
    // images in 80 bytes. DATA-SEG 2 follows with 6 bytes.
    g.segments = {test::Sequence(5 * 4 * 2 * 2), test::Sequence(6)};
    return g;
}

class Place : public ::testing::TestWithParam<PlaceCase> {};
TEST_P(Place, IsInsideTheDataOrRefused) {
    PicturePlace place;
    std::string error;
    // Fills place when the picture fits and otherwise leaves the reason in error. The result must
    // agree with whether error is empty.
    const bool ok = LocatePicture(GetParam().game(), GetParam().slot, place, error);
    EXPECT_EQ(error, GetParam().error);
    EXPECT_EQ(ok, GetParam().error.empty());
}

// Image n starts (n − 1) × 16 bytes into DATA-SEG 1. Here that segment begins at 001CC4h, so image
// 5 covers 001D04h to 001D13h. The icon's span 0000A2h to 001CC1h is 7200 bytes, 60 × 60 pixels of
// two bytes. A segment of 40 bytes leaves a file of 7408 bytes (001CF0h). One of 78 bytes puts
// "ROCK" at 001D12h, inside image 5.
INSTANTIATE_TEST_SUITE_P(
    Games, Place,
    ::testing::Values(
        PlaceCase{"Icon", [] { return test::BuildGame(TinyScreensGame()); }, kIconSlot, ""},
        PlaceCase{"LastScreen", [] { return test::BuildGame(TinyScreensGame()); }, {5}, ""},
        PlaceCase{"NoIcon",
                  [] {
                      GameSpec g = TinyScreensGame();
                      g.icon.reset();
                      return test::BuildGame(g);
                  },
                  kIconSlot, "the game has no icon (ICON-ADRESSE is 0)"},
        PlaceCase{"NoScreenSize",
                  [] {
                      GameSpec g = TinyScreensGame();
                      g.screenHeight = 0;
                      return test::BuildGame(g);
                  },
                  {1},
                  "the game's screen size is 4 \u00D7 0: it has no screen images"},
        PlaceCase{"ScreenPastTheEnd",
                  [] {
                      GameSpec g = TinyScreensGame();
                      g.segments = {test::Sequence(40)};
                      return test::BuildGame(g);
                  },
                  {5},
                  "screen image 5 (bytes 001D04h to 001D13h) would reach past the end of the file (7408 bytes)"},
        PlaceCase{"ScreenIntoTheEndMark",
                  [] {
                      GameSpec g = TinyScreensGame();
                      g.segments = {test::Sequence(78)};
                      return test::BuildGame(g);
                  },
                  {5},
                  "screen image 5 (bytes 001D04h to 001D13h) would overwrite the end mark \"ROCK\" at 001D12h"},
        PlaceCase{
            "ScreenInTheHeader",
            [] {
                Bytes f = test::BuildGame(TinyScreensGame());
                test::SetPointer(f, kPointerFirstSegment, 0);  // image 1 starts at the header
                return f;
            },
            {1},
            "screen image 1 (bytes 000000h to 00000Fh) would overwrite the header or the code, which end at 0000A4h"},
        PlaceCase{"IconInTheCode",
                  [] {
                      Bytes f = test::BuildGame(TinyScreensGame());
                      test::SetPointer(f, kPointerIcon, 0xA2);
                      return f;
                  },
                  kIconSlot,
                  "the icon (bytes 0000A2h to 001CC1h) would overwrite the header or the code, which end at 0000A4h"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Import, OnlyThePicturesBytesChange) {
    const Bytes game = test::BuildGame(TinyScreensGame());
    PngSpec s;
    s.width = 4;
    s.height = 2;
    // Red 0, 8, 16 and 24 across the row with green 4 and blue 8 give the words 0021h, 0821h,
    // 1021h and 1821h. Row 1 has alpha 0, so its four pixels become F81Fh.
    s.samples = [](int x, int y) {
        return std::array<std::uint16_t, 4>{std::uint16_t(x * 8), 4, 8, std::uint16_t(y == 1 ? 0 : 255)};
    };
    PictureImport import;
    std::string error;
    // Slot 3 is the third screen image, which starts 2 × 16 bytes into DATA-SEG 1, as the next
    // check expects.
    ASSERT_TRUE(ImportPicture(game, {3}, MakePng(s), import, error)) << error;
    const std::uint64_t at = import.place.offset;
    EXPECT_EQ(at, test::PlanLayout(TinyScreensGame()).segmentOffset[0] + 2 * 16u);
    EXPECT_EQ(import.pictureBytes,
              test::WordsToBytes({0x0021, 0x0821, 0x1021, 0x1821, 0xF81F, 0xF81F, 0xF81F, 0xF81F}));
    // The test expects all eight words to differ from the Sequence bytes they replace, and the
    // four clear pixels of row 1 to count as transparent.
    EXPECT_EQ(import.report.changed, 8u);
    EXPECT_EQ(import.report.transparent, 4u);
}

}  // namespace
}  // namespace tessaly
