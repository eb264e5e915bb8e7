// The one place that knows the PNG format: any PNG a paint program writes
// read as 8-bit RGBA, and 8-bit RGBA written as a PNG. Everything else works
// on the RGBA samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rkp/rkp_format.h"

namespace tessaly {

// Row-major, four samples per pixel: red, green, blue, alpha.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

enum class PngStatus { Ok, WrongSize, Damaged };

struct PngDecode {
    PngStatus status = PngStatus::Damaged;
    std::uint32_t width = 0;  // from the header, also when the size is wrong
    std::uint32_t height = 0;
    std::string error;  // what is wrong with a damaged file
    RgbaImage image;    // only for Ok
};

// A 16-bit sample v as the nearest 8-bit one, round(v × 255 / 65535); exact
// for every bit depth, since an n-bit sample arrives scaled to 16 bits.
constexpr std::uint8_t EightBitSample(std::uint16_t v) {
    return static_cast<std::uint8_t>((static_cast<std::uint32_t>(v) * 255 + 32767) / 65535);
}

// The eight bytes every PNG file begins with. Less than that is no PNG.
bool HasPngSignature(ByteView bytes);

// Reads any colour type and bit depth, interlaced or not, with tRNS applied
// and without gamma conversion. Only a picture of exactly width × height is
// decoded; another size is reported (WrongSize, with the file's size) before
// any pixel is read, so that a huge claimed size costs nothing.
PngDecode DecodePng(ByteView png, int width, int height);

// How hard EncodePng works for a small file. Small tries every row filter at
// zlib's default level (the icon and screen export). Fast writes the rows
// unfiltered at level 1, as palette indices when the picture has at most 256
// colours: several times faster, the file a few times larger; for views,
// which a user exports again and again while finding a width.
enum class PngEffort { Small, Fast };

// An 8-bit RGBA PNG of the image (Fast: perhaps an 8-bit palette PNG with
// the same pixels). Returns false and fills error on failure.
bool EncodePng(const RgbaImage& image, Bytes& png, std::string& error, PngEffort effort = PngEffort::Small);

}  // namespace tessaly
