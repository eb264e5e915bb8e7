// What the assembler makes of every line of a source text, kept up to date
// line by line as the text is edited: the bytes each line adds to the game
// file, its label definition and branch reference. Navigation, references,
// regions and the undefined-label check are answered from it, the way
// "Compile RKP" would place and resolve the lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "io/text_lines.h"
#include "rkp/game_map.h"

namespace tessaly {

// A label name (at most four characters, upper case) packed into a number; 0 is no name.
using LabelKey = std::uint64_t;
LabelKey MakeLabelKey(std::string_view upperName);
std::string LabelKeyName(LabelKey key);

enum class LineKind : std::uint8_t {
    Other,    // no mnemonic: comments, empty lines, a label on its own
    Data,     // holds "DATA]"
    Word,     // one instruction word
    Invalid,  // a mnemonic no table entry matches: emits nothing
};

struct LineFacts {
    LabelKey definition = 0;               // "L:" on the line
    LabelKey reference = 0;                // "LB:" of a branch, loop or call
    std::uint32_t bytes = 0;               // bytes the line adds to the file
    std::uint16_t word = 0;                // a Word line's word; a branch's offset field still 0
    std::uint16_t adrField = kNoAdrField;  // header offset named by "ADR:" on a data line
    LineKind kind = LineKind::Other;
    static constexpr std::uint16_t kNoAdrField = 0xFFFF;
};

LineFacts ReadLineFacts(std::string_view line);

struct SourceMap {
    std::vector<LineFacts> lines;                             // one per line of the text (split at CR LF)
    std::unordered_map<LabelKey, std::uint32_t> definitions;  // lines defining each name
    std::unordered_map<LabelKey, std::uint32_t> references;   // lines referring to each name
};

SourceMap BuildSourceMap(std::string_view text);

// Lines first .. first + removed - 1 (0-based) are replaced by the given lines.
// A changed line is one removed and one added.
void ReplaceLines(SourceMap& map, std::size_t first, std::size_t removed, const std::vector<std::string_view>& added);

// The names branches refer to that no line defines and that are no word
// address (four hex digits): compile lists "Label:… NICHT DEFINIERT!" for
// each of their references. Sorted.
std::vector<std::string> UndefinedLabels(const SourceMap& map);
// The line's branch names such a label.
bool RefersToUndefinedLabel(const SourceMap& map, std::size_t line);

// File offset of the line's first byte, as compile places it (sum of the bytes before it).
std::uint64_t LineOffset(const SourceMap& map, std::size_t line);
// Word address of the word at a file offset: (offset - 160) / 2, rounded down.
std::int64_t WordAddressAt(std::uint64_t offset);

// The first line defining a name, as compile resolves it.
std::optional<std::size_t> DefinitionLine(const SourceMap& map, LabelKey name);
// The Word line of a word address.
std::optional<std::size_t> WordLine(const SourceMap& map, std::uint32_t wordAddress);

// Where a line's branch leads: its label's first definition, or for a name of
// four hex digits without one, the word at that address.
std::optional<std::size_t> FollowBranch(const SourceMap& map, std::size_t line);

// The name branches use for a line: its "L:" definition. 0 when it has none.
LabelKey LabelOfLine(const SourceMap& map, std::size_t line);
// Every line whose branch resolves to the line's label (in line order).
std::vector<std::size_t> BranchesTo(const SourceMap& map, std::size_t line);
std::size_t BranchCountTo(const SourceMap& map, std::size_t line);
// "Li:" + six-digit line number + " " + text, one per line index (0-based) in
// `lines`, ascending; the texts are read from the source text in one pass.
std::vector<std::string> ListedLines(std::string_view text, const std::vector<std::size_t>& lines);

struct GoToResult {
    std::optional<std::size_t> line;  // 0-based
    std::string message;              // why not, when no line
};
// "12345" (line number), "=01A0" (word address), "L:01A0" or "LB:01A0"
// (label), "0x0001A0" (file offset). The names of the notes come after these
// (GoToLineOrName in editor/name_lookup), and the help names them too.
GoToResult ParseGoTo(std::string_view query, const SourceMap& map);
inline constexpr std::string_view kGoToHelp =
    "Go to: a line number (12345), a word address (=01A0), a label (L:01A0 or LB:01A0), a file offset (0x0001A0) or "
    "a name";

// The 160 header bytes as compile would write them from the text's data
// lines, before the "ADR:" lines and the end of the code fill in the pointers.
std::vector<std::uint8_t> HeaderBytes(std::string_view text, const SourceMap& map);

// The map of the game the text compiles to: the header above with each
// "ADR:" line's own offset written into the field it names and DATA-OFFSET
// after the last code word, over a file as long as all the lines' bytes.
GameMap ListingMap(std::string_view text, const SourceMap& map);

// A region of that map, or a stretch of bytes no region holds, with the line
// that holds its first byte.
struct Region {
    RegionKind kind = RegionKind::NoRegion;
    int number = 0;            // screen image 1-5, data segment 1-14; 0 otherwise
    std::uint64_t offset = 0;  // file offset as compile places it
    std::uint64_t size = 0;
    std::size_t firstLine = 0;  // 0-based
    std::string name;           // as the game map names it: "header", "screen image 3", "no region", ...
};
// The regions and the stretches of no region, in file order.
std::vector<Region> ListRegions(std::string_view text, const SourceMap& map);
// Index of the region holding the line's first byte; a line that adds no
// byte (a comment, a faulty instruction) belongs to the region it stands in.
std::optional<std::size_t> RegionOfLine(const std::vector<Region>& regions, const SourceMap& map, std::size_t line);
std::optional<std::size_t> RegionAtOffset(const std::vector<Region>& regions, std::uint64_t offset);

}  // namespace tessaly
