/*
 * Carries out the helpers every command shares. Files are read through ReadWholeFile and, for
 * games, checked for the signature. Faults print as one FaultLine under their path. Output goes
 * either to a file through WriteFileAtomicallyInPieces or to io.out piece by piece, and batches
 * fan out over threads with one FileResult per file. No state is kept between calls.
 */
#include "cli/cli_support.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <thread>

namespace tessaly::cli {

std::string FaultLine(const std::string& path, const std::string& reason) {
    return "rkptool: " + path + ": " + reason + "\n";
}

void Complain(std::ostream& err, const std::string& path, const std::string& reason) {
    err << FaultLine(path, reason);
    err.flush();
}

std::unique_ptr<FileBytes> OpenFile(const std::string& path, std::string& reason) {
    int errorNumber = 0;
    auto file = ReadWholeFile(path, errorNumber);
    // A directory gets a fixed reason instead of strerror's text. The reason is set only on
    // failure, so a caller's earlier text is left alone when the file opens.
    if (!file) reason = errorNumber == EISDIR ? "is a directory" : std::strerror(errorNumber);
    return file;
}

std::unique_ptr<FileBytes> OpenGame(const std::string& path, std::string& reason) {
    auto game = OpenFile(path, reason);
    // A file that reads but lacks the signature is dropped and reported as kNotAGame. A read
    // failure keeps OpenFile's own reason.
    if (game && !HasRkpSignature(game->view())) {
        reason = kNotAGame;
        return nullptr;
    }
    return game;
}

std::unique_ptr<FileBytes> ReadFileOrComplain(const std::string& path, const Streams& io) {
    std::string reason;
    auto file = OpenFile(path, reason);
    if (!file) Complain(io.err, path, reason);
    return file;
}

std::unique_ptr<FileBytes> ReadGameOrComplain(const std::string& path, const Streams& io) {
    std::string reason;
    auto game = OpenGame(path, reason);
    if (!game) Complain(io.err, path, reason);
    return game;
}

bool PrintText(std::string_view text, const Streams& io) {
    io.out.write(text.data(), static_cast<std::streamsize>(text.size()));
    io.out.flush();
    if (io.out.good()) return true;
    io.err << "rkptool: cannot write to standard output\n";
    return false;
}

int WriteOutput(const std::string& path, const std::function<bool(const WritePiece&)>& produce, const Streams& io) {
    // An empty path counts as standard output too. Each piece's writer returns io.out.good(), so
    // produce learns of a failed write and can return false. The stream is checked once more after
    // the flush, since a buffered failure may only show then.
    if (path.empty() || path == kStandardOutput) {
        bool ok = produce([&](ByteView piece) {
            io.out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
            return io.out.good();
        });
        io.out.flush();
        if (!ok || !io.out.good()) {
            io.err << "rkptool: cannot write to standard output\n";
            return 1;
        }
        return 0;
    }
    std::string error;
    if (!WriteFileAtomicallyInPieces(path, produce, &error)) {
        Complain(io.err, path, error);
        return 1;
    }
    return 0;
}

int WriteOutputText(const std::string& path, std::string_view text, const Streams& io) {
    ByteView bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return WriteOutput(
        path, [&](const WritePiece& write) { return write(bytes); }, io);
}

std::vector<FileResult> RunForEachFile(
    const std::vector<std::string>& paths,
    const std::function<FileResult(std::size_t index, const std::string& path)>& job) {
    std::vector<FileResult> results(paths.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // Each thread draws the next unclaimed index from the shared atomic counter, so every file
        // is taken by exactly one thread. Each thread writes only its own slot of results, with no
        // lock.
        for (std::size_t i = next++; i < paths.size(); i = next++) {
            try {
                results[i] = job(i, paths[i]);
            } catch (const std::bad_alloc&) {
                // A damaged header can make a listing or an image larger than memory.
                results[i].status = 1;
                results[i].err += FaultLine(paths[i], std::string(kNoMemory));
            }
        }
    };
    // There is at least one thread even when hardware_concurrency reports 0, and never more
    // threads than files. With 8 cores and 3 paths this is 3: 2 helpers plus the calling thread,
    // which works as well.
    const std::size_t threads = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), paths.size());
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers) t.join();
    return results;
}

std::string OutputStem(const std::string& path) {
    std::string stem = std::filesystem::path(path).stem().string();
    // A path with no stem, such as an empty one, still gets a name.
    return stem.empty() ? std::string("game") : stem;
}

std::vector<std::string> OutputNamesIn(const std::string& dir, const std::vector<std::string>& games,
                                       const std::string& suffix, std::vector<FileResult>& results) {
    std::vector<std::string> names(games.size());
    std::map<std::string, std::string> taken;  // output name -> the game that has it
    for (std::size_t i = 0; i < games.size(); ++i) {
        std::string name = (std::filesystem::path(dir) / (OutputStem(games[i]) + suffix)).string();
        // The first game to claim a name keeps it. For games a/x.rkp and b/x.rkp with suffix .lst,
        // both map to DIR/x.lst, so b/x.rkp gets status 1, a fault naming a/x.rkp, and an empty
        // name. results must already hold one entry per game.
        auto [at, fresh] = taken.emplace(name, games[i]);
        if (fresh) {
            names[i] = name;
        } else {
            results[i].status = 1;
            results[i].err += FaultLine(games[i], "its output " + name + " is already that of " + at->second);
        }
    }
    return names;
}

}  // namespace tessaly::cli
