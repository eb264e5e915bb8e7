// Listings cut into lines, and the pieces of a listing that tests assemble.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "rkp/listing.h"
#include "support/game_builder.h"

namespace tessaly::test {

// A listing's lines without their CR LF; a last line without one is marked.

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The streamed listing put together; a piece that is too large or does not
// end a line leaves a mark where it ends, so that a comparison shows it.
inline std::string StreamedListing(ByteView file) {
    std::string text;
    StreamListing(file, [&](std::string_view piece) {
        text += piece;
        if (piece.size() > kListingPieceSize || !piece.ends_with("\r\n")) text += "<bad piece>";
        return true;
    });
    return text;
}

// The listing's closing line, as short as the assembler takes it.
inline const std::string kShortEndLine = "DATA] END_OF_FILE_'ROCK'  ADR:009CH  &H524F434B";

// `piece` repeated until the text is at least `length` characters long.
inline std::string RepeatToLength(std::string_view piece, std::size_t length) {
    std::string out;
    out.reserve(length + piece.size());
    while (out.size() < length) out.append(piece);
    return out;
}

// A named line for a table of large inputs, made when its case runs: a table
// of made lines would be made in every test process at start-up.
struct NamedLine {
    std::string name;
    std::function<std::string()> make;
};
inline void PrintTo(const NamedLine& c, std::ostream* os) { *os << c.name; }

// The 32 header lines of a game's listing, ready to be followed by code lines.
inline std::string ListingHeaderLines(const GameSpec& game = GameSpec{}) {
    const std::string listing = BuildListing(BuildGame(game));
    std::size_t at = 0;
    for (int i = 0; i < 32; ++i) at = listing.find("\r\n", at) + 2;
    return listing.substr(0, at);
}

}  // namespace tessaly::test
