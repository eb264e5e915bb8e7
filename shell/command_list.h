// The command list: every legal instruction text with its word, one per line.
#pragma once

#include <string>

#include "isa/opcode_table.h"

namespace tessaly {

// Every SortedOpcodes entry followed by CR LF, in table order, written into
// one buffer allocated once at its final size.
std::string CommandListText(const OpcodeTables& tables);

}  // namespace tessaly
