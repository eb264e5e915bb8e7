/*
 * Implements the rkptool "changes" subcommand: it registers the options, reads a base game and an
 * edited listing, and rewrites the listing the way asm reads it. It then either prints the
 * listing's changes, as text or as one JSON document, or writes the listing with the chosen
 * changes taken back. Listing uses CompareListing alone. Reverting keeps a whole ChangeComparison
 * from CompareWithBase, which ReversalEdits and ApplyListingEdits need. The exit code is 0 for no
 * changes, 1 when changes are listed and 2 for any trouble.
 */
#include "cli/changes_command.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <ostream>
#include <utility>

#include "asm/listing_changes.h"
#include "cli/cli_support.h"
#include "io/code_page.h"
#include "io/text_format.h"
#include "rkp/source_file.h"

namespace tessaly {
namespace {

using nlohmann::ordered_json;

constexpr std::string_view EditName(CodeEdit edit) {
    switch (edit) {
        case CodeEdit::Changed: return "changed";
        case CodeEdit::Inserted: return "inserted";
        case CodeEdit::Removed: return "removed";
    }
    // Reached only by a value outside the three named edits, which then gets an empty name.
    return "";
}

// Two upper-case hex digits per byte with no separator. For example, {0x0A, 0xFF} gives "0AFF" and
// an empty vector gives "".
std::string HexBytes(const Bytes& bytes) {
    std::string s;
    for (std::uint8_t b : bytes) s += Format("%02X", b);
    return s;
}

// Pairs each word with the text at the same index, so texts must hold at least as many entries as
// words.
ordered_json Words(const std::vector<std::uint16_t>& words, const std::vector<std::string>& texts) {
    ordered_json list = ordered_json::array();
    for (std::size_t i = 0; i < words.size(); ++i)
        list.push_back({{"word", Format("%04X", words[i])}, {"text", Cp1252ToUtf8(texts[i])}});
    return list;
}

// Sets the fields every change has, then adds the ones for its kind. Header and data changes
// dereference c.header and c.region, so those must be set for those kinds.
ordered_json ChangeJson(const ListingChange& c) {
    ordered_json j = {{"id", c.id},
                      {"kind", ChangeKindName(c.kind)},
                      {"place", Cp1252ToUtf8(c.place)},
                      {"text", Cp1252ToUtf8(c.text)},
                      {"lines", c.lines}};
    switch (c.kind) {
        case ChangeKind::Header: {
            const HeaderFieldChange& h = *c.header;
            j["field"] = Cp1252ToUtf8(h.name);
            j["offset"] = h.offset;
            j["width"] = h.width;
            j["old"] = {{"bytes", HexBytes(h.oldBytes)}};
            j["new"] = {{"bytes", HexBytes(h.newBytes)}};
            // Only numeric fields get a value; other fields carry their raw bytes alone.
            if (h.numeric) {
                j["old"]["value"] = h.oldValue;
                j["new"]["value"] = h.newValue;
            }
            break;
        }
        case ChangeKind::Code:
            j["word_address"] = Format("%04X", c.wordAddress);
            j["change"] = EditName(c.edit);
            // The longer of the two sides. For example, 2 old words replaced by 5 new ones gives a
            // count of 5.
            j["count"] = std::max(c.oldWords.size(), c.newWords.size());
            j["old"] = Words(c.oldWords, c.oldTexts);
            j["new"] = Words(c.newWords, c.newTexts);
            break;
        case ChangeKind::Data: {
            const RegionChange& r = *c.region;
            j["region"] = r.name;
            j["bytes_differ"] = r.bytesDiffer;
            j["old"] = {{"offset", r.oldFrom}, {"length", r.oldLength}};
            j["new"] = {{"offset", r.newFrom}, {"length", r.newLength}};
            // The key is always present and stays null unless the region reports a pixel
            // rectangle.
            j["pixels"] = nullptr;
            if (r.pixels)
                j["pixels"] = {{"left", r.pixels->left},
                               {"top", r.pixels->top},
                               {"right", r.pixels->right},
                               {"bottom", r.pixels->bottom}};
            break;
        }
        case ChangeKind::Folded: j["folded"] = c.folded; break;
    }
    return j;
}

// Writes one line per change, then the count and the base's words that do not come back. A count
// of 1 prints "word"; 0 or 2 prints "words".
std::string ChangesText(const ListingChanges& changes) {
    std::string out;
    for (const ListingChange& c : changes.changes) out += Cp1252ToUtf8(ChangeLineText(c)) + "\n";
    out += ChangesCountText(changes) +
           Format("; the base has %llu word%s that do not come back unchanged from its own listing\n",
                  (unsigned long long)changes.baseWordsNotComingBack, changes.baseWordsNotComingBack == 1 ? "" : "s");
    return out;
}

// Maps a failed print to the command's trouble exit code, 2.
int WriteText(const std::string& text, const cli::Streams& io) { return cli::PrintText(text, io) ? 0 : 2; }

}  // namespace

CLI::App* AddChangesCommand(CLI::App& app, ChangesOptions& options) {
    auto* changes = app.add_subcommand("changes",
                                       "List what a listing changes in a base game, or take changes back "
                                       "(exit 0 none, 1 changes, 2 trouble)");
    changes->add_option("LISTING", options.listingPath, "The edited listing")->required();
    changes->add_option("--base", options.basePath, "The game the listing was made from")->required();
    changes->add_flag("--json", options.json, "Print the changes as one JSON document (see docs/changes-json.md)");
    changes->add_option("--revert", options.revert, "Take back the changes of these ids (or all); needs -o")
        ->type_name("ID...");
    changes->add_option("-o,--output", options.outputPath, "With --revert: the listing to write (- : standard output)");
    return changes;
}

int RunChangesCommand(const ChangesOptions& options, const cli::Streams& io) {
    // --revert and -o must be given together; either one alone exits 2 before any file is read.
    if (!options.revert.empty() && options.outputPath.empty()) {
        io.err << "rkptool: changes: --revert needs -o NEW_LISTING\n";
        return 2;
    }
    if (options.revert.empty() && !options.outputPath.empty()) {
        io.err << "rkptool: changes: -o is only for --revert\n";
        return 2;
    }
    const auto base = cli::ReadGameOrComplain(options.basePath, io);
    if (!base) return 2;
    const auto file = cli::ReadFileOrComplain(options.listingPath, io);
    if (!file) return 2;
    std::string_view listing(reinterpret_cast<const char*>(file->view().data()), file->view().size());
    // Read as asm reads it, so that the changes are those of the game asm would write.
    std::string readable;
    // Tabs are expanded first, then lone LF endings become CR LF. A revert refuses both cases
    // because rewriting the text that way would alter lines the revert should leave as they are.
    const bool tabs = listing.find('\t') != std::string_view::npos, bareLf = HasBareLineFeed(listing);
    if (tabs || bareLf) {
        if (!options.revert.empty()) {
            cli::Complain(io.err, options.listingPath,
                          "holds tabs or lines ending in LF alone; changes are taken back only in a listing of CR LF "
                          "lines without tabs, so that every other line stays as it is");
            return 2;
        }
        readable = tabs ? ExpandTabs(listing) : std::string(listing);
        if (bareLf) {
            readable = WithCrLfLineEnds(readable);
            cli::Complain(io.err, options.listingPath, "note: lines ending in LF alone were read as CR LF lines");
        }
        // From here on, listing views readable, which must outlive every use of listing below.
        listing = readable;
    }

    // Taking changes back needs the comparison whole; a list needs only the changes, both sides compiled at once.
    std::shared_ptr<const ChangeComparison> comparison;
    ListingChanges listed;
    // A plain list compiles both sides in one call. A revert keeps the shared comparison, because
    // ReversalEdits needs it.
    if (options.revert.empty()) listed = CompareListing(base->view(), listing);
    else comparison = CompareWithBase(PrepareChangeBase(base->view()), std::string(listing));
    // One reference for both paths: the comparison's changes when reverting, the local result
    // otherwise.
    const ListingChanges& changes = comparison ? ChangesOf(*comparison) : listed;
    // A base that could not be prepared is reported against the base path before any compile
    // messages are printed.
    if (!changes.baseError.empty()) {
        cli::Complain(io.err, options.basePath, changes.baseError);
        return 2;
    }
    if (!changes.compiled) {
        for (const std::string& m : changes.messages) io.err << Cp1252ToUtf8(m) << "\n";
        io.err.flush();
        return 2;
    }
    if (!options.revert.empty()) {
        std::vector<ListingEdit> edits;
        std::string error;
        if (!ReversalEdits(*comparison, options.revert, edits, error)) {
            cli::Complain(io.err, options.listingPath, error);
            return 2;
        }
        // A successful revert exits 0 even though changes were present. Any failure to write the
        // output gives 2.
        return cli::WriteOutputText(options.outputPath, ApplyListingEdits(listing, edits), io) == 0 ? 0 : 2;
    }
    std::string out;
    if (options.json) {
        ordered_json j;
        j["base_words_not_coming_back"] = changes.baseWordsNotComingBack;
        j["changes"] = ordered_json::array();
        for (const ListingChange& c : changes.changes) j["changes"].push_back(ChangeJson(c));
        // Indents by 2 spaces and replaces invalid UTF-8 instead of throwing.
        out = j.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
    } else {
        out = ChangesText(changes);
    }
    if (WriteText(out, io) != 0) return 2;
    // Exit 1 signals that at least one change was listed, in either format.
    return changes.changes.empty() ? 0 : 1;
}

}  // namespace tessaly
