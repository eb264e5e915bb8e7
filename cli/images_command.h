// rkptool images: the game's icon and first five screen images as PNG files,
// and PNG files taken back into the game.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/cli_support.h"

namespace CLI {
class App;
}

namespace tessaly {

struct ImagesOptions {
    std::string game;
    std::string output;     // export: the folder; import: the game file to write (none: a dry run)
    std::string importDir;  // icon.png, screen1.png .. screen5.png, whichever it holds
    std::string iconFile;
    std::vector<std::pair<int, std::string>> screenFiles;  // screen number 1..5, file
    bool views = false;                                    // also the named views of GAME.notes, as NAME.png
};

// --import, --icon and --screen; the command itself names the game and -o.
void AddImportOptions(CLI::App& command, ImagesOptions& options);
bool IsImport(const ImagesOptions& options);

// Export when no picture is named for import, else import. Problems go to
// io.err as "rkptool: PATH: reason", the import's report to io.out; returns
// 0 on success, 1 on failure, 2 on wrong usage.
int RunImagesCommand(const ImagesOptions& options, const cli::Streams& io);

// Writes icon.png (60 × 60) and screen1.png to screen5.png (SCREEN-WIDTH ×
// SCREEN-HEIGHT) into outDir as 8-bit RGBA, creating the folder when missing.
// Each file appears only when complete.
int RunImagesCommand(const std::string& gamePath, const std::string& outDir, const cli::Streams& io);

// Writes NAME.png for each named view in the notes beside the game
// (GAME.notes) into outDir. A game without notes or views is told so and is
// no failure; a view that cannot be shown or a damaged view line is (1).
int ExportNamedViews(const std::string& gamePath, const std::string& outDir, const cli::Streams& io);
// RunImagesCommand, then with views ExportNamedViews.
int RunImagesExport(const std::string& gamePath, const std::string& outDir, bool views, const cli::Streams& io);

}  // namespace tessaly
