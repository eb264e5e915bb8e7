// Lines of a text counted by their line feeds. A CR LF line ends at its LF,
// so the listing's lines and those of a text with LF alone count alike.
#pragma once

#include <cstddef>
#include <string_view>

namespace tessaly {

std::size_t CountLineFeeds(std::string_view text);

// The offset where line `line` (0-based) starts, just after the line-th line
// feed; the text's length when the text has no such line.
std::size_t LineStartOffset(std::string_view text, std::size_t line);

}  // namespace tessaly
