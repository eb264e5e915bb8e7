// What every rkptool command shares: one way to report a fault, to open a
// game, to write a result (to a file or, for "-", to standard output), and to
// spread work over several files across the cores.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "io/file_io.h"
#include "rkp/rkp_format.h"

namespace tessaly::cli {

struct Streams {
    std::ostream& out;
    std::ostream& err;
    bool outIsTerminal = false;
};

// "rkptool: PATH: reason", the one form of every file's fault.
std::string FaultLine(const std::string& path, const std::string& reason);
void Complain(std::ostream& err, const std::string& path, const std::string& reason);

inline constexpr std::string_view kNotAGame = "not a game file (the first five bytes are not 52 4B 00 00 56)";
inline constexpr std::string_view kStandardOutput = "-";
inline constexpr std::string_view kNoMemory = "not enough memory for this file";

// nullptr with the reason filled in when the file cannot be read.
std::unique_ptr<FileBytes> OpenFile(const std::string& path, std::string& reason);
// As OpenFile, and the file must carry the game signature.
std::unique_ptr<FileBytes> OpenGame(const std::string& path, std::string& reason);
// OpenFile and OpenGame for a command that stops at the first fault: the
// fault goes to io.err under the path.
std::unique_ptr<FileBytes> ReadFileOrComplain(const std::string& path, const Streams& io);
std::unique_ptr<FileBytes> ReadGameOrComplain(const std::string& path, const Streams& io);

// Writes what produce hands over to path (atomically) or, for "-", to
// standard output. Reports a failure under the path; returns 0 or 1.
int WriteOutput(const std::string& path, const std::function<bool(const WritePiece&)>& produce, const Streams& io);
int WriteOutputText(const std::string& path, std::string_view text, const Streams& io);
// Writes text to standard output; false, after saying so on io.err, when it
// could not be written (a closed pipe, a full disk).
bool PrintText(std::string_view text, const Streams& io);

// The result of one file of a batch, kept until it is its turn to be shown.
struct FileResult {
    int status = 0;
    std::string out;
    std::string err;
};

// Runs job for every file (its index and path) on up to as many threads as
// there are cores; the results keep the order of paths. A job that runs out
// of memory fails its own file only.
std::vector<FileResult> RunForEachFile(
    const std::vector<std::string>& paths,
    const std::function<FileResult(std::size_t index, const std::string& path)>& job);

// The file name without folder and extension, which names a game's output in -o DIR.
std::string OutputStem(const std::string& path);

// Output names for several games in one folder: an empty entry where a
// game would overwrite an earlier one (its fault goes to err).
std::vector<std::string> OutputNamesIn(const std::string& dir, const std::vector<std::string>& games,
                                       const std::string& suffix, std::vector<FileResult>& results);

}  // namespace tessaly::cli
