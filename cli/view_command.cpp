/*
 * Implements rkptool view. AddViewCommand registers the options. RunViewCommand checks the option
 * combination, reads the game, and has ViewOfOptions build a PixelView, deriving the height from
 * the game map when --height is absent. Then either ExportView encodes that range as a PNG, or
 * ImportIntoView decodes a PNG back into the range and writes a complete new game file, or only
 * prints a report on a dry run. ReadOffsetArgument is the single parser for --offset;
 * RunViewCommand calls it first so ViewOfOptions can dereference its result without checking
 * again.
 */
#include "cli/view_command.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "io/file_io.h"
#include "io/hex_digits.h"
#include "io/text_format.h"
#include "rkp/game_map.h"
#include "rkp/pixel_view.h"
#include "rkp/png_codec.h"

namespace tessaly {

namespace {

// The view the options name in game, or the reason (for io.err) why there is none.
// note: what the user should know of a view that was found.
bool ViewOfOptions(const ViewOptions& o, ByteView game, PixelView& view, std::string& why, std::string& note) {
    const std::optional<std::uint64_t> offset = ReadOffsetArgument(o.offset);
    view.offset = *offset;  // checked by RunViewCommand
    view.width = o.width;
    // The dereference relies on --format having passed the IsMember check, whose names are built
    // from kViewFormats.
    view.format = *ViewFormatNamed(o.format);
    if (o.height) {
        view.height = *o.height;
    } else {
        // Without --height, the height is the number of whole rows that fit before the end of the
        // map region holding the offset.
        const GameMap map = MapGame(game);
        const std::uint64_t rows = RowsThatFit(map, view.offset, view.width, view.format);
        // No row fits for one of two reasons: no region holds the offset, so it lies past the
        // file's end, or the region ends less than one row's bytes after the offset.
        if (rows == 0) {
            const std::optional<MapRegion> region = RegionAt(map, view.offset);
            why = !region ? HexOffsetText(view.offset) + " lies past the end of the file (" +
                                std::to_string(game.size()) + " bytes)"
                          : Format("not one row of %d pixels (%llu bytes) fits between %s and the end of the %s at %s",
                                   view.width, static_cast<unsigned long long>(view.RowBytes()),
                                   HexOffsetText(view.offset).c_str(), RegionName(*region).c_str(),
                                   HexOffsetText(region->End()).c_str());
            return false;
        }
        // Capped at kLargestViewSide; when more rows would fit, the note reports the full count
        // and the view keeps only the first kLargestViewSide rows.
        view.height = static_cast<int>(std::min<std::uint64_t>(rows, kLargestViewSide));
        if (rows > kLargestViewSide)
            note = Format("%llu whole rows fit before the end of the region; the view takes the first %d",
                          static_cast<unsigned long long>(rows), kLargestViewSide);
    }
    // The final check covers the finished view, including a height the user gave; an empty reason
    // means the view can be used.
    why = ViewProblem(game, view);
    return why.empty();
}

int ExportView(const ViewOptions& o, ByteView game, const PixelView& view, const cli::Streams& io) {
    // The PNG is refused only when it would go to standard output and that output is a terminal;
    // piping with -o - is allowed.
    if (o.output == cli::kStandardOutput && io.outIsTerminal) {
        cli::Complain(io.err, o.output, "a PNG file is not written to a terminal");
        return 1;
    }
    std::uint64_t missing = 0;
    Bytes png;
    std::string error;
    if (!EncodePng(ViewRgba(game, view, missing), png, error, PngEffort::Fast)) {
        cli::Complain(io.err, o.output, error);
        return 1;
    }
    // The encoded bytes go to cli::WriteOutput as a single piece, and WriteOutput decides between
    // a file and standard output.
    return cli::WriteOutput(
        o.output, [&](const WritePiece& write) { return write(png); }, io);
}

int ImportIntoView(const ViewOptions& o, ByteView game, const PixelView& view, const cli::Streams& io) {
    // Every refusal prints its reason and then states that nothing was imported or written, and
    // returns 1.
    const auto refuse = [&](const std::string& path, const std::string& reason) {
        cli::Complain(io.err, path, reason);
        cli::Complain(io.err, o.game, "nothing imported, nothing written");
        return 1;
    };
    // The view's range must pass WritableRangeProblem before the PNG is even opened.
    if (std::string why = WritableRangeProblem(MapGame(game), view.offset, view.ByteCount(), "the view"); !why.empty())
        return refuse(o.game, why + ": " + o.import + " cannot be imported");
    std::string reason;
    const auto png = cli::OpenFile(o.import, reason);
    if (!png) return refuse(o.import, reason);
    ViewImport import;
    if (!ImportView(game, view, png->view(), import, reason)) return refuse(o.import, reason);

    std::string report = DescribeViewImport(import, o.import);
    // Without -o the import is a dry run: only the report is printed, and the exit status depends
    // on printing it.
    if (o.output.empty()) {
        report += "dry run: nothing written (-o OUT writes the game)\n";
        return cli::PrintText(report, io) ? 0 : 1;
    }
    // Copies the whole game, then overwrites bytes starting at view.offset with the imported view
    // bytes; every byte outside that stretch stays as it was read.
    Bytes result(game.begin(), game.end());
    std::copy(import.viewBytes.begin(), import.viewBytes.end(),
              result.begin() + static_cast<std::ptrdiff_t>(view.offset));
    std::string error;
    if (!WriteFileAtomically(o.output, result, &error)) {
        cli::Complain(io.err, o.output, error);
        return 1;
    }
    return cli::PrintText(report + "written: " + o.output + "\n", io) ? 0 : 1;
}

}  // namespace

std::optional<std::uint64_t> ReadOffsetArgument(std::string_view text) {
    // "0x" with nothing after it does not count as hex; it is read as decimal and fails at 'x'.
    // "0x1A2B" reads as 6699.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex) text.remove_prefix(2);
    // An empty text, or a bare hex prefix, is not an offset.
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const std::uint64_t base = hex ? 16 : 10;
    for (char c : text) {
        const bool digit = hex ? IsHexDigit(c) : c >= '0' && c <= '9';
        if (!digit) return std::nullopt;
        const std::uint64_t d = hex ? static_cast<std::uint64_t>(HexValue(c)) : static_cast<std::uint64_t>(c - '0');
        // This is equivalent to value * base + d > UINT64_MAX without overflowing:
        // "18446744073709551615" is accepted, and "18446744073709551616" fails on its last digit.
        if (value > (UINT64_MAX - d) / base) return std::nullopt;
        value = value * base + d;
    }
    return value;
}

CLI::App* AddViewCommand(CLI::App& app, ViewOptions& o) {
    auto* view = app.add_subcommand("view", "Write any range of a game as a PNG picture, or take a PNG picture back");
    view->add_option("GAME", o.game, "The game file")->required();
    view->add_option("--offset", o.offset, "The file offset of the first pixel's byte (decimal, or 0x and hex)")
        ->required()
        ->type_name("N");
    view->add_option("--width", o.width, "Pixels per row")
        ->required()
        ->check(CLI::Range(1, kLargestViewSide))
        ->type_name("W");
    view->add_option("--height", o.height,
                     "Rows (without it: as many whole rows as fit before the end of the region holding N)")
        ->check(CLI::Range(1, kLargestViewSide))
        ->type_name("H");
    std::vector<std::string> formats;
    // The accepted names come from kViewFormats, so the check follows any change to the format
    // list.
    for (ViewFormat f : kViewFormats) formats.emplace_back(ViewFormatName(f));
    view->add_option("--format", o.format,
                     "The pixel format: 5-6-5 words high byte first (as the icon) or low byte first, or grey of 8, "
                     "4, 2 or 1 bits a pixel")
        ->required()
        ->check(CLI::IsMember(formats))
        ->type_name("F");
    view->add_option("--import", o.import, "Take this PNG file back into the range")->type_name("IN.png");
    view->add_option("-o,--output", o.output,
                     "Export: the PNG file (- : standard output); import: the game file to write (without it, a "
                     "dry run)")
        ->type_name("OUT");
    return view;
}

int RunViewCommand(const ViewOptions& o, const cli::Streams& io) {
    // Parsed before the game is read; a malformed offset is a usage error with status 2, not a
    // file failure.
    if (!ReadOffsetArgument(o.offset)) {
        io.err << "rkptool: view: --offset " << o.offset
               << " is neither a decimal number nor 0x and hex digits (try 'rkptool view --help')\n";
        return 2;
    }
    // An import writes a complete game, which this command refuses to send to standard output.
    if (!o.import.empty() && o.output == cli::kStandardOutput) {
        io.err << "rkptool: view: an import writes the game to a file (-o NEW), not to standard output\n";
        return 2;
    }
    if (o.import.empty() && o.output.empty()) {
        io.err << "rkptool: view: -o OUT.png is needed to export (or --import IN.png to import)\n";
        return 2;
    }
    const auto game = cli::ReadGameOrComplain(o.game, io);
    if (!game) return 1;
    PixelView view;
    std::string why, note;
    if (!ViewOfOptions(o, game->view(), view, why, note)) {
        cli::Complain(io.err, o.game, why);
        return 1;
    }
    // A note, such as the one about capped rows, is printed on io.err without changing the exit
    // status.
    if (!note.empty()) cli::Complain(io.err, o.game, note);
    return o.import.empty() ? ExportView(o, game->view(), view, io) : ImportIntoView(o, game->view(), view, io);
}

}  // namespace tessaly
