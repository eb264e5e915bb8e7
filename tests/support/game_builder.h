// Builds game files for tests from a few lines of description, so that each
// test shows its layout at a glance:
//
//   tessaly::test::GameSpec g;
//   g.name = "DEMO";
//   g.code = {0x4002, 0x8000, 0x1FFE};
//   g.icon = FilledIcon(0xF81F);
//   g.segments = {Sequence(32), std::nullopt, Sequence(33)};
//   Bytes file = BuildGame(g);
//   PutLe32(file, PointerFieldOffset(kPointerRock), 0);   // damage it
//
// The layout itself lives in rkp/game_layout.h, shared with the sample
// game and the benchmark inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "rkp/game_layout.h"
#include "rkp/rkp_format.h"

namespace tessaly::test {

using layout::BuildGame;
using layout::GameLayout;
using layout::GameSpec;
using layout::PlanLayout;
using layout::PutLe16;
using layout::PutLe32;
using layout::SetPointer;
using layout::WordsToBytes;

// Checked reads, so that a test on a short file fails instead of reading past it.
inline std::uint16_t PeekLe16(const Bytes& file, std::size_t offset) {
    if (offset + 2 > file.size()) throw std::out_of_range("PeekLe16 past the end of the file");
    return static_cast<std::uint16_t>(file[offset] | file[offset + 1] << 8);
}

inline std::uint32_t PeekLe32(const Bytes& file, std::size_t offset) {
    if (offset + 4 > file.size()) throw std::out_of_range("PeekLe32 past the end of the file");
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | file[offset + i];
    return v;
}

// SegmentPointers entry k (1 to 22).
inline std::uint32_t GetPointer(const Bytes& file, int k) { return PeekLe32(file, PointerFieldOffset(k)); }

// SegmentPointers entry of DATA-SEG s (1 to 14).
constexpr int SegmentPointer(int s) { return kPointerFirstSegment + s - 1; }

// An icon of one colour, e.g. all transparent.
inline Bytes FilledIcon(std::uint16_t pixel) {
    Bytes icon;
    icon.reserve(kIconSize);
    for (std::uint32_t i = 0; i < kIconSize / 2; ++i) layout::AppendWord(icon, pixel);
    return icon;
}

// The bytes first, first + 1, ... (wrapping at FFh): easy to recognise in a listing.
inline Bytes Sequence(std::size_t count, std::uint8_t first = 0) {
    Bytes out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(first + i);
    return out;
}

}  // namespace tessaly::test
