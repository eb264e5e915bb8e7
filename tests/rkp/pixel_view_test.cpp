// Any range of a game as pixels: what each format decodes to, that encoding
// the decoded pixels gives the same bytes back, that a changed pixel changes
// exactly its own bits, the import's refusals, and how many rows fit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rkp/pixel_view.h"
#include "support/game_builder.h"
#include "support/game_fixtures.h"
#include "support/png_writer.h"
#include "support/table_rows.h"

namespace {

using namespace tessaly;

// A picture's RGBA at pixel i.
Rgba RgbaAt(const RgbaImage& image, std::size_t i) {
    // Pixels lie four bytes each in red, green, blue, alpha order, so pixel i starts at byte 4 ×
    // i; the tests count i row by row as y × width + x.
    const std::uint8_t* p = image.rgba.data() + 4 * i;
    return {p[0], p[1], p[2], p[3]};
}

// Writes the same four-byte layout that RgbaAt reads, so a test can alter one pixel of a decoded
// picture before encoding it again.
void SetRgba(RgbaImage& image, std::size_t i, Rgba pixel) {
    std::uint8_t* p = image.rgba.data() + 4 * i;
    p[0] = pixel.r, p[1] = pixel.g, p[2] = pixel.b, p[3] = pixel.a;
}

// Alpha is 255 because every grey format decodes to opaque pixels in the cases below.
Rgba Grey(std::uint8_t level) { return {level, level, level, 255}; }

// Each case holds one row of bytes in the format and the colours its width pixels must decode to;
// the name becomes the test's name.
struct DecodeCase {
    const char* name;
    ViewFormat format;
    Bytes bytes;  // one row
    int width;
    std::vector<Rgba> pixels;
};
// Lets gtest print a failing case by its name rather than dumping its bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class PixelViewDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PixelViewDecode, GivesTheFormatsColours) {
    const DecodeCase& c = GetParam();
    std::uint64_t missing = 0;
    // The view starts at offset 0 with height 1. missing counts pixels whose bytes lie past the
    // end of the bytes given; every case supplies whole pixels, so it must stay 0.
    const RgbaImage image = ViewRgba(c.bytes, {0, c.width, 1, c.format}, missing);
    EXPECT_EQ(missing, 0u);
    // An assert, so the loop below never reads past a picture of the wrong size.
    ASSERT_EQ(image.rgba.size(), 4 * c.pixels.size());
    for (std::size_t i = 0; i < c.pixels.size(); ++i) {
        const Rgba got = RgbaAt(image, i);
        // The channels are widened to int so they print as numbers rather than as characters.
        EXPECT_EQ(got, c.pixels[i]) << "pixel " << i << ": " << int(got.r) << "," << int(got.g) << "," << int(got.b)
                                    << "," << int(got.a);
    }
}

// Worked examples: 07E0h has green 63, and 63 × 4 = 252; 001Fh has blue 31, and 31 × 8 = 248;
// F81Fh decodes to 248, 0, 248 but with alpha 0. Gray4 F3h splits into 15 and 3, giving 255 and
// 51. Gray2 E4h is 3, 2, 1, 0 times 85. Gray1 A0h is 1 0 1.
INSTANTIATE_TEST_SUITE_P(
    Formats, PixelViewDecode,
    ::testing::Values(
        // The icon's rule: F81Fh transparent, red and blue times 8, green times 4.
        DecodeCase{"Rgb565HighByteFirst",
                   ViewFormat::Rgb565Be,
                   {0xF8, 0x1F, 0x07, 0xE0, 0x00, 0x1F},
                   3,
                   {{248, 0, 248, 0}, {0, 252, 0, 255}, {0, 0, 248, 255}}},
        DecodeCase{"Rgb565LowByteFirst",
                   ViewFormat::Rgb565Le,
                   {0x1F, 0xF8, 0xE0, 0x07, 0x1F, 0x00},
                   3,
                   {{248, 0, 248, 0}, {0, 252, 0, 255}, {0, 0, 248, 255}}},
        DecodeCase{"Gray8", ViewFormat::Gray8, {0x00, 0x7F, 0xFF}, 3, {Grey(0), Grey(127), Grey(255)}},
        // 1 0 15 3: levels times 17, the high half of each byte first.
        DecodeCase{
            "Gray4HighNibbleFirst", ViewFormat::Gray4, {0x10, 0xF3}, 4, {Grey(17), Grey(0), Grey(255), Grey(51)}},
        // 11 10 01 00: levels times 85.
        DecodeCase{"Gray2", ViewFormat::Gray2, {0xE4}, 4, {Grey(255), Grey(170), Grey(85), Grey(0)}},
        DecodeCase{"Gray1HighBitFirst", ViewFormat::Gray1, {0xA0}, 3, {Grey(255), Grey(0), Grey(255)}}),
    test::NameOfRow());

TEST(PixelView, RowsStartOnWholeBytes) {
    // 3 pixels of gray1 use 3 bits; the second row is the second byte.
    const Bytes bytes{0xFF, 0x40};
    std::uint64_t missing = 0;
    // Row 0 is FFh, whose first three bits give three whites. Row 1 is 40h = 0100 0000, so pixel 3
    // is black and pixel 4 is white.
    const RgbaImage image = ViewRgba(bytes, {0, 3, 2, ViewFormat::Gray1}, missing);
    EXPECT_EQ(RgbaAt(image, 2), Grey(255));
    EXPECT_EQ(RgbaAt(image, 3), Grey(0));
    EXPECT_EQ(RgbaAt(image, 4), Grey(255));
    // ByteCount is height × row bytes, and a row rounds its bits up to whole bytes: gray4 at width
    // 5 is 20 bits, so 3 bytes, and 3 rows make 9; rgb565 at width 5 is 10 bytes a row, so 30.
    EXPECT_EQ((PixelView{0, 3, 2, ViewFormat::Gray1}.ByteCount()), 2u);
    EXPECT_EQ((PixelView{0, 5, 3, ViewFormat::Gray4}.ByteCount()), 9u);
    EXPECT_EQ((PixelView{0, 5, 3, ViewFormat::Rgb565Le}.ByteCount()), 30u);
    // The byte a pixel lies in: 3 pixels of gray1 a row, one byte each.
    EXPECT_EQ(PixelByteOffset({100, 3, 2, ViewFormat::Gray1}, 2, 1), 101u);
    // The arguments are x then y. Gray4 rows are 3 bytes, so y 2 starts at 106; x 3 is bit 12,
    // byte 1, giving 107. For rgb565, 100 + 2 × 10 + 3 × 2 = 126.
    EXPECT_EQ(PixelByteOffset({100, 5, 3, ViewFormat::Gray4}, 3, 2), 107u);
    EXPECT_EQ(PixelByteOffset({100, 5, 3, ViewFormat::Rgb565Be}, 3, 2), 126u);
}

TEST(PixelView, PixelsPastTheEndOfTheFileAreTransparentAndCounted) {
    const Bytes bytes{0x12, 0x34, 0x56};
    std::uint64_t missing = 0;
    // Two rgb565 pixels need 4 bytes but only 3 exist: pixel 0 is 1234h, while pixel 1 lacks its
    // second byte, so it counts as missing and decodes as all zeros.
    const RgbaImage image = ViewRgba(bytes, {0, 2, 1, ViewFormat::Rgb565Be}, missing);
    EXPECT_EQ(missing, 1u);
    EXPECT_EQ(RgbaAt(image, 1), (Rgba{0, 0, 0, 0}));
    // In the picture form, the missing pixel takes the colour passed as the third argument.
    const Picture shown = ViewPicture(bytes, {0, 2, 1, ViewFormat::Rgb565Be}, {1, 2, 3});
    EXPECT_EQ(shown.at(0, 0), PixelColour(0x1234));
    EXPECT_EQ(shown.at(1, 0), (Rgb{1, 2, 3}));
}

// Every format, a width that leaves bits over at the end of each row: the
// decoded pixels encode to the same bytes, the bits over included.
class PixelViewRoundTrip : public ::testing::TestWithParam<ViewFormat> {};

TEST_P(PixelViewRoundTrip, EncodingTheDecodedPixelsGivesTheSameBytes) {
    const ViewFormat format = GetParam();
    // A fixed, uneven byte pattern (i × 151 + i / 8, kept to 8 bits), so each round trip sees
    // varied pixel values.
    Bytes bytes(600);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 151 + (i >> 3));
    // Puts the transparent key at the start, so alpha-0 pixels must also encode back to F81Fh.
    bytes[0] = 0xF8, bytes[1] = 0x1F;  // F81Fh, transparent in rgb565be
    bytes[2] = 0x1F, bytes[3] = 0xF8;  // and in rgb565le
    // Odd widths leave unused bits at row ends in the packed formats; for example, gray4 at width
    // 5 uses 20 of 24 bits.
    for (const int width : {1, 5, 7, 13}) {
        // The height is as many whole rows as the 600 bytes hold.
        const PixelView view{0, width, static_cast<int>(bytes.size() / PixelView{0, width, 1, format}.RowBytes()),
                             format};
        std::uint64_t missing = 0;
        const RgbaImage image = ViewRgba(bytes, view, missing);
        // The target starts as a copy of the original bytes. ConvertView writes into the buffer it
        // is given, so the bits over keep whatever they held.
        Bytes encoded(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(view.ByteCount()));
        ImportReport report;
        std::string error;
        ASSERT_TRUE(ConvertView(image, format, width, encoded, report, error)) << error;
        EXPECT_TRUE(std::equal(encoded.begin(), encoded.end(), bytes.begin())) << "width " << width;
        // The picture came from these very bytes, so no pixel may count as changed or rounded.
        EXPECT_EQ(report.changed, 0u);
        EXPECT_EQ(report.rounded, 0u);
        // From zeros, only the bits over at the row ends may differ.
        Bytes fromZeros(encoded.size(), 0);
        ASSERT_TRUE(ConvertView(image, format, width, fromZeros, report, error)) << error;
        const std::uint64_t usedBits = static_cast<std::uint64_t>(width) * ViewFormatBits(format);
        // A mask of the high bits in a row's last byte that carry pixel data: gray2 at width 5
        // uses 10 bits, 10 % 8 = 2, and FFh << 6 gives C0h; whole bytes give FFh.
        const std::uint8_t used = static_cast<std::uint8_t>(usedBits % 8 == 0 ? 0xFF : 0xFF << (8 - usedBits % 8));
        for (std::size_t i = 0; i < encoded.size(); ++i) {
            // Only the last byte of each row can hold bits over. Starting from zeros, those bits
            // stay zero while every pixel bit matches the first encoding.
            const bool lastOfRow = (i + 1) % view.RowBytes() == 0;
            EXPECT_EQ(fromZeros[i], lastOfRow ? encoded[i] & used : encoded[i]) << "width " << width << " byte " << i;
        }
    }
}

// One instance per format in kViewFormats, each named by ViewFormatName.
INSTANTIATE_TEST_SUITE_P(Formats, PixelViewRoundTrip, ::testing::ValuesIn(kViewFormats),
                         [](const auto& info) { return std::string(ViewFormatName(info.param)); });

// One pixel changed in the middle of a picture changes its own bits and
// nothing else, in every format.
TEST_P(PixelViewRoundTrip, AChangedPixelChangesExactlyItsBits) {
    const ViewFormat format = GetParam();
    // Width 7 puts pixel 3 partway into a byte in the packed grey formats, so its neighbours share
    // bytes with it.
    const PixelView view{0, 7, 3, format};
    Bytes bytes(view.ByteCount());
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 77 + 5);
    std::uint64_t missing = 0;
    RgbaImage image = ViewRgba(bytes, view, missing);
    const int x = 3, y = 1;
    // at = 1 × 7 + 3 = 10.
    const std::size_t at = static_cast<std::size_t>(y * view.width + x);
    const Rgba old = RgbaAt(image, at);
    // A colour on the format's grid that differs from the old one.
    const Rgba light = IsGreyFormat(format) ? Grey(255) : Rgba{248, 252, 248, 255};
    // Whichever of black or the light colour differs from the old pixel, so exactly one pixel
    // changes.
    const Rgba changed = old == Grey(0) ? light : Grey(0);
    SetRgba(image, at, changed);
    Bytes encoded = bytes;
    ImportReport report;
    std::string error;
    ASSERT_TRUE(ConvertView(image, format, view.width, encoded, report, error)) << error;
    EXPECT_EQ(report.changed, 1u);
    EXPECT_EQ(report.rounded, 0u);

    const int bits = ViewFormatBits(format);
    // The pixel's first bit, counted from the high bit of byte 0. For gray4 a row is 28 bits in 4
    // bytes, so 32 + 3 × 4 = 44, and bits 44 to 47 are its own.
    const std::uint64_t firstBit = y * view.RowBytes() * 8 + static_cast<std::uint64_t>(x) * bits;
    for (std::uint64_t bit = 0; bit < 8 * bytes.size(); ++bit) {
        // Bit 0 of each byte is its high bit, matching the high-first packing of pixels.
        const int shift = 7 - static_cast<int>(bit % 8);
        const bool differs = ((bytes[bit / 8] ^ encoded[bit / 8]) >> shift & 1) != 0;
        // Only bits outside the pixel must stay the same; inside it, some bits may legitimately be
        // unchanged.
        if (bit < firstBit || bit >= firstBit + static_cast<std::uint64_t>(bits))
            ASSERT_FALSE(differs) << "bit " << bit << " outside the pixel changed";
    }
    std::uint64_t again = 0;
    // Decoding the new bytes must give back exactly the colour written.
    EXPECT_EQ(RgbaAt(ViewRgba(encoded, view, again), at), changed);
}

TEST(PixelView, GreyLevelsAreRoundedToTheFormatsGrid) {
    // Scales a level of the given bit depth to 0..255: 1 of 15 gives 17, 2 of 3 gives 170, and
    // 8-bit levels pass through unchanged.
    EXPECT_EQ(GreyLevel(1, 4), 17);
    EXPECT_EQ(GreyLevel(2, 2), 170);
    EXPECT_EQ(GreyLevel(1, 1), 255);
    EXPECT_EQ(GreyLevel(200, 8), 200);
    // 10 lies nearest to 17 (level 1): an error of 7; alpha 200 is not kept.
    RgbaImage image{2, 1, {10, 10, 10, 255, 255, 255, 255, 200}};
    Bytes bytes{0x00};
    ImportReport report;
    std::string error;
    ASSERT_TRUE(ConvertView(image, ViewFormat::Gray4, 2, bytes, report, error)) << error;
    // Pixel 0 becomes level 1 and pixel 1 becomes level 15, so the byte is 1Fh. The errors are per
    // red, green, blue and alpha, and alpha's is 255 − 200 = 55. Alpha 200 does not count as
    // transparent.
    EXPECT_EQ(bytes[0], 0x1F);
    EXPECT_EQ(report.changed, 2u);
    EXPECT_EQ(report.rounded, 2u);
    EXPECT_EQ(report.largestError, (std::array<int, 4>{7, 7, 7, 55}));
    EXPECT_EQ(report.transparent, 0u);
}

TEST(PixelView, AGreyFormatRefusesAColouredPixelNamingIt) {
    // A white 3 × 2 picture. Pixel 4 is x 1, y 1, and it is the one the error names.
    RgbaImage image{3, 2, std::vector<std::uint8_t>(24, 255)};
    SetRgba(image, 4, {10, 20, 30, 255});
    // Gray2 at width 3 is 6 bits, so one byte a row and two rows.
    Bytes bytes(2, 0x55);
    ImportReport report;
    std::string error;
    EXPECT_FALSE(ConvertView(image, ViewFormat::Gray2, 3, bytes, report, error));
    EXPECT_EQ(error,
              "pixel x 1, y 1 is not grey (red 10, green 20, blue 30): a gray2 view takes only pixels whose red, "
              "green and blue are equal");
}

TEST(PixelView, FormatsHaveOneNameEach) {
    // Name and lookup are inverses of each other, and lookup is case-sensitive.
    for (const ViewFormat f : kViewFormats) EXPECT_EQ(ViewFormatNamed(ViewFormatName(f)), f);
    EXPECT_EQ(ViewFormatNamed("RGB565BE"), std::nullopt);
    EXPECT_EQ(ViewFormatNames(), "rgb565be, rgb565le, gray8, gray4, gray2, gray1");
}

// ---------------------------------------------------------------- in a game

// Header, three code words (A0h-A5h), the icon (A6h-1CC5h), DATA-SEG 1 of
// 100 bytes (1CC6h-1D29h; the screens are 0 × 0), "ROCK" at 1D2Ah.
Bytes ViewGame() { return test::GameWith(test::FilledIcon(0x1234), 0, 0, test::Sequence(100)); }

TEST(PixelViewInAGame, RowsThatFitEndAtTheRegionHoldingTheOffset) {
    // RowsThatFit counts whole rows from the offset up to the end of the region holding it. The
    // icon is 60 × 60 × 2 = 7200 bytes, so starting one 120-byte row in leaves 59 rows. Gray4 at
    // width 7 is 4 bytes a row into 100 bytes, giving 25. The end mark holds 4 bytes, and 1D2Eh is
    // the file's size.
    const GameMap map = MapGame(ViewGame());
    EXPECT_EQ(RowsThatFit(map, 0xA6, 60, ViewFormat::Rgb565Be), 60u);  // the icon
    EXPECT_EQ(RowsThatFit(map, 0xA6 + 120, 60, ViewFormat::Rgb565Be), 59u);
    EXPECT_EQ(RowsThatFit(map, 0x1CC6, 7, ViewFormat::Gray4), 25u);      // 100 bytes, 4 per row
    EXPECT_EQ(RowsThatFit(map, 0x1CC6 + 99, 9, ViewFormat::Gray1), 0u);  // 1 byte left, 2 a row
    EXPECT_EQ(RowsThatFit(map, 0x1D2A, 1, ViewFormat::Gray8), 4u);       // the end mark
    EXPECT_EQ(RowsThatFit(map, 0x1D2E, 1, ViewFormat::Gray8), 0u);       // past the end
}

TEST(PixelViewInAGame, AViewOfTheIconIsTheIconsPicture) {
    Bytes game = test::GameWith(test::FilledIcon(0x07E0), 0, 0);
    // Pixel 61 (x 1, y 1) gets the transparent key amid opaque green.
    game[0xA6 + 2 * 61] = 0xF8, game[0xA6 + 2 * 61 + 1] = 0x1F;
    std::uint64_t a = 0, b = 0;
    const RgbaImage view = ViewRgba(game, {0xA6, 60, 60, ViewFormat::Rgb565Be}, a);
    const RgbaImage icon = PictureRgba(game, 0xA6, 60, 60, b);
    // A rgb565be view over the icon decodes byte for byte as the icon's own picture, transparency
    // included.
    EXPECT_EQ(view.rgba, icon.rgba);
    EXPECT_EQ(RgbaAt(view, 61).a, 0);
}

TEST(PixelViewInAGame, ShowsAnyRangeInsideTheFileButNothingPastIt) {
    const Bytes game = ViewGame();
    // Viewing only needs the bytes to exist; the header is viewable even though an import there is
    // refused below.
    EXPECT_EQ(ViewProblem(game, {0, 16, 10, ViewFormat::Gray8}), "");        // the header
    EXPECT_EQ(ViewProblem(game, {0x1D2A, 2, 1, ViewFormat::Rgb565Be}), "");  // the end mark
    // A 2 × 2 rgb565 view needs 8 bytes, but only 4 follow 1D2Ah: one whole row.
    EXPECT_EQ(ViewProblem(game, {0x1D2A, 2, 2, ViewFormat::Rgb565Be}),
              "rgb565be view, 2 \u00D7 2 at 001D2Ah needs 8 bytes; the file (7470 bytes) holds 1 whole rows of it");
    EXPECT_EQ(ViewProblem(game, {0x1D2E, 1, 1, ViewFormat::Gray1}),
              "gray1 view, 1 \u00D7 1 at 001D2Eh needs 1 bytes; the file (7470 bytes) holds no byte at that offset");
    // A zero size is refused with its own message, not a range message.
    EXPECT_EQ(ViewProblem(game, {0x100, 0, 1, ViewFormat::Gray1}),
              "a view is 1 to 65535 pixels wide and high, not 0 \u00D7 1");
}

// The PNG is a function, so each case builds its bytes only when it runs.
struct ImportRefusalCase {
    const char* name;
    PixelView view;
    std::function<Bytes()> png;
    std::string error;
};
void PrintTo(const ImportRefusalCase& c, std::ostream* os) { *os << c.name; }

Bytes GreyPng(int width, int height) {
    test::PngSpec s;
    s.width = width;
    s.height = height;
    s.colourType = test::kGrey;
    // Only the first sample is set; it rises with x and y, so the pixels vary.
    s.samples = [](int x, int y) { return std::array<std::uint16_t, 4>{std::uint16_t(x * 30 + y), 0, 0, 0}; };
    return test::MakePng(s);
}

class PixelViewImportRefusal : public ::testing::TestWithParam<ImportRefusalCase> {};

TEST_P(PixelViewImportRefusal, NamesTheReason) {
    const ImportRefusalCase& c = GetParam();
    ViewImport import;
    std::string error;
    // ImportView takes the game, the view and the PNG bytes, and must refuse each of these with
    // exactly this message.
    EXPECT_FALSE(ImportView(ViewGame(), c.view, c.png(), import, error));
    EXPECT_EQ(error, c.error);
}

// The header and code end before A6h, so even the single byte A5h is refused. The end mark check
// catches a view that merely overlaps 1D2Ah. Two bytes at 1D2Ch hold no whole 4-byte row.
// OtherSize swaps width and height.
INSTANTIATE_TEST_SUITE_P(
    Refusals, PixelViewImportRefusal,
    ::testing::Values(
        ImportRefusalCase{"Header",
                          {0x90, 4, 2, ViewFormat::Gray8},
                          [] { return GreyPng(4, 2); },
                          "the view (bytes 000090h to 000097h) would overwrite the header or the code, which end at "
                          "0000A6h"},
        ImportRefusalCase{"LastCodeByte",
                          {0xA5, 1, 1, ViewFormat::Gray8},
                          [] { return GreyPng(1, 1); },
                          "the view (bytes 0000A5h to 0000A5h) would overwrite the header or the code, which end at "
                          "0000A6h"},
        ImportRefusalCase{"EndMark",
                          {0x1D28, 4, 1, ViewFormat::Gray8},
                          [] { return GreyPng(4, 1); },
                          "the view (bytes 001D28h to 001D2Bh) would overwrite the end mark \"ROCK\" at 001D2Ah"},
        ImportRefusalCase{"PastTheEnd",
                          {0x1D2C, 4, 1, ViewFormat::Gray8},
                          [] { return GreyPng(4, 1); },
                          "gray8 view, 4 \u00D7 1 at 001D2Ch needs 4 bytes; the file (7470 bytes) holds 0 whole rows "
                          "of it"},
        ImportRefusalCase{"OtherSize",
                          {0x1CC6, 4, 2, ViewFormat::Gray4},
                          [] { return GreyPng(2, 4); },
                          "2 \u00D7 4 pixels; the view is 4 \u00D7 2"},
        ImportRefusalCase{"NotAPng",
                          {0x1CC6, 4, 2, ViewFormat::Gray4},
                          [] { return Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}; },
                          "not a PNG file"},
        ImportRefusalCase{"CutShort",
                          {0x1CC6, 4, 2, ViewFormat::Gray4},
                          [] {
                              Bytes png = GreyPng(4, 2);
                              // Drops the last 20 bytes of an otherwise well-formed PNG.
                              png.resize(png.size() - 20);
                              return png;
                          },
                          "the PNG file is cut short"}),
    test::NameOfRow());

TEST(PixelViewInAGame, AnImportChangesOnlyTheViewsBytes) {
    const Bytes game = ViewGame();
    // This view starts at 1CD0h. Gray2 at width 5 uses 10 bits, so each row's second byte has its
    // low 6 bits over.
    const PixelView view{0x1CC6 + 10, 5, 4, ViewFormat::Gray2};  // 2 bytes a row, 2 bits over
    ViewImport import;
    std::string error;
    // The game itself is left as it is; the new bytes come back in import.viewBytes, 2 bytes for
    // each of 4 rows.
    ASSERT_TRUE(ImportView(game, view, GreyPng(5, 4), import, error)) << error;
    EXPECT_EQ(import.view, view);
    ASSERT_EQ(import.viewBytes.size(), 8u);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(import.viewBytes[2 * y + 1] & 0x3F, game[view.offset + 2 * y + 1] & 0x3F) << "row " << y;
    const std::string report = DescribeViewImport(import, "in.png");
    // The report's first line names the file, then the format, the size and the offset in hex.
    EXPECT_EQ(report.substr(0, report.find('\n')), "in.png: gray2 view, 5 \u00D7 4 at 001CD0h");
    // No pixel of GreyPng is transparent, so the report never mentions transparency.
    EXPECT_EQ(report.find("transparent"), std::string::npos) << report;
}

}  // namespace
