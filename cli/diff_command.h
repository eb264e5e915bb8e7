// rkptool diff: two games compared by header field, code word and region.
#pragma once

#include <string>

#include "cli/cli_support.h"

namespace CLI {
class App;
}

namespace tessaly {

struct DiffOptions {
    std::string oldPath, newPath;
    bool json = false;
};

// Adds the "diff" command to app; the options land in options.
CLI::App* AddDiffCommand(CLI::App& app, DiffOptions& options);

// Exit status: 0 identical, 1 different, 2 trouble (a file cannot be read).
int RunDiffCommand(const DiffOptions& options, const cli::Streams& io);

}  // namespace tessaly
