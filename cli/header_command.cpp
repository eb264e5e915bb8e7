/*
 * Shows a game's header as a fixed-column text table or one JSON document, or checks new field
 * values and writes them into a copy of the game. RunHeaderCommand rejects bad option
 * combinations, reads the game, then either hands the bytes to RunSettings or builds a HeaderTable
 * with ReadHeaderTable and renders it through TableText or TableJson. RunSettings checks every
 * --set before it builds the result, so one refusal means no write. Text output is converted from
 * Windows-1252 to UTF-8 only at the end, after the program name's raw bytes have been joined in.
 */
#include "cli/header_command.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <ostream>

#include "io/code_page.h"
#include "io/hex_digits.h"
#include "io/text_format.h"
#include "rkp/game_info.h"
#include "rkp/header_table.h"

namespace tessaly {
namespace {

using nlohmann::ordered_json;

// Fixed columns: the meaning and the warnings of a field stand under its label.
constexpr const char* kRowFormat = "%-6s  %5s  %-30s %10s  %-3s  %s";
// Fifteen spaces, the width of "%-6s  %5s  ", so that meaning and warning lines start under the
// LABEL column.
constexpr std::string_view kUnderLabel = "               ";

// Two characters per byte, taken from kHexPairs at index 2*b; a field with no bytes gives an empty
// string.
std::string FieldBytesHex(const Bytes& bytes) {
    std::string hex;
    for (std::uint8_t b : bytes) hex.append(&kHexPairs[2u * b], 2);
    return hex;
}

// A field without a numeric value shows "-" so the VALUE column is never blank.
std::string ValueText(const std::optional<std::uint32_t>& value) {
    return value ? Format("%u", *value) : std::string("-");
}

// The name up to its first zero byte, as Windows-1252.
std::string NameOf(const HeaderFieldRow& row) {
    // With no zero byte in the field, every byte of the field becomes the name.
    std::string name;
    for (std::uint8_t b : row.bytes) {
        if (b == 0) break;
        name += static_cast<char>(b);
    }
    return name;
}

std::string StateOf(const HeaderFieldRow& row) {
    // With warnings, they are joined by "; ", so the warnings "a" and "b" give "a; b".
    if (row.warnings.empty()) return "ok";
    std::string state;
    for (const std::string& w : row.warnings) state += (state.empty() ? "" : "; ") + w;
    return state;
}

std::string TableText(const HeaderTable& table) {
    // Empty trailing columns such as ASM or BYTES leave the padding of the format behind. The
    // lambda strips those trailing spaces from each line.
    auto line = [](std::string text) {
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text + "\n";
    };
    std::string out = line(Format(kRowFormat, "OFFSET", "WIDTH", "LABEL", "VALUE", "ASM", "BYTES"));
    for (const HeaderFieldRow& row : table.fields) {
        out += line(Format(kRowFormat, Format("%04Xh", row.offset).c_str(), Format("%u", row.width).c_str(),
                           std::string(row.name).c_str(), ValueText(row.value).c_str(),
                           row.computedBy.empty() ? "" : "asm", FieldBytesHex(row.bytes).c_str()));
        out += std::string(kUnderLabel) + std::string(row.meaning);
        // Only the program name field gets its decoded text, quoted, after the meaning.
        if (row.field == kFieldProgramName) out += ": \"" + ShownName(NameOf(row)) + "\"";
        out += "\n";
        for (const std::string& w : row.warnings) out += std::string(kUnderLabel) + "warning: " + w + "\n";
    }
    out += "\nThe game as a whole:\n";
    if (table.gameWarnings.empty()) out += "  no warning\n";
    for (const std::string& w : table.gameWarnings) out += "  warning: " + w + "\n";
    // A single conversion over the whole table also covers the program name, which was built from
    // raw Windows-1252 bytes.
    return Cp1252ToUtf8(out);
}

ordered_json TableJson(const std::string& path, const HeaderTable& table) {
    ordered_json fields = ordered_json::array();
    for (const HeaderFieldRow& row : table.fields) {
        // "value" and "computed_by" start as null and are filled only when present. Because
        // ordered_json keeps insertion order, every field object has the same keys in the same
        // order.
        ordered_json f = {{"label", std::string(row.name)},
                          {"offset", row.offset},
                          {"width", row.width},
                          {"bytes", FieldBytesHex(row.bytes)},
                          {"value", nullptr},
                          {"meaning", std::string(row.meaning)},
                          {"computed", !row.computedBy.empty()},
                          {"computed_by", nullptr},
                          {"state", Cp1252ToUtf8(StateOf(row))},
                          {"warnings", row.warnings}};
        if (row.value) f["value"] = *row.value;
        if (!row.computedBy.empty()) f["computed_by"] = std::string(row.computedBy);
        // "text" is added only for the program name field.
        if (row.field == kFieldProgramName) f["text"] = Cp1252ToUtf8(NameOf(row));
        fields.push_back(std::move(f));
    }
    return {{"path", path},
            {"fields", fields},
            {"game_warnings", table.gameWarnings},
            {"warning_count", std::count_if(table.fields.begin(), table.fields.end(), [](const HeaderFieldRow& r) {
                                  return !r.warnings.empty();
                              }) + static_cast<std::ptrdiff_t>(table.gameWarnings.size())}};
}

// A setting that passed its checks: the field's index into HeaderFields(), the bytes the game
// holds there now and the encoded new bytes.
struct AppliedSetting {
    int field = 0;
    Bytes oldBytes, newBytes;
};

// A field at offset 0x3C of width 2 going from 00 00 to 01 00 prints as "NAME (003Ch, 2 bytes):
// 0000 -> 0100".
std::string SettingText(const AppliedSetting& s) {
    const HeaderField& f = HeaderFields()[static_cast<std::size_t>(s.field)];
    const std::string_view name = FieldCallName(s.field);
    return Format("%.*s (%04Xh, %u bytes): %s -> %s\n", static_cast<int>(name.size()), name.data(), f.offset, f.width,
                  FieldBytesHex(s.oldBytes).c_str(), FieldBytesHex(s.newBytes).c_str());
}

// Every setting is checked before any byte is written: one refusal, and the
// game is left as it is.
int RunSettings(const HeaderOptions& options, ByteView game, const cli::Streams& io) {
    // Every field's bytes are copied out of the game below, so a file shorter than the header is
    // refused before any slice is taken.
    if (game.size() < kHeaderSize) {
        cli::Complain(io.err, options.gamePath,
                      Format("the file ends inside the header (%zu of 160 bytes); nothing written", game.size()));
        return 1;
    }
    std::vector<AppliedSetting> applied;
    bool refused = false;
    for (const std::string& setting : options.settings) {
        std::string error;
        // Each of ReadFieldSetting and EncodeFieldValue fills error when it fails. Encoding runs
        // only after parsing succeeded, so whichever step failed leaves bytes empty and error set.
        std::optional<FieldSetting> s = ReadFieldSetting(setting, error);
        std::optional<Bytes> bytes;
        if (s) bytes = EncodeFieldValue(s->field, s->value, error);
        if (s && bytes) {
            // A second setting of a field already accepted is refused. The first stays in applied,
            // but refused blocks the write anyway.
            for (const AppliedSetting& earlier : applied) {
                if (earlier.field != s->field) continue;
                error = std::string(FieldCallName(s->field)) + " is set twice";
                bytes.reset();
            }
        }
        if (!bytes) {
            cli::Complain(io.err, options.gamePath, "--set " + setting + ": " + error);
            refused = true;
            // Going on instead of returning reports every bad setting in one run.
            continue;
        }
        const HeaderField& f = HeaderFields()[static_cast<std::size_t>(s->field)];
        // The old bytes are copied from the game at the field's offset before anything changes.
        applied.push_back({s->field, Bytes(game.begin() + f.offset, game.begin() + f.offset + f.width), *bytes});
    }
    if (refused) {
        cli::Complain(io.err, options.gamePath, "nothing set, nothing written");
        return 1;
    }

    // The new bytes go into a copy in command-line order; the game view itself is never modified.
    Bytes result(game.begin(), game.end());
    for (const AppliedSetting& s : applied)
        std::copy(s.newBytes.begin(), s.newBytes.end(),
                  result.begin() + HeaderFields()[static_cast<std::size_t>(s.field)].offset);
    const bool toStandardOutput = options.outputPath == cli::kStandardOutput;
    std::string report;
    if (options.json) {
        ordered_json changes = ordered_json::array();
        for (const AppliedSetting& s : applied) {
            const HeaderField& f = HeaderFields()[static_cast<std::size_t>(s.field)];
            changes.push_back({{"label", std::string(HeaderFieldName(f))},
                               {"offset", f.offset},
                               {"width", f.width},
                               {"old_bytes", FieldBytesHex(s.oldBytes)},
                               {"new_bytes", FieldBytesHex(s.newBytes)}});
        }
        ordered_json j = {
            {"path", options.gamePath},
            {"changes", changes},
            {"written", options.outputPath.empty() ? ordered_json(nullptr) : ordered_json(options.outputPath)}};
        // The replace error handler keeps dump from throwing on strings that are not valid UTF-8.
        report = j.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
    } else {
        for (const AppliedSetting& s : applied) report += SettingText(s);
        report += options.outputPath.empty() ? std::string("dry run: nothing written (-o OUT writes the game)\n")
                  : toStandardOutput         ? std::string("written to standard output\n")
                                             : "written: " + options.outputPath + "\n";
    }
    // A dry run only prints the report; it exits 1 only if printing fails.
    if (options.outputPath.empty()) return cli::PrintText(report, io) ? 0 : 1;
    // Raw game bytes are refused on a terminal before anything is written.
    if (toStandardOutput && io.outIsTerminal) {
        cli::Complain(io.err, options.outputPath, "a game file is not written to a terminal");
        return 1;
    }
    // The callback writes the whole result in one piece; any nonzero status from WriteOutput
    // counts as failure.
    if (cli::WriteOutput(
            options.outputPath, [&](const WritePiece& write) { return write(result); }, io) != 0)
        return 1;
    // With the game on standard output, what was set goes to standard error.
    if (toStandardOutput) {
        // This keeps standard output holding only the game bytes.
        io.err << report;
        io.err.flush();
        return 0;
    }
    return cli::PrintText(report, io) ? 0 : 1;
}

}  // namespace

// The options are bound to fields of options, which CLI11 fills during parsing, so options must
// outlive the parse.
CLI::App* AddHeaderCommand(CLI::App& app, HeaderOptions& options) {
    auto* header = app.add_subcommand(
        "header",
        "Show a game's header field by field with its warnings, or set fields (exit 1: a warning under "
        "--check, or a setting refused)");
    header->add_option("GAME", options.gamePath, "The game file")->required();
    header->add_flag("--json", options.json, "Print one JSON document (see docs/header-json.md)");
    header->add_flag("--check", options.check, "Exit 1 when a field or the game as a whole has a warning, 0 when none");
    header
        ->add_option("--set", options.settings,
                     "Set fields: the label's first word (or the whole label, or the offset as 0x3C), '=', a number "
                     "in decimal or 0x hex, or for PROGRAMM-NAME the name; fields asm computes are refused")
        ->type_name("FIELD=VALUE");
    header->add_option("-o,--output", options.outputPath,
                       "With --set: the game file to write (- : standard output; without -o, a dry run)");
    return header;
}

int RunHeaderCommand(const HeaderOptions& options, const cli::Streams& io) {
    // Usage errors return 2, unlike refused settings, which return 1.
    if (!options.outputPath.empty() && options.settings.empty()) {
        io.err << "rkptool: header: -o is only for --set\n";
        return 2;
    }
    if (options.check && !options.settings.empty()) {
        io.err << "rkptool: header: --check and --set go in separate calls\n";
        return 2;
    }
    const auto game = cli::ReadGameOrComplain(options.gamePath, io);
    // An unreadable game returns 2 here, while failures inside RunSettings return 1.
    if (!game) return 2;
    if (!options.settings.empty()) return RunSettings(options, game->view(), io);

    const HeaderTable table = ReadHeaderTable(game->view());
    const std::string out =
        options.json
            ? TableJson(options.gamePath, table).dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n"
            : TableText(table);
    if (!cli::PrintText(out, io)) return 2;
    // The table is printed even under --check; the status is 1 only when HasWarnings finds one.
    return options.check && HasWarnings(table) ? 1 : 0;
}

}  // namespace tessaly
