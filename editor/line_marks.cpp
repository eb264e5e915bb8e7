/*
 * Turns CheckLine's problems and ClassifyLine's branch-reference runs into squiggle spans, clamped
 * so that a mark is never empty.
 */
#include "editor/line_marks.h"

#include <algorithm>

#include "editor/line_style.h"

namespace tessaly {

namespace {

// Start is held at the line's end and length kept within 1 .. the rest of the line: on a
// 10-character line, start 12 with length 0 gives {10, 1}, and start 3 with length 20 gives {3,
// 7}.
MarkSpan ProblemSpan(const LineProblem& problem, std::size_t lineLength) {
    const std::size_t start = std::min(lineLength, problem.start);
    return {start, std::clamp<std::size_t>(problem.length, 1, std::max<std::size_t>(1, lineLength - start))};
}

}  // namespace

std::optional<MarkSpan> LiveErrorSpan(std::string_view line) {
    const std::optional<LineProblem> problem = CheckLine(line);
    if (!problem || line.empty()) return std::nullopt;
    return ProblemSpan(*problem, line.size());
}

// Unlike the live span, an empty line with a problem still gets a one-character mark at 0.
std::optional<MarkSpan> CompileErrorSpan(std::string_view line) {
    if (const std::optional<LineProblem> problem = CheckLine(line)) return ProblemSpan(*problem, line.size());
    if (line.empty()) return std::nullopt;
    return MarkSpan{0, line.size()};
}

std::vector<MarkSpan> BranchNameSpans(std::string_view line) {
    std::vector<MarkSpan> spans;
    for (const StyledSpan& span : ClassifyLine(line))
        if (span.style == LineStyle::BranchReference) spans.push_back({span.start, span.length});
    return spans;
}

}  // namespace tessaly
