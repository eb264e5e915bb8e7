// The branch forms: the words whose text names a target after "LB:" and a
// distance in brackets. The listing's label pass finds them by their high
// byte, and the assembler encodes them from a label by the same rows.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tessaly {

struct BranchForm {
    std::uint8_t firstHighByte, lastHighByte;
    std::uint16_t distanceBits;  // the bits of the word that hold the distance
    int nearest, farthest;       // the distances the assembler accepts
    std::string_view rangeText;  // how its message names them
};

// AGN counts backwards only: an offset byte of 00 would read as -256, so the
// assembler stops at -255 and refuses 0 upwards as well as 1 upwards.
inline constexpr std::array<BranchForm, 3> kBranchForms = {{
    {0x00, 0x1F, 0x0FFF, -2048, 2047, "+2047/-2048"},  // BR 0xxx, CALL 1xxx
    {0x40, 0x49, 0x00FF, -128, 127, "+127/-128"},      // BZ to BNC; 4A and 4B are illegal
    {0x4C, 0x4F, 0x00FF, -255, 0, "+0/-255"},          // AGN2, AGN3, AGN0, AGN1
}};

// The row of a word by its high byte; nullptr for a word that is no branch form.
constexpr const BranchForm* BranchFormOf(std::uint8_t highByte) {
    for (const BranchForm& form : kBranchForms)
        if (highByte >= form.firstHighByte && highByte <= form.lastHighByte) return &form;
    return nullptr;
}

// Where a branch form's 30-character text holds its parts (0-based): "LB:",
// the four-digit target the label pass fills in, and the signed distance.
inline constexpr std::size_t kBranchMarkAt = 8;
inline constexpr std::size_t kBranchTargetAt = 11;
inline constexpr std::size_t kBranchDistanceAt = 17;

}  // namespace tessaly
