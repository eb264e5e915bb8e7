// Writes the small games whose whole outputs the golden folder keeps, one
// file per case into the folder named on the command line, and the pictures
// the cases import. Each game is built by the game writer, so that a change
// to the writer or to the outputs shows up as a diff of the expected files.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "io/output_file.h"
#include "isa/dsp_words.h"
#include "rkp/game_layout.h"
#include "rkp/png_codec.h"

namespace {

using tessaly::Bytes;
using tessaly::layout::GameSpec;
using namespace tessaly::dsp;

constexpr const char* kProgram = "make_golden_games";

// 8 x 4 screens, so that five screen images fit in a short first segment.
constexpr int kScreenWidth = 8;
constexpr int kScreenHeight = 4;

Bytes Ramp(std::size_t count, std::uint8_t first) {
    Bytes out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(first + i);
    return out;
}

// Rows of the icon run through the colours; the corners are transparent.
Bytes StripedIcon() {
    std::vector<std::uint16_t> pixels;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool corner = (x < 4 || x >= 56) && (y < 4 || y >= 56);
            pixels.push_back(corner ? tessaly::kTransparentPixel : static_cast<std::uint16_t>(0x0841 * (y % 32) + x));
        }
    return tessaly::layout::WordsToBytes(pixels);
}

// Five screen images whose pixel i of image n is the word (n << 12) + i.
Bytes FiveScreens() {
    std::vector<std::uint16_t> pixels;
    for (int n = 1; n <= 5; ++n)
        for (int i = 0; i < kScreenWidth * kScreenHeight; ++i)
            pixels.push_back(static_cast<std::uint16_t>((n << 12) + i));
    return tessaly::layout::WordsToBytes(pixels);
}

GameSpec SmallGame() {
    GameSpec g;
    g.name = "GOLDEN";
    g.screenWidth = kScreenWidth;
    g.screenHeight = kScreenHeight;
    g.dataAddress = 0x1000;
    g.dataSize = 0x40;
    g.stackAddress = 0x2000;
    g.stackSize = 0x100;
    g.code = {Movl(0, 0x34),      Movh(0, 0x12), AddImm(0, 1),       CmpImm(0, 3),
              Branch(Cond::Z, 2), Call(3),       Alu(Op::ADD, 1, 2), Br(-7),
              Mov(3, 4),          Load(0, 1, 2), Store(1, 2, 3),     Word(0xBF, 0x01) /* RET */};
    g.graphics = Ramp(6, 0xA0);
    g.icon = StripedIcon();
    g.segments = {FiveScreens(), std::nullopt, Ramp(33, 0), Bytes{}};
    return g;
}

std::vector<std::pair<std::string, Bytes>> Games() {
    std::vector<std::pair<std::string, Bytes>> games;
    games.emplace_back("small_game", tessaly::layout::BuildGame(SmallGame()));

    GameSpec plain;
    plain.name = "PLAIN";
    plain.code = {Word(0xCF, 0x00), Br(-1)};
    games.emplace_back("code_only", tessaly::layout::BuildGame(plain));

    // The end mark's pointer one byte short: the listing cannot give the file back.
    Bytes damaged = tessaly::layout::BuildGame(SmallGame());
    const std::uint32_t rock = tessaly::ReadLe32(damaged, tessaly::PointerFieldOffset(tessaly::kPointerRock));
    tessaly::layout::PutLe32(damaged, tessaly::PointerFieldOffset(tessaly::kPointerRock), rock - 1);
    games.emplace_back("damaged_rock_pointer", std::move(damaged));

    // Data segment 1 present but empty: no byte of the file is a screen image.
    GameSpec empty = SmallGame();
    empty.name = "EMPTY SEG 1";
    empty.segments = {Bytes{}, Ramp(20, 0x40), Ramp(12, 0x80)};
    games.emplace_back("empty_first_segment", tessaly::layout::BuildGame(empty));
    return games;
}

// A screen-sized picture whose colours lie off the 5-6-5 grid, with one
// transparent pixel and one opaque pixel whose nearest word is F81Fh.
Bytes OffGridScreenPng() {
    tessaly::RgbaImage image{kScreenWidth, kScreenHeight, {}};
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            const auto level = static_cast<std::uint8_t>(17 * (x + y) + 3);
            image.rgba.insert(image.rgba.end(), {level, static_cast<std::uint8_t>(255 - level), 5, 255});
        }
    image.rgba[4 * 1 + 3] = 0;  // (1, 0) transparent
    const std::uint8_t almostTransparentColour[4] = {250, 1, 246, 255};
    std::copy_n(almostTransparentColour, 4, &image.rgba[4 * (kScreenWidth + 2)]);  // (2, 1)
    Bytes png;
    std::string error;
    if (!tessaly::EncodePng(image, png, error)) throw std::runtime_error(error);
    return png;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", kProgram);
        return 2;
    }
    try {
        std::filesystem::create_directories(argv[1]);
        std::vector<std::pair<std::string, Bytes>> files;
        for (auto& [name, bytes] : Games()) files.emplace_back(name + ".rkp", std::move(bytes));
        files.emplace_back("off_grid_screen.png", OffGridScreenPng());
        for (const auto& [name, bytes] : files) {
            const int status =
                tessaly::output::WriteWhole(kProgram, (std::filesystem::path(argv[1]) / name).string(), bytes);
            if (status != 0) return status;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", kProgram, e.what());
        return 1;
    }
}
