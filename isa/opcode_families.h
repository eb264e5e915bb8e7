// The instruction families: the text of every word, as OpcodeTable holds it.
// Shared by the library and by the build step that orders the legal texts.
#pragma once

#include <cstdint>
#include <string_view>

#include "isa/opcode_table.h"

namespace tessaly {

// Fills opcodeText and opcodeLength for all 65,536 words, illegal ones included.
void FillOpcodeTable(OpcodeTables& t);

// The family a word with this high byte belongs to ("loads", "MOVL register,
// byte immediate", ...); empty where no family has words.
std::string_view InstructionFamilyName(std::uint8_t highByte);

}  // namespace tessaly
