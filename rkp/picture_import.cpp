#include "rkp/picture_import.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "rkp/preview.h"
#include "io/text_format.h"

namespace tessaly {
namespace {

constexpr Rgba kMissingPixel{0, 0, 0, 255};

std::string Size(std::uint64_t width, std::uint64_t height) {
    return std::to_string(width) + " \u00D7 " + std::to_string(height);
}

// Pixel i of a picture's bytes (two per pixel, high byte first).
std::uint16_t PixelWordAt(std::span<const std::uint8_t> bytes, std::size_t i) {
    return static_cast<std::uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
}

}  // namespace

Rgba PixelWordRgba(std::uint16_t word) {
    if (word == kTransparentPixel) return {248, 0, 248, 0};
    return {static_cast<std::uint8_t>((word >> 11) * 8), static_cast<std::uint8_t>(((word >> 5) & 0x3F) * 4),
            static_cast<std::uint8_t>((word & 0x1F) * 8), 255};
}

std::uint16_t RgbaPixelWord(Rgba pixel) {
    if (pixel.a < 128) return kTransparentPixel;
    const unsigned red = std::min(31u, (pixel.r + 4u) / 8);
    const unsigned green = std::min(63u, (pixel.g + 2u) / 4);
    const unsigned blue = std::min(31u, (pixel.b + 4u) / 8);
    return static_cast<std::uint16_t>(red << 11 | green << 5 | blue);
}

std::string PictureFileName(PictureSlot slot) {
    return slot.screen == 0 ? "icon.png" : "screen" + std::to_string(slot.screen) + ".png";
}

std::string PictureDescription(PictureSlot slot) {
    return slot.screen == 0 ? "the icon" : "screen image " + std::to_string(slot.screen);
}

bool LocatePicture(ByteView game, PictureSlot slot, PicturePlace& place, std::string& error) {
    const SegmentPointers pointers = ReadSegmentPointers(game);
    if (slot.screen == 0) {
        if (pointers.entry[kPointerIcon] == 0) {
            error = "the game has no icon (ICON-ADRESSE is 0)";
            return false;
        }
        place = {pointers.entry[kPointerIcon], kIconSide, kIconSide};
    } else {
        const std::uint16_t width = ScreenWidth(game);
        const std::uint16_t height = ScreenHeight(game);
        if (width == 0 || height == 0) {
            error = "the game's screen size is " + Size(width, height) + ": it has no screen images";
            return false;
        }
        place = {ScreenImageOffset(width, height, pointers.entry[kPointerFirstSegment], slot.screen), width, height};
    }
    const std::uint64_t begin = place.offset;
    const std::uint64_t end = begin + place.ByteCount();
    const std::string bytes =
        PictureDescription(slot) + " (bytes " + HexOffsetText(begin) + " to " + HexOffsetText(end - 1) + ")";
    const std::uint64_t codeEnd = std::max<std::uint64_t>(kHeaderSize, pointers.entry[kPointerDataOffset]);
    const std::uint64_t rock = pointers.entry[kPointerRock];
    if (begin < codeEnd) {
        error = bytes + " would overwrite the header or the code, which end at " + HexOffsetText(codeEnd);
        return false;
    }
    if (end > game.size()) {
        error = bytes + " would reach past the end of the file (" + std::to_string(game.size()) + " bytes)";
        return false;
    }
    // The end mark is no part of any picture, wherever the pointer puts it.
    if (rock != 0 && end > rock && begin < rock + 4ull) {
        error = bytes + " would overwrite the end mark \"ROCK\" at " + HexOffsetText(rock);
        return false;
    }
    return true;
}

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

ImportReport ConvertPicture(const RgbaImage& image, std::span<std::uint8_t> pictureBytes) {
    ImportReport report;
    const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* s = image.rgba.data() + 4 * i;
        const Rgba pixel{s[0], s[1], s[2], s[3]};
        const std::uint16_t word = RgbaPixelWord(pixel);
        if (PixelWordAt(pictureBytes, i) != word) ++report.changed;
        pictureBytes[2 * i] = static_cast<std::uint8_t>(word >> 8);
        pictureBytes[2 * i + 1] = static_cast<std::uint8_t>(word);

        std::array<int, 4> error{};
        if (pixel.a < 128) {
            ++report.transparent;
            error[3] = pixel.a;  // the colour of a transparent pixel is not kept
        } else {
            // The grid value the word exports as; F81Fh here is an opaque
            // pixel that will read back as transparent.
            const Rgba grid{static_cast<std::uint8_t>((word >> 11) * 8),
                            static_cast<std::uint8_t>(((word >> 5) & 0x3F) * 4),
                            static_cast<std::uint8_t>((word & 0x1F) * 8), 255};
            error = {std::abs(pixel.r - grid.r), std::abs(pixel.g - grid.g), std::abs(pixel.b - grid.b), 255 - pixel.a};
            if (word == kTransparentPixel) {
                if (report.opaqueTurnedTransparent++ == 0) {
                    report.firstTurnedX = static_cast<int>(i % static_cast<std::size_t>(image.width));
                    report.firstTurnedY = static_cast<int>(i / static_cast<std::size_t>(image.width));
                }
            }
        }
        if (error != std::array<int, 4>{}) {
            ++report.rounded;
            for (int c = 0; c < 4; ++c) report.largestError[c] = std::max(report.largestError[c], error[c]);
        }
    }
    return report;
}

bool ImportPicture(ByteView game, PictureSlot slot, ByteView png, PictureImport& result, std::string& error) {
    PicturePlace place;
    if (!LocatePicture(game, slot, place, error)) return false;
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
    result.slot = slot;
    result.place = place;
    const auto first = game.begin() + static_cast<std::ptrdiff_t>(place.offset);
    result.pictureBytes.assign(first, first + static_cast<std::ptrdiff_t>(place.ByteCount()));
    result.report = ConvertPicture(decoded.image, result.pictureBytes);
    return true;
}

std::string DescribeImport(const PictureImport& import, const std::string& source) {
    const ImportReport& r = import.report;
    std::string text = source + ": " + PictureDescription(import.slot) + ", " +
                       Size(import.place.width, import.place.height) + " at " + HexOffsetText(import.place.offset) +
                       "\n";
    text += "  pixels changed: " + std::to_string(r.changed) + "\n";
    text += "  pixels rounded: " + std::to_string(r.rounded);
    if (r.rounded > 0)
        text += " (largest error: red " + std::to_string(r.largestError[0]) + ", green " +
                std::to_string(r.largestError[1]) + ", blue " + std::to_string(r.largestError[2]) + ", alpha " +
                std::to_string(r.largestError[3]) + ")";
    text += "\n  pixels made transparent (alpha below 128): " + std::to_string(r.transparent) + "\n";
    text +=
        "  opaque pixels that became transparent (nearest colour F81Fh): " + std::to_string(r.opaqueTurnedTransparent);
    if (r.opaqueTurnedTransparent > 0)
        text += " (first at x " + std::to_string(r.firstTurnedX) + ", y " + std::to_string(r.firstTurnedY) + ")";
    return text + "\n";
}

}  // namespace tessaly
