#include "editor/compare_listing.h"

#include <algorithm>
#include <cstdio>

#include "asm/assembler.h"
#include "rkp/game_diff.h"
#include "rkp/source_file.h"

namespace tessaly {
namespace {

// The first file offset each line wrote, for the lines that wrote any byte.
struct LineStart {
    std::uint64_t offset;
    int line;
};

std::vector<LineStart> MapLines(std::string_view text) {
    std::vector<LineStart> starts;
    CompileState state;
    int lineNumber = 0;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 2;
        ++lineNumber;
        const std::uint64_t before = state.WritePosition - 1;
        if (IsDataLine(line)) AssembleDataLine(state, line, lineNumber);
        else AssembleLine(state, line, lineNumber);
        if (state.WritePosition - 1 > before) starts.push_back({before, lineNumber});
        if (state.ErrorState == ErrorStatus::LimitExceeded || state.ErrorState == ErrorStatus::HeaderLengthError) break;
    }
    return starts;
}

int LineOf(const std::vector<LineStart>& starts, std::uint64_t offset) {
    if (starts.empty()) return 1;
    auto it = std::upper_bound(starts.begin(), starts.end(), offset,
                               [](std::uint64_t o, const LineStart& s) { return o < s.offset; });
    return it == starts.begin() ? starts.front().line : std::prev(it)->line;
}

std::string Entry(int line, const std::string& what) { return LineMessage(static_cast<std::uint64_t>(line), what); }

}  // namespace

std::vector<std::string> CompareListingWith(std::string_view editorText, ByteView other) {
    CompileResult current = CompileSource(editorText);
    if (!current.success) return current.messages;

    Bytes otherBytes;
    if (HasRkpSignature(other)) {
        otherBytes.assign(other.begin(), other.end());
    } else {
        const std::string text =
            ExpandTabs(std::string_view(reinterpret_cast<const char*>(other.data()), other.size()));
        CompileResult compiled = CompileSource(text);
        if (!compiled.success) {
            std::string first = compiled.messages.empty() ? std::string() : ": " + compiled.messages.front();
            return {"The other file is neither a game nor a listing that compiles (" +
                    std::to_string(compiled.messages.size()) + " message(s))" + first};
        }
        otherBytes = std::move(compiled.image);
    }

    const GameDiff diff = DiffGames(current.image, otherBytes);
    if (diff.identical) return {};
    const std::vector<LineStart> starts = MapLines(editorText);
    const std::uint64_t size = current.image.size();
    auto at = [&](std::uint64_t offset) { return LineOf(starts, std::min(offset, size == 0 ? 0 : size - 1)); };

    std::vector<std::string> entries;
    if (diff.oldSize != diff.newSize)
        entries.push_back(Entry(at(size), "file length: " + std::to_string(diff.oldSize) + " -> " +
                                              std::to_string(diff.newSize) + " bytes"));
    for (const HeaderFieldChange& c : diff.header) entries.push_back(Entry(at(c.offset), DescribeHeaderChange(c)));
    for (const CodeWordChange& c : diff.code)
        entries.push_back(Entry(at(kHeaderSize + 2ull * c.wordAddress), DescribeCodeChange(c)));
    if (diff.codeTail)
        entries.push_back(
            Entry(at(kHeaderSize + 2ull * diff.codeTail->fromWordAddress), DescribeCodeTail(*diff.codeTail)));
    for (const RegionChange& r : diff.regions)
        for (const ByteRange& range : r.ranges)
            entries.push_back(Entry(at(range.oldOffset), r.name + ": " + DescribeRange(range)));
    std::sort(entries.begin(), entries.end());
    return entries;
}

}  // namespace tessaly
