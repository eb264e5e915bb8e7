// The program's XPM icon read into RGBA and scaled for the desktop's icon
// theme: colours, transparency, refusals, and scaling that neither darkens
// edges next to transparent pixels nor blurs whole-number enlargements.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "packaging/icon_image.h"

namespace {

using tessaly::ReadXpm;
using tessaly::RgbaImage;
using tessaly::ScaleImage;
using Pixels = std::vector<std::uint8_t>;

// ---------------------------------------------------------------- reading

struct XpmCase {
    std::string name;
    std::string text;
    // Refused texts expect width and height 0 and no pixels.
    int width;
    int height;
    Pixels pixels;      // when the text is read
    std::string error;  // when it is refused
};

void PrintTo(const XpmCase& c, std::ostream* os) { *os << c.name; }

class ReadingXpm : public ::testing::TestWithParam<XpmCase> {};

TEST_P(ReadingXpm, GivesThePixelsOrSaysWhy) {
    // The error starts non-empty, so a success must clear it to "" rather than leave it alone.
    std::string error = "left over from before";
    const RgbaImage image = ReadXpm(GetParam().text, &error);
    EXPECT_EQ(error, GetParam().error);
    EXPECT_EQ(image.width, GetParam().width);
    EXPECT_EQ(image.height, GetParam().height);
    EXPECT_EQ(image.rgba, GetParam().pixels);
}

// Covers a block comment with quotes in it and a // line holding a quoted string, neither of which
// counts as a string. It also covers colour entries where an s key comes before c, an m key
// follows c, a three-digit #F00 that becomes 255,0,0, and a 12-digit form whose 0000 and FFFF
// channels become 0 and 255.
const char* const kTwoByTwo = R"(/* XPM */
/* a comment with "quotes" in it */
static const char* icon[] = {
"2 2 4 1",
". c None",
"r c #F00",
"g s green c #00FF00",
"b c #00000000FFFF m black",
// "not a row"
".r",
"gb"};
)";

// Strings may share one line, and lowercase "none" is transparent. Strings and rows are numbered
// from 1 in messages. RowsMissing expects 1 values line + 1 colour + 2 rows = 4 strings but gets
// 3.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadingXpm,
    ::testing::Values(
        XpmCase{"EveryColourForm", kTwoByTwo, 2, 2, {0, 0, 0, 0, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255}, ""},
        XpmCase{"TwoCharactersPerPixel", R"("1 1 2 2" "aa c #102030" "ab c none" "ab")", 1, 1, {0, 0, 0, 0}, ""},
        XpmCase{"NoStrings", "/* XPM */", 0, 0, {}, "no XPM values line"},
        XpmCase{"OpenComment", "\"1 1 1 1\" /* never closed", 0, 0, {}, "a comment is not closed"},
        XpmCase{"OpenString", "\"1 1 1 1\"\n\"a c #000\n", 0, 0, {}, "string 2 is not closed"},
        XpmCase{"ValuesNotNumbers",
                R"("one 1 1 1")",
                0,
                0,
                {},
                "the values line \"one 1 1 1\" is not WIDTH HEIGHT COLOURS CHARS-PER-PIXEL"},
        XpmCase{
            "HugePicture", R"("100000 100000 1 1")", 0, 0, {}, "the values line \"100000 100000 1 1\" is out of range"},
        XpmCase{"RowsMissing",
                R"("1 2 1 1" "a c #000" "a")",
                0,
                0,
                {},
                "the picture has 3 strings; its values line asks for 4"},
        XpmCase{"NamedColour", R"("1 1 1 1" "a c red" "a")", 0, 0, {}, "colour 'a' is \"red\", not #RRGGBB or None"},
        XpmCase{"BadHexDigit",
                R"("1 1 1 1" "a c #12345G" "a")",
                0,
                0,
                {},
                "colour 'a' is \"#12345G\", not #RRGGBB or None"},
        XpmCase{
            "OnlyAMonochromeValue", R"("1 1 1 1" "a m black" "a")", 0, 0, {}, "colour 'a' has no colour (\"c\") value"},
        XpmCase{"ColourTwice", R"("1 1 2 1" "a c #000" "a c #FFF" "a")", 0, 0, {}, "colour 'a' is defined twice"},
        XpmCase{"ShortRow", R"("2 1 1 1" "a c #000" "a")", 0, 0, {}, "row 1 has 1 characters, not 2"},
        XpmCase{"UndefinedColour", R"("2 1 1 1" "a c #000" "ax")", 0, 0, {}, "row 1 uses the undefined colour 'x'"}),
    [](const ::testing::TestParamInfo<XpmCase>& info) { return info.param.name; });

// The window's own icon is the source of every installed size.
TEST(ProgramIcon, IsA32PixelSquareWithTransparentCorners) {
    // The path comes from the TESSALY_PROGRAM_ICON macro. Binary mode reads the bytes unaltered.
    std::ifstream in(TESSALY_PROGRAM_ICON, std::ios::binary);
    ASSERT_TRUE(in) << TESSALY_PROGRAM_ICON;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string error;
    const RgbaImage icon = ReadXpm(text, &error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(icon.width, 32);
    ASSERT_EQ(icon.height, 32);
    // rgba[3] is the alpha of the top-left pixel, and the last byte is the alpha of the
    // bottom-right one.
    EXPECT_EQ(icon.rgba[3], 0);
    EXPECT_EQ(icon.rgba.back(), 0);
}

// ---------------------------------------------------------------- scaling

constexpr std::uint8_t R[] = {255, 0, 0, 255};
// Each colour is an RGBA quadruple, and T is fully transparent.
constexpr std::uint8_t B[] = {0, 0, 255, 255};
constexpr std::uint8_t K[] = {0, 0, 0, 255};
constexpr std::uint8_t W[] = {255, 255, 255, 255};
constexpr std::uint8_t T[] = {0, 0, 0, 0};

// Appends four bytes per pointer in row order. Nothing checks the count against width times
// height, which is what lets the last scaling case build a 2x2 image from three pixels.
RgbaImage Picture(int width, int height, std::initializer_list<const std::uint8_t*> pixels) {
    RgbaImage image{width, height, {}};
    for (const std::uint8_t* p : pixels) image.rgba.insert(image.rgba.end(), p, p + 4);
    return image;
}

struct ScaleCase {
    std::string name;
    RgbaImage source;
    int width;
    int height;
    RgbaImage expected;
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << c.name << ": " << c.source.width << " x " << c.source.height << " to " << c.width << " x " << c.height;
}

class Scaling : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(Scaling, AveragesTheCoveredAreaByAlpha) {
    const RgbaImage scaled = ScaleImage(GetParam().source, GetParam().width, GetParam().height);
    EXPECT_EQ(scaled.width, GetParam().expected.width);
    EXPECT_EQ(scaled.height, GetParam().expected.height);
    EXPECT_EQ(scaled.rgba, GetParam().expected.rgba);
}

// Colour is averaged weighted by alpha, and alpha is averaged plainly. In TransparentPixels, alpha
// is 765 / 4 = 191.25, giving 191, while red stays 255. In HalvingAveragesFour, red is 510 / 4 =
// 127.5, which rounds to 128. In ThreeToTwo, each output takes one black pixel and half a white
// one: 127.5 / 1.5 = 85. In OneAndAHalf, the middle output takes a third of black and a third of
// white, giving 128. Whole-number enlargement copies pixels exactly, and a zero size or too few
// pixels give an empty image.
INSTANTIATE_TEST_SUITE_P(
    Sizes, Scaling,
    ::testing::Values(
        ScaleCase{"DoubledRepeatsEachPixel", Picture(2, 1, {R, T}), 4, 2, Picture(4, 2, {R, R, T, T, R, R, T, T})},
        ScaleCase{"SameSizeIsUnchanged", Picture(2, 2, {R, B, T, K}), 2, 2, Picture(2, 2, {R, B, T, K})},
        // Three red pixels and a transparent one: still pure red, three quarters opaque.
        ScaleCase{"TransparentPixelsLendNoColour", Picture(2, 2, {R, R, R, T}), 1, 1, {1, 1, {255, 0, 0, 191}}},
        ScaleCase{"AllTransparentStaysTransparent", Picture(2, 2, {T, T, T, T}), 1, 1, Picture(1, 1, {T})},
        ScaleCase{"HalvingAveragesFour", Picture(2, 2, {R, B, R, B}), 1, 1, {1, 1, {128, 0, 128, 255}}},
        // Black, white, black to two pixels: each new pixel covers one and a half.
        ScaleCase{"ThreeToTwoWeighsPartialPixels",
                  Picture(3, 1, {K, W, K}),
                  2,
                  1,
                  {2, 1, {85, 85, 85, 255, 85, 85, 85, 255}}},
        ScaleCase{"OneAndAHalfTimes",
                  Picture(2, 1, {K, W}),
                  3,
                  1,
                  {3, 1, {0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255}}},
        ScaleCase{"ZeroSizeGivesNothing", Picture(1, 1, {R}), 0, 4, RgbaImage{}},
        ScaleCase{"PixelsShortOfTheSizeGiveNothing", Picture(2, 2, {R, R, R}), 4, 4, RgbaImage{}}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

}  // namespace
