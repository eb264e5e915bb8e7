// One map of a game file: where each region lies and what it is called. Every
// reader that names a byte of a game (info, diff, the picture import, the
// editor's region list and help, the tests' failure texts) takes it from here,
// so that the same byte is named the same way everywhere.
//
// The regions follow the header's pointers: the header, the code (whole words
// up to DATA-OFFSET), the graphics and sound (up to the icon or the next block),
// the icon (60 x 60 pixels), data segments 1 to 14 (each up to the next present
// pointer) and the end mark "ROCK". Data segment 1 begins with the five screen
// images (SCREEN-WIDTH x SCREEN-HEIGHT pixels each): they are regions of their
// own, and "data segment 1" is what follows them. Each region is cut to the
// file and to what the regions before it left over, so that no byte belongs
// to two of them; the bytes no region holds are "no region".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rkp/rkp_format.h"

namespace tessaly {

enum class RegionKind : std::uint8_t {
    Header,
    Code,
    GraphicsAndSound,
    Icon,
    ScreenImage,
    DataSegment,
    EndMark,
    NoRegion
};

struct MapRegion {
    RegionKind kind = RegionKind::NoRegion;
    int number = 0;            // screen image 1 to 5, data segment 1 to 14; 0 otherwise
    std::uint64_t offset = 0;  // first byte
    std::uint64_t length = 0;  // may be 0: a pointer that names an empty block
    std::uint64_t End() const { return offset + length; }
};

// A block as the header's pointers describe it, before any cut: it may end
// before it begins, or reach past the end of the file. Screens are no blocks.
struct DeclaredBlock {
    RegionKind kind = RegionKind::NoRegion;
    int number = 0;
    std::uint64_t from = 0;
    std::uint64_t to = 0;
};

struct GameMap {
    std::uint64_t fileSize = 0;
    std::uint16_t screenWidth = 0, screenHeight = 0;
    std::vector<MapRegion> regions;       // the present regions in file order, none of kind NoRegion
    std::vector<MapRegion> noRegion;      // the stretches no region holds, in file order
    std::vector<DeclaredBlock> declared;  // the blocks in header order, as the pointers say
};

// The name every output uses: "header", "code", "graphics and sound", "icon",
// "screen image 3", "data segment 2", "end mark", "no region".
std::string RegionName(RegionKind kind, int number = 0);
inline std::string RegionName(const MapRegion& r) { return RegionName(r.kind, r.number); }

// The map of a game file as its own header describes it.
GameMap MapGame(ByteView file);
// The map a header with these values gives a file of fileSize bytes: the
// editor asks it for the header its listing would compile to.
GameMap MapRegions(const SegmentPointers& pointers, std::uint16_t screenWidth, std::uint16_t screenHeight,
                   std::uint64_t fileSize);

// The region holding the byte at offset; a NoRegion stretch for a byte no
// region holds, nothing at or past the end of the file.
std::optional<MapRegion> RegionAt(const GameMap& map, std::uint64_t offset);

// The region of a kind and number, when the game has it.
std::optional<MapRegion> FindRegion(const GameMap& map, RegionKind kind, int number = 0);

}  // namespace tessaly
