// A game file's header and regions described for a person, with warnings
// about what looks wrong.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rkp/rkp_format.h"

namespace tessaly {

// A region of the file as the game map names and cuts it: bytes [from, to).
struct GameRegion {
    std::string name;
    std::uint64_t from = 0;
    std::uint64_t to = 0;
};

// warningFields' entry for a warning about the game as a whole.
inline constexpr std::uint32_t kWholeGame = 0xFFFFFFFF;

struct GameInfo {
    std::string name;  // the header's name bytes up to the first zero, as they stand
    std::uint16_t screenWidth = 0;
    std::uint16_t screenHeight = 0;
    std::uint16_t loadAddress = 0;
    std::uint16_t firstInstruction = 0;
    std::uint64_t fileSize = 0;
    SegmentPointers pointers;
    std::vector<GameRegion> regions;
    std::vector<std::string> warnings;
    // For each warning, the header offset of the field it is about, or
    // kWholeGame (bytes after "ROCK", bytes in no region).
    std::vector<std::uint32_t> warningFields;
};

GameInfo ReadGameInfo(ByteView file);

// The header field name of pointer k (1 to 22), without trailing blanks.
std::string PointerName(int k);

// A name as a terminal may show it: control characters become "?", the
// code page's letters stay (still Windows-1252).
std::string ShownName(std::string_view name);

// ReadGameInfo as text: name, screen, code, pointers, regions, warnings.
std::string DescribeGame(ByteView file);

}  // namespace tessaly
