#include <gtest/gtest.h>

#include "rkp/listing.h"
#include "rkp/preview.h"
#include "support/game_fixtures.h"

namespace tessaly {
namespace {

constexpr Rgb kBackground{1, 2, 3};
constexpr Rgb kWhite{248, 252, 248};

TEST(PixelColour, FiveSixFiveScaledAndTransparentAsWhite) {
    EXPECT_EQ(PixelColour(0xF81F), kWhite);
    EXPECT_EQ(PixelColour(0xFFFF), kWhite);
    EXPECT_EQ(PixelColour(0xF800), (Rgb{248, 0, 0}));
    EXPECT_EQ(PixelColour(0x07E0), (Rgb{0, 252, 0}));
    EXPECT_EQ(PixelColour(0x001F), (Rgb{0, 0, 248}));
    EXPECT_EQ(PixelColour(0x0841), (Rgb{8, 8, 8}));
}

TEST(IconPreview, RowsLandAtYFromOneAndColumnsAtXFromZero) {
    // An icon of one colour, fed through the listing as the window is fed.
    const Bytes game = test::GameWith(test::FilledIcon(0x07E0), 320, 240);
    Picture icon = ClearedPicture(kIconWorldWidth, kIconWorldHeight, kBackground);
    int rows = 0;
    ListingObserver observer;
    observer.iconRow = [&](int row, ByteView bytes) {
        DrawIconRow(icon, row, bytes, kBackground);
        ++rows;
    };
    BuildListing(game, &observer);
    EXPECT_EQ(rows, 60);
    const Rgb green{0, 252, 0};
    EXPECT_EQ(icon.at(0, 1), green);
    EXPECT_EQ(icon.at(59, 60), green);
    EXPECT_EQ(icon.at(0, 0), kBackground);    // row 0 stays clear
    EXPECT_EQ(icon.at(60, 30), kBackground);  // right of the icon
    EXPECT_EQ(icon.at(10, 61), kBackground);  // below it
}

TEST(IconPreview, BytesMissingAtTheEndOfTheFileShowTheBackground) {
    Picture icon = ClearedPicture(kIconWorldWidth, kIconWorldHeight, Rgb{9, 9, 9});
    const Bytes row = {0xF8, 0x00, 0xF8, 0x00, 0xF8};  // two and a half pixels
    DrawIconRow(icon, 60, row, kBackground);
    EXPECT_EQ(icon.at(1, 60), (Rgb{248, 0, 0}));
    EXPECT_EQ(icon.at(2, 60), kBackground);
    EXPECT_EQ(icon.at(59, 60), kBackground);
}

// A file whose bytes from offset 16 on are the pixel words 0, 1, 2, ...
Bytes CountingPixels(int count) {
    Bytes file(16, 0);
    for (int i = 0; i < count; ++i) {
        file.push_back(static_cast<std::uint8_t>(i >> 8));
        file.push_back(static_cast<std::uint8_t>(i));
    }
    return file;
}

TEST(ScreenPreview, ImagesFollowEachOtherFromTheFirstSegment) {
    const Bytes file = CountingPixels(5 * 4 * 3);
    for (int i = 1; i <= 5; ++i) {
        const Picture p = ScreenPreview(file, 4, 3, 16, i, kBackground);
        ASSERT_EQ(p.width, kScreenWorldWidth);
        ASSERT_EQ(p.height, kScreenWorldHeight);
        const int first = (i - 1) * 12;
        EXPECT_EQ(p.at(0, 1), PixelColour(static_cast<std::uint16_t>(first)));
        EXPECT_EQ(p.at(3, 1), PixelColour(static_cast<std::uint16_t>(first + 3)));
        EXPECT_EQ(p.at(1, 2), PixelColour(static_cast<std::uint16_t>(first + 5)));
        EXPECT_EQ(p.at(3, 3), PixelColour(static_cast<std::uint16_t>(first + 11)));
        EXPECT_EQ(p.at(0, 0), kBackground);
        EXPECT_EQ(p.at(4, 1), kBackground);
        EXPECT_EQ(p.at(0, 4), kBackground);
    }
}

// A whole preview world cleared to the background: a picture of any other
// size, an empty one included, is not what the window can show.
void ExpectClearedWorld(const Picture& p) {
    ASSERT_EQ(p.width, kScreenWorldWidth);
    ASSERT_EQ(p.height, kScreenWorldHeight);
    ASSERT_EQ(p.pixels.size(), static_cast<std::size_t>(kScreenWorldWidth) * kScreenWorldHeight);
    for (const Rgb& pixel : p.pixels) ASSERT_EQ(pixel, kBackground);
}

TEST(ScreenPreview, ZeroSizeGivesClearedPictures) {
    const Bytes file = CountingPixels(100);
    for (const auto& [w, h] : {std::pair<int, int>{0, 240}, {320, 0}, {0, 0}}) {
        for (int i = 1; i <= kScreenImageCount; ++i) {
            SCOPED_TRACE(testing::Message() << w << " x " << h << ", image " << i);
            ExpectClearedWorld(
                ScreenPreview(file, static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), 16, i, kBackground));
        }
    }
}

TEST(ScreenPreview, PixelsPastTheEndOfTheFileAreNotRead) {
    // Image 1 of 4 x 3 has only 5 pixels in the file; images 2 to 5 none.
    const Bytes file = CountingPixels(5);
    const Picture first = ScreenPreview(file, 4, 3, 16, 1, kBackground);
    ASSERT_EQ(first.width, kScreenWorldWidth);
    ASSERT_EQ(first.height, kScreenWorldHeight);
    EXPECT_EQ(first.at(0, 1), PixelColour(0));
    EXPECT_EQ(first.at(3, 1), PixelColour(3));
    EXPECT_EQ(first.at(0, 2), PixelColour(4));
    EXPECT_EQ(first.at(1, 2), kBackground);
    EXPECT_EQ(first.at(3, 3), kBackground);
    {
        SCOPED_TRACE("image 5");
        ExpectClearedWorld(ScreenPreview(file, 4, 3, 16, 5, kBackground));
    }
    // An offset beyond any file size does not wrap around.
    SCOPED_TRACE("far past the end");
    ExpectClearedWorld(ScreenPreview(file, 65535, 65535, 0xFFFFFFFF, 5, kBackground));
}

TEST(ScreenPreview, WhatFallsOutsideTheWorldIsNotDrawn) {
    // 400 x 300: columns 380 on and rows 260 on lie outside the world.
    const Bytes file(16 + 400 * 300 * 2, 0xFF);
    const Picture p = ScreenPreview(file, 400, 300, 16, 1, kBackground);
    EXPECT_EQ(p.at(379, 259), kWhite);
    EXPECT_EQ(p.at(0, 0), kBackground);
}

}  // namespace
}  // namespace tessaly
