/*
 * Copies each source-map line's byte count into a plain list and passes it to RewriteDataDigits,
 * which finds the data lines holding the bytes at offset by those counts.
 */
#include "editor/listing_edit.h"

#include <vector>

namespace tessaly {

bool RewriteDataLines(std::string_view listing, const SourceMap& map, std::uint64_t offset, ByteView bytes,
                      ListingEdit& edit, std::string& error) {
    std::vector<std::uint32_t> lineBytes;
    lineBytes.reserve(map.lines.size());
    for (const LineFacts& facts : map.lines) lineBytes.push_back(facts.bytes);
    return RewriteDataDigits(listing, lineBytes, offset, bytes, edit, error);
}

}  // namespace tessaly
