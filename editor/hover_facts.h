// Plain-text facts about one line, for the editor's tooltip: what the word of
// a code line is made of, what a header field means and holds, and where a
// data line lies in the game file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/source_map.h"

namespace tessaly {

struct ListingNotes;

// What the help of any line needs to know of the whole text, worked out once
// for a text as it stands: the map of the game it compiles to and each
// line's file offset. Valid while text and map are.
struct ListingContext {
    std::string_view text;
    const SourceMap* map = nullptr;
    GameMap game;
    std::vector<std::uint64_t> offsets;   // one per line, and the file's length after the last
    const ListingNotes* notes = nullptr;  // with notes, a branch names its target
};
ListingContext MakeListingContext(std::string_view text, const SourceMap& map);

// The facts about line `line` (0-based) of text, whose text is lineText.
// Offsets, word addresses and regions are those compile gives the text as it
// stands. Lines separated by "\n"; empty when there is nothing to say.
std::string HoverFacts(const ListingContext& context, std::size_t line, std::string_view lineText);
std::string HoverFacts(std::string_view text, const SourceMap& map, std::size_t line, std::string_view lineText);

// The help text of a line as F1 and hovering show it: the line's own fault
// as compile lists it (when withProblem: the pointer is on the faulty span,
// or the help was asked for by key), a label no line defines, then the facts.
std::string HelpText(const ListingContext& context, std::size_t line, std::string_view lineText, bool withProblem);
std::string HelpText(std::string_view text, const SourceMap& map, std::size_t line, std::string_view lineText,
                     bool withProblem);
// The first part of HelpText: the fault and the undefined label, before the facts.
std::string HelpProblems(const ListingContext& context, std::size_t line, std::string_view lineText, bool withProblem);

// A line's own notes as help shows them between the problems and the facts:
// "Name: …", "Comment: …", a data comment on another than the line's first
// byte as "Comment on byte +3: …". UTF-8, unlike the single-byte facts, for
// a comment may hold any character; empty when the line has none.
std::string NoteFacts(const ListingNotes& notes, std::size_t line);

// Parts of the above, for callers that want them one by one.
std::string WordFacts(std::uint16_t word);  // hex, binary, family, fields, shared texts
std::string_view FamilyName(std::uint16_t word);
// How many words share the word's text, and the lowest of them (the one compile writes).
struct SharedText {
    int count;
    std::uint16_t lowest;
};
SharedText SharedTextOf(std::uint16_t word);

}  // namespace tessaly
