#include "editor/picture_edit.h"

#include <algorithm>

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

bool ImportIntoListing(std::string_view listing, PictureSlot slot, ByteView png, const std::string& source,
                       ListingImport& result, std::string& error) {
    CompileResult compiled;
    if (!CompileListing(listing, compiled, error)) return false;
    PictureImport import;
    if (!ImportPicture(compiled.image, slot, png, import, error)) {
        error = source + ": " + error;
        return false;
    }
    // The lines are found where the source map places their bytes, as the
    // compile above placed them, whatever their offset columns say.
    if (!RewriteDataLines(listing, BuildSourceMap(listing), import.place.offset, import.pictureBytes, result.edit,
                          error)) {
        error = PictureDescription(slot) + " cannot be written into the listing: " + error;
        return false;
    }
    result.game = std::move(compiled.image);
    std::copy(import.pictureBytes.begin(), import.pictureBytes.end(),
              result.game.begin() + static_cast<std::ptrdiff_t>(import.place.offset));
    result.report = DescribeImport(import, source);
    return true;
}

}  // namespace tessaly
