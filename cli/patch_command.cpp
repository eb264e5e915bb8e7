/*
 * Implements the patch make, apply and info subcommands. AddPatchCommand registers them and stores
 * each subcommand pointer in PatchOptions; RunPatchCommand checks which pointer was parsed and
 * passes the filled options to RunMake, RunApply or RunInfo. Each runner reads its inputs through
 * cli::ReadFileOrComplain and returns 1 at the first file that cannot be read. Failures are
 * reported through cli::Complain on io.err. An output file is written through WriteFileAtomically
 * only after every earlier step has succeeded, so nothing is written when reading, making or
 * applying fails.
 */
#include "cli/patch_command.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <ostream>

#include "cli/cli_support.h"
#include "io/file_io.h"
#include "io/text_format.h"
#include "rkp/patch.h"

namespace tessaly {
namespace {

// Lowercases byte by byte, passing each char through unsigned char so bytes above 0x7F never reach
// tolower as negative values; this lets "--format BPS" and "hack.BPS" match the lowercase names.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    // The size test comes first so that s.size() - tail.size() cannot wrap around when tail is
    // longer than s.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Reports the path with the writer's error text and returns false, which the callers turn into
// exit status 1.
bool Write(const std::string& path, ByteView bytes, const cli::Streams& io) {
    std::string error;
    if (WriteFileAtomically(path, bytes, &error)) return true;
    cli::Complain(io.err, path, error);
    return false;
}

int RunMake(const PatchOptions& o, const cli::Streams& io) {
    std::string format = Lower(o.format);
    // Without --format, the lowercased output name decides, so "hack.BPS" picks bps; any other
    // ending is refused before either input file is read.
    if (format.empty()) {
        const std::string name = Lower(o.output);
        if (EndsWith(name, ".bps")) format = "bps";
        else if (EndsWith(name, ".ips")) format = "ips";
        else {
            cli::Complain(io.err, o.output,
                          "cannot tell the patch format from the name: end it in .bps or .ips, or give --format");
            return 1;
        }
    }
    const auto oldFile = cli::ReadFileOrComplain(o.oldPath, io);
    if (!oldFile) return 1;
    const auto newFile = cli::ReadFileOrComplain(o.newPath, io);
    if (!newFile) return 1;
    // Only BPS carries --metadata; MakeBpsPatch has no error path here, so the exit status depends
    // only on the write.
    if (format == "bps") return Write(o.output, MakeBpsPatch(oldFile->view(), newFile->view(), o.metadata), io) ? 0 : 1;
    // IPS cannot hold metadata, so a given --metadata only produces a note and the IPS patch is
    // still made.
    if (!o.metadata.empty()) io.err << "rkptool: note: IPS patches hold no metadata; --metadata is left out\n";
    const IpsMakeResult ips = MakeIpsPatch(oldFile->view(), newFile->view());
    // MakeIpsPatch can refuse the pair; its error is reported against NEW and no patch file is
    // written.
    if (!ips.error.empty()) {
        cli::Complain(io.err, o.newPath, ips.error);
        return 1;
    }
    return Write(o.output, ips.patch, io) ? 0 : 1;
}

int RunApply(const PatchOptions& o, const cli::Streams& io) {
    const auto oldFile = cli::ReadFileOrComplain(o.oldPath, io);
    if (!oldFile) return 1;
    const auto patch = cli::ReadFileOrComplain(o.patchPath, io);
    if (!patch) return 1;
    const PatchResult result = ApplyPatch(oldFile->view(), patch->view());
    if (!result.error.empty()) {
        // When wrongSource is set, the error is reported against OLD; otherwise it is reported
        // against the patch file.
        cli::Complain(io.err, result.wrongSource ? o.oldPath : o.patchPath, result.error);
        return 1;
    }
    // An unchecked IPS result is only a note: the target is still written, and the exit status
    // depends on the write.
    if (!result.checked)
        cli::Complain(io.err, o.patchPath,
                      "note: IPS patches carry no checksums: neither the original nor the result could be checked");
    return Write(o.output, result.target, io) ? 0 : 1;
}

int RunInfo(const PatchOptions& o, const cli::Streams& io) {
    const auto patch = cli::ReadFileOrComplain(o.patchPath, io);
    if (!patch) return 1;
    // DescribePatch runs before the format test so that its error text is available when the file
    // is not recognized as a patch at all.
    const PatchInfo info = DescribePatch(patch->view());
    if (!DetectPatchFormat(patch->view())) {
        cli::Complain(io.err, o.patchPath, info.error);
        return 1;
    }
    std::string out;
    if (info.format == PatchFormat::Bps) {
        out += "Format:        BPS\n";
        out += Format("Source:        %llu bytes, CRC32 %08X\n", (unsigned long long)info.sourceSize, info.sourceCrc);
        out += Format("Target:        %llu bytes, CRC32 %08X\n", (unsigned long long)info.targetSize, info.targetCrc);
        out += Format("Patch CRC32:   %08X (%s)\n", info.patchCrc,
                      info.patchCrc == info.patchCrcActual ? "matches" : "DOES NOT MATCH");
        out += Format(
            "Actions:       %llu source read(s), %llu target read(s), %llu source copy(ies), %llu target copy(ies)\n",
            (unsigned long long)info.sourceReads, (unsigned long long)info.targetReads,
            (unsigned long long)info.sourceCopies, (unsigned long long)info.targetCopies);
        std::string metadata;
        // Keeps newline, tab and printable ASCII and shows every other byte as '?', so each byte
        // of a multi-byte UTF-8 character prints as its own '?'.
        for (char c : info.metadata) metadata += (c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7F)) ? c : '?';
        out += "Metadata:      " + (info.metadata.empty() ? std::string("(none)") : metadata) + "\n";
    } else {
        out += "Format:        IPS (no sizes or checksums)\n";
        out += Format("Records:       %llu, of them %llu run-length\n", (unsigned long long)info.records,
                      (unsigned long long)info.runRecords);
        // highestWritten is treated as one past the last byte written, so 512 prints "offset 511
        // (0001FFH)"; the records > 0 guard keeps 0 - 1 from wrapping.
        if (info.records > 0)
            out += Format("Last byte:     offset %llu (%06llXH)\n", (unsigned long long)(info.highestWritten - 1),
                          (unsigned long long)(info.highestWritten - 1));
        if (info.truncateTo) out += Format("Truncates to:  %llu bytes\n", (unsigned long long)*info.truncateTo);
    }
    // The description is printed before the error check, so a recognized but damaged patch still
    // shows what was read and then exits with 1.
    io.out.write(out.data(), static_cast<std::streamsize>(out.size()));
    io.out.flush();
    if (!info.error.empty()) {
        cli::Complain(io.err, o.patchPath, info.error);
        return 1;
    }
    return 0;
}

}  // namespace

CLI::App* AddPatchCommand(CLI::App& app, PatchOptions& o) {
    auto* patch = app.add_subcommand("patch", "Make, apply or describe a patch file (.bps with checks, or .ips)");
    // One of make, apply or info must be given.
    patch->require_subcommand(1);
    o.make = patch->add_subcommand("make", "Write a patch that turns OLD into NEW");
    o.make->add_option("OLD", o.oldPath, "The original game")->required();
    o.make->add_option("NEW", o.newPath, "The changed game")->required();
    o.make->add_option("-o,--output", o.output, "The patch file to write (.bps or .ips)")->required();
    // The check ignores case, so "BPS" passes; RunMake lowercases the value before comparing it.
    o.make->add_option("--format", o.format, "bps or ips, whatever the output's name")
        ->check(CLI::IsMember({"bps", "ips"}, CLI::ignore_case));
    o.make->add_option("--metadata", o.metadata, "Text stored in a BPS patch (author, notes)");
    o.apply = patch->add_subcommand("apply", "Apply a patch to OLD and write the result");
    o.apply->add_option("OLD", o.oldPath, "The original game")->required();
    o.apply->add_option("PATCH", o.patchPath, "The patch file")->required();
    o.apply->add_option("-o,--output", o.output, "The patched game to write")->required();
    o.info = patch->add_subcommand("info", "Show a patch's sizes, checksums and metadata");
    o.info->add_option("PATCH", o.patchPath, "The patch file")->required();
    return patch;
}

int RunPatchCommand(const PatchOptions& o, const cli::Streams& io) {
    // A subcommand pointer tests true only when that subcommand was parsed, so exactly one runner
    // is called; with none parsed the result is usage status 2.
    if (*o.make) return RunMake(o, io);
    if (*o.apply) return RunApply(o, io);
    if (*o.info) return RunInfo(o, io);
    return 2;
}

}  // namespace tessaly
