// Any range of a game read as pixels, and pixels written back into it: the
// sprites, fonts and backgrounds that lie in the data, found by trying widths
// and formats. A view is an offset, a width, a height and a format; decoding
// and encoding it are exact inverses, and an import keeps the rules and the
// report of the icon and screen import (rkp/picture_import).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "rkp/game_map.h"
#include "rkp/picture_import.h"
#include "rkp/png_codec.h"
#include "rkp/preview.h"

namespace tessaly {

// rgb565be: pixel words high byte first, as the icon and the screens (F81Fh
// transparent). rgb565le: the same words low byte first. grayN: N-bit grey
// levels packed from the high bits of each byte, every row starting on a
// whole byte.
enum class ViewFormat : std::uint8_t { Rgb565Be, Rgb565Le, Gray8, Gray4, Gray2, Gray1 };
inline constexpr std::array<ViewFormat, 6> kViewFormats{ViewFormat::Rgb565Be, ViewFormat::Rgb565Le, ViewFormat::Gray8,
                                                        ViewFormat::Gray4,    ViewFormat::Gray2,    ViewFormat::Gray1};

std::string_view ViewFormatName(ViewFormat format);  // "rgb565be", "gray4"
std::optional<ViewFormat> ViewFormatNamed(std::string_view name);
std::string ViewFormatNames();          // "rgb565be, rgb565le, gray8, gray4, gray2, gray1"
int ViewFormatBits(ViewFormat format);  // bits per pixel: 16, 16, 8, 4, 2, 1
bool IsGreyFormat(ViewFormat format);

// The grey level of an n-bit value v: round(v × 255 / (2^n − 1)).
std::uint8_t GreyLevel(unsigned value, int bits);

// Widths and heights run from 1 to this, as the header's screen size does.
inline constexpr int kLargestViewSide = 65535;

struct PixelView {
    std::uint64_t offset = 0;  // the file offset of the first row's first byte
    int width = 0;
    int height = 0;
    ViewFormat format = ViewFormat::Rgb565Be;
    bool operator==(const PixelView&) const = default;

    // Bytes per row: whole bytes, the last one partly used when the row's
    // bits do not fill it.
    std::uint64_t RowBytes() const;
    std::uint64_t ByteCount() const { return RowBytes() * static_cast<std::uint64_t>(height); }
};

// The file offset of the byte holding pixel (x, y)'s first bit (an RGB
// pixel: its first byte of two), for a hover or a click on a pixel.
std::uint64_t PixelByteOffset(const PixelView& view, int x, int y);

// "gray4 view, 16 × 8 at 001234h": how reports and refusals name a view.
std::string ViewDescription(const PixelView& view);

// How many whole rows of width pixels fit from offset to the end of the
// region holding offset (the stretch of no region, or the file's end, where
// no region holds it); 0 when not one does or offset lies past the file.
std::uint64_t RowsThatFit(const GameMap& map, std::uint64_t offset, int width, ViewFormat format);

// Why the view cannot be shown, or empty: a width or height outside 1 to
// kLargestViewSide, or bytes past the end of the file. Any range inside the
// file can be shown, the header and the code included.
std::string ViewProblem(ByteView game, const PixelView& view);

// The view as RGBA, the colours of the icon and screen export (F81Fh fully
// transparent, grey opaque). Pixels whose bytes lie past the end of the file
// are transparent black and counted in missing.
RgbaImage ViewRgba(ByteView game, const PixelView& view, std::uint64_t& missing);

// The view as the previews draw it (PixelColour: F81Fh shows white); pixels
// past the end of the file come out as background.
Picture ViewPicture(ByteView game, const PixelView& view, Rgb background);

struct ViewImport {
    PixelView view;
    Bytes viewBytes;  // the new bytes for view.offset .. + ByteCount()
    ImportReport report;
};

// Converts image (the view's width × height) into viewBytes, which hold the
// view's present bytes: RGB formats as the icon import does (transparency
// included), grey formats to the nearest level, the alpha not kept (counted
// as rounding), and the bits after a row's last pixel unchanged. Fails,
// naming x, y and the colour, for a pixel of a grey format whose red, green
// and blue differ.
bool ConvertView(const RgbaImage& image, ViewFormat format, int width, std::span<std::uint8_t> viewBytes,
                 ImportReport& report, std::string& error);

// The refusals of an import, then ConvertView of png: bytes that may not be
// written (WritableRangeProblem), a PNG of another size than the view (both
// named), a file that is not a PNG or is damaged.
bool ImportView(ByteView game, const PixelView& view, ByteView png, ViewImport& result, std::string& error);

// The import's report in the wording of DescribeImport, naming source; the
// lines on transparency only for RGB formats.
std::string DescribeViewImport(const ViewImport& import, const std::string& source);

}  // namespace tessaly
