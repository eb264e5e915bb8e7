/*
 * Builds the message list's rows for compile results, branch references and file comparisons, each
 * row carrying the 1-based line it refers to. ComparisonRows reuses CompileRows, so compile
 * messages come first, then a problem with the other file, then a row per difference.
 */
#include "shell/message_rows.h"

#include <utility>

#include "asm/messages.h"
#include "editor/compare_listing.h"
#include "editor/source_map.h"
#include "shell/search.h"

namespace tessaly {

std::vector<MessageRow> CompileRows(std::vector<std::string> messages) {
    std::vector<MessageRow> rows;
    rows.reserve(messages.size());
    for (std::string& message : messages) {
        // The compile writes the tag once, in front: reading it here is reading what it wrote.
        const std::uint64_t line = message.rfind("Li:", 0) == 0 ? ListedLineNumber(message) : 0;
        rows.push_back({std::move(message), line});
    }
    return rows;
}

std::vector<MessageRow> ReferenceRows(std::string_view text, const std::vector<std::size_t>& lines) {
    std::vector<std::string> texts = ListedLines(text, lines);
    std::vector<MessageRow> rows;
    rows.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) rows.push_back({std::move(texts[i]), lines[i] + 1});
    return rows;
}

std::string DifferenceText(const ListingDifference& d) {
    switch (d.kind) {
        case DifferenceKind::FileLength: {
            const auto& c = std::get<FileLengthChange>(d.item);
            // For example, "file length: 1024 -> 1030 bytes".
            return "file length: " + std::to_string(c.oldSize) + " -> " + std::to_string(c.newSize) + " bytes";
        }
        case DifferenceKind::Header: return DescribeHeaderChange(std::get<HeaderFieldChange>(d.item));
        case DifferenceKind::Code: return DescribeCodeChange(std::get<CodeWordChange>(d.item));
        case DifferenceKind::CodeTail: return DescribeCodeTail(std::get<CodeTailChange>(d.item));
        case DifferenceKind::Region: {
            const auto& c = std::get<RegionRangeChange>(d.item);
            return c.region + ": " + DescribeRange(c.range);
        }
    }
    // Reached only for a value outside the listed kinds; such a difference shows an empty text.
    return {};
}

std::vector<MessageRow> ComparisonRows(const ListingComparison& comparison, std::string_view otherName) {
    std::vector<MessageRow> rows = CompileRows(comparison.compileMessages);
    if (!comparison.otherProblem.empty()) rows.push_back({comparison.otherProblem, 0});
    for (const ListingDifference& d : comparison.differences)
        rows.push_back({LineMessage(d.line + 1, DifferenceText(d)), d.line + 1});
    // The no-difference row appears only when there is also no compile message and no problem with
    // the other file.
    if (rows.empty()) rows.push_back({"No difference from " + std::string(otherName), 0});
    return rows;
}

}  // namespace tessaly
