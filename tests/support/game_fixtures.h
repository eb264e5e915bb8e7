// Small games for the desktop program's tests, built with the core's test
// helper.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>
#include <string>

#include "rkp/listing.h"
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

// Code, graphics, an icon and two data segments: a healthy game for the
// tests that damage one part of it.
inline Bytes TwoSegmentGame() {
    GameSpec g;
    g.code = {0x8000, 0x4001, 0x1234};
    g.graphics = Sequence(6);
    g.icon = FilledIcon(0x07E0);
    g.segments = {Sequence(40), Sequence(7)};
    return BuildGame(g);
}

// The pair the comparison tests change one byte of: header 0-9Fh, code
// A0h-A7h (BZ +2, ADD, CALL -2, ADD: words 0 and 2 are targets), graphics
// A8h-B1h, icon B2h-1CD1h, DATA-SEG 1 1CD2h-1D99h (five 4 x 3 screen images
// of 24 bytes, then 80 bytes), DATA-SEG 2 1D9Ah-1DC1h, "ROCK" at 1DC2h.
inline GameSpec ComparedGameSpec() {
    GameSpec g;
    g.name = "DIFF";
    g.screenWidth = 4;
    g.screenHeight = 3;
    g.code = {0x4002, 0x8000, 0x1FFE, 0x8000};
    g.graphics = Sequence(10);
    g.icon = FilledIcon(0x0000);
    g.segments = {Sequence(200), Sequence(40, 7)};
    return g;
}
inline constexpr std::size_t kComparedIcon = 0xB2, kComparedScreen1 = 0x1CD2, kComparedSegment2 = 0x1D9A;

// The listing of BZ +2, ADD, CALL -2, two ADDs and a small data segment:
// branches, labels, colours and regions for the editor's tests to work with.
inline std::string BranchingListing() {
    GameSpec g;
    g.name = "ASSIST";
    g.screenWidth = 4;
    g.screenHeight = 2;
    g.code = {0x4002, 0x8000, 0x1FFE, 0x8000, 0x8000};
    g.segments = {Bytes(8, 0)};
    return BuildListing(BuildGame(g));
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
