// A game file's header and regions described for a person, with warnings
// about what looks wrong.
#pragma once

#include <string>

#include "rkp/rkp_format.h"

namespace tessaly {

std::string DescribeGame(ByteView file);

}  // namespace tessaly
