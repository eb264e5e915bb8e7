// Where the editor's squiggles lie on a line. Positions count the characters
// of the single-byte line, whatever the editor holds the text as; a span may
// reach one character past the line's text, onto its line break, so that a
// fault at the very end still shows.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace tessaly {

struct MarkSpan {
    std::size_t start = 0;
    std::size_t length = 0;
    bool operator==(const MarkSpan&) const = default;
};

// Under the line's own fault while it is typed: the faulty part CheckLine
// names, at least one character. None for a line without a fault.
std::optional<MarkSpan> LiveErrorSpan(std::string_view line);

// Under a line that a compile listed: its own fault, or the whole line when
// the line alone looks right (the compile faulted what it refers to). None
// for an empty line that has no fault.
std::optional<MarkSpan> CompileErrorSpan(std::string_view line);

// The branch names of the line ("LB:" and the name), for the mark of a
// reference to a label that no line defines.
std::vector<MarkSpan> BranchNameSpans(std::string_view line);

}  // namespace tessaly
