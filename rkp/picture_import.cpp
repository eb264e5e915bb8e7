/*
 * Moves the icon and screen images between the game's 16-bit pixel words and RGBA. LocatePicture
 * finds a picture's offset and size from the game map and asks WritableRangeProblem whether those
 * bytes may be overwritten. PictureRgba reads a picture out for export. ImportPicture locates the
 * picture, decodes the PNG at the expected size and hands the pixels to ConvertPicture, which
 * writes words over a copy of the game's bytes while counting changes and rounding. PixelWordRgba
 * and RgbaPixelWord are the two directions of one colour rule, and every colour PixelWordRgba
 * yields maps back to its own word.
 */
#include "rkp/picture_import.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "io/text_format.h"
#include "rkp/game_map.h"
#include "rkp/preview.h"

namespace tessaly {
namespace {

// The colour PictureRgba gives a pixel whose two bytes do not both lie inside the file; it is
// opaque, so the gap shows.
constexpr Rgba kMissingPixel{0, 0, 0, 255};

std::string Size(std::uint64_t width, std::uint64_t height) {
    return std::to_string(width) + " \u00D7 " + std::to_string(height);
}

// Pixel i of a picture's bytes (two per pixel, high byte first).
std::uint16_t PixelWordAt(std::span<const std::uint8_t> bytes, std::size_t i) {
    return static_cast<std::uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
}

}  // namespace

// Grid values top out at 248 for red and blue and 252 for green: FFFFh gives (248, 252, 248, 255).
Rgba PixelWordRgba(std::uint16_t word) {
    if (word == kTransparentPixel) return {248, 0, 248, 0};
    return {static_cast<std::uint8_t>((word >> 11) * 8), static_cast<std::uint8_t>(((word >> 5) & 0x3F) * 4),
            static_cast<std::uint8_t>((word & 0x1F) * 8), 255};
}

std::uint16_t RgbaPixelWord(Rgba pixel) {
    if (pixel.a < 128) return kTransparentPixel;
    // Adding half a grid step before dividing rounds to the nearest value, ties upward: red 12
    // gives 16 / 8 = 2, grid 16. The min holds the top values in range: red 255 gives 259 / 8 =
    // 32, kept at 31 (248), and green 255 gives 257 / 4 = 64, kept at 63.
    const unsigned red = std::min(31u, (pixel.r + 4u) / 8);
    const unsigned green = std::min(63u, (pixel.g + 2u) / 4);
    const unsigned blue = std::min(31u, (pixel.b + 4u) / 8);
    // An opaque (248, 0, 248) packs to F81Fh, the transparent word; ConvertPicture counts such
    // pixels.
    return static_cast<std::uint16_t>(red << 11 | green << 5 | blue);
}

std::string PictureFileName(PictureSlot slot) {
    return slot.screen == 0 ? "icon.png" : "screen" + std::to_string(slot.screen) + ".png";
}

std::string PictureDescription(PictureSlot slot) {
    return slot.screen == 0 ? "the icon" : "screen image " + std::to_string(slot.screen);
}

bool LocatePicture(ByteView game, PictureSlot slot, PicturePlace& place, std::string& error) {
    const GameMap map = MapGame(game);
    // Where the blocks begin and end as the header says, before any cut.
    auto declared = [&map](RegionKind kind, int number = 0) -> std::optional<DeclaredBlock> {
        // Matches kind and number, and the first hit wins; the lookup in WritableRangeProblem
        // matches kind only.
        for (const DeclaredBlock& b : map.declared)
            if (b.kind == kind && b.number == number) return b;
        return std::nullopt;
    };
    if (slot.screen == 0) {
        const std::optional<DeclaredBlock> icon = declared(RegionKind::Icon);
        if (!icon) {
            error = "the game has no icon (ICON-ADRESSE is 0)";
            return false;
        }
        // The icon is a square of kIconSide pixels starting at its declared block's first byte.
        place = {icon->from, kIconSide, kIconSide};
    } else {
        if (map.screenWidth == 0 || map.screenHeight == 0) {
            error =
                "the game's screen size is " + Size(map.screenWidth, map.screenHeight) + ": it has no screen images";
            return false;
        }
        // A picture is written whole, so its place is the screen's full size
        // from data segment 1's pointer, however much of it the segment holds.
        const std::optional<DeclaredBlock> segment = declared(RegionKind::DataSegment, 1);
        // When no data segment 1 is declared, ScreenImageOffset is given a pointer of 0.
        place = {ScreenImageOffset(map.screenWidth, map.screenHeight,
                                   segment ? static_cast<std::uint32_t>(segment->from) : 0, slot.screen),
                 map.screenWidth, map.screenHeight};
    }
    // All range checks happen here, so a place the header puts in the header, the code, the end
    // mark or past the file is refused; error is set to empty on success.
    error = WritableRangeProblem(map, place.offset, place.ByteCount(), PictureDescription(slot));
    return error.empty();
}

std::string WritableRangeProblem(const GameMap& map, std::uint64_t offset, std::uint64_t length,
                                 const std::string& what) {
    // Takes the first declared block of a kind, whatever its number.
    const auto declared = [&map](RegionKind kind) -> std::optional<DeclaredBlock> {
        for (const DeclaredBlock& b : map.declared)
            if (b.kind == kind) return b;
        return std::nullopt;
    };
    const std::uint64_t begin = offset;
    // A range that would not fit in 64 bits ends at the last offset there is.
    const std::uint64_t end = length > UINT64_MAX - offset ? UINT64_MAX : offset + length;
    // The last byte named is end − 1; a zero length names begin twice.
    const std::string bytes =
        what + " (bytes " + HexOffsetText(begin) + " to " + HexOffsetText(end - (length > 0 ? 1 : 0)) + ")";
    // The header always counts as protected, even when the code block ends before kHeaderSize.
    const std::uint64_t codeEnd = std::max<std::uint64_t>(kHeaderSize, declared(RegionKind::Code)->to);
    // The checks run in this order, so a range reaching both the code and past the file reports
    // the code. The end-mark test is a half-open overlap: a range ending exactly at the mark's
    // first byte passes.
    if (begin < codeEnd)
        return bytes + " would overwrite the header or the code, which end at " + HexOffsetText(codeEnd);
    if (end > map.fileSize)
        return bytes + " would reach past the end of the file (" + std::to_string(map.fileSize) + " bytes)";
    // The end mark is no part of any picture, wherever the pointer puts it.
    if (const std::optional<DeclaredBlock> mark = declared(RegionKind::EndMark);
        mark && end > mark->from && begin < mark->to)
        return bytes + " would overwrite the end mark \"ROCK\" at " + HexOffsetText(mark->from);
    return {};
}

// missing is only added to, so the caller starts it at 0 or sums it over several calls.
RgbaImage PictureRgba(ByteView game, std::uint64_t offset, int width, int rows, std::uint64_t& missing) {
    RgbaImage image;
    image.width = width;
    image.height = rows;
    const std::uint64_t count = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(rows);
    image.rgba.resize(4 * count);
    std::uint8_t* out = image.rgba.data();
    for (std::uint64_t i = 0; i < count; ++i, out += 4) {
        const std::uint64_t at = offset + 2 * i;
        Rgba pixel = kMissingPixel;
        // Testing at < size before size − at ≥ 2 keeps the subtraction from wrapping; a pixel with
        // only its first byte in the file also counts as missing.
        if (at < game.size() && game.size() - at >= 2)
            pixel = PixelWordRgba(static_cast<std::uint16_t>(game[at] << 8 | game[at + 1]));
        else ++missing;
        out[0] = pixel.r;
        out[1] = pixel.g;
        out[2] = pixel.b;
        out[3] = pixel.a;
    }
    return image;
}

// Expects image.rgba to hold 4 bytes and pictureBytes 2 bytes for each of the image's width ×
// height pixels; both are indexed by that count.
ImportReport ConvertPicture(const RgbaImage& image, std::span<std::uint8_t> pictureBytes) {
    ImportReport report;
    const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* s = image.rgba.data() + 4 * i;
        const Rgba pixel{s[0], s[1], s[2], s[3]};
        const std::uint16_t word = RgbaPixelWord(pixel);
        // The comparison is with the word already in pictureBytes, so a caller wanting changes
        // against the game fills it with the game's bytes first.
        if (PixelWordAt(pictureBytes, i) != word) ++report.changed;
        pictureBytes[2 * i] = static_cast<std::uint8_t>(word >> 8);
        pictureBytes[2 * i + 1] = static_cast<std::uint8_t>(word);

        std::array<int, 4> error{};
        // A transparent pixel's only error is its alpha's distance from 0: alpha 100 counts as
        // rounded with alpha error 100, alpha 0 not at all.
        if (pixel.a < 128) {
            ++report.transparent;
            error[3] = pixel.a;  // the colour of a transparent pixel is not kept
        } else {
            // The grid value the word exports as; F81Fh here is an opaque
            // pixel that will read back as transparent.
            const Rgba grid{static_cast<std::uint8_t>((word >> 11) * 8),
                            static_cast<std::uint8_t>(((word >> 5) & 0x3F) * 4),
                            static_cast<std::uint8_t>((word & 0x1F) * 8), 255};
            // Example: (250, 100, 3, 255) gives red 31, green 25 and blue 0, so the grid value is
            // (248, 100, 0) and the error is (2, 0, 3, 0).
            error = {std::abs(pixel.r - grid.r), std::abs(pixel.g - grid.g), std::abs(pixel.b - grid.b), 255 - pixel.a};
            if (word == kTransparentPixel) {
                // Because of the post-increment, only the first such pixel sets the coordinates,
                // which keep −1 when none occurs.
                if (report.opaqueTurnedTransparent++ == 0) {
                    report.firstTurnedX = static_cast<int>(i % static_cast<std::size_t>(image.width));
                    report.firstTurnedY = static_cast<int>(i / static_cast<std::size_t>(image.width));
                }
            }
        }
        // A pixel counts as rounded when any channel, alpha included, misses its grid value.
        if (error != std::array<int, 4>{}) {
            ++report.rounded;
            for (int c = 0; c < 4; ++c) report.largestError[c] = std::max(report.largestError[c], error[c]);
        }
    }
    return report;
}

bool ImportPicture(ByteView game, PictureSlot slot, ByteView png, PictureImport& result, std::string& error) {
    PicturePlace place;
    // LocatePicture has checked that the place lies inside the file, so the slice taken below
    // stays within game.
    if (!LocatePicture(game, slot, place, error)) return false;
    // DecodePng is given the expected size and reports WrongSize together with the PNG's own size.
    PngDecode decoded = DecodePng(png, place.width, place.height);
    if (decoded.status == PngStatus::WrongSize) {
        error = Size(decoded.width, decoded.height) + " pixels; " +
                (slot.screen == 0 ? "the icon is " : "a screen image is ") + Size(place.width, place.height);
        return false;
    }
    if (decoded.status != PngStatus::Ok) {
        error = decoded.error;
        return false;
    }
    // result is written only once decoding has succeeded, so a failure leaves it as it was.
    result.slot = slot;
    result.place = place;
    const auto first = game.begin() + static_cast<std::ptrdiff_t>(place.offset);
    result.pictureBytes.assign(first, first + static_cast<std::ptrdiff_t>(place.ByteCount()));
    result.report = ConvertPicture(decoded.image, result.pictureBytes);
    return true;
}

// The four channel maxima appear only when some pixel was rounded, and the transparency lines only
// when withTransparency is set.
std::string DescribeImportCounts(const ImportReport& r, bool withTransparency) {
    std::string text = "  pixels changed: " + std::to_string(r.changed) + "\n";
    text += "  pixels rounded: " + std::to_string(r.rounded);
    if (r.rounded > 0)
        text += " (largest error: red " + std::to_string(r.largestError[0]) + ", green " +
                std::to_string(r.largestError[1]) + ", blue " + std::to_string(r.largestError[2]) + ", alpha " +
                std::to_string(r.largestError[3]) + ")";
    text += "\n";
    if (!withTransparency) return text;
    text += "  pixels made transparent (alpha below 128): " + std::to_string(r.transparent) + "\n";
    text +=
        "  opaque pixels that became transparent (nearest colour F81Fh): " + std::to_string(r.opaqueTurnedTransparent);
    if (r.opaqueTurnedTransparent > 0)
        text += " (first at x " + std::to_string(r.firstTurnedX) + ", y " + std::to_string(r.firstTurnedY) + ")";
    return text + "\n";
}

std::string DescribeImport(const PictureImport& import, const std::string& source) {
    return source + ": " + PictureDescription(import.slot) + ", " + Size(import.place.width, import.place.height) +
           " at " + HexOffsetText(import.place.offset) + "\n" + DescribeImportCounts(import.report, true);
}

}  // namespace tessaly
