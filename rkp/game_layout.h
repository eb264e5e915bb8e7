// Lays out a complete game file from its parts: header, code, graphics and
// sound, icon, data segments and the closing "ROCK", with every header pointer
// set to where its block really lands. The sample game, the benchmark inputs
// and the test helper all build their files here, so the layout exists once.
//
// Header-only and free of the core library, so that generators and tests can
// use it while the core is being changed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "rkp/rkp_format.h"

namespace tessaly::layout {

inline constexpr std::size_t kMaxCodeWords = 65536;  // word addresses are 16 bits
inline constexpr int kSegmentCount = 14;

struct GameSpec {
    // Header fields that nothing in the file depends on; the defaults are
    // plausible values so that a listing of the file looks like a real game.
    std::array<std::uint8_t, 3> version{0x31, 0x2E, 0x30};  // bytes 5..7, "1.0"
    std::string name;                                       // PROGRAMM-NAME, up to 32 bytes, zero-padded
    std::array<std::uint8_t, 16> unknown{};                 // UNBEKANNT
    std::uint16_t sysSdramSpace = 0;
    std::uint16_t gameAttribute = 0;
    std::uint16_t screenWidth = 320;
    std::uint16_t screenHeight = 240;
    std::uint32_t codeOffset = kHeaderSize;
    std::uint16_t codeAddress = 0;
    std::uint16_t codeCall = 0;
    std::uint32_t dataAddress = 0;
    std::uint32_t dataSize = 0;
    std::uint32_t stackAddress = 0;
    std::uint32_t stackSize = 0;

    std::vector<std::uint16_t> code;  // instruction words, stored high byte first from A0h
    Bytes graphics;                   // between the code and the icon (or the first segment)
    std::optional<Bytes> icon;        // exactly 60 x 60 pixel words; none gives ICON-ADRESSE 0
    // DATA-SEG 1, 2, ... in header order; an absent one (std::nullopt) gets
    // pointer 0, a present empty one a pointer equal to the next block's.
    std::vector<std::optional<Bytes>> segments;
};

// Where BuildGame put each block; offsets are file offsets.
struct GameLayout {
    std::uint32_t dataOffset = 0;                              // first byte after the code
    std::uint32_t iconOffset = 0;                              // 0 when there is no icon
    std::array<std::uint32_t, kSegmentCount> segmentOffset{};  // 0 when absent
    std::uint32_t rockOffset = 0;
};

inline void PutLe16(Bytes& file, std::size_t offset, std::uint16_t value) {
    if (offset + 2 > file.size()) throw std::out_of_range("PutLe16 past the end of the file");
    file[offset] = static_cast<std::uint8_t>(value);
    file[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void PutLe32(Bytes& file, std::size_t offset, std::uint32_t value) {
    if (offset + 4 > file.size()) throw std::out_of_range("PutLe32 past the end of the file");
    for (int i = 0; i < 4; ++i) file[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// SegmentPointers entry k (1 to 22).
inline void SetPointer(Bytes& file, int k, std::uint32_t value) { PutLe32(file, PointerFieldOffset(k), value); }

inline void AppendWord(Bytes& out, std::uint16_t word) {
    out.push_back(static_cast<std::uint8_t>(word >> 8));
    out.push_back(static_cast<std::uint8_t>(word));
}

// Pixel and code words, high byte first.
inline Bytes WordsToBytes(const std::vector<std::uint16_t>& words) {
    Bytes out;
    out.reserve(words.size() * 2);
    for (std::uint16_t w : words) AppendWord(out, w);
    return out;
}

inline GameLayout PlanLayout(const GameSpec& g) {
    if (g.code.size() > kMaxCodeWords) throw std::invalid_argument("more than 65536 code words");
    if (g.icon && g.icon->size() != kIconSize) throw std::invalid_argument("an icon is exactly 7200 bytes");
    if (g.segments.size() > static_cast<std::size_t>(kSegmentCount))
        throw std::invalid_argument("more than 14 data segments");
    if (g.name.size() > 32) throw std::invalid_argument("name longer than 32 bytes");

    // Counted in 64 bits so that an oversized game is refused, not wrapped.
    std::uint64_t at = kHeaderSize + 2 * static_cast<std::uint64_t>(g.code.size());
    auto here = [&at] {
        if (at + 4 > UINT32_MAX) throw std::invalid_argument("game larger than 4 GiB");
        return static_cast<std::uint32_t>(at);
    };
    GameLayout l;
    l.dataOffset = here();
    at += g.graphics.size();
    if (g.icon) {
        l.iconOffset = here();
        at += kIconSize;
    }
    for (std::size_t s = 0; s < g.segments.size(); ++s) {
        if (!g.segments[s]) continue;
        l.segmentOffset[s] = here();
        at += g.segments[s]->size();
    }
    l.rockOffset = here();
    return l;
}

inline Bytes BuildGame(const GameSpec& g) {
    const GameLayout l = PlanLayout(g);
    Bytes file(kHeaderSize, 0);
    file.reserve(static_cast<std::size_t>(l.rockOffset) + 4);

    const std::uint8_t signature[5] = {0x52, 0x4B, 0x00, 0x00, 0x56};
    for (int i = 0; i < 5; ++i) file[i] = signature[i];
    for (int i = 0; i < 3; ++i) file[5 + i] = g.version[i];
    for (std::size_t i = 0; i < g.name.size(); ++i) file[0x08 + i] = static_cast<std::uint8_t>(g.name[i]);
    for (std::size_t i = 0; i < g.unknown.size(); ++i) file[0x28 + i] = g.unknown[i];
    PutLe16(file, 0x38, g.sysSdramSpace);
    PutLe16(file, 0x3A, g.gameAttribute);
    PutLe16(file, 0x3C, g.screenWidth);
    PutLe16(file, 0x3E, g.screenHeight);
    PutLe32(file, 0x40, g.codeOffset);
    PutLe16(file, 0x44, g.codeAddress);
    PutLe16(file, 0x46, g.codeCall);
    PutLe32(file, PointerFieldOffset(kPointerCodeSize), static_cast<std::uint32_t>(g.code.size()));
    PutLe32(file, PointerFieldOffset(kPointerDataOffset), l.dataOffset);
    PutLe32(file, PointerFieldOffset(3), g.dataAddress);
    PutLe32(file, PointerFieldOffset(4), g.dataSize);
    PutLe32(file, PointerFieldOffset(5), g.stackAddress);
    PutLe32(file, PointerFieldOffset(6), g.stackSize);
    PutLe32(file, PointerFieldOffset(kPointerIcon), l.iconOffset);
    for (int s = 0; s < kSegmentCount; ++s)
        PutLe32(file, PointerFieldOffset(kPointerFirstSegment + s), l.segmentOffset[s]);
    PutLe32(file, PointerFieldOffset(kPointerRock), l.rockOffset);

    for (std::uint16_t w : g.code) AppendWord(file, w);
    file.insert(file.end(), g.graphics.begin(), g.graphics.end());
    if (g.icon) file.insert(file.end(), g.icon->begin(), g.icon->end());
    for (const auto& segment : g.segments)
        if (segment) file.insert(file.end(), segment->begin(), segment->end());
    for (char c : {'R', 'O', 'C', 'K'}) file.push_back(static_cast<std::uint8_t>(c));
    return file;
}

}  // namespace tessaly::layout
