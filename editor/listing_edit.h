// Rewrites the data lines of a listing that hold a range of file bytes, so
// that an editor can apply a picture import to the text as one edit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "asm/data_lines.h"
#include "editor/source_map.h"
#include "rkp/rkp_format.h"

namespace tessaly {

// RewriteDataDigits with each line placed where the source map places it.
bool RewriteDataLines(std::string_view listing, const SourceMap& map, std::uint64_t offset, ByteView bytes,
                      ListingEdit& edit, std::string& error);

}  // namespace tessaly
