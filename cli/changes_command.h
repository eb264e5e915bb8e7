// rkptool changes: what a listing changes in a base game, one change a line,
// and the listing with some of them taken back.
#pragma once

#include <string>
#include <vector>

#include "cli/cli_support.h"

namespace CLI {
class App;
}

namespace tessaly {

struct ChangesOptions {
    std::string listingPath, basePath, outputPath;
    std::vector<std::string> revert;  // ids, or "all"
    bool json = false;
};

// Adds the "changes" command to app; the options land in options.
CLI::App* AddChangesCommand(CLI::App& app, ChangesOptions& options);

// Exit status: 0 no change (or a listing written with --revert), 1 changes,
// 2 trouble (a file cannot be read, the listing does not assemble, an unknown id).
int RunChangesCommand(const ChangesOptions& options, const cli::Streams& io);

}  // namespace tessaly
