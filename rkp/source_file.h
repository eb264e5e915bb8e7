// What opening a file yields: a game's listing, or the text of a source file.
#pragma once

#include <string>
#include <string_view>

#include "rkp/listing.h"

namespace tessaly {

// A source text file as the editor shows it: every TAB becomes eight blanks,
// nothing else changes.
std::string ExpandTabs(std::string_view text);

// Texts saved on Linux end their lines with LF alone, which would make the
// whole text one line: each LF without a CR before it becomes CR LF. Texts
// already in CR LF come back byte for byte.
bool HasBareLineFeed(std::string_view text);
std::string WithCrLfLineEnds(std::string_view text);

// The editor text for a file's bytes: the listing when the signature is
// there, else the bytes as text with TABs expanded.
std::string SourceTextForFile(ByteView file, const ListingObserver* observer = nullptr);

}  // namespace tessaly
