// Runs a real program through the shell, with its output caught in files, for
// the tests that check what a user at a terminal sees: the exit status and
// both streams as they were written.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/game_fixtures.h"

namespace tessaly::test {

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// `args` is shell text; the streams go to "stdout" and "stderr" in `dir`.
inline ToolRun RunProgram(const std::string& program, const std::filesystem::path& dir, const std::string& args) {
    const std::filesystem::path out = dir / "stdout", err = dir / "stderr";
    const std::string command = program + " " + args + " >" + out.string() + " 2>" + err.string();
    const int raw = std::system(command.c_str());
    return {WEXITSTATUS(raw), ReadFile(out), ReadFile(err)};
}

}  // namespace tessaly::test
