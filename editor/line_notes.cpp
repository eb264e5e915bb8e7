/*
 * Keeps the names and comments of a notes file attached to lines of the editor's text. A
 * LineTable, built from the source map or read from the offsets a listing prints, turns a file
 * offset into a line; TieNotes uses it to place each note. FollowLineChange keeps the placed notes
 * sorted by line, kind and byte as lines are replaced. Notes that cannot be placed or lose their
 * line move to the unplaced list with their record, and NotesForSave turns both lists back into
 * records at the places the text now compiles to.
 */
#include "editor/line_notes.h"

#include <algorithm>
#include <tuple>

#include "io/text_format.h"
#include "io/text_lines.h"
#include "rkp/listing_columns.h"
#include "rkp/rkp_format.h"

namespace tessaly {

namespace {

// Every kind but a data comment is a code note, tied to the first byte of an instruction word.
bool IsCodeNote(NoteKind kind) { return kind != NoteKind::DataComment; }

// The sort key of notes.notes; the lookups below binary-search on its first part, the line. The
// sort is stable, so equal keys keep the order they were added in.
auto NoteOrder(const LineNote& n) { return std::make_tuple(n.line, static_cast<int>(n.kind), n.byteInLine); }

void SortNotes(std::vector<LineNote>& notes) {
    std::stable_sort(notes.begin(), notes.end(),
                     [](const LineNote& a, const LineNote& b) { return NoteOrder(a) < NoteOrder(b); });
}

// None when the line is out of range, is not a word line, or WordAddressAt gives a value outside
// 0..0xFFFF; offsets must come from LineOffsets of the same map.
std::optional<std::uint32_t> WordAddressOfLine(const SourceMap& map, const std::vector<std::uint64_t>& offsets,
                                               std::size_t line) {
    if (line >= map.lines.size() || map.lines[line].kind != LineKind::Word) return std::nullopt;
    const std::int64_t address = WordAddressAt(offsets[line]);
    if (address < 0 || address > 0xFFFF) return std::nullopt;
    return static_cast<std::uint32_t>(address);
}

}  // namespace

// Running sums of the lines' byte counts: bytes 2, 0, 4 give 0, 2, 2, 6, so a line adding no byte
// starts where the next one does.
std::vector<std::uint64_t> LineOffsets(const SourceMap& map) {
    std::vector<std::uint64_t> offsets(map.lines.size() + 1, 0);
    for (std::size_t i = 0; i < map.lines.size(); ++i) offsets[i + 1] = offsets[i] + map.lines[i].bytes;
    return offsets;
}

LineTable LineTableOf(const SourceMap& map) {
    LineTable table;
    table.offsets = LineOffsets(map);
    table.kinds.reserve(map.lines.size());
    for (const LineFacts& facts : map.lines) table.kinds.push_back(facts.kind);
    return table;
}

// Both fields must fill their whole width, the kind ending in ']', and the offset must be all
// decimal digits; any kind but "DATA]" counts as a word line.
std::optional<PrintedPlace> ReadPrintedPlace(std::string_view line) {
    const std::string_view decimal = ListingField(line, kDecimalOffsetColumn);
    const std::string_view kind = ListingField(line, kKindColumn);
    if (decimal.size() != kDecimalOffsetColumn.width || kind.size() != kKindColumn.width || kind.back() != ']')
        return std::nullopt;
    PrintedPlace place;
    for (const char c : decimal) {
        if (c < '0' || c > '9') return std::nullopt;
        place.offset = place.offset * 10 + static_cast<std::uint64_t>(c - '0');
    }
    place.kind = kind == "DATA]" ? LineKind::Data : LineKind::Word;
    return place;
}

LineTable LineTableOfListing(std::string_view text, std::uint64_t fileSize) {
    constexpr std::uint64_t kEmptyLine = UINT64_MAX;
    LineTable table;
    bool readable = true;
    std::uint64_t lastOffset = 0;
    ForEachLine(text, [&](std::string_view line, std::size_t) {
        if (line.empty()) {
            // Adds no byte: it starts where the next line does (filled in below).
            table.offsets.push_back(kEmptyLine);
            table.kinds.push_back(LineKind::Other);
            return true;
        }
        const std::optional<PrintedPlace> place = ReadPrintedPlace(line);
        // Equal offsets are allowed, falling ones are not; the first line that fails stops the
        // walk and the whole table comes back empty.
        readable = place && place->offset >= lastOffset;
        if (!readable) return false;
        lastOffset = place->offset;
        table.offsets.push_back(place->offset);
        table.kinds.push_back(place->kind);
        return true;
    });
    // The file size becomes the end entry that LineOfOffset checks against.
    if (!readable || table.offsets.empty() || fileSize < lastOffset) return {};
    table.offsets.push_back(fileSize);
    // Walks backwards so that a run of empty lines takes the next real line's offset, or the file
    // size: 0, empty, 4 with end 8 becomes 0, 4, 4, 8.
    for (std::size_t i = table.offsets.size() - 1; i-- > 0;)
        if (table.offsets[i] == kEmptyLine) table.offsets[i] = table.offsets[i + 1];
    return table;
}

std::optional<std::size_t> LineOfOffset(const LineTable& table, std::uint64_t offset) {
    const std::vector<std::uint64_t>& offsets = table.offsets;
    if (offsets.size() != table.kinds.size() + 1 || offset >= offsets.back()) return std::nullopt;
    // The last line starting at or before offset; lines adding no byte share
    // their offset with the next line that does.
    auto it = std::upper_bound(offsets.begin(), offsets.end(), offset);
    std::size_t line = static_cast<std::size_t>(it - offsets.begin()) - 1;
    while (line < table.kinds.size() && offsets[line + 1] == offsets[line]) ++line;
    if (line >= table.kinds.size()) return std::nullopt;
    return line;
}

LineFinder FinderOf(const LineTable& table) {
    // Captures the table by reference and reports the line with its first byte's offset and kind.
    return [&table](std::uint64_t offset) -> std::optional<LineHit> {
        const std::optional<std::size_t> line = LineOfOffset(table, offset);
        if (!line) return std::nullopt;
        return LineHit{*line, table.offsets[*line], table.kinds[*line]};
    };
}

ListingNotes TieNotes(const NotesFile& file, const NotesPlacement& placement, const LineFinder& findLine,
                      const std::function<std::string(std::size_t)>& lineText) {
    ListingNotes tied;
    tied.base = file.base;
    tied.kept = file.kept;
    tied.views = file.views;
    for (std::size_t i = 0; i < file.notes.size(); ++i) {
        const Note& note = file.notes[i];
        // A placement shorter than the notes file gives the remaining notes a default-constructed
        // place.
        const NotePlace place = i < placement.places.size() ? placement.places[i] : NotePlace{};
        if (!place.placed) {
            tied.unplaced.push_back({note, place.why.empty() ? std::string("not found in this file") : place.why});
            continue;
        }
        const std::optional<LineHit> hit = findLine(place.offset);
        // A code note must fall on the first byte of a word line; a data comment may fall on any
        // byte of a data line, and byteInLine keeps which.
        const bool fits = hit && (IsCodeNote(note.kind) ? hit->kind == LineKind::Word && hit->lineOffset == place.offset
                                                        : hit->kind == LineKind::Data);
        if (!fits) {
            tied.unplaced.push_back({note, Format("no line of the text holds file offset %llu",
                                                  static_cast<unsigned long long>(place.offset))});
            continue;
        }
        LineNote tiedNote;
        tiedNote.line = hit->line;
        tiedNote.kind = note.kind;
        tiedNote.text = note.text;
        tiedNote.byteInLine = static_cast<std::uint32_t>(place.offset - hit->lineOffset);
        tiedNote.lineText = lineText(hit->line);
        tiedNote.record = note;
        tied.notes.push_back(std::move(tiedNote));
    }
    SortNotes(tied.notes);
    return tied;
}

bool FollowLineChange(ListingNotes& notes, std::size_t first, std::size_t removed, std::size_t added,
                      const std::function<std::string(std::size_t)>& lineText) {
    std::vector<LineNote>& all = notes.notes;
    const auto byLine = [](const LineNote& n, std::size_t l) { return n.line < l; };
    const auto lo = std::lower_bound(all.begin(), all.end(), first, byLine);
    const auto hi = std::lower_bound(lo, all.end(), first + removed, byLine);
    // Every key comes here: the notes below the change only shift.
    const auto shift = static_cast<std::int64_t>(added) - static_cast<std::int64_t>(removed);
    for (auto it = hi; it != all.end(); ++it)
        it->line = static_cast<std::size_t>(static_cast<std::int64_t>(it->line) + shift);
    const bool removedNotes = std::any_of(notes.unplaced.begin(), notes.unplaced.end(),
                                          [](const UnplacedNote& n) { return n.removedFrom.has_value(); });
    // Nothing to re-place when no note sat on the changed lines and no removed note can come back;
    // names that only shifted do not make the result true.
    if (lo == hi && (!removedNotes || added == 0)) return false;

    std::vector<std::string> newTexts;
    for (std::size_t i = 0; i < added; ++i) newTexts.push_back(lineText(first + i));
    bool namesTouched = false;
    std::vector<LineNote> stayed;
    for (auto it = lo; it != hi; ++it) {
        LineNote& note = *it;
        namesTouched |= note.kind == NoteKind::Name;
        const std::size_t relative = note.line - first;
        // The line's text where it still stands, nearest to where it was.
        std::optional<std::size_t> found;
        // Tries relative + d, then relative - d, for growing d, so the nearest new line with the
        // same text wins, the lower one on a tie. With relative 3 and added 2, d = 2 first reaches
        // candidate 1.
        for (std::size_t distance = 0; distance < relative + added && !found; ++distance) {
            for (const std::int64_t candidate :
                 {static_cast<std::int64_t>(relative + distance),
                  static_cast<std::int64_t>(relative) - static_cast<std::int64_t>(distance)}) {
                if (candidate >= 0 && candidate < static_cast<std::int64_t>(added) &&
                    newTexts[static_cast<std::size_t>(candidate)] == note.lineText) {
                    found = static_cast<std::size_t>(candidate);
                    break;
                }
            }
        }
        // Without a text match, the note keeps its relative place (at most the last new line) when
        // no fewer lines were added than removed; otherwise it is unplaced.
        if (!found && removed <= added && added > 0) found = std::min(relative, added - 1);
        if (!found) {
            const std::string why = Format("its line (%zu) was removed", note.line + 1);
            // The braced list is evaluated in order, so the record is copied before the note is
            // moved into removedFrom; the reason names the 1-based old line.
            notes.unplaced.push_back({note.record, why, std::move(note)});
            continue;
        }
        note.line = first + *found;
        note.lineText = newTexts[*found];
        stayed.push_back(std::move(note));
    }
    // Notes an earlier edit took off their lines, where those lines are back.
    for (auto it = notes.unplaced.begin(); removedNotes && it != notes.unplaced.end();) {
        const auto back =
            it->removedFrom ? std::find(newTexts.begin(), newTexts.end(), it->removedFrom->lineText) : newTexts.end();
        // A note returns to the first new line with its old text, and only when no note kept on
        // that line has the same kind and byte.
        const bool taken = back != newTexts.end() && std::none_of(stayed.begin(), stayed.end(), [&](const LineNote& n) {
                               return n.line == first + static_cast<std::size_t>(back - newTexts.begin()) &&
                                      n.kind == it->removedFrom->kind && n.byteInLine == it->removedFrom->byteInLine;
                           });
        if (!taken) {
            ++it;
            continue;
        }
        LineNote note = std::move(*it->removedFrom);
        note.line = first + static_cast<std::size_t>(back - newTexts.begin());
        namesTouched |= note.kind == NoteKind::Name;
        stayed.push_back(std::move(note));
        it = notes.unplaced.erase(it);
    }
    SortNotes(stayed);
    // Every line in stayed lies in first .. first + added - 1, between the notes before lo and the
    // shifted ones, so inserting them in the erased range keeps the vector sorted.
    const auto at = all.erase(lo, hi);
    all.insert(at, std::make_move_iterator(stayed.begin()), std::make_move_iterator(stayed.end()));
    return namesTouched;
}

// The first match in sorted order; the byte counts only for data comments. The pointer lasts until
// notes.notes changes.
const LineNote* NoteOnLine(const ListingNotes& notes, std::size_t line, NoteKind kind, std::uint32_t byteInLine) {
    auto it = std::lower_bound(notes.notes.begin(), notes.notes.end(), line,
                               [](const LineNote& n, std::size_t l) { return n.line < l; });
    for (; it != notes.notes.end() && it->line == line; ++it)
        if (it->kind == kind && (kind != NoteKind::DataComment || it->byteInLine == byteInLine)) return &*it;
    return nullptr;
}

std::vector<const LineNote*> NotesOnLine(const ListingNotes& notes, std::size_t line) {
    std::vector<const LineNote*> found;
    auto it = std::lower_bound(notes.notes.begin(), notes.notes.end(), line,
                               [](const LineNote& n, std::size_t l) { return n.line < l; });
    for (; it != notes.notes.end() && it->line == line; ++it) found.push_back(&*it);
    return found;
}

// A linear search with a case-sensitive comparison; the lowest line wins if a name repeats.
std::optional<std::size_t> LineOfName(const ListingNotes& notes, std::string_view name) {
    for (const LineNote& note : notes.notes)
        if (note.kind == NoteKind::Name && note.text == name) return note.line;
    return std::nullopt;
}

// Checks in order: the name's form, a word line, the same name on another line (a line's own name
// passes), then any unplaced note's record.
std::string NameRefusal(const ListingNotes& notes, const SourceMap& map, std::size_t line, std::string_view name) {
    if (std::string problem = NameProblem(name); !problem.empty()) return problem;
    if (line >= map.lines.size() || map.lines[line].kind != LineKind::Word)
        return "only a line holding an instruction word can take a name";
    for (const LineNote& note : notes.notes)
        if (note.kind == NoteKind::Name && note.text == name && note.line != line)
            return Format("the name %.*s is already used on line %zu", static_cast<int>(name.size()), name.data(),
                          note.line + 1);
    for (const UnplacedNote& note : notes.unplaced)
        if (note.record.kind == NoteKind::Name && note.record.text == name)
            return Format("the name %.*s is already used by an unplaced note", static_cast<int>(name.size()),
                          name.data());
    return {};
}

std::string CommentRefusal(const SourceMap& map, std::size_t line, std::string_view comment) {
    if (std::string problem = CommentProblem(comment); !problem.empty()) return problem;
    if (line >= map.lines.size() || (map.lines[line].kind != LineKind::Word && map.lines[line].kind != LineKind::Data))
        return "only a line holding an instruction word or data can take a comment";
    return {};
}

std::string SetLineNote(ListingNotes& notes, const SourceMap& map, const GameMap& regions, std::size_t line,
                        NoteKind kind, std::uint32_t byteInLine, std::string_view text,
                        const std::function<std::string(std::size_t)>& lineText) {
    // Code notes are one per kind and line, so their byte is forced to 0, matching the search
    // below and NoteOnLine.
    if (kind != NoteKind::DataComment) byteInLine = 0;
    auto it = std::find_if(notes.notes.begin(), notes.notes.end(), [&](const LineNote& n) {
        return n.line == line && n.kind == kind && n.byteInLine == byteInLine;
    });
    std::string before = it != notes.notes.end() ? it->text : std::string();
    // An empty text removes a note if there is one; the old text, empty when none, is returned
    // either way.
    if (text.empty()) {
        if (it != notes.notes.end()) notes.notes.erase(it);
        return before;
    }
    if (it != notes.notes.end()) {
        // The record's text is kept in step so that an unplaced copy carries the new text.
        it->text = std::string(text);
        it->record.text = it->text;
        return before;
    }
    LineNote note;
    note.line = line;
    note.kind = kind;
    note.text = std::string(text);
    note.byteInLine = byteInLine;
    note.lineText = lineText(line);
    // The record an unplaced note would keep: the place as the text now compiles.
    note.record.kind = kind;
    note.record.text = note.text;
    // A data comment records the region holding its byte, when there is one, and the offset inside
    // it; a code note records its word address, with any address not above zero stored as 0.
    const std::uint64_t offset = LineOffset(map, line) + byteInLine;
    if (kind == NoteKind::DataComment) {
        if (const auto region = RegionAt(regions, offset)) {
            note.record.region = region->kind;
            note.record.regionNumber = region->number;
            note.record.regionOffset = offset - region->offset;
        }
    } else {
        const std::int64_t address = WordAddressAt(offset);
        note.record.wordAddress = address > 0 ? static_cast<std::uint32_t>(address) : 0;
    }
    notes.notes.push_back(std::move(note));
    SortNotes(notes.notes);
    return before;
}

// Only names on lines that define a label; if two share a label, emplace keeps the first in line
// order.
std::unordered_map<LabelKey, std::string> NamesOfLabels(const ListingNotes& notes, const SourceMap& map) {
    std::unordered_map<LabelKey, std::string> names;
    for (const LineNote& note : notes.notes)
        if (note.kind == NoteKind::Name && note.line < map.lines.size() && map.lines[note.line].definition != 0)
            names.emplace(map.lines[note.line].definition, note.text);
    return names;
}

std::string MarginText(const ListingNotes& notes, std::size_t line, LabelKey reference,
                       const std::unordered_map<LabelKey, std::string>& labelNames) {
    std::string text;
    // A line named Loop whose branch refers to a label named Start shows "Loop → Start"; a
    // reference to an unnamed label adds nothing.
    if (const LineNote* name = NoteOnLine(notes, line, NoteKind::Name)) text = name->text;
    if (reference != 0) {
        if (auto it = labelNames.find(reference); it != labelNames.end()) {
            if (!text.empty()) text += ' ';
            text += "\xE2\x86\x92 " + it->second;  // →
        }
    }
    return text;
}

NotesFile NotesForSave(const ListingNotes& notes, const SourceMap& map, ByteView image, NotesBase base) {
    NotesFile file;
    file.base = std::move(base);
    file.kept = notes.kept;
    file.views = notes.views;
    const std::vector<std::uint64_t> offsets = LineOffsets(map);
    const GameMap game = MapGame(image);
    // A copy: notes unplaced by this save appear in the file only, and the editor's lists stay as
    // they are.
    std::vector<UnplacedNote> unplaced = notes.unplaced;
    for (const LineNote& note : notes.notes) {
        // Other fields keep their last saved values; kind and text always come from the line.
        Note record = note.record;
        record.kind = note.kind;
        record.text = note.text;
        bool placed = false;
        if (IsCodeNote(note.kind)) {
            if (const auto address = WordAddressOfLine(map, offsets, note.line)) {
                record.wordAddress = *address;
                record.words = WordsAround(image, *address);
                placed = true;
            }
        } else if (note.line < map.lines.size() && map.lines[note.line].kind == LineKind::Data) {
            const std::uint64_t offset = offsets[note.line] + note.byteInLine;
            if (const auto region = RegionAt(game, offset); region && IsNoteRegion(region->kind)) {
                record.region = region->kind;
                record.regionNumber = region->number;
                record.regionOffset = offset - region->offset;
                placed = true;
            }
        }
        if (placed) file.notes.push_back(std::move(record));
        else unplaced.push_back({note.record, {}});
    }
    // Unplaced records follow the placed ones, the earlier unplaced first, then those this save
    // could not place.
    for (const UnplacedNote& note : unplaced) file.notes.push_back(note.record);
    return file;
}

}  // namespace tessaly
