// xpm_to_png: writes the program's icon as a square PNG of the size an icon
// theme asks for. Run by the build; not installed.
#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "asm/assembler.h"
#include "packaging/icon_image.h"

namespace {

int Fail(const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "xpm_to_png: %s: %s\n", path.c_str(), reason.c_str());
    return 1;
}

// The PNG bytes of an 8-bit RGBA picture, or nothing with the encoder's reason.
std::optional<std::string> EncodePng(const tessaly::RgbaImage& image, std::string* error) {
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    if (!ctx) {
        *error = "cannot start the PNG encoder";
        return std::nullopt;
    }
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(image.width);
    ihdr.height = static_cast<std::uint32_t>(image.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    int status = spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    if (status == 0) status = spng_set_ihdr(ctx.get(), &ihdr);
    if (status == 0) {
        status = spng_encode_image(ctx.get(), image.pixels.data(), image.pixels.size(), SPNG_FMT_PNG,
                                   SPNG_ENCODE_FINALIZE);
    }
    std::size_t size = 0;
    std::unique_ptr<void, decltype(&std::free)> png(status == 0 ? spng_get_png_buffer(ctx.get(), &size, &status)
                                                                  : nullptr,
                                                    std::free);
    if (status != 0 || !png) {
        *error = spng_strerror(status);
        return std::nullopt;
    }
    return std::string(static_cast<const char*>(png.get()), size);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: xpm_to_png ICON.xpm SIZE OUTPUT.png\n");
        return 2;
    }
    const std::string input = argv[1], sizeText = argv[2], output = argv[3];
    int size = 0;
    try {
        std::size_t used = 0;
        size = std::stoi(sizeText, &used);
        if (used != sizeText.size()) size = 0;
    } catch (const std::exception&) {
        size = 0;
    }
    if (size < 1 || size > 1024) {
        std::fprintf(stderr, "xpm_to_png: the size '%s' is not a number from 1 to 1024\n", sizeText.c_str());
        return 2;
    }

    std::ifstream in(input, std::ios::binary);
    if (!in) return Fail(input, "cannot be read");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string error;
    const tessaly::RgbaImage icon = tessaly::ReadXpm(text, &error);
    if (!error.empty()) return Fail(input, error);

    const std::optional<std::string> png = EncodePng(tessaly::ScaleImage(icon, size, size), &error);
    if (!png) return Fail(output, error);
    tessaly::ByteView bytes(reinterpret_cast<const std::uint8_t*>(png->data()), png->size());
    if (!tessaly::WriteFileAtomically(output, bytes, &error)) return Fail(output, error);
    return 0;
}
