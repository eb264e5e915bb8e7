/*
 * Runs rkptool notes show, export and import over the notes file kept beside a game or listing.
 * Each subcommand opens the game, compiling a listing when the file lacks the RKP signature. It
 * then reads the notes beside it and places them against the game's bytes with PlaceNotes, before
 * printing, exporting or merging. AddNotesCommand has to run before parsing, since it fills the
 * subcommand pointers that RunNotesCommand tests afterwards. Exit code 0 means all went through; 1
 * means notes, lines or records were left out or refused; 2 means a file could not be read or
 * written.
 */
#include "cli/notes_command.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "asm/assembler.h"
#include "cli/cli_support.h"
#include "io/text_format.h"
#include "rkp/listing.h"
#include "rkp/notes_exchange.h"
#include "rkp/notes_file.h"
#include "rkp/source_file.h"

namespace tessaly {
namespace {

using nlohmann::ordered_json;

// Exit code for files that cannot be read or written and for wrong usage.
constexpr int kTrouble = 2;

// The game the notes describe: the file itself, or what a listing or source
// compiles to (errors or not: a half-finished listing still has its notes).
struct NotedGame {
    // Set whenever OpenNotedGame succeeds; for a listing it still holds the text, while compiled
    // holds the bytes the notes are placed against.
    std::unique_ptr<FileBytes> file;
    Bytes compiled;
    bool isText = false;
    // Starts true, so a game file always counts as clean.
    bool compiledCleanly = true;
    // For a listing, the compiled image; otherwise the file's own bytes. The view lasts only as
    // long as this NotedGame does.
    ByteView View() const { return isText ? ByteView(compiled) : file->view(); }
};

std::optional<NotedGame> OpenNotedGame(const std::string& path, const cli::Streams& io) {
    NotedGame game;
    game.file = cli::ReadFileOrComplain(path, io);
    if (!game.file) return std::nullopt;
    // A file without the signature is taken as a listing or source. A compile that fails is not
    // fatal: the complaint is only a note, and whatever image it produced is still used.
    if (!HasRkpSignature(game.file->view())) {
        CompileResult compiled = CompileSource(SourceTextForFile(game.file->view()));
        game.isText = true;
        game.compiledCleanly = compiled.success;
        game.compiled = std::move(compiled.image);
        if (!game.compiledCleanly)
            cli::Complain(io.err, path,
                          "note: the listing does not compile cleanly (rkptool asm says why); the notes stand over "
                          "what it compiles to");
    }
    return game;
}

// Only the last path component, which is what a notes base records as the file's name.
std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The notes beside path, or nullopt after a complaint when they cannot be
// read. Missing notes are no fault: `missing` says so.
std::optional<NotesFile> ReadNotesBeside(const std::string& path, bool& missing, const cli::Streams& io) {
    const std::string notesPath = NotesPathFor(path);
    NotesReading reading = ReadNotesFile(notesPath);
    // Missing notes give an empty NotesFile, not nullopt, so callers go on with zero notes and
    // test missing themselves.
    missing = reading.missing;
    if (reading.missing) return NotesFile{};
    // Notes that exist but cannot be read are reported under the notes path and stop the command.
    if (!reading.notes) {
        cli::Complain(io.err, notesPath, reading.error);
        return std::nullopt;
    }
    return std::move(*reading.notes);
}

// Said once, on standard error: the notes were kept for other bytes, so
// their code notes are found by the words they record, not by address.
void SayBaseDiffers(const std::string& path, const NotesFile& notes, const NotedGame& game, const cli::Streams& io) {
    // Measures the bytes now in use, the compiled image for a listing, to set against the base the
    // notes recorded. %08X pads the CRC, so 0x1A2B prints as 00001A2B.
    const NotesBase now = BaseOf(FileName(path), game.View());
    const std::string found =
        Format(game.isText ? "the listing compiles to %llu bytes, CRC32 %08X" : "this file is %llu bytes, CRC32 %08X",
               static_cast<unsigned long long>(now.size), now.crc32);
    const std::string written =
        notes.base ? Format("the notes were written for %s of %llu bytes, CRC32 %08X", notes.base->name.c_str(),
                            static_cast<unsigned long long>(notes.base->size), notes.base->crc32)
                   : std::string("the notes name no file they were written for");
    cli::Complain(io.err, NotesPathFor(path),
                  "note: " + written + "; " + found + ": code notes are found again by the words they record");
}

std::string KindName(NoteKind kind) {
    switch (kind) {
        case NoteKind::Name: return "name";
        case NoteKind::Comment: return "comment";
        // DataComment breaks to the final return, so it and any other value outside the switch are
        // named "data comment".
        case NoteKind::DataComment: break;
    }
    return "data comment";
}

// At least four uppercase hex digits: 0x3F gives "003F", and wider addresses print in full.
std::string WordText(std::uint32_t wordAddress) { return Format("%04X", wordAddress); }

// "data segment 3 +0040": where a data note stands, as the notes file records it.
std::string RegionPlace(const Note& note) {
    return RegionName(note.region, note.regionNumber) +
           Format(" +%04llX", static_cast<unsigned long long>(note.regionOffset));
}

// The notes that stand in the game, by file offset; a name before a comment.
std::vector<std::size_t> PlacedInOrder(const NotesFile& notes, const NotesPlacement& placement) {
    // Only placed notes take part; unplaced ones are listed separately by their callers.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < notes.notes.size(); ++i)
        if (placement.places[i].placed) order.push_back(i);
    // Orders by file offset, with ties on offset broken by the kind's enum order. stable_sort
    // keeps equal pairs in notes-file order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::pair(placement.places[a].offset, notes.notes[a].kind) <
               std::pair(placement.places[b].offset, notes.notes[b].kind);
    });
    return order;
}

std::size_t Unplaced(const NotesPlacement& placement) {
    return static_cast<std::size_t>(
        std::count_if(placement.places.begin(), placement.places.end(), [](const NotePlace& p) { return !p.placed; }));
}

// Only kept lines with a reason count as damaged; kept lines without one are records of unknown
// kinds.
std::size_t Damaged(const NotesFile& notes) {
    return static_cast<std::size_t>(
        std::count_if(notes.kept.begin(), notes.kept.end(), [](const KeptLine& k) { return !k.reason.empty(); }));
}

// ---------------------------------------------------------------- show

// One line a note: word address, file offset, kind, the instruction at the
// word as the listing shows it (a data note: its region and offset), the text.
std::string ShowText(const NotesFile& notes, const NotesPlacement& placement, ByteView game) {
    std::string out;
    for (std::size_t i : PlacedInOrder(notes, placement)) {
        const Note& note = notes.notes[i];
        const NotePlace& place = placement.places[i];
        const bool code = note.kind != NoteKind::DataComment;
        const std::string at = code ? CodeLineText(game, place.wordAddress) : RegionPlace(note);
        // Data notes sit on no word, so their address column shows "----"; fixed column widths
        // keep the lines aligned.
        out += Format("%-4s  %8llu  %-12s  %-30s  %s", code ? WordText(place.wordAddress).c_str() : "----",
                      static_cast<unsigned long long>(place.offset), KindName(note.kind).c_str(), at.c_str(),
                      note.text.c_str());
        // A moved note was found at a word other than the one it recorded, and the old word is
        // shown beside the new one.
        if (place.moved) out += "  (recorded at " + WordText(note.wordAddress) + ")";
        out += "\n";
    }
    if (Unplaced(placement) > 0) {
        out += "not placed:\n";
        for (std::size_t i = 0; i < notes.notes.size(); ++i) {
            if (placement.places[i].placed) continue;
            const Note& note = notes.notes[i];
            // An unplaced note is shown where it was recorded, since it stands nowhere now, along
            // with PlaceNotes' reason.
            const std::string recorded =
                note.kind == NoteKind::DataComment ? RegionPlace(note) : WordText(note.wordAddress);
            out +=
                "  " + KindName(note.kind) + " " + recorded + " " + note.text + ": " + placement.places[i].why + "\n";
        }
    }
    // Damaged lines first, then records of kinds this version does not know.
    if (!notes.kept.empty()) out += "lines kept as they stand:\n";
    // Two passes over the same list: the first prints lines with a reason (damaged), the second
    // lines without one (unknown kinds).
    for (const bool damaged : {true, false})
        for (const KeptLine& kept : notes.kept)
            if (kept.reason.empty() != damaged)
                out += "  " + KeptLineMessage(kept) + (kept.text.empty() ? "" : ": " + kept.text) + "\n";
    return out;
}

// Where a note stands (or was recorded): its word, or its region and offset.
void AddPlaceJson(const Note& note, std::uint32_t wordAddress, ordered_json& j) {
    if (note.kind == NoteKind::DataComment) {
        j["region"] = RegionName(note.region, note.regionNumber);
        j["region_offset"] = note.regionOffset;
    } else {
        j["word_address"] = WordText(wordAddress);
    }
}

ordered_json ShowJson(const std::string& path, bool found, const NotesFile& notes, const NotesPlacement& placement,
                      ByteView game) {
    // Every key is present even when its array is empty, so the document always has the same
    // shape. base_differs is true only when notes were found.
    ordered_json j = {{"file", path},
                      {"notes_file", NotesPathFor(path)},
                      {"notes_found", found},
                      {"base_differs", found && placement.baseDiffers},
                      {"notes", ordered_json::array()},
                      {"unplaced", ordered_json::array()},
                      {"damaged", ordered_json::array()},
                      {"unknown", ordered_json::array()}};
    for (std::size_t i : PlacedInOrder(notes, placement)) {
        const Note& note = notes.notes[i];
        const NotePlace& place = placement.places[i];
        const bool code = note.kind != NoteKind::DataComment;
        // word_address is null for data notes, which are placed by region instead.
        ordered_json entry = {{"word_address", code ? ordered_json(WordText(place.wordAddress)) : nullptr},
                              {"offset", place.offset},
                              {"kind", KindName(note.kind)},
                              {"text", note.text}};
        if (code) {
            entry["instruction"] = CodeLineText(game, place.wordAddress);
            entry["moved"] = place.moved;
            entry["recorded_word_address"] = WordText(note.wordAddress);
        } else {
            // The address argument is unused for a data note, so 0 is only a filler.
            AddPlaceJson(note, 0, entry);
        }
        j["notes"].push_back(std::move(entry));
    }
    for (std::size_t i = 0; i < notes.notes.size(); ++i) {
        const Note& note = notes.notes[i];
        if (placement.places[i].placed) continue;
        ordered_json entry = {{"kind", KindName(note.kind)}};
        // Unplaced notes give the address they were recorded at.
        AddPlaceJson(note, note.wordAddress, entry);
        entry["text"] = note.text;
        entry["why"] = placement.places[i].why;
        j["unplaced"].push_back(std::move(entry));
    }
    for (const KeptLine& kept : notes.kept) {
        // Line 0: what the file lacks as a whole (its first line, a base line).
        const ordered_json line = kept.lineNumber == 0 ? ordered_json(nullptr) : ordered_json(kept.lineNumber);
        // A kept line without a reason is an unknown record; one with a reason is damaged.
        if (kept.reason.empty()) j["unknown"].push_back({{"line", line}, {"text", kept.text}});
        else j["damaged"].push_back({{"line", line}, {"text", kept.text}, {"reason", kept.reason}});
    }
    return j;
}

int RunShow(const NotesOptions& o, const cli::Streams& io) {
    std::optional<NotedGame> game = OpenNotedGame(o.file, io);
    if (!game) return kTrouble;
    bool missing = false;
    const std::optional<NotesFile> notes = ReadNotesBeside(o.file, missing, io);
    if (!notes) return kTrouble;
    const NotesPlacement placement = PlaceNotes(*notes, game->View());
    // In text mode, missing notes are reported on standard output with exit 0. In JSON mode the
    // full document still goes out, with notes_found false.
    if (missing && !o.json) return cli::PrintText("no notes beside " + o.file + "\n", io) ? 0 : kTrouble;
    // The base note goes to standard error, and only with text output; the JSON carries
    // base_differs instead.
    if (!missing && placement.baseDiffers && !o.json) SayBaseDiffers(o.file, *notes, *game, io);
    const std::string out = o.json ? ShowJson(o.file, !missing, *notes, placement, game->View())
                                             .dump(2, ' ', false, ordered_json::error_handler_t::replace) +
                                         "\n"
                                   : ShowText(*notes, placement, game->View());
    if (!cli::PrintText(out, io)) return kTrouble;
    // Exit 1 when anything was unplaced or damaged, even though the output itself was written.
    return Unplaced(placement) > 0 || Damaged(*notes) > 0 ? 1 : 0;
}

// ---------------------------------------------------------------- export

int RunExport(const NotesOptions& o, const cli::Streams& io) {
    const std::optional<NotesExchangeFormat> format = ExchangeFormatNamed(o.format);
    if (!format) return kTrouble;  // the option's own check refuses any other name
    std::optional<NotedGame> game = OpenNotedGame(o.file, io);
    if (!game) return kTrouble;
    bool missing = false;
    const std::optional<NotesFile> notes = ReadNotesBeside(o.file, missing, io);
    if (!notes) return kTrouble;
    const NotesPlacement placement = PlaceNotes(*notes, game->View());
    const std::string notesPath = NotesPathFor(o.file);
    // Missing notes are only noted, and the export still writes its (empty) output.
    if (missing) cli::Complain(io.err, o.file, "note: no notes beside it; nothing to export");
    else if (placement.baseDiffers) SayBaseDiffers(o.file, *notes, *game, io);

    // The export is written first, and the counts of what was left out follow on standard error.
    if (cli::WriteOutputText(o.output, ExportNotes(*notes, placement, *format), io) != 0) return kTrouble;

    if (*format == NotesExchangeFormat::Sym) {
        // Counts every note that is not a name, data comments included, since the sym format keeps
        // names only.
        const auto comments = std::count_if(notes->notes.begin(), notes->notes.end(),
                                            [](const Note& n) { return n.kind != NoteKind::Name; });
        if (comments > 0)
            cli::Complain(
                io.err, notesPath,
                Format("note: %lld comment(s) left out: sym holds names only", static_cast<long long>(comments)));
    }
    const std::size_t unplaced = Unplaced(placement), damaged = Damaged(*notes);
    if (unplaced > 0)
        cli::Complain(
            io.err, notesPath,
            Format("%zu note(s) left out: they stand nowhere in this file (rkptool notes show says why)", unplaced));
    if (damaged > 0)
        cli::Complain(io.err, notesPath,
                      Format("%zu damaged line(s) left out (rkptool notes show lists them)", damaged));
    // Exit 1 when anything was left out, even though the export was written.
    return unplaced > 0 || damaged > 0 ? 1 : 0;
}

// ---------------------------------------------------------------- import

int RunImport(const NotesOptions& o, const cli::Streams& io) {
    // An explicit --format wins over the source file's extension.
    std::optional<NotesExchangeFormat> format =
        o.format.empty() ? ExchangeFormatOfPath(o.source) : ExchangeFormatNamed(o.format);
    if (!format) {
        cli::Complain(io.err, o.source,
                      "cannot tell the format from the name: end it in .sym, .mlb or .csv, or give --format");
        return kTrouble;
    }
    std::optional<NotedGame> game = OpenNotedGame(o.file, io);
    if (!game) return kTrouble;
    const auto source = cli::ReadFileOrComplain(o.source, io);
    if (!source) return kTrouble;
    // The size is checked before anything is parsed or merged, so an oversized file changes
    // nothing; the limit is shown in MiB by dropping its low 20 bits.
    if (source->view().size() > kLargestNotesFile) {
        cli::Complain(io.err, o.source,
                      Format("larger than %llu MiB, the largest notes file; nothing imported",
                             static_cast<unsigned long long>(kLargestNotesFile >> 20)));
        return kTrouble;
    }
    bool missing = false;
    std::optional<NotesFile> notes = ReadNotesBeside(o.file, missing, io);
    if (!notes) return kTrouble;
    const std::string notesPath = NotesPathFor(o.file);
    // New notes take their base from this game, so later reads can tell when the bytes change.
    // Existing notes keep their own base and are only warned about.
    if (missing) notes->base = BaseOf(FileName(o.file), game->View());
    else if (PlaceNotes(*notes, game->View()).baseDiffers) SayBaseDiffers(o.file, *notes, *game, io);

    const std::string_view text(reinterpret_cast<const char*>(source->view().data()), source->view().size());
    // The import merges into notes, and those are the notes written below.
    const ImportOutcome outcome = ImportNotes(*notes, game->View(), text, *format);
    for (const RefusedImportLine& refused : outcome.refused)
        io.err << o.source << ":" << refused.lineNumber << ": " << refused.reason << "\n";
    // Flushed so the refusals come out before the summary that follows on standard output.
    io.err.flush();

    // When nothing was taken, the notes file is not written, so an existing one stays untouched
    // and a missing one is not created.
    if (outcome.taken > 0) {
        std::string error;
        if (!WriteNotesFile(notesPath, *notes, &error)) {
            cli::Complain(io.err, notesPath, error);
            return kTrouble;
        }
    }
    const std::string summary =
        Format("%zu record(s) taken, %zu line(s) refused; ", outcome.taken, outcome.refused.size()) +
        (outcome.taken == 0 ? notesPath + " left as it was" : (missing ? "written to " : "merged into ") + notesPath) +
        "\n";
    if (!cli::PrintText(summary, io)) return kTrouble;
    // Any refused line gives exit 1, even when other records were taken and written.
    return outcome.refused.empty() ? 0 : 1;
}

}  // namespace

// Fills o with the option targets and the three subcommand pointers that RunNotesCommand tests; it
// has to run before the command line is parsed.
CLI::App* AddNotesCommand(CLI::App& app, NotesOptions& o) {
    auto* notes = app.add_subcommand("notes", "Show, export or import the names and comments kept in FILE.notes");
    notes->require_subcommand(1);
    // Format names are matched case-insensitively, so "CSV" passes too.
    const auto formats = CLI::IsMember({"sym", "mlb", "csv"}, CLI::ignore_case);

    o.show = notes->add_subcommand("show",
                                   "List each note where it stands now, then the notes not placed and the "
                                   "damaged lines (exit 1 when there are any)");
    o.show->add_option("FILE", o.file, "The game or listing beside which FILE.notes stands")->required();
    o.show->add_flag("--json", o.json, "Print one JSON document (see docs/notes-json.md)");

    o.exportTo = notes->add_subcommand("export", "Write the placed notes in another tool's label format");
    o.exportTo->add_option("FILE", o.file, "The game or listing beside which FILE.notes stands")->required();
    // Export needs an explicit --format; import may leave it out and go by SOURCE's extension.
    o.exportTo->add_option("--format", o.format, "sym (names only), mlb or csv")->required()->check(formats);
    o.exportTo->add_option("-o,--output", o.output, "The file to write (- or none: standard output)");

    o.import = notes->add_subcommand("import", "Merge a label file into FILE.notes, refusing lines that conflict");
    o.import->add_option("FILE", o.file, "The game or listing beside which FILE.notes stands")->required();
    o.import->add_option("SOURCE", o.source, "The label file (.sym, .mlb or .csv)")->required();
    o.import->add_option("--format", o.format, "sym, mlb or csv, whatever SOURCE's name")->check(formats);
    return notes;
}

int RunNotesCommand(const NotesOptions& o, const cli::Streams& io) {
    // Exactly one of these subcommands was given, because notes requires one; kTrouble below
    // covers the case where none was.
    if (*o.show) return RunShow(o, io);
    if (*o.exportTo) return RunExport(o, io);
    if (*o.import) return RunImport(o, io);
    return kTrouble;
}

}  // namespace tessaly
