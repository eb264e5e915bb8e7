// Writes icon.png (60 x 60) and screen1.png to screen5.png (320 x 240) of
// random colours, a few of them clear: pictures that compress badly, so that
// timing an import of them is not flattered by easy PNG files.
//
//   make_noise_pictures DIR

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/random.h"
#include "io/file_io.h"
#include "rkp/png_codec.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_noise_pictures DIR\n");
        return 2;
    }
    const std::filesystem::path dir(argv[1]);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    tessaly::bench::Random random{0x13A5F00Dull};
    for (int n = 0; n <= 5; ++n) {
        tessaly::RgbaImage image;
        image.width = n == 0 ? 60 : 320;
        image.height = n == 0 ? 60 : 240;
        image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
        for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
            const auto bits = static_cast<std::uint32_t>(tessaly::bench::Next(random) >> 32);
            image.rgba[i] = static_cast<std::uint8_t>(bits);
            image.rgba[i + 1] = static_cast<std::uint8_t>(bits >> 8);
            image.rgba[i + 2] = static_cast<std::uint8_t>(bits >> 16);
            image.rgba[i + 3] = (bits >> 24) < 16 ? 0 : 255;
        }
        const std::string name = n == 0 ? "icon.png" : "screen" + std::to_string(n) + ".png";
        tessaly::Bytes png;
        std::string error;
        if (!tessaly::EncodePng(image, png, error) ||
            !tessaly::WriteFileAtomically((dir / name).string(), png, &error)) {
            std::fprintf(stderr, "make_noise_pictures: %s: %s\n", (dir / name).c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}
