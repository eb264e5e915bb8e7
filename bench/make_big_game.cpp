// Writes the largest game the listing's offset columns hold: exactly 16 MiB,
// with the full 65,536 code words, a graphics-and-sound block, an icon and
// all fourteen data segments. The input of bench/run_benchmarks.sh.
//
// The code is a fixed pseudo-random mix of legal instructions weighted like a
// real game's (arithmetic, loads and stores, moves, branches, calls, loops).
// Every branch lands inside the code, no loop word has the offset byte 00, and
// only the lowest word of each shared text is used, so the file's listing
// assembles back into the same file.
//
//   make_big_game OUTPUT.rkp

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/random.h"
#include "io/output_file.h"
#include "isa/dsp_words.h"
#include "isa/opcode_table.h"
#include "rkp/game_layout.h"

namespace {

using tessaly::Bytes;
using namespace tessaly::dsp;

constexpr const char* kProgram = "make_big_game";
constexpr std::uint64_t kFileSize = 16u << 20;
constexpr int kCodeWords = 65536;

using tessaly::bench::Below;
using tessaly::bench::Next;
using tessaly::bench::Random;
int Between(Random& r, int low, int high) { return low + Below(r, high - low + 1); }
int AnyReg(Random& r) { return Below(r, 16); }
std::uint8_t AnyByte(Random& r) { return static_cast<std::uint8_t>(Next(r) >> 40); }

// An offset from word `at` whose target stays inside the code.
int OffsetWithin(Random& r, int at, int low, int high) {
    const int lo = std::max(low, -at);
    const int hi = std::min(high, kCodeWords - 1 - at);
    return Between(r, lo, hi);
}

std::uint16_t Instruction(Random& r, int at) {
    const int pick = Below(r, 100);
    if (pick < 24) return Alu(static_cast<Op>(Below(r, 16)), AnyReg(r), AnyReg(r));
    if (pick < 34) return Below(r, 2) ? Movl(AnyReg(r), AnyByte(r)) : Movh(AnyReg(r), AnyByte(r));
    if (pick < 42) return Load(Below(r, 16), AnyReg(r), AnyReg(r));
    if (pick < 48) return Store(Below(r, 16), AnyReg(r), AnyReg(r));
    if (pick < 54) return Multiply(Below(r, 16), AnyReg(r), AnyReg(r));
    if (pick < 57) return Below(r, 2) ? AddImm(AnyReg(r), Between(r, -8, 7)) : CmpImm(AnyReg(r), Between(r, -8, 7));
    if (pick < 59) return Shift(static_cast<Op>(Between(r, 2, 5)), AnyReg(r), Below(r, 16));
    if (pick < 62) return Mov(AnyReg(r), AnyReg(r));
    if (pick < 63) return MovImm(AnyReg(r), Between(r, -8, 7));
    if (pick < 64) return Below(r, 2) ? MovFromControl(AnyReg(r), Below(r, 32)) : MovToControl(Below(r, 32), AnyReg(r));
    if (pick < 65) return Below(r, 2) ? MovlControl(Below(r, 8), AnyByte(r)) : MovhControl(Below(r, 8), AnyByte(r));
    if (pick < 66) return Bit(Below(r, 4), AnyReg(r), Below(r, 16));
    if (pick < 67) return AluPair(Op::ADD, AnyReg(r), 2 * Below(r, 8));
    if (pick < 79) return Branch(static_cast<Cond>(Below(r, 10)), OffsetWithin(r, at, -128, 127));
    if (pick < 83) return Br(OffsetWithin(r, at, -2048, 2047));
    if (pick < 88) return Call(OffsetWithin(r, at, -2048, 2047));
    if (pick < 91 && at > 0) return Agn(Below(r, 4), OffsetWithin(r, at, -255, -1));
    if (pick < 94) return kRet;
    if (pick < 95) return CallRegister(AnyReg(r));
    return kNop;
}

// Every word legal, every branch inside the code: a wrong encoder would
// otherwise only show up as an odd benchmark figure.
void CheckCode(const std::vector<std::uint16_t>& code) {
    const auto& tables = tessaly::Opcodes();
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (!tessaly::IsLegalWord(tables, code[i]))
            throw std::logic_error("illegal word generated at " + std::to_string(i));
        if (const auto off = BranchOffset(code[i])) {
            const long target = static_cast<long>(i) + *off;
            if (target < 0 || target >= static_cast<long>(code.size()))
                throw std::logic_error("branch at " + std::to_string(i) + " leaves the code");
        }
    }
}

void AppendPixel(Bytes& out, int r, int g, int b) {
    tessaly::layout::AppendWord(out, static_cast<std::uint16_t>((r & 31) << 11 | (g & 63) << 5 | (b & 31)));
}

Bytes Noise(Random& r, std::size_t count) {
    Bytes out(count);
    for (std::size_t i = 0; i < count; i += 8) {
        const std::uint64_t v = Next(r);
        for (std::size_t k = 0; k < 8 && i + k < count; ++k) out[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
    return out;
}

tessaly::layout::GameSpec BigGame() {
    Random r{0x9E3779B97F4A7C15ull};
    tessaly::layout::GameSpec g;
    g.name = "TESSALY BENCHMARK 16 MIB";
    g.code.reserve(kCodeWords);
    for (int i = 0; i < kCodeWords; ++i) g.code.push_back(Instruction(r, i));
    CheckCode(g.code);

    g.graphics = Noise(r, 65536);

    Bytes icon;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) AppendPixel(icon, x / 2, y, (x + y) / 4);
    g.icon = icon;

    // DATA-SEG 1: five screen images, as the previews expect.
    Bytes screens;
    screens.reserve(5 * 320 * 240 * 2);
    for (int i = 0; i < 5; ++i)
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) AppendPixel(screens, x / 10 + i, y / 4, (x ^ y) >> 3);
    g.segments.push_back(std::move(screens));

    // DATA-SEG 2 to 14 share the rest in uneven parts; the last takes what is left.
    std::uint64_t used =
        tessaly::kHeaderSize + 2ull * kCodeWords + g.graphics.size() + tessaly::kIconSize + g.segments[0]->size() + 4;
    const std::uint64_t rest = kFileSize - used;
    const int weights[13] = {9, 3, 14, 6, 11, 2, 8, 13, 5, 10, 4, 7, 8};
    int weightSum = 0;
    for (int w : weights) weightSum += w;
    for (int s = 0; s < 13; ++s) {
        const std::uint64_t size = s == 12 ? kFileSize - used : rest * weights[s] / weightSum;
        g.segments.push_back(Noise(r, size));
        used += size;
    }
    return g;
}

}  // namespace

int main(int argc, char** argv) {
    return tessaly::output::GeneratorMain(kProgram, argc, argv, [] {
        Bytes file = tessaly::layout::BuildGame(BigGame());
        if (file.size() != kFileSize) throw std::logic_error("game is not 16 MiB");
        return file;
    });
}
