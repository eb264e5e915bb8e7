/*
 * Tests the images command end to end. Each test writes a game file into a temporary folder, runs
 * the command with standard error captured, and reads the written PNGs back through libpng's
 * simplified API as 8-bit RGB for pixel checks. The cases cover a full icon with five screens, a
 * game with no icon and no screen width, screens cut short by the end of the file, a header
 * claiming a huge screen, and failing paths. Problems with the pictures are reported on standard
 * error while the status stays 0. Only an input that is not a game, a missing file or an output
 * path that is a plain file give status 1.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>

#include "cli/images_command.h"
#include "game_fixtures.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

// Pixels are stored row-major at three bytes each, so pixel (x, y) starts at (y · width + x) · 3.
struct Png {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    Rgb at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// When the file cannot be opened, this records a failure and returns an empty picture of width 0.
Png ReadPng(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Png png;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << path << ": " << image.message;
        return png;
    }
    // Setting the format after the header is read makes libpng convert whatever is stored into
    // 8-bit RGB. PNG_IMAGE_SIZE depends on that format, so the format must be set first.
    image.format = PNG_FORMAT_RGB;
    png.width = static_cast<int>(image.width);
    png.height = static_cast<int>(image.height);
    png.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr)) ADD_FAILURE() << image.message;
    return png;
}

class ImagesCommand : public ::testing::Test {
protected:
    test::TempFolder temp{"images"};
    fs::path game = temp.path / "GAME.RKP";
    fs::path out = temp.path / "out";

    // Standard error is captured only around the command and kept in errors for the checks that
    // follow.
    int Run(const Bytes& bytes) {
        test::WriteFile(game, bytes);
        ::testing::internal::CaptureStderr();
        const int status = RunImagesCommand(game.string(), out.string());
        errors = ::testing::internal::GetCapturedStderr();
        return status;
    }
    std::string errors;
};

TEST_F(ImagesCommand, WritesTheIconAndFiveScreensAtFullSize) {
    Bytes icon = test::FilledIcon(0x07E0);
    // Icon words are stored high byte first. 07E0h is full 6-bit green, which gives 63 << 2 = 252,
    // while F81Fh is expected to come out as near white.
    icon[0] = 0xF8;  // pixel (0, 0): F81Fh, shown white
    icon[1] = 0x1F;
    ASSERT_EQ(Run(test::GameWith(icon, 8, 4, test::FiveImages(8, 4))), 0) << errors;
    EXPECT_EQ(errors, "");

    const Png iconPng = ReadPng(out / "icon.png");
    ASSERT_EQ(iconPng.width, 60);
    ASSERT_EQ(iconPng.height, 60);
    EXPECT_EQ(iconPng.at(0, 0), (Rgb{248, 252, 248}));
    EXPECT_EQ(iconPng.at(1, 0), (Rgb{0, 252, 0}));
    EXPECT_EQ(iconPng.at(59, 59), (Rgb{0, 252, 0}));

    for (int n = 1; n <= 5; ++n) {
        const Png screen = ReadPng(out / ("screen" + std::to_string(n) + ".png"));
        ASSERT_EQ(screen.width, 8);
        ASSERT_EQ(screen.height, 4);
        for (const int i : {0, 9, 31}) {
            // Pixel i sits at x = i % 8 and y = i / 8, so pixel 9 is at (1, 1) and pixel 31 is at
            // (7, 3).
            EXPECT_EQ(screen.at(i % 8, i / 8), PixelColour(static_cast<std::uint16_t>((n << 12) + i)))
                << "screen " << n << " pixel " << i;
        }
    }
    // Nothing but the six images is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 6);
}

TEST_F(ImagesCommand, NoIconAndNoScreenSizeAreReportedNotFailed) {
    ASSERT_EQ(Run(test::GameWith(std::nullopt, 0, 240)), 0);
    EXPECT_FALSE(fs::exists(out / "icon.png"));
    EXPECT_FALSE(fs::exists(out / "screen1.png"));
    EXPECT_NE(errors.find("no icon"), std::string::npos) << errors;
    EXPECT_NE(errors.find("no screen images"), std::string::npos) << errors;
}

TEST_F(ImagesCommand, PixelsPastTheEndOfTheFileAreBlack) {
    // DATA-SEG 1 holds one image and a half; the game ends with "ROCK" after it.
    Bytes images = test::FiveImages(8, 4);
    // 64 bytes make one full image and 32 bytes make two rows of the next, 96 bytes in all. Screen
    // 2 therefore has rows 0 and 1, then "ROCK" at row 2, then black.
    images.resize(8 * 4 * 2 + 8 * 2 * 2);
    const Bytes bytes = test::GameWith(std::nullopt, 8, 4, images);
    ASSERT_EQ(Run(bytes), 0) << errors;
    const Png second = ReadPng(out / "screen2.png");
    EXPECT_EQ(second.at(0, 0), PixelColour((2 << 12) + 0));
    EXPECT_EQ(second.at(0, 2), PixelColour(0x524F));  // "RO" and "CK": the end mark
    EXPECT_EQ(second.at(1, 2), PixelColour(0x434B));
    EXPECT_EQ(second.at(2, 2), (Rgb{0, 0, 0}));
    EXPECT_EQ(second.at(7, 3), (Rgb{0, 0, 0}));
    EXPECT_NE(errors.find("screen image 2 reaches past the end of the file"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(out / "screen3.png"));
    EXPECT_NE(errors.find("screen image 3 lies past the end of the file"), std::string::npos) << errors;
}

TEST_F(ImagesCommand, AHugeClaimedScreenIsCutWhereTheFileEnds) {
    // A damaged header claims 65535 x 65535 pixels; the file holds 64 bytes of them.
    ASSERT_EQ(Run(test::GameWith(std::nullopt, 65535, 65535, Bytes(64, 0x11))), 0) << errors;
    const Png first = ReadPng(out / "screen1.png");
    EXPECT_EQ(first.width, 65535);
    EXPECT_EQ(first.height, 1);
    EXPECT_NE(errors.find("screen1.png is cut to its first 1 rows"), std::string::npos) << errors;
}

TEST_F(ImagesCommand, FailuresNameThePath) {
    // Four bytes starting with "RK" are refused as a game file with status 1, and the message
    // begins with the program name and the path.
    EXPECT_EQ(Run(Bytes{'R', 'K', 0, 0}), 1);
    EXPECT_EQ(errors.rfind("rkptool: " + game.string() + ": not a game file", 0), 0u) << errors;

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunImagesCommand((temp.path / "missing.rkp").string(), out.string()), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("missing.rkp: No such file or directory"),
              std::string::npos);

    test::WriteFile(game, test::GameWith(test::FilledIcon(0), 8, 4, test::FiveImages(8, 4)));
    // The output path is a plain file, so the command fails with status 1 and names that path.
    test::WriteFile(temp.path / "plain", Bytes{1});
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunImagesCommand(game.string(), (temp.path / "plain").string()), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("plain"), std::string::npos);
}

}  // namespace
}  // namespace tessaly
