// rkptool as a function: the arguments after the program name, the two
// output streams; returns the exit status (0 success, 1 failure, 2 usage).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tessaly {

int RunRkptool(std::vector<std::string> args, std::ostream& out, std::ostream& err);

}  // namespace tessaly
