/*
 * Compares the listing being edited with another file. Both sides are turned into game bytes: the
 * edited text is compiled, and the other file is used as-is when it has the RKP signature or
 * compiled as listing text otherwise. DiffGames finds the differences. Each difference's offset in
 * the edited image is mapped to the source line that adds that byte, using byte counts from
 * BuildSourceMap, and a stable sort by line keeps DiffGames' order within each line.
 */
#include "editor/compare_listing.h"

#include <algorithm>

#include "asm/assembler.h"
#include "editor/source_map.h"
#include "rkp/source_file.h"

namespace tessaly {
namespace {

// The first file offset of each line that adds a byte, in line order.
struct LineStart {
    std::uint64_t offset;
    std::size_t line;
};

std::vector<LineStart> LinesWithBytes(const SourceMap& map) {
    std::vector<LineStart> starts;
    std::uint64_t offset = 0;
    for (std::size_t line = 0; line < map.lines.size(); ++line) {
        if (map.lines[line].bytes > 0) starts.push_back({offset, line});
        offset += map.lines[line].bytes;
    }
    return starts;
}

std::size_t LineOf(const std::vector<LineStart>& starts, std::uint64_t offset) {
    if (starts.empty()) return 0;
    auto it = std::upper_bound(starts.begin(), starts.end(), offset,
                               [](std::uint64_t o, const LineStart& s) { return o < s.offset; });
    return it == starts.begin() ? starts.front().line : std::prev(it)->line;
}

}  // namespace

ListingComparison CompareListingWith(std::string_view editorText, ByteView other) {
    ListingComparison result;
    CompileResult current = CompileSource(editorText);
    if (!current.success) {
        result.compileMessages = std::move(current.messages);
        return result;
    }

    Bytes otherBytes;
    if (HasRkpSignature(other)) {
        otherBytes.assign(other.begin(), other.end());
    } else {
        // Tabs are expanded before compiling, as the edited text is expected to have them.
        const std::string text =
            ExpandTabs(std::string_view(reinterpret_cast<const char*>(other.data()), other.size()));
        CompileResult compiled = CompileSource(text);
        if (!compiled.success) {
            const std::string first = compiled.messages.empty() ? std::string() : ": " + compiled.messages.front();
            result.otherProblem = "The other file is neither a game nor a listing that compiles (" +
                                  std::to_string(compiled.messages.size()) + " message(s))" + first;
            return result;
        }
        otherBytes = std::move(compiled.image);
    }

    const GameDiff diff = DiffGames(current.image, otherBytes);
    if (diff.identical) return result;
    const std::vector<LineStart> starts = LinesWithBytes(BuildSourceMap(editorText));
    const std::uint64_t size = current.image.size();
    auto add = [&](std::uint64_t offset, DifferenceKind kind, auto item) {
        // Bytes only the other file has: the last line that adds a byte.
        const std::uint64_t at = std::min(offset, size == 0 ? 0 : size - 1);
        result.differences.push_back({LineOf(starts, at), offset, kind, std::move(item)});
    };
    if (diff.oldSize != diff.newSize)
        add(size, DifferenceKind::FileLength, FileLengthChange{diff.oldSize, diff.newSize});
    for (const HeaderFieldChange& c : diff.header) add(c.offset, DifferenceKind::Header, c);
    // A code word's file offset is kHeaderSize plus two bytes per word, so word address 3 lies at
    // kHeaderSize + 6.
    for (const CodeWordChange& c : diff.code) add(kHeaderSize + 2ull * c.wordAddress, DifferenceKind::Code, c);
    if (diff.codeTail)
        add(kHeaderSize + 2ull * diff.codeTail->fromWordAddress, DifferenceKind::CodeTail, *diff.codeTail);
    for (const RegionChange& r : diff.regions)
        for (const ByteRange& range : r.ranges)
            add(range.oldOffset, DifferenceKind::Region, RegionRangeChange{r.name, range});
    std::stable_sort(result.differences.begin(), result.differences.end(),
                     [](const ListingDifference& a, const ListingDifference& b) { return a.line < b.line; });
    return result;
}

}  // namespace tessaly
