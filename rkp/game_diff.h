// A comparison of two game files in the terms of their layout: header fields
// by name, code words by word address with their instruction text, and data
// by region with the changed ranges (and, for pictures, the changed pixel
// rectangle). A file without the game signature is compared as plain bytes.
//
// Regions are matched by name, not by file offset: when code grows, the data
// behind it moves, and its bytes are compared with the same bytes of the
// other file's region, so a move alone is no change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rkp/rkp_format.h"

namespace tessaly {

// Differences closer than this are reported as one range.
inline constexpr std::uint64_t kDiffMergeDistance = 16;

struct HeaderFieldChange {
    std::string name;      // the field's label, trailing blanks removed
    std::uint32_t offset;  // in the header
    std::uint32_t width;
    Bytes oldBytes, newBytes;
    bool numeric = false;  // 2 or 4 bytes, little-endian
    std::uint64_t oldValue = 0, newValue = 0;
    bool pointer = false;              // a file offset: the regions it points into are given
    std::string oldRegion, newRegion;  // for pointers: the region of each file the value lies in
};

struct CodeWordChange {
    std::uint32_t wordAddress;
    std::uint16_t oldWord, newWord;
    std::string oldText, newText;  // instruction texts, branch targets filled in, trailing blanks removed
    std::string label;             // "L:xxxx" when the new file's line carries a label, else empty
};

// Words present in only one file, at the end of the code region.
struct CodeTailChange {
    bool inserted;  // true: the new file has more words
    std::uint32_t fromWordAddress;
    std::uint32_t count;
};

struct ByteRange {
    std::uint64_t oldOffset, newOffset;  // file offsets of the first byte in each file
    std::uint64_t length;
};

// The smallest rectangle of pixels that holds every changed byte. Not the
// window's PixelRect (x, y, width, height): one name, one struct per program.
struct ChangedPixels {
    int left, top, right, bottom;  // inclusive
};

struct RegionChange {
    std::string name;  // "graphics and sound", "icon", "screen image 3", "data segment 7", "no region", "end mark"
    std::uint64_t oldFrom = 0, oldLength = 0, newFrom = 0, newLength = 0;
    std::uint64_t bytesDiffer = 0;        // including bytes present in one file only
    std::vector<ByteRange> ranges;        // merged when closer than kDiffMergeDistance
    std::optional<ChangedPixels> pixels;  // icon and screen images
};

struct GameDiff {
    bool identical = true;
    bool asGames = true;  // false: at least one file lacks the signature; compared as plain bytes
    std::uint64_t oldSize = 0, newSize = 0;
    std::vector<HeaderFieldChange> header;
    std::vector<CodeWordChange> code;
    std::optional<CodeTailChange> codeTail;
    std::vector<RegionChange> regions;  // in file order; a plain-byte comparison has one region, "file"
};

GameDiff DiffGames(ByteView oldFile, ByteView newFile);

// The comparison as text for a person, one item per line, the file length first.
std::string DiffText(const GameDiff& diff, const std::string& oldName, const std::string& newName);

// One line per difference without a trailing newline, as the report texts
// show them; shared by the text report and the editor's message list.
std::string DescribeHeaderChange(const HeaderFieldChange& c);
std::string DescribeCodeChange(const CodeWordChange& c);
std::string DescribeCodeTail(const CodeTailChange& c);
std::string DescribeRegionChange(const RegionChange& r);
std::string DescribeRange(const ByteRange& range);

}  // namespace tessaly
