// Where each part of a listing line stands. Columns are 0-based here (the
// format's own description counts from 1). The listing writes these, the
// editor's rewriting and the tests read them.
#pragma once

#include <cstddef>
#include <string_view>

namespace tessaly {

struct ListingColumn {
    std::size_t at;
    std::size_t width;
};

inline constexpr ListingColumn kDecimalOffsetColumn{0, 8};  // then " = "
inline constexpr ListingColumn kHexOffsetColumn{11, 6};     // then "] ="
inline constexpr ListingColumn kKindColumn{20, 5};          // "DATA]", or the word address and "]"
inline constexpr ListingColumn kWordAddressColumn{20, 4};
inline constexpr ListingColumn kLabelFieldColumn{25, 8};  // code lines: " L:nnnn " or blanks
inline constexpr ListingColumn kTextColumn{33, 30};       // instruction text, or a data line's label
inline constexpr ListingColumn kBytesMarkColumn{64, 2};   // "&H"
inline constexpr std::size_t kBytesAt = 66;               // two digits a byte, then three blanks

// The part of a line in a column; shorter (or empty) where the line ends early.
constexpr std::string_view ListingField(std::string_view line, ListingColumn column) {
    return column.at < line.size() ? line.substr(column.at, column.width) : std::string_view{};
}

}  // namespace tessaly
