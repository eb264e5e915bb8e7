/*
 * Works on pictures of a listing by compiling it with CompileSource and then using the compiled
 * image. Every entry point compiles first and stops with a summary of the compile messages when
 * compiling fails. Export locates the picture and converts its bytes to RGBA. Import converts the
 * PNG into bytes for a located picture or view, rewrites the data lines holding those bytes
 * through a freshly built source map, and returns the compiled image with the same bytes copied in
 * at their offset.
 */
#include "editor/picture_edit.h"

#include <algorithm>

#include "asm/assembler.h"

namespace tessaly {

namespace {

// Only the first compile message is quoted: with three messages the error reads ": <first> (and 2
// more messages)" before the closing hint.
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
    // PictureRgba's missing count is filled but not passed on by this function.
    std::uint64_t missing = 0;
    image = PictureRgba(compiled.image, place.offset, place.width, place.height, missing);
    return true;
}

namespace {

// The bytes at offset written into the listing's data lines, and the game the
// edited listing compiles to.
bool RewriteInto(std::string_view listing, CompileResult& compiled, std::uint64_t offset, const Bytes& bytes,
                 const std::string& what, ListingImport& result, std::string& error) {
    // The lines are found where the source map places their bytes, as the
    // compile placed them, whatever their offset columns say.
    if (!RewriteDataLines(listing, BuildSourceMap(listing), offset, bytes, result.edit, error)) {
        // The rewrite's own message is kept after a prefix naming what was being written, such as
        // the picture's description or "the view".
        error = what + " cannot be written into the listing: " + error;
        return false;
    }
    // The compiled image is moved out, so compiled must not be used afterwards. offset plus the
    // byte count must lie within the image for the copy.
    result.game = std::move(compiled.image);
    std::copy(bytes.begin(), bytes.end(), result.game.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
}

}  // namespace

bool ImportIntoListing(std::string_view listing, PictureSlot slot, ByteView png, const std::string& source,
                       ListingImport& result, std::string& error) {
    CompileResult compiled;
    if (!CompileListing(listing, compiled, error)) return false;
    PictureImport import;
    if (!ImportPicture(compiled.image, slot, png, import, error)) {
        // Import refusals are prefixed with the PNG's source name; compile failures are not.
        error = source + ": " + error;
        return false;
    }
    if (!RewriteInto(listing, compiled, import.place.offset, import.pictureBytes, PictureDescription(slot), result,
                     error))
        return false;
    // The report is set only after the rewrite has succeeded, so a failed import leaves it as it
    // was.
    result.report = DescribeImport(import, source);
    return true;
}

bool ImportViewIntoListing(std::string_view listing, const PixelView& view, ByteView png, const std::string& source,
                           ListingImport& result, std::string& error) {
    CompileResult compiled;
    if (!CompileListing(listing, compiled, error)) return false;
    ViewImport import;
    if (!ImportView(compiled.image, view, png, import, error)) {
        error = source + ": " + error;
        return false;
    }
    // Only the view's bytes, at the view's own offset, are rewritten and copied.
    if (!RewriteInto(listing, compiled, view.offset, import.viewBytes, "the view", result, error)) return false;
    result.report = DescribeViewImport(import, source);
    return true;
}

}  // namespace tessaly
