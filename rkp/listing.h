// The listing of a game file: one fixed-column line per header field, per
// code word and per slice of data, with branch targets and labels filled in.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "rkp/rkp_format.h"

namespace tessaly {

// Optional observer through which the listing feeds the previews, once its
// lines are written. Any member may be left empty.
struct ListingObserver {
    // The file has an icon: called once before its first row.
    std::function<void()> iconBegin;
    // Icon row 1..60 as it is listed; fewer than 120 bytes when the file ends early.
    std::function<void(int row, ByteView rowBytes)> iconRow;
    // After the last icon row.
    std::function<void()> iconEnd;
    // At the end of every listing: the whole file, the screen size and the
    // DATA-SEG 1 pointer, from which the five screen images are drawn.
    std::function<void(ByteView file, std::uint16_t width, std::uint16_t height, std::uint32_t firstSegment)> screens;
};

// The previews' share of a listing without its text: the icon rows, where
// the listing lists them, and the screens, handed to the observer in the same
// calls as a listing hands them. A window that has the game but did not list
// it (after an import) redraws its previews from this.
void FeedPreviews(ByteView file, const ListingObserver& observer);

// The complete listing (CR LF line ends) of a file that passed the signature
// test. Never reads past the end of the file and is never cut.
std::string BuildListing(ByteView file, const ListingObserver* observer = nullptr);

// The text column of the code line of a word (kTextColumn), as the listing
// writes it: the word's text with a branch's target filled in, without the
// blanks that pad it. Empty for a word past the end of the file.
std::string CodeLineText(ByteView file, std::uint64_t wordIndex);

// Receives the listing piece by piece; returns false to stop it.
using ListingWrite = std::function<bool(std::string_view piece)>;

// The largest piece: each holds whole lines, so memory stays this small
// whatever the size of the file.
inline constexpr std::size_t kListingPieceSize = 256 * 1024;

// The same listing as BuildListing, byte for byte, handed to write in order
// in pieces of whole lines. Returns false when write stopped it.
bool StreamListing(ByteView file, const ListingWrite& write, const ListingObserver* observer = nullptr);

}  // namespace tessaly
