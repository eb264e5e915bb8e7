#include "editor/picture_edit.h"

#include <algorithm>
#include <cstring>

#include "asm/assembler.h"

namespace tessaly {

namespace {

bool CompileListing(std::string_view listing, CompileResult& compiled, std::string& error) {
    compiled = CompileSource(listing);
    if (compiled.success) return true;
    error = "The text does not compile";
    if (!compiled.messages.empty()) {
        error += ": " + compiled.messages.front();
        if (compiled.messages.size() > 1)
            error += " (and " + std::to_string(compiled.messages.size() - 1) + " more messages)";
    }
    error += ". \"Compile RKP\" lists what is wrong.";
    return false;
}

// Position of the start of line (from 0), or the text's end when it has fewer lines.
std::size_t LineStart(std::string_view text, std::size_t line, std::size_t from = 0, std::size_t fromLine = 0) {
    std::size_t at = from;
    for (std::size_t n = fromLine; n < line; ++n) {
        const void* lf = at < text.size() ? std::memchr(text.data() + at, '\n', text.size() - at) : nullptr;
        if (!lf) return text.size();
        at = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1;
    }
    return at;
}

}  // namespace

bool ListingPicture(std::string_view listing, PictureSlot slot, RgbaImage& image, std::string& error) {
    CompileResult compiled;
    if (!CompileListing(listing, compiled, error)) return false;
    PicturePlace place;
    if (!LocatePicture(compiled.image, slot, place, error)) return false;
    std::uint64_t missing = 0;
    image = PictureRgba(compiled.image, place.offset, place.width, place.height, missing);
    return true;
}

std::string ApplyListingEdit(std::string_view listing, const ListingEdit& edit) {
    const std::size_t begin = LineStart(listing, edit.firstLine);
    const std::size_t end = LineStart(listing, edit.firstLine + edit.lineCount, begin, edit.firstLine);
    std::string result;
    result.reserve(listing.size() - (end - begin) + edit.text.size());
    result.append(listing.substr(0, begin));
    result.append(edit.text);
    result.append(listing.substr(end));
    return result;
}

bool ImportIntoListing(std::string_view listing, PictureSlot slot, ByteView png, const std::string& source,
                       ListingImport& result, std::string& error) {
    CompileResult compiled;
    if (!CompileListing(listing, compiled, error)) return false;
    PictureImport import;
    if (!ImportPicture(compiled.image, slot, png, import, error)) {
        error = source + ": " + error;
        return false;
    }
    if (!RewriteDataLines(listing, import.place.offset, import.pictureBytes, result.edit, error)) {
        error = PictureDescription(slot) + " cannot be written into the listing: " + error;
        return false;
    }
    Bytes expected = std::move(compiled.image);
    std::copy(import.pictureBytes.begin(), import.pictureBytes.end(),
              expected.begin() + static_cast<std::ptrdiff_t>(import.place.offset));
    // The lines were found by their offset columns, which go stale when lines
    // are added or removed above them: only the compile says where bytes land.
    CompileResult edited = CompileSource(ApplyListingEdit(listing, result.edit));
    if (!edited.success || edited.image != expected) {
        error =
            "The offset columns of the listing's data lines no longer match where their bytes compile "
            "(lines added or removed above them?), so " +
            PictureDescription(slot) +
            " would land in the wrong place. Compile the text, open the game again and repeat the import.";
        return false;
    }
    result.game = std::move(edited.image);
    result.report = DescribeImport(import, source);
    return true;
}

}  // namespace tessaly
