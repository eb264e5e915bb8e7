// The instruction search in a listing: the listing is compiled, and its
// game's code words are searched with the texts its own listing shows, each
// hit placed on the listing's line that wrote it. A line that shows an
// illegal word (or one of several words of one text) beside the very text
// the listing writes for it is searched as that word, as a reader sees it,
// though it compiles to another.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rkp/instruction_search.h"

namespace tessaly {

// A listing read once for any number of searches.
struct SearchableListing {
    bool compiled = false;
    std::vector<std::string> messages;      // when not compiled: the compile list, as asm lists it (Latin-1)
    Bytes image;                            // the game the listing compiles to
    Bytes shown;                            // the same with each line's word as the line shows it
    std::vector<std::uint32_t> lineStarts;  // by line: the file offset where its bytes begin
};

// listingText is read as compile reads it: lines end in CR LF, tabs already expanded.
SearchableListing ReadSearchableListing(std::string_view listingText);

// The hits in a listing that compiled; lines are the listing's own, counted from 1.
std::vector<InstructionHit> FindInListing(const InstructionPattern& pattern, const SearchableListing& listing);

struct ListingSearch {
    bool compiled = false;
    std::vector<std::string> messages;  // when not compiled: the compile list, as asm lists it (Latin-1)
    Bytes image;                        // the game the listing compiles to, as compiled
    std::vector<InstructionHit> hits;
};

// Both steps for one pattern.
ListingSearch FindInListing(const InstructionPattern& pattern, std::string_view listingText);

}  // namespace tessaly
