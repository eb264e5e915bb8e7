/*
 * Reads any byte range of a game as a grid of pixels in one of six formats, and writes PNG pixels
 * back into it. A format table gives each format its name and bits per pixel. ForEachPixel turns a
 * runtime format into a templated loop that hands each pixel's value, and whether its bytes exist,
 * to a callback; ViewRgba uses it for export and ViewPicture for previews. ImportView checks the
 * view with ViewProblem and WritableRangeProblem, decodes the PNG at the view's size and passes a
 * copy of the file's bytes to ConvertView. ConvertView sends grey formats to ConvertGrey and RGB
 * formats to the icon import's ConvertPicture.
 */
#include "rkp/pixel_view.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "io/text_format.h"

namespace tessaly {
namespace {

// There is one row per ViewFormat; RowOf dereferences what find_if returns, so every enum value
// needs a row here.
struct FormatRow {
    ViewFormat format;
    std::string_view name;
    int bits;
};
constexpr std::array<FormatRow, 6> kFormatRows{{{ViewFormat::Rgb565Be, "rgb565be", 16},
                                                {ViewFormat::Rgb565Le, "rgb565le", 16},
                                                {ViewFormat::Gray8, "gray8", 8},
                                                {ViewFormat::Gray4, "gray4", 4},
                                                {ViewFormat::Gray2, "gray2", 2},
                                                {ViewFormat::Gray1, "gray1", 1}}};

const FormatRow& RowOf(ViewFormat format) {
    return *std::find_if(kFormatRows.begin(), kFormatRows.end(),
                         [format](const FormatRow& r) { return r.format == format; });
}

std::string Size(std::uint64_t width, std::uint64_t height) {
    return std::to_string(width) + " \u00D7 " + std::to_string(height);
}

// The nearest of the 2^bits levels to an 8-bit grey: round(grey × max / 255).
// No grey lies halfway between two levels for 1, 2, 4 or 8 bits.
unsigned NearestLevel(unsigned grey, int bits) {
    const unsigned max = (1u << bits) - 1;
    // The integer form of grey × max / 255 + ½, rounded down: for 2 bits, grey 128 gives (768 +
    // 255) / 510 = 2.
    return (2 * grey * max + 255) / 510;
}

// The value of pixel x of a row whose bytes start at row: the pixel word of an
// RGB format (in the format's byte order) or the grey format's level.
template <ViewFormat kFormat>
unsigned PixelValue(const std::uint8_t* row, std::uint64_t x) {
    // For the RGB formats the function returns here, and the grey code below serves only the grey
    // formats.
    if constexpr (kFormat == ViewFormat::Rgb565Be) return static_cast<unsigned>(row[2 * x] << 8 | row[2 * x + 1]);
    if constexpr (kFormat == ViewFormat::Rgb565Le) return static_cast<unsigned>(row[2 * x + 1] << 8 | row[2 * x]);
    constexpr int kBits = kFormat == ViewFormat::Gray8   ? 8
                          : kFormat == ViewFormat::Gray4 ? 4
                          : kFormat == ViewFormat::Gray2 ? 2
                                                         : 1;
    const std::uint64_t bit = x * kBits;
    // Pixels fill each byte from its high bits: gray4 pixel 3 starts at bit 12, in byte 1 with
    // shift 8 − 4 − 4 = 0, the low nibble; gray1 pixel 0 has shift 7.
    return (row[bit / 8] >> (8 - kBits - static_cast<int>(bit % 8))) & ((1u << kBits) - 1);
}

// Calls pixel(i, value, present) for every pixel of the view in row order,
// value as PixelValue gives it; present is false where the pixel's bytes lie
// past the end of the file (value is then 0). A row inside the file, as
// nearly every row is, is read without a check per pixel.
template <ViewFormat kFormat, typename PixelFn>
void ForEachPixelOf(ByteView game, const PixelView& view, PixelFn& pixel) {
    // The number of bytes a present pixel needs, counted from its first byte.
    constexpr std::uint64_t kBytes = kFormat == ViewFormat::Rgb565Be || kFormat == ViewFormat::Rgb565Le ? 2 : 1;
    const std::uint64_t rowBytes = view.RowBytes();
    const std::uint64_t size = game.size();
    const auto width = static_cast<std::uint64_t>(view.width);
    std::size_t i = 0;
    for (int y = 0; y < view.height; ++y) {
        const std::uint64_t row = view.offset + static_cast<std::uint64_t>(y) * rowBytes;
        // Testing row < size and then size − row ≥ rowBytes means row + rowBytes is never
        // computed, so nothing can overflow.
        if (row < size && size - row >= rowBytes) {
            const std::uint8_t* bytes = game.data() + row;
            // i keeps counting across rows and serves as the pixel's index in the whole view.
            for (std::uint64_t x = 0; x < width; ++x, ++i) pixel(i, PixelValue<kFormat>(bytes, x), true);
            continue;
        }
        // A row that runs off the file is checked pixel by pixel, so the pixels still inside the
        // file show.
        for (std::uint64_t x = 0; x < width; ++x, ++i) {
            // at is the byte holding the pixel's first bit, by the same arithmetic as
            // PixelByteOffset.
            const std::uint64_t at = row + x * static_cast<std::uint64_t>(ViewFormatBits(kFormat)) / 8;
            if (row >= size || at >= size || size - at < kBytes) pixel(i, 0u, false);
            else pixel(i, PixelValue<kFormat>(game.data() + row, x), true);
        }
    }
}

template <typename PixelFn>
void ForEachPixel(ByteView game, const PixelView& view, PixelFn&& pixel) {
    // Switching once per view keeps the format test out of the per-pixel loop.
    switch (view.format) {
        case ViewFormat::Rgb565Be: return ForEachPixelOf<ViewFormat::Rgb565Be>(game, view, pixel);
        case ViewFormat::Rgb565Le: return ForEachPixelOf<ViewFormat::Rgb565Le>(game, view, pixel);
        case ViewFormat::Gray8: return ForEachPixelOf<ViewFormat::Gray8>(game, view, pixel);
        case ViewFormat::Gray4: return ForEachPixelOf<ViewFormat::Gray4>(game, view, pixel);
        case ViewFormat::Gray2: return ForEachPixelOf<ViewFormat::Gray2>(game, view, pixel);
        case ViewFormat::Gray1: return ForEachPixelOf<ViewFormat::Gray1>(game, view, pixel);
    }
}

// An odd last byte stays where it is.
void SwapBytePairs(std::span<std::uint8_t> bytes) {
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
}

// Reads image with the width passed in and image.height rows, so the image is expected to be
// exactly width pixels wide.
bool ConvertGrey(const RgbaImage& image, ViewFormat format, int width, std::span<std::uint8_t> viewBytes,
                 ImportReport& report, std::string& error) {
    const int bits = ViewFormatBits(format);
    const unsigned mask = (1u << bits) - 1;
    // A one-row view gives the packed row length, the same one ViewProblem and ImportView used.
    const std::uint64_t rowBytes = PixelView{0, width, 1, format}.RowBytes();
    // Counts go into a local report that is copied out only on success, so a refusal leaves report
    // as it was; viewBytes, however, already holds the pixels written before the refused one.
    ImportReport counted;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* s =
                image.rgba.data() + 4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x);
            // The first pixel in row order that is not grey ends the conversion.
            if (s[0] != s[1] || s[1] != s[2]) {
                error = Format(
                    "pixel x %d, y %d is not grey (red %d, green %d, blue %d): a %s view takes only "
                    "pixels whose red, green and blue are equal",
                    x, y, s[0], s[1], s[2], std::string(ViewFormatName(format)).c_str());
                return false;
            }
            const unsigned level = NearestLevel(s[0], bits);
            const std::uint64_t bit = static_cast<std::uint64_t>(x) * static_cast<std::uint64_t>(bits);
            std::uint8_t& byte =
                viewBytes[static_cast<std::size_t>(static_cast<std::uint64_t>(y) * rowBytes + bit / 8)];
            const unsigned shift = static_cast<unsigned>(8 - bits - static_cast<int>(bit % 8));
            if (((byte >> shift) & mask) != level) ++counted.changed;
            // Only this pixel's bits are replaced, so padding bits after a row's last pixel keep
            // the file's values. Example: gray2 x = 1 has bit 2 and shift 4, so the mask is 30h.
            byte = static_cast<std::uint8_t>((byte & ~(mask << shift)) | level << shift);
            // A grey format has no transparency: the alpha is dropped, and
            // counts as rounding like the colour's distance from its level.
            const int colourError = std::abs(s[0] - GreyLevel(level, bits));
            const int alphaError = 255 - s[3];
            if (colourError != 0 || alphaError != 0) {
                ++counted.rounded;
                for (int c = 0; c < 3; ++c) counted.largestError[c] = std::max(counted.largestError[c], colourError);
                counted.largestError[3] = std::max(counted.largestError[3], alphaError);
            }
        }
    }
    report = counted;
    return true;
}

}  // namespace

std::string_view ViewFormatName(ViewFormat format) { return RowOf(format).name; }

std::optional<ViewFormat> ViewFormatNamed(std::string_view name) {
    for (const FormatRow& r : kFormatRows)
        if (r.name == name) return r.format;
    return std::nullopt;
}

std::string ViewFormatNames() {
    std::string names;
    // The names are joined with ", " in table order.
    for (const FormatRow& r : kFormatRows) names += (names.empty() ? "" : ", ") + std::string(r.name);
    return names;
}

int ViewFormatBits(ViewFormat format) { return RowOf(format).bits; }

// Any format other than the two RGB ones is grey.
bool IsGreyFormat(ViewFormat format) { return format != ViewFormat::Rgb565Be && format != ViewFormat::Rgb565Le; }

std::uint8_t GreyLevel(unsigned value, int bits) {
    const unsigned max = (1u << bits) - 1;
    // The integer form of round(value × 255 / max): for 4 bits, 1 gives (510 + 15) / 30 = 17; for
    // 8 bits the value comes back unchanged.
    return static_cast<std::uint8_t>((2 * value * 255 + max) / (2 * max));
}

std::uint64_t PixelView::RowBytes() const {
    // The ceiling of width × bits / 8, with a negative width counted as 0: gray1 at width 10 gives
    // (10 + 7) / 8 = 2 bytes.
    return (static_cast<std::uint64_t>(std::max(width, 0)) * static_cast<std::uint64_t>(ViewFormatBits(format)) + 7) /
           8;
}

std::uint64_t PixelByteOffset(const PixelView& view, int x, int y) {
    // x × bits / 8 rounds down, so gray4 pixels 2 and 3 share byte 1 of their row.
    return view.offset + static_cast<std::uint64_t>(y) * view.RowBytes() +
           static_cast<std::uint64_t>(x) * static_cast<std::uint64_t>(ViewFormatBits(view.format)) / 8;
}

std::string ViewDescription(const PixelView& view) {
    return std::string(ViewFormatName(view.format)) + " view, " + Size(view.width, view.height) + " at " +
           HexOffsetText(view.offset);
}

std::uint64_t RowsThatFit(const GameMap& map, std::uint64_t offset, int width, ViewFormat format) {
    // With no region from RegionAt, or a width giving 0 bytes per row, the answer is 0. Example:
    // offset 1000h in a region ending at 1100h, rgb565be at width 16, gives 100h / 32 = 8 rows.
    const std::optional<MapRegion> region = RegionAt(map, offset);
    const std::uint64_t rowBytes = PixelView{offset, width, 1, format}.RowBytes();
    if (!region || rowBytes == 0) return 0;
    return (region->End() - offset) / rowBytes;
}

std::string ViewProblem(ByteView game, const PixelView& view) {
    // The sizes are checked first: they keep RowBytes above 0 for the division below and ByteCount
    // within 2 × 65535² bytes.
    if (view.width < 1 || view.width > kLargestViewSide || view.height < 1 || view.height > kLargestViewSide)
        return "a view is 1 to " + std::to_string(kLargestViewSide) + " pixels wide and high, not " +
               Size(static_cast<std::uint64_t>(std::max(view.width, 0)),
                    static_cast<std::uint64_t>(std::max(view.height, 0)));
    const std::uint64_t size = game.size();
    // Comparing with size − offset means offset + ByteCount is never computed, so it cannot
    // overflow.
    if (view.offset >= size || view.ByteCount() > size - view.offset) {
        // The whole rows that remain tell the user how tall the view could be.
        const std::uint64_t rows = view.offset < size ? (size - view.offset) / view.RowBytes() : 0;
        return ViewDescription(view) +
               Format(" needs %llu bytes; the file (%llu bytes) holds ",
                      static_cast<unsigned long long>(view.ByteCount()), static_cast<unsigned long long>(size)) +
               (view.offset >= size ? std::string("no byte at that offset")
                                    : Format("%llu whole rows of it", static_cast<unsigned long long>(rows)));
    }
    return {};
}

RgbaImage ViewRgba(ByteView game, const PixelView& view, std::uint64_t& missing) {
    RgbaImage image;
    image.width = view.width;
    image.height = view.height;
    image.rgba.resize(4 * static_cast<std::size_t>(view.width) * static_cast<std::size_t>(view.height));
    const bool grey = IsGreyFormat(view.format);
    const int bits = ViewFormatBits(view.format);
    std::uint8_t* out = image.rgba.data();
    ForEachPixel(game, view, [&](std::size_t i, unsigned value, bool present) {
        // The pixel starts as transparent black, which is what a missing pixel keeps.
        Rgba pixel{0, 0, 0, 0};
        if (!present) {
            ++missing;
        } else if (grey) {
            const std::uint8_t level = GreyLevel(value, bits);
            pixel = {level, level, level, 255};
        } else if (value == kTransparentPixel) {
            // The transparent word keeps the export's (248, 0, 248, 0).
            pixel = PixelWordRgba(kTransparentPixel);
        } else {
            // PixelWordRgba's rule, here in line: it runs once a pixel.
            pixel = {static_cast<std::uint8_t>((value >> 11) * 8), static_cast<std::uint8_t>(((value >> 5) & 0x3F) * 4),
                     static_cast<std::uint8_t>((value & 0x1F) * 8), 255};
        }
        std::uint8_t* p = out + 4 * i;
        p[0] = pixel.r;
        p[1] = pixel.g;
        p[2] = pixel.b;
        p[3] = pixel.a;
    });
    return image;
}

Picture ViewPicture(ByteView game, const PixelView& view, Rgb background) {
    // Missing pixels are skipped in the callback, so they keep background.
    Picture picture = ClearedPicture(view.width, view.height, background);
    const bool grey = IsGreyFormat(view.format);
    const int bits = ViewFormatBits(view.format);
    ForEachPixel(game, view, [&](std::size_t i, unsigned value, bool present) {
        if (!present) return;
        if (grey) {
            const std::uint8_t level = GreyLevel(value, bits);
            picture.pixels[i] = {level, level, level};
        } else {
            picture.pixels[i] = PixelColour(static_cast<std::uint16_t>(value));
        }
    });
    return picture;
}

bool ConvertView(const RgbaImage& image, ViewFormat format, int width, std::span<std::uint8_t> viewBytes,
                 ImportReport& report, std::string& error) {
    // A grey format may refuse a pixel; the RGB branch always returns true.
    if (IsGreyFormat(format)) return ConvertGrey(image, format, width, viewBytes, report, error);
    // The icon import's own conversion, in the file's byte order.
    if (format == ViewFormat::Rgb565Le) SwapBytePairs(viewBytes);
    report = ConvertPicture(image, viewBytes);
    if (format == ViewFormat::Rgb565Le) SwapBytePairs(viewBytes);
    return true;
}

bool ImportView(ByteView game, const PixelView& view, ByteView png, ViewImport& result, std::string& error) {
    // ViewProblem runs first: it bounds the sizes and proves the view lies in the file, so
    // WritableRangeProblem gets a nonzero length and the slice below stays within game.
    if (error = ViewProblem(game, view); !error.empty()) return false;
    // The game map is built anew for each import.
    if (error = WritableRangeProblem(MapGame(game), view.offset, view.ByteCount(), "the view"); !error.empty())
        return false;
    PngDecode decoded = DecodePng(png, view.width, view.height);
    if (decoded.status == PngStatus::WrongSize) {
        error = Size(decoded.width, decoded.height) + " pixels; the view is " + Size(view.width, view.height);
        return false;
    }
    if (decoded.status != PngStatus::Ok) {
        error = decoded.error;
        return false;
    }
    const auto first = game.begin() + static_cast<std::ptrdiff_t>(view.offset);
    // The copy starts as the file's bytes, so untouched bits survive and changed counts against
    // them; result is written only after ConvertView succeeds.
    Bytes bytes(first, first + static_cast<std::ptrdiff_t>(view.ByteCount()));
    ImportReport report;
    if (!ConvertView(decoded.image, view.format, view.width, bytes, report, error)) return false;
    result.view = view;
    result.viewBytes = std::move(bytes);
    result.report = report;
    return true;
}

std::string DescribeViewImport(const ViewImport& import, const std::string& source) {
    return source + ": " + ViewDescription(import.view) + "\n" +
           DescribeImportCounts(import.report, !IsGreyFormat(import.view.format));
}

}  // namespace tessaly
