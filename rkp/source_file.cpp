/*
 * Turns a file's bytes into editor text: a game file goes to the listing builder, any other file
 * is taken as text, its TABs widened and, only when some LF lacks a CR before it, its line ends
 * made CR LF.
 */
#include "rkp/source_file.h"

#include <algorithm>

namespace tessaly {

std::string ExpandTabs(std::string_view text) {
    if (text.find('\t') == std::string_view::npos) return std::string(text);
    std::string out;
    // Each TAB becomes a fixed eight blanks, not a jump to the next tab stop: a, TAB, b gives a,
    // eight blanks and b, ten characters; hence the 7 extra bytes reserved per TAB.
    out.reserve(text.size() + 7 * static_cast<std::size_t>(std::count(text.begin(), text.end(), '\t')));
    for (std::size_t start = 0; start < text.size();) {
        std::size_t tab = text.find('\t', start);
        if (tab == std::string_view::npos) tab = text.size();
        out.append(text.substr(start, tab - start));
        if (tab < text.size()) out.append(8, ' ');
        start = tab + 1;
    }
    return out;
}

bool HasBareLineFeed(std::string_view text) {
    for (std::size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', lf + 1))
        if (lf == 0 || text[lf - 1] != '\r') return true;
    return false;
}

std::string WithCrLfLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
        out.push_back(text[i]);
    }
    return out;
}

std::string SourceTextForFile(ByteView file, const ListingObserver* observer) {
    if (HasRkpSignature(file)) return BuildListing(file, observer);
    std::string text = ExpandTabs(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
    if (HasBareLineFeed(text)) text = WithCrLfLineEnds(text);
    return text;
}

}  // namespace tessaly
