// Rewrites the data lines of a listing that hold a range of file bytes, so
// that an editor can apply a picture import to the text as one edit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "rkp/rkp_format.h"

namespace tessaly {

// Lines first .. first + count - 1 (counted from 0) are to be replaced by
// text, which holds the same number of lines, each with its CR LF.
struct ListingEdit {
    std::size_t firstLine = 0;
    std::size_t lineCount = 0;
    std::string text;
};

// Finds the data lines, in the form the disassembler writes them, whose
// offset columns place them over offset .. offset + bytes.size() - 1, and
// writes the new bytes' hex digits into them; nothing else of a line changes.
// Fails with an error text when a byte of the range is not on such a line,
// or the lines do not follow each other without a gap.
bool RewriteDataLines(std::string_view listing, std::uint64_t offset, ByteView bytes, ListingEdit& edit,
                      std::string& error);

}  // namespace tessaly
