/*
 * Runs the rkptool commands that work on whole games: opcodes, disasm, info, verify, asm and
 * images. Commands given several games hand each file to RunForEachFile. There every job writes
 * its text and faults into its own FileResult through private string streams. Only after all jobs
 * end does PrintInOrder or PrintJson print the results, in the order the paths were given. A batch
 * exits with the worst status of its files, or 1 when standard output fails.
 */
#include "cli/game_commands.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "asm/assembler.h"
#include "asm/verify.h"
#include "cli/images_command.h"
#include "io/code_page.h"
#include "io/hex_digits.h"
#include "isa/opcode_table.h"
#include "rkp/game_info.h"
#include "rkp/listing.h"
#include "rkp/notes_file.h"
#include "rkp/source_file.h"

namespace tessaly::cli {
namespace {

using Json = nlohmann::ordered_json;

// Gives 0 for an empty batch, otherwise the highest status, so one failed file makes the whole
// call fail.
int Worst(const std::vector<FileResult>& results) {
    int worst = 0;
    for (const FileResult& r : results) worst = std::max(worst, r.status);
    return worst;
}

// Several files: each result under a "==> PATH <==" line, a blank line
// between them; faults go to standard error in the same order.
int PrintInOrder(const std::vector<std::string>& paths, const std::vector<FileResult>& results, const Streams& io) {
    for (std::size_t i = 0; i < results.size(); ++i) {
        // Headers appear only in batches, and a file with no output gets none. The blank line goes
        // before every header except the first path's.
        if (paths.size() > 1 && !results[i].out.empty())
            io.out << (i > 0 ? "\n" : "") << "==> " << paths[i] << " <==\n";
        io.out << results[i].out;
        io.out.flush();
        // A file's faults are printed right after its output, so both streams follow the same file
        // order.
        io.err << results[i].err;
        io.err.flush();
    }
    if (!io.out.good()) {
        io.err << "rkptool: cannot write to standard output\n";
        return 1;
    }
    return Worst(results);
}

Json FailedGame(const std::string& path, const std::string& reason) {
    return {{"path", path}, {"ok", false}, {"error", reason}};
}

// One JSON document for the whole call: {"command": ..., "games": [...]}.
int PrintJson(const std::string& command, const std::vector<std::string>& paths, const std::vector<Json>& games,
              const std::vector<FileResult>& results, const Streams& io) {
    Json document = {{"command", command}, {"games", Json::array()}};
    for (std::size_t i = 0; i < games.size(); ++i)  // a job that ran out of memory left no entry
        document["games"].push_back(games[i].is_null() ? FailedGame(paths[i], std::string(kNoMemory)) : games[i]);
    io.out << document.dump(2) << "\n";
    io.out.flush();
    if (!io.out.good()) {
        io.err << "rkptool: cannot write to standard output\n";
        return 1;
    }
    return Worst(results);
}

Json InfoJson(const std::string& path, const GameInfo& info) {
    Json pointers = Json::array();
    // Lists pointer entries 1 through kPointerRock, each with its header field offset and name;
    // entry 0 is not listed.
    for (int k = 1; k <= kPointerRock; ++k)
        pointers.push_back({{"field_offset", PointerFieldOffset(k)},
                            {"name", PointerName(k)},
                            {"value", info.pointers.entry[static_cast<std::size_t>(k)]}});
    Json regions = Json::array();
    // The length is taken in signed 64-bit arithmetic, so a region whose end lies before its start
    // shows a negative length rather than a wrapped one.
    for (const GameRegion& r : info.regions)
        regions.push_back({{"name", r.name},
                           {"offset", r.from},
                           {"length", static_cast<std::int64_t>(r.to) - static_cast<std::int64_t>(r.from)}});
    // The name is converted from code page 1252 to UTF-8 so that it fits in the JSON text.
    return {{"path", path},
            {"ok", true},
            {"name", Cp1252ToUtf8(info.name)},
            {"screen_width", info.screenWidth},
            {"screen_height", info.screenHeight},
            {"code_words", info.pointers.entry[kPointerCodeSize]},
            {"data_offset", info.pointers.entry[kPointerDataOffset]},
            {"load_address", info.loadAddress},
            {"first_instruction", info.firstInstruction},
            {"file_size", info.fileSize},
            {"pointers", pointers},
            {"regions", regions},
            {"warnings", info.warnings}};
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    // Splits on LF only: a\n\nb\n gives a, an empty line and b, with no empty entry after the
    // final newline. An empty text gives no lines.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

int RunOpcodes(bool byWord, const Streams& io) {
    const OpcodeTables& t = Opcodes();
    std::string out;
    if (byWord) {
        // Writes 65536 lines, each of four hex digits, a blank and the table's text; 36 bytes a
        // line is only the reserve.
        out.reserve(65536 * 36);
        for (int w = 0; w < kWordCount; ++w) {
            for (int shift = 12; shift >= 0; shift -= 4) out += HexDigit(static_cast<unsigned>(w >> shift));
            out += ' ';
            out += OpcodeTable(t, static_cast<std::uint16_t>(w));
            out += '\n';
        }
    } else {
        out.reserve(static_cast<std::size_t>(SortedOpcodeCount(t)) * 32);
        for (int i = 0; i < SortedOpcodeCount(t); ++i) {
            out += SortedOpcodes(t, i);
            // The sorted list ends its lines with CR LF, unlike the by-word list.
            out += "\r\n";
        }
    }
    return WriteOutputText(std::string(kStandardOutput), out, io);
}

namespace {

// The notes beside a game go beside its listing as they stand, so that the
// listing opens with its names and comments; the listing itself never
// changes for them. Nothing when the game has none or the listing goes to
// standard output.
int CopyNotesBeside(const std::string& game, const std::string& listing, const Streams& io) {
    if (listing.empty() || listing == kStandardOutput) return 0;
    const std::string from = NotesPathFor(game);
    std::error_code ec;
    // An error while checking counts as no notes, so only a notes file that exists can cause a
    // fault.
    if (!std::filesystem::exists(from, ec)) return 0;
    int errorNumber = 0;
    const auto notes = ReadWholeFile(from, errorNumber);
    std::string error;
    // A failed read and a failed write both end here, reported under the listing's notes path with
    // status 1.
    if (!notes) error = std::strerror(errorNumber);
    else if (WriteFileAtomically(NotesPathFor(listing), notes->view(), &error)) return 0;
    Complain(io.err, NotesPathFor(listing), "the notes beside the game were not copied: " + error);
    return 1;
}

}  // namespace

int RunDisasm(const std::vector<std::string>& games, const std::string& output, const Streams& io) {
    // The listing is streamed: the game stays mapped, the text never whole.
    auto writeListing = [](ByteView game, const std::string& path, const Streams& to) {
        // Each listing piece is passed to write as bytes, and write's answer is handed back to
        // StreamListing.
        return WriteOutput(
            path,
            [&](const WritePiece& write) {
                return StreamListing(game, [&](std::string_view piece) {
                    return write(ByteView(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()));
                });
            },
            to);
    };
    if (games.size() == 1) {
        auto game = ReadGameOrComplain(games[0], io);
        if (!game) return 1;
        const int status = writeListing(game->view(), output, io);
        // A listing that failed to write gets no notes copied beside it.
        return status != 0 ? status : CopyNotesBeside(games[0], output, io);
    }

    std::vector<FileResult> results(games.size());
    std::error_code ec;
    // With several games the output names a folder, created when missing. If it is still not a
    // folder, the filesystem's error or "not a directory" is reported and no game is processed.
    std::filesystem::create_directories(output, ec);
    if (!std::filesystem::is_directory(output, ec)) {
        Complain(io.err, output, ec ? ec.message() : "not a directory");
        return 1;
    }
    // Names are chosen before any job starts, so a clash is decided by the order of the games, not
    // by which thread runs first.
    const std::vector<std::string> names = OutputNamesIn(output, games, ".lst", results);
    std::vector<FileResult> done = RunForEachFile(games, [&](std::size_t i, const std::string& path) {
        FileResult r;
        // A clashing game returns the fault that OutputNamesIn already put in results.
        if (names[i].empty()) return results[i];
        std::string reason;
        auto game = OpenGame(path, reason);
        if (!game) {
            r.status = 1;
            r.err = FaultLine(path, reason);
            return r;
        }
        // Private streams keep the threads away from io. What lands in err is printed later in
        // order, and none is discarded, since the listing goes to its file.
        std::ostringstream none, err;
        r.status = writeListing(game->view(), names[i], Streams{none, err});
        if (r.status == 0) r.status = CopyNotesBeside(path, names[i], Streams{none, err});
        r.err = err.str();
        return r;
    });
    return PrintInOrder(games, done, io);
}

namespace {

// What info and verify make of one game that opened: its status, and its text
// (r.out) or its JSON entry.
using GameReport = std::function<void(const std::string& path, ByteView game, FileResult& r, Json& document)>;

// Every game opened and reported on across the cores, then printed as text in
// the order given or as one JSON document; a game that cannot be opened fails alone.
int ReportOnGames(const std::string& command, const std::vector<std::string>& games, bool json, const Streams& io,
                  const GameReport& report) {
    std::vector<Json> documents(games.size());
    // Each job writes only documents[i] and its own result, so the shared vectors need no lock.
    std::vector<FileResult> results = RunForEachFile(games, [&](std::size_t i, const std::string& path) {
        FileResult r;
        std::string reason;
        auto game = OpenGame(path, reason);
        if (!game) {
            r.status = 1;
            // A game that cannot be opened becomes either a failed JSON entry or a fault line,
            // never both.
            if (json) documents[i] = FailedGame(path, reason);
            else r.err = FaultLine(path, reason);
            return r;
        }
        report(path, game->view(), r, documents[i]);
        return r;
    });
    return json ? PrintJson(command, games, documents, results, io) : PrintInOrder(games, results, io);
}

}  // namespace

int RunInfo(const std::vector<std::string>& games, bool json, const Streams& io) {
    return ReportOnGames("info", games, json, io,
                         [json](const std::string& path, ByteView game, FileResult& r, Json& document) {
                             if (json) document = InfoJson(path, ReadGameInfo(game));
                             else r.out = Cp1252ToUtf8(DescribeGame(game));
                         });
}

int RunVerify(const std::vector<std::string>& games, bool json, const Streams& io) {
    return ReportOnGames(
        "verify", games, json, io, [json](const std::string& path, ByteView game, FileResult& r, Json& document) {
            VerifyReport report = VerifyGame(game);
            // A game that opens but does not verify as identical counts as status 1.
            r.status = report.identical ? 0 : 1;
            if (json)
                document = {{"path", path},
                            {"ok", true},
                            {"identical", report.identical},
                            {"differences", report.identical ? std::vector<std::string>{} : SplitLines(report.text)}};
            else r.out = report.text;
        });
}

int RunAsm(const std::string& source, const std::string& output, const Streams& io) {
    // A game image is binary, so standard output that is a terminal is refused before the source
    // is even read.
    if (output == kStandardOutput && io.outIsTerminal) {
        Complain(io.err, output, "a game file is not written to a terminal");
        return 1;
    }
    auto file = ReadFileOrComplain(source, io);
    if (!file) return 1;
    std::string_view text(reinterpret_cast<const char*>(file->view().data()), file->view().size());
    // expanded and crlf own the converted text that text points into, so they must outlive every
    // use of text.
    std::string expanded;
    if (text.find('\t') != std::string_view::npos) {
        expanded = ExpandTabs(text);
        text = expanded;
    }
    std::string crlf;
    if (HasBareLineFeed(text)) {
        crlf = WithCrLfLineEnds(text);
        text = crlf;
        io.err << FaultLine(source, "note: lines ending in LF alone were read as CR LF lines");
    }
    CompileResult result = CompileSource(text);
    std::vector<std::string>& messages = result.messages;
    std::string writeError;
    bool written = false;
    if (result.success) {
        if (output == kStandardOutput) {
            io.out.write(reinterpret_cast<const char*>(result.image.data()),
                         static_cast<std::streamsize>(result.image.size()));
            io.out.flush();
            written = io.out.good();
            if (!written) writeError = "cannot write to standard output";
        } else {
            written = WriteFileAtomically(output, result.image, &writeError);
        }
        // The success or not-saved message is merged into the compiler's messages in sorted
        // position only when compiling succeeded. A failed compile prints its own messages alone.
        InsertSorted(messages, written ? std::string(kCompileSuccessMessage) : NotSavedMessage(output));
    }
    for (const std::string& m : messages) io.err << Cp1252ToUtf8(m) << "\n";
    if (!writeError.empty()) io.err << FaultLine(output, writeError);
    io.err.flush();
    // Returns 0 only when the image compiled and was written.
    return written ? 0 : 1;
}

int RunImages(const std::vector<std::string>& games, const std::string& dir, bool views, const Streams& io) {
    if (dir == kStandardOutput) {
        Complain(io.err, dir, "images go into a folder, not to standard output");
        return 1;
    }
    // With one game the folder is used as given. With several, each game gets a folder inside dir
    // named by its stem, so out/a.rkp goes into DIR/a.
    if (games.size() == 1) return RunImagesExport(games[0], dir, views, io);
    // One folder per game.
    std::vector<FileResult> results(games.size());
    const std::vector<std::string> names = OutputNamesIn(dir, games, "", results);
    std::vector<FileResult> done = RunForEachFile(games, [&](std::size_t i, const std::string& path) {
        if (names[i].empty()) return results[i];
        // As in disasm, each job has private streams, but here out is kept and printed under the
        // game's header.
        std::ostringstream out, err;
        FileResult r;
        r.status = RunImagesExport(path, names[i], views, Streams{out, err});
        r.out = out.str();
        r.err = err.str();
        return r;
    });
    return PrintInOrder(games, done, io);
}

}  // namespace tessaly::cli
