// Bytes held and bytes looked at: what files are read into and written from.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tessaly {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

}  // namespace tessaly
