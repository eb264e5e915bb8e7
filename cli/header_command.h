// rkptool header: a game's header field by field, its warnings, and new
// values for the fields a person may set.
#pragma once

#include <string>
#include <vector>

#include "cli/cli_support.h"

namespace CLI {
class App;
}

namespace tessaly {

struct HeaderOptions {
    std::string gamePath;
    bool json = false;
    bool check = false;
    std::vector<std::string> settings;  // FIELD=VALUE
    std::string outputPath;             // with settings; empty: a dry run
};

// Adds the "header" command to app; the options land in options.
CLI::App* AddHeaderCommand(CLI::App& app, HeaderOptions& options);

// Exit status: 0 done (with --check: no warning), 1 a warning under --check,
// a setting refused (nothing written) or a failure, 2 usage or an unreadable file.
int RunHeaderCommand(const HeaderOptions& options, const cli::Streams& io);

}  // namespace tessaly
