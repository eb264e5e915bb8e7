// Writes a copy of a game with a few thousand scattered changes, the other
// input of the compare and patch benchmarks: code words replaced by other
// legal words, and data bytes changed across every region after the code.
// The header and the length stay as they are, so the layout is the same.
//
//   make_changed_game GAME.rkp OUTPUT.rkp [CHANGES]     (default 3000 changes)

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "bench/random.h"
#include "io/output_file.h"
#include "isa/dsp_words.h"
#include "rkp/rkp_format.h"

namespace {

constexpr const char* kProgram = "make_changed_game";

using tessaly::Bytes;
using tessaly::bench::Below;
using tessaly::bench::Next;
using tessaly::bench::Random;

Bytes Changed(Bytes game, int changes) {
    const tessaly::SegmentPointers p = tessaly::ReadSegmentPointers(game);
    const std::uint64_t dataOffset = p.entry[tessaly::kPointerDataOffset];
    const std::uint64_t rock = p.entry[tessaly::kPointerRock];
    if (!tessaly::HasRkpSignature(game) || dataOffset < tessaly::kHeaderSize || rock < dataOffset ||
        rock + 4 > game.size())
        throw std::runtime_error("not a well-formed game");
    const int codeWords = static_cast<int>((dataOffset - tessaly::kHeaderSize) / 2);
    Random r{0xD1B54A32D192ED03ull};
    // A quarter of the changes in the code, the rest in the data.
    for (int i = 0; i < changes; ++i) {
        if (i % 4 == 0 && codeWords > 0) {
            const std::size_t at = tessaly::kHeaderSize + 2 * static_cast<std::size_t>(Below(r, codeWords));
            const std::uint16_t word =
                tessaly::dsp::Alu(static_cast<tessaly::dsp::Op>(Below(r, 16)), Below(r, 16), Below(r, 16));
            game[at] = static_cast<std::uint8_t>(word >> 8);
            game[at + 1] = static_cast<std::uint8_t>(word);
        } else {
            const std::uint64_t span = rock - dataOffset;
            if (span == 0) continue;
            const std::size_t at = dataOffset + static_cast<std::size_t>(Next(r) % span);
            game[at] = static_cast<std::uint8_t>(game[at] ^ (1 + Below(r, 255)));
        }
    }
    return game;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s GAME.rkp OUTPUT.rkp [CHANGES]\n", kProgram);
        return 2;
    }
    try {
        const int changes = argc == 4 ? std::stoi(argv[3]) : 3000;
        if (changes < 0) throw std::invalid_argument("CHANGES must not be negative");
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) return tessaly::output::Fail(kProgram, argv[1], "cannot open");
        const Bytes game(std::istreambuf_iterator<char>(in), {});
        return tessaly::output::WriteWhole(kProgram, argv[2], Changed(game, changes));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", kProgram, e.what());
        return 1;
    }
}
