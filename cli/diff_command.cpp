/*
 * Implements rkptool diff. Both files are read whole, and a file without the game signature draws
 * only a note and is still compared as bytes. DiffGames produces the comparison, which is printed
 * either by DiffText or as one JSON document built by DiffJson. The exit status follows the
 * comparison's identical flag, or is 2 when a file cannot be read or the output cannot be written.
 */
#include "cli/diff_command.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <ostream>
#include <utility>

#include "cli/cli_support.h"
#include "io/text_format.h"
#include "rkp/game_diff.h"

namespace tessaly {
namespace {

using nlohmann::ordered_json;

// Uppercase hex with no separators: bytes 2C 00 give "2C00", and no bytes give an empty string.
std::string Hex(const Bytes& bytes) {
    std::string s;
    for (std::uint8_t b : bytes) s += Format("%02X", b);
    return s;
}

ordered_json Side(std::uint64_t offset, std::uint64_t length) { return {{"offset", offset}, {"length", length}}; }

// ordered_json keeps keys in the order they are set, so the document's fields appear exactly in
// the order written here.
ordered_json DiffJson(const GameDiff& d, const DiffOptions& o) {
    ordered_json j;
    j["old"] = {{"path", o.oldPath}, {"size", d.oldSize}};
    j["new"] = {{"path", o.newPath}, {"size", d.newSize}};
    j["identical"] = d.identical;
    j["as_games"] = d.asGames;
    j["header"] = ordered_json::array();
    for (const HeaderFieldChange& c : d.header) {
        ordered_json f = {{"field", c.name},
                          {"offset", c.offset},
                          {"width", c.width},
                          {"old_bytes", Hex(c.oldBytes)},
                          {"new_bytes", Hex(c.newBytes)}};
        // Decoded values and regions are added only for fields marked numeric or pointer, so a
        // reader of the JSON must treat those keys as optional.
        if (c.numeric) {
            f["old_value"] = c.oldValue;
            f["new_value"] = c.newValue;
        }
        if (c.pointer) {
            f["old_region"] = c.oldRegion;
            f["new_region"] = c.newRegion;
        }
        j["header"].push_back(std::move(f));
    }
    j["code"] = ordered_json::array();
    for (const CodeWordChange& c : d.code)
        j["code"].push_back({{"word_address", c.wordAddress},
                             {"label", c.label},
                             {"old", {{"word", Format("%04X", c.oldWord)}, {"text", c.oldText}}},
                             {"new", {{"word", Format("%04X", c.newWord)}, {"text", c.newText}}}});
    // Set to null first so the key is always present, in its place in the order, even when there
    // is no tail change; pixels below follows the same rule.
    j["code_tail"] = nullptr;
    if (d.codeTail)
        j["code_tail"] = {{"change", d.codeTail->inserted ? "inserted" : "removed"},
                          {"from_word_address", d.codeTail->fromWordAddress},
                          {"count", d.codeTail->count}};
    j["regions"] = ordered_json::array();
    for (const RegionChange& r : d.regions) {
        ordered_json region = {{"name", r.name},
                               {"old", Side(r.oldFrom, r.oldLength)},
                               {"new", Side(r.newFrom, r.newLength)},
                               {"bytes_differ", r.bytesDiffer},
                               {"ranges", ordered_json::array()},
                               {"pixels", nullptr}};
        for (const ByteRange& range : r.ranges)
            region["ranges"].push_back(
                {{"old_offset", range.oldOffset}, {"new_offset", range.newOffset}, {"length", range.length}});
        if (r.pixels)
            region["pixels"] = {{"left", r.pixels->left},
                                {"top", r.pixels->top},
                                {"right", r.pixels->right},
                                {"bottom", r.pixels->bottom}};
        j["regions"].push_back(std::move(region));
    }
    return j;
}

}  // namespace

CLI::App* AddDiffCommand(CLI::App& app, DiffOptions& options) {
    auto* diff = app.add_subcommand("diff",
                                    "Compare two games by header field, code word and region "
                                    "(exit 0 identical, 1 different, 2 trouble)");
    diff->add_option("OLD", options.oldPath, "The original game")->required();
    diff->add_option("NEW", options.newPath, "The changed game")->required();
    diff->add_flag("--json", options.json, "Print the comparison as one JSON document (see docs/diff-json.md)");
    return diff;
}

int RunDiffCommand(const DiffOptions& options, const cli::Streams& io) {
    const auto oldFile = cli::ReadFileOrComplain(options.oldPath, io);
    if (!oldFile) return 2;
    const auto newFile = cli::ReadFileOrComplain(options.newPath, io);
    // The old file is read first, so when it fails the new one is never opened and only one fault
    // is printed.
    if (!newFile) return 2;
    // A non-game input is not an error here: it only gets a note on standard error before the
    // plain byte comparison.
    for (const auto& [path, file] :
         {std::pair{&options.oldPath, oldFile.get()}, std::pair{&options.newPath, newFile.get()}})
        if (!HasRkpSignature(file->view()))
            cli::Complain(io.err, *path, "note: not a game file; compared as plain bytes");

    const GameDiff diff = DiffGames(oldFile->view(), newFile->view());
    // dump's arguments give an indent of 2 spaces and no escaping to ASCII, and they replace
    // invalid UTF-8 instead of throwing.
    const std::string out =
        options.json ? DiffJson(diff, options).dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n"
                     : DiffText(diff, options.oldPath, options.newPath);
    // A failed print returns 2 before the comparison's own 0 or 1 is considered.
    if (!cli::PrintText(out, io)) return 2;
    return diff.identical ? 0 : 1;
}

}  // namespace tessaly
