// The changes a listing makes to a game, in the terms a person edited: header
// fields by name, instructions aligned as lines are in a line diff, data by
// region. Both sides are compiled: the listing, and the listing the base game
// gives (BuildListing), so that words whose text never comes back unchanged
// (verify lists them) are no change of the user's.
//
// What follows from an edit without being one is folded: branch words whose
// target and text stayed but whose distance moved with the code, and the
// header fields compile computes (CODE-SIZE and the file offsets) when they
// moved by exactly what the code grew or shrank.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "asm/data_lines.h"
#include "rkp/game_diff.h"
#include "rkp/rkp_format.h"

namespace tessaly {

enum class ChangeKind : std::uint8_t { Header, Code, Data, Folded };
enum class CodeEdit : std::uint8_t { Changed, Inserted, Removed };

struct ListingChange {
    std::string id;  // the same for the same pair of inputs: kind letter and place
    ChangeKind kind = ChangeKind::Header;
    std::string place;               // "PROGRAMM-NAME", "word 0010", "words 0010-0013", "screen image 2"
    std::string text;                // the change in the words of rkptool diff, old -> new
    std::vector<std::size_t> lines;  // in the listing, counted from 1 as the "Li:" messages count them

    std::optional<HeaderFieldChange> header;  // Header

    CodeEdit edit = CodeEdit::Changed;  // Code
    std::uint32_t wordAddress = 0;      // the base's numbering: the first word, or for an insertion the word before
    bool atStart = false;               // an insertion before the first word
    std::vector<std::uint16_t> oldWords, newWords;
    std::vector<std::string> oldTexts, newTexts;     // as the listing writes them, branch targets filled in
    std::size_t baseFirst = 0, baseCount = 0;        // word indexes in the base's own compile
    std::size_t listingFirst = 0, listingCount = 0;  // and in the listing's

    std::optional<RegionChange> region;  // Data

    std::vector<std::string> folded;  // Folded: what it holds ("CODE-SIZE (X - A0H / 2)", or word addresses)
};

struct ListingChanges {
    bool compiled = false;
    std::vector<std::string> messages;  // the listing's compile messages when it does not compile (Latin-1)
    std::string baseError;              // the base game's own listing does not compile: why
    std::uint64_t baseWordsNotComingBack = 0;
    std::vector<ListingChange> changes;  // header, code, data, folded, each in file order
};

ListingChanges CompareListing(ByteView base, std::string_view listing);

// "header", "code", "data", "folded": the words of the JSON and the lines.
std::string_view ChangeKindName(ChangeKind kind);
// One change as rkptool changes and the window list it (code page text):
// "C0001  code  code: 0001 ... -> ...  (line 34)".
std::string ChangeLineText(const ListingChange& change);
// "4 changes and 1 folded entry", "0 changes".
std::string ChangesCountText(const ListingChanges& changes);

// The base's side of a comparison: the base game, its own listing and that
// listing's compile. It needs nothing of the listing compared, so a window
// makes it once and compares each new state of its text against it.
struct ChangeBase;
std::shared_ptr<const ChangeBase> PrepareChangeBase(ByteView base);

// A comparison kept whole, so that its changes can be taken back without
// compiling again.
struct ChangeComparison;
std::shared_ptr<const ChangeComparison> CompareWithBase(std::shared_ptr<const ChangeBase> base, std::string listing);
const ListingChanges& ChangesOf(const ChangeComparison& comparison);

// The edits of the compared listing that take the changes of the given ids
// back ("all": every change), in text order and none overlapping: data and
// header bytes rewritten digit by digit, code lines replaced, removed or put
// back from the base's listing. Every line no change stands on is left out.
// False with an error text as RevertChanges has it.
bool ReversalEdits(const ChangeComparison& comparison, const std::vector<std::string>& ids,
                   std::vector<ListingEdit>& edits, std::string& error);

// The listing with the changes of the given ids taken back; every line no
// change stands on stays byte for byte. "all" takes back every change. False
// with an error text for an id that is not among the changes, or a change
// that cannot be written back (a region whose length changed).
bool RevertChanges(ByteView base, std::string_view listing, const ListingChanges& changes,
                   const std::vector<std::string>& ids, std::string& result, std::string& error);

}  // namespace tessaly
