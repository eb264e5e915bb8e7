// The commands on games and listings: opcodes, disasm, info, verify, asm, and
// images over several games. Each returns the exit status: 0 success, 1 a
// failure (the worst of several files).
#pragma once

#include <string>
#include <vector>

#include "cli/cli_support.h"

namespace tessaly::cli {

int RunOpcodes(bool byWord, const Streams& io);
int RunDisasm(const std::vector<std::string>& games, const std::string& output, const Streams& io);
int RunInfo(const std::vector<std::string>& games, bool json, const Streams& io);
int RunVerify(const std::vector<std::string>& games, bool json, const Streams& io);
int RunAsm(const std::string& source, const std::string& output, const Streams& io);
int RunImages(const std::vector<std::string>& games, const std::string& dir, bool views, const Streams& io);

}  // namespace tessaly::cli
