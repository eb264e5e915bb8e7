// rkptool: the command line for batch work on game files and listings.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "asm/assembler.h"
#include "asm/verify.h"
#include "cli/images_command.h"
#include "rkp/game_info.h"
#include "rkp/latin1.h"
#include "isa/opcode_table.h"
#include "rkp/listing.h"
#include "rkp/source_file.h"

namespace {

using tessaly::Bytes;

// Prints a problem on standard error as "rkptool: PATH: reason" and adds the newline itself, so
// callers pass the reason without one.
void Complain(const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "rkptool: %s: %s\n", path.c_str(), reason.c_str());
}

// Reads a whole file in one piece, into any contiguous byte container.
template <typename Container>
std::optional<Container> ReadWholeFileAs(const std::string& path) {
    // Binary mode keeps the bytes unchanged; a failure to open is reported with errno's text and
    // gives nullopt.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        Complain(path, std::strerror(errno));
        return std::nullopt;
    }
    Container data;
    struct stat info;
    // The reservation avoids regrowing the container while reading. Only regular files are sized,
    // since a pipe or device has no useful st_size; those are still read, just without the
    // reservation.
    if (::fstat(fileno(f), &info) == 0 && S_ISREG(info.st_mode)) data.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.insert(data.end(), buffer, buffer + n);
    // fread returning 0 means either end of file or an error, so ferror tells the two apart; it
    // has to be checked before fclose.
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        Complain(path, "read error");
        return std::nullopt;
    }
    return data;
}

// A file's bytes: mapped straight from the file where possible (no copy, no
// page faults one by one), else read into memory.
struct MappedBytes {
    // Non-null only when the file is mapped, and then owned stays empty; otherwise the bytes live
    // in owned.
    const std::uint8_t* mapped = nullptr;
    std::size_t mappedSize = 0;
    Bytes owned;

    MappedBytes() = default;
    // Copies are refused because a copy's destructor would unmap the same pages a second time.
    MappedBytes(const MappedBytes&) = delete;
    MappedBytes& operator=(const MappedBytes&) = delete;
    ~MappedBytes() {
        if (mapped) ::munmap(const_cast<std::uint8_t*>(mapped), mappedSize);
    }
    tessaly::ByteView view() const { return mapped ? tessaly::ByteView(mapped, mappedSize) : tessaly::ByteView(owned); }
};

// Maps only regular, non-empty files. An empty file, a non-regular file or a failed mmap falls
// back to reading, so an empty file gives an empty owned buffer rather than a zero-length mapping,
// which mmap refuses. Returns nullptr only when the read fails, after its complaint.
std::unique_ptr<MappedBytes> MapFile(const std::string& path) {
    auto game = std::make_unique<MappedBytes>();
    int fd = ::open(path.c_str(), O_RDONLY);
    struct stat info;
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        // Read-only private mapping; MAP_POPULATE asks the kernel to fault in all pages at once
        // instead of one by one on first touch.
        void* p = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (p != MAP_FAILED) {
            game->mapped = static_cast<const std::uint8_t*>(p);
            game->mappedSize = static_cast<std::size_t>(info.st_size);
        }
    }
    // The descriptor can be closed once mapped, because the mapping stays valid until munmap in
    // the destructor.
    if (fd >= 0) ::close(fd);
    if (!game->mapped) {
        // When open itself failed above, this fopen fails too and supplies the complaint, so no
        // failure passes silently.
        auto data = ReadWholeFileAs<Bytes>(path);
        if (!data) return nullptr;
        game->owned = std::move(*data);
    }
    return game;
}

// Like MapFile, but also refuses bytes without the RKP signature. Both failures return nullptr
// after a complaint, so callers just return 1.
std::unique_ptr<MappedBytes> ReadGame(const std::string& path) {
    auto game = MapFile(path);
    if (game && !tessaly::HasRkpSignature(game->view())) {
        Complain(path, "not an RKP game file");
        return nullptr;
    }
    return game;
}

// The flush is checked too, so a full disk or a closed pipe shows up as exit 1 rather than a
// silently short output.
int WriteStdout(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "rkptool: cannot write to standard output\n");
        return 1;
    }
    return 0;
}

// Writes to path (atomically) or, without a path, to standard output.
int WriteOutput(const std::string& path, std::string_view text) {
    // An empty path and "-" both mean standard output.
    if (path.empty() || path == "-") return WriteStdout(text);
    std::string error;
    // Views the text's own bytes for the byte-oriented writer, without copying them.
    tessaly::ByteView bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (!tessaly::WriteFileAtomically(path, bytes, &error)) {
        Complain(path, error);
        return 1;
    }
    return 0;
}

int RunOpcodes(bool byWord) {
    const tessaly::OpcodeTables& t = tessaly::Opcodes();
    std::string out;
    if (byWord) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        // Reserves a rough 36 bytes a line for all 65536 lines, so the string rarely has to
        // regrow.
        out.reserve(65536 * 36);
        for (int w = 0; w < tessaly::kWordCount; ++w) {
            // Four uppercase hex digits, high nibble first: word 4666 gives shifts 12, 8, 4, 0 and
            // the digits 1, 2, 3, A, so "123A".
            for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(w >> shift) & 15];
            out += ' ';
            out += tessaly::OpcodeTable(t, static_cast<std::uint16_t>(w));
            out += '\n';
        }
    } else {
        out.reserve(static_cast<std::size_t>(tessaly::SortedOpcodeCount(t)) * 32);
        for (int i = 0; i < tessaly::SortedOpcodeCount(t); ++i) {
            out += tessaly::SortedOpcodes(t, i);
            // CR LF endings, as the subcommand's help promises.
            out += "\r\n";
        }
    }
    return WriteStdout(out);
}

int RunDisasm(const std::string& game, const std::string& output) {
    auto data = ReadGame(game);
    if (!data) return 1;
    std::string listing = tessaly::BuildListing(data->view());
    // Frees the game's mapping or buffer before writing, so the game and the listing are not both
    // held while output is written.
    data.reset();
    return WriteOutput(output, listing);
}

int RunInfo(const std::string& game) {
    auto data = ReadGame(game);
    if (!data) return 1;
    return WriteStdout(tessaly::DescribeGame(data->view()));
}

// Uses MapFile rather than ReadGame because a source is text and carries no RKP signature.
int RunAsm(const std::string& source, const std::string& output) {
    auto file = MapFile(source);
    if (!file) return 1;
    // The view points into file's bytes, so file must outlive every use of text.
    std::string_view text(reinterpret_cast<const char*>(file->view().data()), file->view().size());
    std::string expanded;
    // Tabs are expanded only when present, which saves a copy for tab-free sources. expanded has
    // to outlive text, because text then views it.
    if (text.find('\t') != std::string_view::npos) {
        expanded = tessaly::ExpandTabs(text);
        text = expanded;
    }
    std::vector<std::string> messages = tessaly::CompileAndWrite(text, output);
    bool written = false;
    for (const std::string& m : messages) {
        std::fprintf(stderr, "%s\n", tessaly::Latin1ToUtf8(m).c_str());
        // Success is judged only by the exact success message appearing among the messages; any
        // other output, however long, leaves written false and gives exit 1.
        if (m == tessaly::kCompileSuccessMessage) written = true;
    }
    return written ? 0 : 1;
}

int RunVerify(const std::string& game) {
    auto data = ReadGame(game);
    if (!data) return 1;
    // The report is printed whether or not the round trip matched; only the exit code tells the
    // two apart.
    tessaly::VerifyReport report = tessaly::VerifyGame(data->view());
    WriteStdout(report.text);
    return report.identical ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"rkptool: disassemble, assemble and inspect RKP game files", "rkptool"};
    app.set_version_flag("--version", std::string("rkptool ") + TESSALY_VERSION);
    // Exactly one subcommand must be given, so a bare "rkptool" is a usage error.
    app.require_subcommand(1);

    bool byWord = false;
    auto* opcodes = app.add_subcommand("opcodes", "Print every legal instruction text in sorted order (CR LF lines)");
    opcodes->add_flag("--by-word", byWord, "Print all 65536 words with their text, one per line, in word order");

    // One set of variables serves several subcommands, since only one subcommand runs.
    std::string game, output, source;
    auto* disasm = app.add_subcommand("disasm", "Write the listing of a game file (CR LF lines)");
    disasm->add_option("GAME", game, "The game file")->required();
    disasm->add_option("-o,--output", output, "Write the listing here instead of standard output");

    auto* info = app.add_subcommand("info", "Describe a game file's header and regions, with warnings");
    info->add_option("GAME", game, "The game file")->required();

    // capture_default_str shows this default name in the help text.
    std::string asmOutput(tessaly::kDefaultOutputName);
    auto* assemble = app.add_subcommand("asm", "Assemble a listing or source into a game file");
    assemble->add_option("SOURCE", source, "The source text")->required();
    assemble->add_option("-o,--output", asmOutput, "The game file to write")->capture_default_str();

    auto* verify = app.add_subcommand("verify", "Check that a game's listing assembles back into the same file");
    verify->add_option("GAME", game, "The game file")->required();

    tessaly::ImagesOptions imagesOptions;
    auto* images = app.add_subcommand(
        "images", "Write the icon and the first five screen images as PNG files, or take PNG files back");
    tessaly::AddImagesOptions(*images, imagesOptions);

    try {
        const auto known = app.get_subcommands([](const CLI::App*) { return true; });
        // A first argument that is not an option and names no subcommand gets its own message and
        // exit 2 before CLI11 parses at all.
        if (argc > 1 && argv[1][0] != '-' &&
            std::none_of(known.begin(), known.end(), [&](const CLI::App* c) { return c->get_name() == argv[1]; })) {
            std::fprintf(stderr, "rkptool: unknown command '%s' (try 'rkptool --help')\n", argv[1]);
            return 2;
        }
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // Help and version requests end through app.exit, which prints the text and returns that
        // request's exit code.
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // Any other parse error is wrong usage: exit 2.
        std::fprintf(stderr, "rkptool: %s (try 'rkptool --help')\n", e.what());
        return 2;
    }

    auto runCommand = [&]() -> int {
        // A subcommand tests true only when it was the one given on the command line.
        if (*opcodes) return RunOpcodes(byWord);
        if (*disasm) return RunDisasm(game, output);
        if (*info) return RunInfo(game);
        if (*assemble) return RunAsm(source, asmOutput);
        if (*verify) return RunVerify(game);
        if (*images) return tessaly::RunImagesCommand(imagesOptions);
        // The fallback is wrong usage: exit 2.
        return 2;
    };
    try {
        return runCommand();
    } catch (const std::bad_alloc&) {
        // A damaged header can make a listing or an image larger than memory.
        std::fprintf(stderr, "rkptool: not enough memory for this file\n");
        return 1;
    }
}
