// The rows of the window's message list: the text an entry shows and the
// line it is about, carried beside the text from where the entry is made, so
// that a double-click or F8 goes to the line without reading it back out of
// the "Li:" text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

struct ListingComparison;
struct ListingDifference;

struct MessageRow {
    std::string text;              // single-byte, as the list shows it
    std::uint64_t lineNumber = 0;  // 1-based, as "Li:" counts; 0 for an entry about no line
    bool operator==(const MessageRow&) const = default;
};

// A compile's messages, each about the line its "Li:" tag names; the others
// (the success, a refused header, a text too long) about none.
std::vector<MessageRow> CompileRows(std::vector<std::string> messages);

// "Who branches here": a row per line index (0-based) of the branches, in order.
std::vector<MessageRow> ReferenceRows(std::string_view text, const std::vector<std::size_t>& lines);

// "Compare with…": the edited text's compile messages, or why the other file
// cannot be compared, and a row per difference on the line that holds it;
// "No difference from " and the other file's name when there is none.
std::vector<MessageRow> ComparisonRows(const ListingComparison& comparison, std::string_view otherName);

// What a difference says after its line's tag: the same words as rkptool diff.
std::string DifferenceText(const ListingDifference& difference);

}  // namespace tessaly
