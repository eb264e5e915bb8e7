// The icon and screen-image previews as plain RGB pictures. A preview picture
// spans its world coordinates, one world unit per picture pixel, and the
// window scales it to fill its control. The full-size pictures, with their
// transparency, are in rkp/picture_import.h.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "rkp/rkp_format.h"

namespace tessaly {

inline constexpr int kIconSide = 60;
inline constexpr int kIconWorldWidth = 80;
inline constexpr int kIconWorldHeight = 70;
inline constexpr int kScreenWorldWidth = 380;
inline constexpr int kScreenWorldHeight = 260;
inline constexpr int kScreenImageCount = 5;

// Row-major pixels, width × height.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

Picture ClearedPicture(int width, int height, Rgb background);

// Decodes count pixel words (high byte first) starting at offset of the file
// into out. Pixels whose bytes lie past the end of the file are not read and
// come out as background. Returns how many pixels that were.
std::uint64_t DecodePixelRow(ByteView file, std::uint64_t offset, int count, Rgb background, std::span<Rgb> out);

// Icon row 1..60 as the listing hands it over (fewer than 120 bytes when the
// file ends early): pixel c lands at world (c, row).
void DrawIconRow(Picture& icon, int row, ByteView rowBytes, Rgb background);

// File offset of screen image index (1..5): firstSegment + (index - 1) × W × H × 2.
std::uint64_t ScreenImageOffset(std::uint16_t width, std::uint16_t height, std::uint32_t firstSegment, int index);

// The preview of screen image index: a world of 380 × 260 cleared to the
// background, row r (1..H) at world y = r, pixel c (0..W-1) at world x = c;
// what falls outside the world is not drawn.
Picture ScreenPreview(ByteView file, std::uint16_t width, std::uint16_t height, std::uint32_t firstSegment, int index,
                      Rgb background);

}  // namespace tessaly
