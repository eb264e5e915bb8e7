#include "rkp/source_file.h"

#include <algorithm>

namespace tessaly {

std::string ExpandTabs(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 7 * static_cast<std::size_t>(std::count(text.begin(), text.end(), '\t')));
    for (char c : text) {
        if (c == '\t') out.append(8, ' ');
        else out.push_back(c);
    }
    return out;
}

std::string SourceTextForFile(ByteView file, const ListingObserver* observer) {
    if (HasRkpSignature(file)) return BuildListing(file, observer);
    return ExpandTabs(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
}

}  // namespace tessaly
