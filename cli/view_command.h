// rkptool view: any range of a game as a PNG picture in one of the pixel
// formats of rkp/pixel_view, and a PNG picture written back into that range.
#pragma once

#include <optional>
#include <string>

#include "cli/cli_support.h"

namespace CLI {
class App;
}

namespace tessaly {

struct ViewOptions {
    std::string game;
    std::string offset;  // decimal or 0x and hex digits
    int width = 0;
    std::optional<int> height;  // none: as many whole rows as the region holding the offset has
    std::string format;
    std::string output;  // export: the PNG file (- : standard output); import: the game to write (none: a dry run)
    std::string import;  // the PNG file to take back
};

// Adds "view" with its options to app.
CLI::App* AddViewCommand(CLI::App& app, ViewOptions& options);

// Exit status: 0 success, 1 a refusal or a file that cannot be read or
// written, 2 a usage error.
int RunViewCommand(const ViewOptions& options, const cli::Streams& io);

// "0x1A2B" or "6699": the offset; nullopt for anything else.
std::optional<std::uint64_t> ReadOffsetArgument(std::string_view text);

}  // namespace tessaly
