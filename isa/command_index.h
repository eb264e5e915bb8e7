// The mnemonic index into SortedOpcodes: 102 mnemonics in byte order, each
// with the start of its block and, for the words the assembler builds itself,
// their high byte.
#pragma once

#include <cstdint>
#include <string_view>

namespace tessaly {

inline constexpr int kCommandIndexRows = 102;  // real rows; row 103 is the end marker
inline constexpr int kCommandIndexRowWidth = 17;

// Row 1 to 103 as its fixed-column text ("00000 00 ABS     ").
std::string_view CommandIndexRow(int row);

// Characters 1-5: the index of the mnemonic's first entry in SortedOpcodes.
int CommandIndexStart(int row);
// Characters 7-8: the high byte the assembler encodes directly (0 elsewhere).
std::uint8_t CommandIndexHighByte(int row);
// Characters 10-17 without trailing blanks.
std::string_view CommandIndexMnemonic(int row);

}  // namespace tessaly
