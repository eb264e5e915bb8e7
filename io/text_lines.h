// Texts split into lines at CR LF, the one line break listings and sources
// use: a lone CR or LF is part of its line, and a text that ends in CR LF has
// an empty last line (compile counts it, and so does every line number shown).
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

namespace tessaly {

// The line that starts at `begin`: [begin, end) without its CR LF, and where
// the next line starts (npos after the last line).
struct LineSpan {
    std::size_t begin = 0, end = 0, next = std::string_view::npos;
    bool Last() const { return next == std::string_view::npos; }
};

inline LineSpan LineFrom(std::string_view text, std::size_t begin) {
    const std::size_t crlf = text.find("\r\n", begin);
    if (crlf == std::string_view::npos) return {begin, text.size(), std::string_view::npos};
    return {begin, crlf, crlf + 2};
}

// Calls visit(line, index) for every line in order, index counted from 0,
// until visit returns false.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
    std::size_t index = 0;
    for (LineSpan line = LineFrom(text, 0);; line = LineFrom(text, line.next), ++index) {
        if (!visit(text.substr(line.begin, line.end - line.begin), index) || line.Last()) return;
    }
}

// Every line as a view into text.
inline std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    ForEachLine(text, [&lines](std::string_view line, std::size_t) {
        lines.push_back(line);
        return true;
    });
    return lines;
}

// The line feeds in a piece of text: how many lines an insertion adds to the
// editor, which ends a line at every LF (memchr runs through a large paste
// many times faster than a loop by character).
inline std::size_t CountLineFeeds(std::string_view text) {
    std::size_t count = 0;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    while (at < end && (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at))))) {
        ++count;
        ++at;
    }
    return count;
}

// Where line `index` (from 0) starts, or npos when the text has fewer lines.
inline std::size_t LineStartAt(std::string_view text, std::size_t index) {
    std::size_t at = 0;
    for (std::size_t line = 0; line < index; ++line) {
        at = LineFrom(text, at).next;
        if (at == std::string_view::npos) return at;
    }
    return at;
}

}  // namespace tessaly
