#include "editor/line_notes.h"

#include <algorithm>
#include <tuple>

#include "io/text_format.h"
#include "rkp/rkp_format.h"

namespace tessaly {

namespace {

bool IsCodeNote(NoteKind kind) { return kind != NoteKind::DataComment; }

auto NoteOrder(const LineNote& n) { return std::make_tuple(n.line, static_cast<int>(n.kind), n.byteInLine); }

void SortNotes(std::vector<LineNote>& notes) {
    std::stable_sort(notes.begin(), notes.end(),
                     [](const LineNote& a, const LineNote& b) { return NoteOrder(a) < NoteOrder(b); });
}

std::optional<std::uint32_t> WordAddressOfLine(const SourceMap& map, const std::vector<std::uint64_t>& offsets,
                                               std::size_t line) {
    if (line >= map.lines.size() || map.lines[line].kind != LineKind::Word) return std::nullopt;
    const std::int64_t address = WordAddressAt(offsets[line]);
    if (address < 0 || address > 0xFFFF) return std::nullopt;
    return static_cast<std::uint32_t>(address);
}

}  // namespace

std::vector<std::uint64_t> LineOffsets(const SourceMap& map) {
    std::vector<std::uint64_t> offsets(map.lines.size() + 1, 0);
    for (std::size_t i = 0; i < map.lines.size(); ++i) offsets[i + 1] = offsets[i] + map.lines[i].bytes;
    return offsets;
}

std::optional<std::size_t> LineOfOffset(const SourceMap& map, const std::vector<std::uint64_t>& offsets,
                                        std::uint64_t offset) {
    if (offsets.size() != map.lines.size() + 1 || offset >= offsets.back()) return std::nullopt;
    // The last line starting at or before offset; lines adding no byte share
    // their offset with the next line that does.
    auto it = std::upper_bound(offsets.begin(), offsets.end(), offset);
    std::size_t line = static_cast<std::size_t>(it - offsets.begin()) - 1;
    while (line < map.lines.size() && map.lines[line].bytes == 0) ++line;
    if (line >= map.lines.size()) return std::nullopt;
    return line;
}

ListingNotes TieNotes(const NotesFile& file, const NotesPlacement& placement, const SourceMap& map,
                      const std::function<std::string(std::size_t)>& lineText) {
    ListingNotes tied;
    tied.base = file.base;
    tied.kept = file.kept;
    const std::vector<std::uint64_t> offsets = LineOffsets(map);
    for (std::size_t i = 0; i < file.notes.size(); ++i) {
        const Note& note = file.notes[i];
        const NotePlace place = i < placement.places.size() ? placement.places[i] : NotePlace{};
        if (!place.placed) {
            tied.unplaced.push_back({note, place.why.empty() ? std::string("not found in this file") : place.why});
            continue;
        }
        const std::optional<std::size_t> line = LineOfOffset(map, offsets, place.offset);
        const bool fits =
            line && (IsCodeNote(note.kind) ? map.lines[*line].kind == LineKind::Word && offsets[*line] == place.offset
                                           : map.lines[*line].kind == LineKind::Data);
        if (!fits) {
            tied.unplaced.push_back({note, Format("no line of the text holds file offset %llu",
                                                  static_cast<unsigned long long>(place.offset))});
            continue;
        }
        LineNote tiedNote;
        tiedNote.line = *line;
        tiedNote.kind = note.kind;
        tiedNote.text = note.text;
        tiedNote.byteInLine = static_cast<std::uint32_t>(place.offset - offsets[*line]);
        tiedNote.lineText = lineText(*line);
        tiedNote.record = note;
        tied.notes.push_back(std::move(tiedNote));
    }
    SortNotes(tied.notes);
    return tied;
}

void FollowLineChange(ListingNotes& notes, std::size_t first, std::size_t removed, std::size_t added,
                      const std::function<std::string(std::size_t)>& lineText) {
    const auto shift = static_cast<std::int64_t>(added) - static_cast<std::int64_t>(removed);
    std::vector<std::string> newTexts;
    bool textsRead = false;
    std::vector<LineNote> kept;
    kept.reserve(notes.notes.size());
    for (LineNote& note : notes.notes) {
        if (note.line < first) {
            kept.push_back(std::move(note));
            continue;
        }
        if (note.line >= first + removed) {
            note.line = static_cast<std::size_t>(static_cast<std::int64_t>(note.line) + shift);
            kept.push_back(std::move(note));
            continue;
        }
        if (!textsRead) {
            for (std::size_t i = 0; i < added; ++i) newTexts.push_back(lineText(first + i));
            textsRead = true;
        }
        const std::size_t relative = note.line - first;
        // The line's text where it still stands, nearest to where it was.
        std::optional<std::size_t> found;
        for (std::size_t distance = 0; distance < relative + added && !found; ++distance) {
            for (const std::int64_t candidate :
                 {static_cast<std::int64_t>(relative) + static_cast<std::int64_t>(distance),
                  static_cast<std::int64_t>(relative) - static_cast<std::int64_t>(distance)}) {
                if (candidate >= 0 && candidate < static_cast<std::int64_t>(added) &&
                    newTexts[static_cast<std::size_t>(candidate)] == note.lineText) {
                    found = static_cast<std::size_t>(candidate);
                    break;
                }
            }
        }
        if (!found && removed <= added) found = std::min(relative, added == 0 ? 0 : added - 1);
        if (!found || added == 0) {
            notes.unplaced.push_back({note.record, Format("its line (%zu) was removed", note.line + 1)});
            continue;
        }
        note.line = first + *found;
        note.lineText = newTexts[*found];
        kept.push_back(std::move(note));
    }
    notes.notes = std::move(kept);
    SortNotes(notes.notes);
}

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

std::optional<std::size_t> LineOfName(const ListingNotes& notes, std::string_view name) {
    for (const LineNote& note : notes.notes)
        if (note.kind == NoteKind::Name && note.text == name) return note.line;
    return std::nullopt;
}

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
    if (kind != NoteKind::DataComment) byteInLine = 0;
    auto it = std::find_if(notes.notes.begin(), notes.notes.end(), [&](const LineNote& n) {
        return n.line == line && n.kind == kind && n.byteInLine == byteInLine;
    });
    std::string before = it != notes.notes.end() ? it->text : std::string();
    if (text.empty()) {
        if (it != notes.notes.end()) notes.notes.erase(it);
        return before;
    }
    if (it != notes.notes.end()) {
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

std::unordered_map<LabelKey, std::string> NamesOfLabels(const ListingNotes& notes, const SourceMap& map) {
    std::unordered_map<LabelKey, std::string> names;
    for (const LineNote& note : notes.notes)
        if (note.kind == NoteKind::Name && note.line < map.lines.size() && map.lines[note.line].definition != 0)
            names.emplace(map.lines[note.line].definition, note.text);
    return names;
}

std::string MarginText(const ListingNotes& notes, const SourceMap& map,
                       const std::unordered_map<LabelKey, std::string>& labelNames, std::size_t line) {
    std::string text;
    if (const LineNote* name = NoteOnLine(notes, line, NoteKind::Name)) text = name->text;
    if (line < map.lines.size() && map.lines[line].reference != 0) {
        if (auto it = labelNames.find(map.lines[line].reference); it != labelNames.end()) {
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
    const std::vector<std::uint64_t> offsets = LineOffsets(map);
    const GameMap game = MapGame(image);
    std::vector<UnplacedNote> unplaced = notes.unplaced;
    for (const LineNote& note : notes.notes) {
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
    for (const UnplacedNote& note : unplaced) file.notes.push_back(note.record);
    return file;
}

}  // namespace tessaly
