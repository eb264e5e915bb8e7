// A PNG writer for tests that needs nothing from the code under test: any
// colour type and bit depth, optionally interlaced, with PLTE and tRNS, built
// chunk by chunk with zlib, so that the reader is tested against files it
// did not write itself.
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tessaly::test {

enum PngColourType { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgbAlpha = 6 };

inline int PngChannels(int colourType) {
    switch (colourType) {
        case kGrey: return 1;
        case kRgb: return 3;
        case kPalette: return 1;
        case kGreyAlpha: return 2;
        default: return 4;
    }
}

struct PngSpec {
    int width = 1;
    int height = 1;
    int colourType = kRgbAlpha;
    int bitDepth = 8;
    bool interlaced = false;
    // The samples of pixel (x, y) in the file's channel order, each below 2^bitDepth.
    std::function<std::array<std::uint16_t, 4>(int x, int y)> samples;
    std::vector<std::uint8_t> palette;  // PLTE: 3 bytes per entry
    std::vector<std::uint8_t> trns;     // tRNS chunk data, when not empty
};

inline void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

inline void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    PutBe32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBe32(out, static_cast<std::uint32_t>(crc32(0, out.data() + typeAt, static_cast<uInt>(data.size() + 4))));
}

// The filtered (filter type 0) rows of the pixels x = x0, x0 + dx, ... and
// y = y0, y0 + dy, ...: one interlace pass, or the whole picture.
inline void PutRows(std::vector<std::uint8_t>& raw, const PngSpec& s, int x0, int y0, int dx, int dy) {
    const int channels = PngChannels(s.colourType);
    for (int y = y0; y < s.height; y += dy) {
        if (x0 >= s.width) return;
        raw.push_back(0);
        std::uint32_t bits = 0;
        int used = 0;
        for (int x = x0; x < s.width; x += dx) {
            const auto px = s.samples(x, y);
            for (int c = 0; c < channels; ++c) {
                if (s.bitDepth == 16) {
                    raw.push_back(static_cast<std::uint8_t>(px[c] >> 8));
                    raw.push_back(static_cast<std::uint8_t>(px[c]));
                } else {
                    bits = bits << s.bitDepth | px[c];
                    used += s.bitDepth;
                    if (used == 8) {
                        raw.push_back(static_cast<std::uint8_t>(bits));
                        bits = 0;
                        used = 0;
                    }
                }
            }
        }
        if (used > 0) raw.push_back(static_cast<std::uint8_t>(bits << (8 - used)));
    }
}

inline std::vector<std::uint8_t> MakePng(const PngSpec& s) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> header;
    PutBe32(header, static_cast<std::uint32_t>(s.width));
    PutBe32(header, static_cast<std::uint32_t>(s.height));
    header.insert(header.end(), {static_cast<std::uint8_t>(s.bitDepth), static_cast<std::uint8_t>(s.colourType), 0, 0,
                                 static_cast<std::uint8_t>(s.interlaced ? 1 : 0)});
    PutChunk(png, "IHDR", header);
    if (!s.palette.empty()) PutChunk(png, "PLTE", s.palette);
    if (!s.trns.empty()) PutChunk(png, "tRNS", s.trns);

    std::vector<std::uint8_t> raw;
    if (s.interlaced) {
        constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& p : kPasses) PutRows(raw, s, p[0], p[1], p[2], p[3]);
    } else {
        PutRows(raw, s, 0, 0, 1, 1);
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(size);
    compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
    packed.resize(size);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return png;
}

}  // namespace tessaly::test
