// The program's icon as pictures for the desktop: the XPM it is drawn in,
// read into RGBA, and scaled to the sizes an icon theme asks for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rkp/png_codec.h"

namespace tessaly {

// Reads the string literals of an XPM file: the values line, the colours
// ("c #RRGGBB", "c #RGB", "c #RRRRGGGGBBBB" or "c None" for transparent) and
// the pixel rows. On failure returns an empty image and says why in error
// (which must not be null; it is cleared on success).
RgbaImage ReadXpm(std::string_view text, std::string* error);

// Scales by area: each new pixel is the average of the source area it covers,
// weighted by alpha so that transparent pixels lend no colour to the edges.
// Whole-number enlargements therefore repeat pixels unchanged. A size below 1,
// or a source whose pixels do not match its size, gives an empty image.
RgbaImage ScaleImage(const RgbaImage& source, int width, int height);

}  // namespace tessaly
