#include "asm/listing_search.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "asm/assembler.h"
#include "io/hex_digits.h"
#include "io/text_lines.h"
#include "rkp/listing.h"
#include "rkp/listing_columns.h"

namespace tessaly {
namespace {

// The word a code line's bytes column shows ("&H" and four hex digits), when
// the line is laid out in the listing's columns.
std::optional<std::uint16_t> ShownWord(std::string_view line) {
    if (ListingField(line, kBytesMarkColumn) != "&H" || line.size() < kBytesAt + 4) return std::nullopt;
    if (line.size() > kBytesAt + 4 && line[kBytesAt + 4] != ' ') return std::nullopt;
    unsigned word = 0;
    for (std::size_t i = kBytesAt; i < kBytesAt + 4; ++i) {
        const int digit = kHexDigitValues[static_cast<unsigned char>(line[i])];
        if (digit < 0) return std::nullopt;
        word = word << 4 | static_cast<unsigned>(digit);
    }
    return static_cast<std::uint16_t>(word);
}

std::uint16_t ImageWord(const Bytes& image, std::uint64_t offset) {
    return static_cast<std::uint16_t>(image[offset] << 8 | image[offset + 1]);
}

// An illegal word, or a word whose text another word shares, compiles to
// another word than its line shows (NOP, or the lowest word of that text).
// Where a line shows a word beside exactly the text the listing writes for
// it there, the line is read as it shows it: that is the word a reader sees.
// A line whose text was edited keeps the word it compiles to.
void KeepShownWords(std::string_view listingText, const std::vector<std::uint32_t>& lineStarts, Bytes& image) {
    const std::uint64_t codeEnd = kHeaderSize + GameCode(image).size();
    ForEachLine(listingText, [&](std::string_view line, std::size_t index) {
        const std::uint64_t at = lineStarts[index];
        const std::uint64_t next = index + 1 < lineStarts.size() ? lineStarts[index + 1] : image.size();
        if (at >= codeEnd) return false;
        if (at < kHeaderSize || next != at + 2) return true;
        const std::optional<std::uint16_t> shown = ShownWord(line);
        const std::uint16_t compiled = ImageWord(image, at);
        if (!shown || *shown == compiled) return true;
        std::string_view text = ListingField(line, kTextColumn);
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        image[at] = static_cast<std::uint8_t>(*shown >> 8);
        image[at + 1] = static_cast<std::uint8_t>(*shown);
        if (CodeLineText(image, (at - kHeaderSize) / 2) != text) {
            image[at] = static_cast<std::uint8_t>(compiled >> 8);
            image[at + 1] = static_cast<std::uint8_t>(compiled);
        }
        return true;
    });
}

}  // namespace

SearchableListing ReadSearchableListing(std::string_view listingText) {
    SearchableListing listing;
    SourceCompile compile;
    StartCompile(compile, listingText.size());
    // Where each line's bytes begin; the bytes only ever grow at the end, so
    // a word belongs to the last line that began at or before it.
    ForEachLine(listingText, [&](std::string_view line, std::size_t) {
        listing.lineStarts.push_back(static_cast<std::uint32_t>(compile.state.WritePosition - 1));
        CompileSourceLine(compile, line);
        return !compile.tooLong;
    });
    CompileResult result = FinishCompile(compile);
    if (!result.success) {
        listing.messages = std::move(result.messages);
        return listing;
    }
    listing.compiled = true;
    listing.image = std::move(result.image);
    listing.shown = listing.image;
    KeepShownWords(listingText, listing.lineStarts, listing.shown);
    return listing;
}

std::vector<InstructionHit> FindInListing(const InstructionPattern& pattern, const SearchableListing& listing) {
    std::vector<InstructionHit> hits;
    const ByteView game(listing.shown);
    for (std::uint64_t i : MatchCode(pattern, GameCode(game))) {
        InstructionHit hit = HitAt(game, i);
        const auto after = std::upper_bound(listing.lineStarts.begin(), listing.lineStarts.end(), hit.offset);
        hit.line = static_cast<std::uint64_t>(after - listing.lineStarts.begin());
        hits.push_back(std::move(hit));
    }
    return hits;
}

ListingSearch FindInListing(const InstructionPattern& pattern, std::string_view listingText) {
    SearchableListing listing = ReadSearchableListing(listingText);
    ListingSearch search;
    search.compiled = listing.compiled;
    search.messages = std::move(listing.messages);
    if (listing.compiled) search.hits = FindInListing(pattern, listing);
    search.image = std::move(listing.image);
    return search;
}

}  // namespace tessaly
