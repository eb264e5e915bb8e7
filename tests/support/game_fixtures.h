// Small games for the desktop program's tests, built with the core's test
// helper.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>
#include <string>

#include "support/game_builder.h"
#include "support/temp_folder.h"

namespace tessaly::test {

// A game with a few code words, the given icon (none for std::nullopt), the
// screen size, and DATA-SEG 1 holding segment (if any).
inline Bytes GameWith(std::optional<Bytes> icon, std::uint16_t width, std::uint16_t height,
                      std::optional<Bytes> segment = Bytes(8, 0)) {
    GameSpec g;
    g.name = "TEST";
    g.code = {0x8000, 0x8000, 0x8000};
    g.icon = std::move(icon);
    g.screenWidth = width;
    g.screenHeight = height;
    g.segments = {std::move(segment)};
    return BuildGame(g);
}

// Five images of w × h whose pixel i of image n is the word (n << 12) + i.
inline Bytes FiveImages(int w, int h) {
    Bytes out;
    for (int n = 1; n <= 5; ++n)
        for (int i = 0; i < w * h; ++i) layout::AppendWord(out, static_cast<std::uint16_t>((n << 12) + i));
    return out;
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline Bytes ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace tessaly::test
