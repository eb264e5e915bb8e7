// rkptool images as a function: the export's files and its messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "cli/images_command.h"
#include "rkp/picture_import.h"
#include "rkp/png_codec.h"
#include "support/game_fixtures.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

struct Png {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    Rgba at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
};

Png ReadPng(const fs::path& path, int width, int height) {
    const std::string bytes = test::ReadFile(path);
    const PngDecode decoded =
        DecodePng(ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), width, height);
    if (decoded.status != PngStatus::Ok) {
        ADD_FAILURE() << path << ": " << decoded.error << " (" << decoded.width << " x " << decoded.height << ")";
        return {};
    }
    return {decoded.image.width, decoded.image.height, decoded.image.rgba};
}

Rgba Opaque(std::uint16_t word) { return PixelWordRgba(word); }

class ImagesCommand : public ::testing::Test {
protected:
    test::TempFolder temp{"images"};
    fs::path game = temp.path / "GAME.RKP";
    fs::path out = temp.path / "out";

    int Run(const Bytes& bytes) {
        test::WriteFile(game, bytes);
        return RunTo(game, out);
    }
    // The command's status; what it reported lands in errors.
    int RunTo(const fs::path& gamePath, const fs::path& outDir) {
        std::ostringstream report, faults;
        const int status = RunImagesCommand(gamePath.string(), outDir.string(), cli::Streams{report, faults});
        errors = faults.str();
        return status;
    }
    std::string errors;
};

TEST_F(ImagesCommand, WritesTheIconAndFiveScreensAtFullSizeKeepingTransparency) {
    Bytes icon = test::FilledIcon(0x07E0);
    icon[0] = 0xF8;  // pixel (0, 0): F81Fh, shown white
    icon[1] = 0x1F;  // pixel (0, 0): F81Fh, transparent
    ASSERT_EQ(Run(test::GameWith(icon, 8, 4, test::FiveImages(8, 4))), 0) << errors;
    EXPECT_EQ(errors, "");

    const Png iconPng = ReadPng(out / "icon.png", 60, 60);
    ASSERT_EQ(iconPng.width, 60);
    EXPECT_EQ(iconPng.at(0, 0), (Rgba{248, 0, 248, 0}));
    EXPECT_EQ(iconPng.at(1, 0), (Rgba{0, 252, 0, 255}));
    EXPECT_EQ(iconPng.at(59, 59), (Rgba{0, 252, 0, 255}));

    for (int n = 1; n <= 5; ++n) {
        const Png screen = ReadPng(out / ("screen" + std::to_string(n) + ".png"), 8, 4);
        ASSERT_EQ(screen.width, 8);
        for (const int i : {0, 9, 31}) {
            EXPECT_EQ(screen.at(i % 8, i / 8), Opaque(static_cast<std::uint16_t>((n << 12) + i)))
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

TEST_F(ImagesCommand, PixelsPastTheEndOfTheFileAreOpaqueBlack) {
    // DATA-SEG 1 holds one image and a half; the game ends with "ROCK" after it.
    Bytes images = test::FiveImages(8, 4);
    images.resize(8 * 4 * 2 + 8 * 2 * 2);
    const Bytes bytes = test::GameWith(std::nullopt, 8, 4, images);
    ASSERT_EQ(Run(bytes), 0) << errors;
    const Png second = ReadPng(out / "screen2.png", 8, 4);
    EXPECT_EQ(second.at(0, 0), Opaque((2 << 12) + 0));
    EXPECT_EQ(second.at(0, 2), Opaque(0x524F));  // "RO" and "CK": the end mark
    EXPECT_EQ(second.at(1, 2), Opaque(0x434B));
    EXPECT_EQ(second.at(2, 2), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(second.at(7, 3), (Rgba{0, 0, 0, 255}));
    EXPECT_NE(errors.find("screen image 2 reaches past the end of the file"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(out / "screen3.png"));
    EXPECT_NE(errors.find("screen image 3 lies past the end of the file"), std::string::npos) << errors;
}

TEST_F(ImagesCommand, AHugeClaimedScreenIsCutWhereTheFileEnds) {
    // A damaged header claims 65535 x 65535 pixels; the file holds 64 bytes of them.
    ASSERT_EQ(Run(test::GameWith(std::nullopt, 65535, 65535, Bytes(64, 0x11))), 0) << errors;
    const Png first = ReadPng(out / "screen1.png", 65535, 1);
    EXPECT_EQ(first.width, 65535);
    EXPECT_NE(errors.find("screen1.png is cut to its first 1 rows"), std::string::npos) << errors;
}

// A game that cannot be read is in the fault table of every command
// (tests/cli/cli_batch_test.cpp); here the output folder cannot be made.
TEST_F(ImagesCommand, AnOutputFolderThatIsAFileIsNamed) {
    test::WriteFile(game, test::GameWith(test::FilledIcon(0), 8, 4, test::FiveImages(8, 4)));
    test::WriteFile(temp.path / "plain", Bytes{1});
    EXPECT_EQ(RunTo(game, temp.path / "plain"), 1);
    EXPECT_NE(errors.find("plain"), std::string::npos) << errors;
}

}  // namespace
}  // namespace tessaly
