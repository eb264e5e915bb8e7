// The instruction families: the text of every word, as OpcodeTable holds it.
// Shared by the library and by the build step that orders the legal texts.
#pragma once

#include "isa/opcode_table.h"

namespace tessaly {

// Fills opcodeText and opcodeLength for all 65,536 words, illegal ones included.
void FillOpcodeTable(OpcodeTables& t);

}  // namespace tessaly
