/*
 * Builds the preview pictures from a game file's pixel words: each picture is first cleared to the
 * background, then rows are decoded into it through DecodePixelRow, which puts the background in
 * place of any pixel whose two bytes lie past the file's end.
 */
#include "rkp/preview.h"

#include <algorithm>

namespace tessaly {

Picture ClearedPicture(int width, int height, Rgb background) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), background);
    return picture;
}

std::uint64_t DecodePixelRow(ByteView file, std::uint64_t offset, int count, Rgb background, std::span<Rgb> out) {
    const std::uint64_t size = file.size();
    std::uint64_t missing = 0;
    for (int c = 0; c < count; ++c) {
        const std::uint64_t at = offset + 2 * static_cast<std::uint64_t>(c);
        // Testing at < size first keeps size - at from wrapping; a pixel needs both its bytes, so
        // a file ending one byte into a pixel also yields background for it.
        if (at < size && size - at >= 2) {
            out[static_cast<std::size_t>(c)] = PixelColour(static_cast<std::uint16_t>(file[at] << 8 | file[at + 1]));
        } else {
            out[static_cast<std::size_t>(c)] = background;
            ++missing;
        }
    }
    return missing;
}

void DrawIconRow(Picture& icon, int row, ByteView rowBytes, Rgb background) {
    if (row < 0 || row >= icon.height) return;
    const int count = std::min(kIconSide, icon.width);
    DecodePixelRow(rowBytes, 0, count, background,
                   std::span<Rgb>(icon.pixels).subspan(static_cast<std::size_t>(row) * icon.width, count));
}

std::uint64_t ScreenImageOffset(std::uint16_t width, std::uint16_t height, std::uint32_t firstSegment, int index) {
    return firstSegment + static_cast<std::uint64_t>(index - 1) * width * height * 2;
}

Picture ScreenPreview(ByteView file, std::uint16_t width, std::uint16_t height, std::uint32_t firstSegment, int index,
                      Rgb background) {
    Picture picture = ClearedPicture(kScreenWorldWidth, kScreenWorldHeight, background);
    const std::uint64_t start = ScreenImageOffset(width, height, firstSegment, index);
    const int visibleColumns = std::min<int>(width, kScreenWorldWidth);
    // Row r lands at world y = r and the world ends at y = 259, so with H = 240 rows 1..240 are
    // drawn while world rows 0 and 241..259 keep the background.
    const int lastVisibleRow = std::min<int>(height, kScreenWorldHeight - 1);
    for (int r = 1; r <= lastVisibleRow; ++r) {
        // The stride is the full W × 2 bytes even when only 380 columns show, so a wider image's
        // extra pixels are skipped, not wrapped into the next row.
        const std::uint64_t rowOffset = start + static_cast<std::uint64_t>(r - 1) * width * 2;
        DecodePixelRow(
            file, rowOffset, visibleColumns, background,
            std::span<Rgb>(picture.pixels)
                .subspan(static_cast<std::size_t>(r) * kScreenWorldWidth, static_cast<std::size_t>(visibleColumns)));
    }
    return picture;
}

}  // namespace tessaly
