// rkptool patch make / apply / info: changes shared as patch files.
#pragma once

#include <string>

#include "cli/cli_support.h"

namespace CLI {
class App;
}

namespace tessaly {

struct PatchOptions {
    std::string oldPath, newPath, patchPath, output, format, metadata;
    CLI::App* make = nullptr;
    CLI::App* apply = nullptr;
    CLI::App* info = nullptr;
};

// Adds "patch" with its three subcommands to app.
CLI::App* AddPatchCommand(CLI::App& app, PatchOptions& options);

// Exit status: 0 done, 1 refused or failed (nothing written).
int RunPatchCommand(const PatchOptions& options, const cli::Streams& io);

}  // namespace tessaly
