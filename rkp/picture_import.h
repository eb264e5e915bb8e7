// The icon and the five screen images as full-size RGBA pictures, and PNG
// pictures taken back into a game: where each picture lies, the conversion
// between pixel words and RGBA, and what an import changed.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "rkp/game_map.h"
#include "rkp/png_codec.h"
#include "rkp/rkp_format.h"

namespace tessaly {

struct Rgba {
    std::uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

// A pixel word as exported: F81Fh is (248, 0, 248) and fully transparent;
// every other word is opaque, red and blue times 8, green times 4.
Rgba PixelWordRgba(std::uint16_t word);

// The nearest pixel word: alpha below 128 gives F81Fh; otherwise each
// channel goes to the nearest value of the export's grid. An exported
// picture thus comes back word for word.
std::uint16_t RgbaPixelWord(Rgba pixel);

// Which picture: the icon (screen 0) or screen image 1 to 5.
struct PictureSlot {
    int screen = 0;
    bool operator==(const PictureSlot&) const = default;
};
inline constexpr PictureSlot kIconSlot{0};

std::string PictureFileName(PictureSlot slot);     // "icon.png", "screen3.png"
std::string PictureDescription(PictureSlot slot);  // "the icon", "screen image 3"

// Where a picture lies in the game.
struct PicturePlace {
    std::uint64_t offset = 0;
    int width = 0;
    int height = 0;
    std::uint64_t ByteCount() const {
        return 2 * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    }
};

// The place of the picture, or an error text when it cannot be written: a
// game without an icon, a screen size of 0, or bytes that would reach past
// the end of the file, into the header or the code, or into the end mark.
bool LocatePicture(ByteView game, PictureSlot slot, PicturePlace& place, std::string& error);

// Why the bytes offset to offset + length - 1 cannot be written, or empty:
// they would reach into the header or the code, past the end of the file, or
// into the end mark. what names them in the reason ("the icon").
std::string WritableRangeProblem(const GameMap& map, std::uint64_t offset, std::uint64_t length,
                                 const std::string& what);

// The first rows pixels of the picture at offset as RGBA; pixels whose bytes
// lie past the end of the file are opaque black and counted in missing.
RgbaImage PictureRgba(ByteView game, std::uint64_t offset, int width, int rows, std::uint64_t& missing);

struct ImportReport {
    std::uint64_t changed = 0;                  // pixel words that differ from the game's
    std::uint64_t rounded = 0;                  // pixels not on the export's grid
    std::array<int, 4> largestError{};          // per channel: red, green, blue, alpha
    std::uint64_t transparent = 0;              // alpha below 128: F81Fh
    std::uint64_t opaqueTurnedTransparent = 0;  // opaque, but nearest to F81Fh
    int firstTurnedX = -1;
    int firstTurnedY = -1;
};

// Converts image (the picture's width × height) into pixel words written over
// pictureBytes (two bytes per pixel, high byte first), and reports the change.
ImportReport ConvertPicture(const RgbaImage& image, std::span<std::uint8_t> pictureBytes);

struct PictureImport {
    PictureSlot slot;
    PicturePlace place;
    Bytes pictureBytes;  // the new bytes for place
    ImportReport report;
};

// Locates the picture, decodes png and converts it. On failure error holds
// the reason, as in "64 × 64 pixels; the icon is 60 × 60".
bool ImportPicture(ByteView game, PictureSlot slot, ByteView png, PictureImport& result, std::string& error);

// The report's counting lines, each "  ...\n": pixels changed and rounded
// and, for pictures that have transparency, the two lines on it.
std::string DescribeImportCounts(const ImportReport& report, bool withTransparency);

// The import's report, several lines ending in "\n", naming source.
std::string DescribeImport(const PictureImport& import, const std::string& source);

}  // namespace tessaly
