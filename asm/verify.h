// Disassembling a game and assembling its listing again, to show what would
// not come back unchanged.
#pragma once

#include <string>

#include "rkp/rkp_format.h"

namespace tessaly {

struct VerifyReport {
    bool identical = false;
    std::string text;  // "identical\n", or one line per difference (UTF-8)
};

VerifyReport VerifyGame(ByteView file);

}  // namespace tessaly
