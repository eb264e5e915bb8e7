/*
 * Finds lines by their line feeds alone, so a CR stays at the end of its line; both functions
 * search with memchr from the start of the text on every call.
 */
#include "editor/text_lines.h"

#include <cstring>

namespace tessaly {

std::size_t CountLineFeeds(std::string_view text) {
    std::size_t count = 0;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    // memchr runs through a large paste many times faster than a loop by character.
    while (at < end && (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at))))) {
        ++count;
        ++at;
    }
    return count;
}

std::size_t LineStartOffset(std::string_view text, std::size_t line) {
    std::size_t at = 0;
    for (std::size_t n = 0; n < line; ++n) {
        const void* lf = at < text.size() ? std::memchr(text.data() + at, '\n', text.size() - at) : nullptr;
        if (!lf) return text.size();
        at = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1;
    }
    return at;
}

}  // namespace tessaly
