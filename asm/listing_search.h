// The instruction search in a listing: the listing is compiled, and its
// game's code words are searched with the texts its own listing shows, each
// hit placed on the listing's line that wrote it. A line that shows an
// illegal word (or one of several words of one text) beside the very text
// the listing writes for it is searched as that word, as a reader sees it,
// though it compiles to another.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rkp/instruction_search.h"

namespace tessaly {

struct ListingSearch {
    bool compiled = false;
    std::vector<std::string> messages;  // when not compiled: the compile list, as asm lists it (Latin-1)
    Bytes image;                        // the game the listing compiles to, as compiled
    std::vector<InstructionHit> hits;   // lines are the listing's own, counted from 1
};

// listingText is read as compile reads it: lines end in CR LF, tabs already expanded.
ListingSearch FindInListing(const InstructionPattern& pattern, std::string_view listingText);

}  // namespace tessaly
