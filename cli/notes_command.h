// rkptool notes show / export / import: the names and comments kept beside a
// game or listing (FILE.notes), shown where they stand now, and traded with
// the label files of other tools.
#pragma once

#include <string>

#include "cli/cli_support.h"

namespace CLI {
class App;
}

namespace tessaly {

struct NotesOptions {
    std::string file;    // the game or listing the notes stand beside
    std::string source;  // import: the label file
    std::string format;  // sym, mlb or csv
    std::string output;  // export: the file to write (none or -: standard output)
    bool json = false;
    CLI::App* show = nullptr;
    CLI::App* exportTo = nullptr;
    CLI::App* import = nullptr;
};

// Adds "notes" with its three subcommands to app.
CLI::App* AddNotesCommand(CLI::App& app, NotesOptions& options);

// Exit status: 0 every note placed and every line taken; 1 a note unplaced,
// a line of the notes damaged or a line of an import refused; 2 a usage
// error or a file that cannot be read or written.
int RunNotesCommand(const NotesOptions& options, const cli::Streams& io);

}  // namespace tessaly
