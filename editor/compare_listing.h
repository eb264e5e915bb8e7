// "Compare with..." for the editor: the differences between the listing being
// edited and another file, each on the line of the edited listing that holds
// it, so that the message list can go to the line that differs.
//
// A line owns the bytes the source map says it adds to the file: a header
// field line its field's bytes, a code line its word, a data line its slice
// of a block. The offset columns printed at the start of each line are not
// read, since they go stale as soon as lines are inserted or removed. A
// difference is placed at the line that owns its first byte in the edited
// file; one that lies beyond the edited file (bytes only the other file has)
// at the last line that adds a byte.
//
// Each difference describes the edited file's side first, then the other
// file's side ("old -> new" with the edited listing as the old file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rkp/game_diff.h"
#include "rkp/rkp_format.h"

namespace tessaly {

struct FileLengthChange {
    std::uint64_t oldSize = 0, newSize = 0;
};

// One changed stretch of a region.
struct RegionRangeChange {
    std::string region;  // the region's name, as the game map names it
    ByteRange range;
};

enum class DifferenceKind : std::uint8_t { FileLength, Header, Code, CodeTail, Region };

struct ListingDifference {
    std::size_t line = 0;      // 0-based line of the edited listing
    std::uint64_t offset = 0;  // file offset in the edited game
    DifferenceKind kind = DifferenceKind::FileLength;
    std::variant<FileLengthChange, HeaderFieldChange, CodeWordChange, CodeTailChange, RegionRangeChange> item;
};

struct ListingComparison {
    // The edited text does not compile: its compile messages, and nothing else.
    std::vector<std::string> compileMessages;
    // The other file is neither a game nor a listing that compiles: why.
    std::string otherProblem;
    // Ordered by line, then as rkptool diff orders them.
    std::vector<ListingDifference> differences;
};

// editorText: the listing as the editor holds it (CR LF lines). other: the
// bytes of a game, or of a listing or source text, which is compiled first.
// No compile messages, no problem and no difference: the two are the same.
ListingComparison CompareListingWith(std::string_view editorText, ByteView other);

}  // namespace tessaly
