#include "rkp/png_codec.h"

#include <spng.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <memory>

namespace tessaly {
namespace {

struct ContextFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

// Ancillary chunks are not needed for the pixels; these bounds keep a hostile
// file from making the reader hold much memory for them.
constexpr std::size_t kChunkLimit = 1u << 20;
constexpr std::size_t kChunkCacheLimit = 4u << 20;

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The picture as 8-bit palette indices when it has at most 256 colours
// (counting alpha): a quarter of the bytes to compress. False, with nothing
// kept, for more colours.
bool IndexColours(const RgbaImage& image, std::vector<std::uint8_t>& indices, spng_plte& palette, spng_trns& alpha,
                  bool& anyAlpha) {
    // Open addressing over four times the largest palette.
    constexpr std::size_t kSlots = 1024;
    std::array<std::uint32_t, kSlots> key{};
    std::array<std::int16_t, kSlots> index;
    index.fill(-1);
    const std::size_t count = image.rgba.size() / 4;
    indices.resize(count);
    palette.n_entries = 0;
    anyAlpha = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = image.rgba.data() + 4 * i;
        const std::uint32_t colour =
            std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
        std::size_t slot = (colour * 2654435761u) >> 22;
        while (index[slot] >= 0 && key[slot] != colour) slot = (slot + 1) % kSlots;
        if (index[slot] < 0) {
            if (palette.n_entries == 256) return false;
            key[slot] = colour;
            index[slot] = static_cast<std::int16_t>(palette.n_entries);
            palette.entries[palette.n_entries] = {p[0], p[1], p[2], 255};
            alpha.type3_alpha[palette.n_entries] = p[3];
            anyAlpha = anyAlpha || p[3] != 255;
            ++palette.n_entries;
        }
        indices[i] = static_cast<std::uint8_t>(index[slot]);
    }
    alpha.n_type3_entries = palette.n_entries;
    return true;
}

}  // namespace

bool HasPngSignature(ByteView bytes) {
    return bytes.size() >= sizeof kPngSignature &&
           std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin());
}

PngDecode DecodePng(ByteView png, int width, int height) {
    PngDecode result;
    auto damaged = [&](int error) {
        result.status = PngStatus::Damaged;
        result.image = {};
        result.error = error == SPNG_IO_EOF || error == SPNG_EOF
                           ? std::string("the PNG file is cut short")
                           : std::string("damaged PNG file (") + spng_strerror(error) + ")";
        return result;
    };
    if (png.size() < 8 || png[0] != 0x89 || png[1] != 'P' || png[2] != 'N' || png[3] != 'G') {
        result.error = "not a PNG file";
        return result;
    }
    Context context(spng_ctx_new(0));
    if (!context) return damaged(SPNG_EMEM);
    spng_ctx* ctx = context.get();
    spng_set_chunk_limits(ctx, kChunkLimit, kChunkCacheLimit);
    // A damaged chunk is an error, not something to skip silently.
    spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
    if (int e = spng_set_png_buffer(ctx, png.data(), png.size())) return damaged(e);
    spng_ihdr header{};
    if (int e = spng_get_ihdr(ctx, &header)) return damaged(e);
    result.width = header.width;
    result.height = header.height;
    if (header.width != static_cast<std::uint32_t>(width) || header.height != static_cast<std::uint32_t>(height)) {
        result.status = PngStatus::WrongSize;
        return result;
    }
    result.image.width = width;
    result.image.height = height;
    if (header.bit_depth == 16) {
        // Decoded at 16 bits and rounded here: the library's own 8-bit output
        // truncates 16-bit samples.
        std::size_t size = 0;
        if (int e = spng_decoded_image_size(ctx, SPNG_FMT_RGBA16, &size)) return damaged(e);
        std::vector<std::uint16_t> wide(size / 2);
        if (int e = spng_decode_image(ctx, wide.data(), size, SPNG_FMT_RGBA16, SPNG_DECODE_TRNS)) return damaged(e);
        result.image.rgba.resize(wide.size());
        for (std::size_t i = 0; i < wide.size(); ++i) result.image.rgba[i] = EightBitSample(wide[i]);
    } else {
        // Up to 8 bits a sample, the 8-bit output is exactly what the 16-bit
        // one rounds to (an 8-bit v arrives as v × 257), at a fraction of the
        // cost; the tests hold every depth to round(v × 255 / (2^depth - 1)).
        std::size_t size = 0;
        if (int e = spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size)) return damaged(e);
        result.image.rgba.resize(size);
        if (int e = spng_decode_image(ctx, result.image.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
            return damaged(e);
    }
    // The chunks after the picture, up to IEND: a cut-off file is damaged.
    if (int e = spng_decode_chunks(ctx)) return damaged(e);

    result.status = PngStatus::Ok;
    return result;
}

bool EncodePng(const RgbaImage& image, Bytes& png, std::string& error, PngEffort effort) {
    auto fail = [&](int e) {
        error = std::string("cannot write the PNG (") + spng_strerror(e) + ")";
        return false;
    };
    Context context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context) return fail(SPNG_EMEM);
    spng_ctx* ctx = context.get();
    if (int e = spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1)) return fail(e);
    if (effort == PngEffort::Fast) {
        if (int e = spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE)) return fail(e);
        if (int e = spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 1)) return fail(e);
    }
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(image.width);
    header.height = static_cast<std::uint32_t>(image.height);
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    std::vector<std::uint8_t> indices;
    spng_plte palette{};
    spng_trns alpha{};
    bool anyAlpha = false;
    const bool indexed = effort == PngEffort::Fast && IndexColours(image, indices, palette, alpha, anyAlpha);
    if (indexed) header.color_type = SPNG_COLOR_TYPE_INDEXED;
    if (int e = spng_set_ihdr(ctx, &header)) return fail(e);
    if (indexed) {
        if (int e = spng_set_plte(ctx, &palette)) return fail(e);
        if (anyAlpha)
            if (int e = spng_set_trns(ctx, &alpha)) return fail(e);
    }
    const ByteView samples = indexed ? ByteView(indices) : ByteView(image.rgba);
    if (int e = spng_encode_image(ctx, samples.data(), samples.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE))
        return fail(e);
    std::size_t length = 0;
    int e = 0;
    std::unique_ptr<void, decltype(&std::free)> buffer(spng_get_png_buffer(ctx, &length, &e), &std::free);
    if (!buffer) return fail(e ? e : SPNG_EMEM);
    const auto* bytes = static_cast<const std::uint8_t*>(buffer.get());
    png.assign(bytes, bytes + length);
    return true;
}

}  // namespace tessaly
