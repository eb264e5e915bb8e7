#include "asm/listing_search.h"

#include <algorithm>
#include <cstdint>

#include "asm/assembler.h"
#include "io/text_lines.h"

namespace tessaly {

ListingSearch FindInListing(const InstructionPattern& pattern, std::string_view listingText) {
    ListingSearch search;
    SourceCompile compile;
    StartCompile(compile, listingText.size());
    // Where each line's bytes begin; the bytes only ever grow at the end, so
    // a word belongs to the last line that began at or before it.
    std::vector<std::uint32_t> lineStarts;
    ForEachLine(listingText, [&](std::string_view line, std::size_t) {
        lineStarts.push_back(static_cast<std::uint32_t>(compile.state.WritePosition - 1));
        CompileSourceLine(compile, line);
        return !compile.tooLong;
    });
    CompileResult result = FinishCompile(compile);
    if (!result.success) {
        search.messages = std::move(result.messages);
        return search;
    }
    search.compiled = true;
    search.image = std::move(result.image);
    const ByteView game(search.image);
    for (std::uint64_t i : MatchCode(pattern, GameCode(game))) {
        InstructionHit hit = HitAt(game, i);
        const auto after = std::upper_bound(lineStarts.begin(), lineStarts.end(), hit.offset);
        hit.line = static_cast<std::uint64_t>(after - lineStarts.begin());
        search.hits.push_back(std::move(hit));
    }
    return search;
}

}  // namespace tessaly
