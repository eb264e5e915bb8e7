// Rewriting the hex digits of a listing's data lines in place, so that new
// bytes go into the text without touching anything else of it: the picture
// import of the editor and the taking back of a listing's changes both write
// data this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rkp/rkp_format.h"

namespace tessaly {

// The text from position begin up to end (the start of line firstLine up to
// the start of line firstLine + lineCount, lines counted from 0 at CR LF) is
// to be replaced by text, which holds the same lines with new digits.
struct ListingEdit {
    std::size_t firstLine = 0;
    std::size_t lineCount = 0;
    std::size_t begin = 0, end = 0;
    std::string text;
};

// Finds the lines that hold offset .. offset + bytes.size() - 1, placing each
// line by the bytes compile takes from it (lineBytes, one count per line; the
// offset columns printed on the lines are not read, so lines added or removed
// above do not matter), and writes the new bytes' hex digits into them;
// nothing else of a line changes, and lines that add no byte (a comment) are
// kept as they are. Fails with an error text when a byte of the range lies on
// no data line or past the end, or on a data line whose bytes are not one
// plain run of hex digit pairs.
//
// The search for the lines starts at from: a line that starts at position
// `at` of the listing and whose first byte compile places at `offset`, so that
// a caller who knows where the bytes lie need not read the lines above.
struct DataLineStart {
    std::size_t line = 0;
    std::size_t at = 0;
    std::uint64_t offset = 0;
};
bool RewriteDataDigits(std::string_view listing, std::span<const std::uint32_t> lineBytes, std::uint64_t offset,
                       ByteView bytes, ListingEdit& edit, std::string& error, DataLineStart from = {});

// The listing with edit applied.
std::string ApplyListingEdit(std::string_view listing, const ListingEdit& edit);
// The listing with several edits applied: in text order, none overlapping another.
std::string ApplyListingEdits(std::string_view listing, const std::vector<ListingEdit>& edits);

}  // namespace tessaly
