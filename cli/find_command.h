// rkptool find: every code word, or run of words, an instruction pattern
// matches in a game or a listing; or the words a pattern covers.
#pragma once

#include <optional>
#include <string>

#include "cli/cli_support.h"

namespace CLI {
class App;
}

namespace tessaly {

struct FindOptions {
    std::optional<std::string> file, pattern;  // with --words, the one argument given is the pattern
    bool words = false;
    bool json = false;
};

// Adds the "find" command to app; the options land in options.
CLI::App* AddFindCommand(CLI::App& app, FindOptions& options);

// Exit status: 0 something found (or covered), 1 nothing, 2 trouble (a
// faulty pattern, a file that cannot be read, a listing that does not compile).
int RunFindCommand(const FindOptions& options, const cli::Streams& io);

}  // namespace tessaly
