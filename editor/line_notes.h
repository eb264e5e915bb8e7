// The notes of the editor's text: each name and comment of the notes file
// tied to the line it stands on, so that it moves with its line while the
// text is edited and gets the line's address as compiled when it is saved.
// A note whose line is gone, or that could not be placed when the file was
// opened, is kept as unplaced with its record: nothing is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "editor/source_map.h"
#include "rkp/notes_file.h"

namespace tessaly {

struct LineNote {
    std::size_t line = 0;  // 0-based, in the text as it stands
    NoteKind kind = NoteKind::Comment;
    std::string text;
    std::uint32_t byteInLine = 0;  // a data comment: its byte, counted from the line's first
    std::string lineText;          // the line when last seen, to find it again after lines split or join
    Note record;                   // as last read or saved: what an unplaced note keeps
};

struct UnplacedNote {
    Note record;
    std::string why;
    // A note whose line an edit removed: as it stood there, so that the line
    // coming back (an undo, a paste of the cut line) takes it back.
    std::optional<LineNote> removedFrom;
};

struct ListingNotes {
    std::vector<LineNote> notes;  // by line, then kind
    std::vector<UnplacedNote> unplaced;
    std::vector<KeptLine> kept;    // damaged lines and unknown records, written back as they stand
    std::vector<NamedView> views;  // tied to regions, not lines: written back as read
    std::optional<NotesBase> base;
};

// The lines' offsets: entry i is line i's first byte as compile places it,
// one more entry for the end.
std::vector<std::uint64_t> LineOffsets(const SourceMap& map);

// Where each line of the text stands in the file and what it holds.
struct LineTable {
    std::vector<std::uint64_t> offsets;  // as LineOffsets
    std::vector<LineKind> kinds;
};
LineTable LineTableOf(const SourceMap& map);
// The listing of a game as it was just made, read from the offsets its lines
// print: exact until it is edited, and with no assembler pass over the lines,
// which a large game's opening cannot afford. Empty when a line does not read
// as a listing line (then the source map has to answer).
LineTable LineTableOfListing(std::string_view text, std::uint64_t fileSize);
// The line holding the byte at offset (a line adding bytes), or none.
std::optional<std::size_t> LineOfOffset(const LineTable& table, std::uint64_t offset);

// What a listing line prints of itself: its first byte's offset, and whether
// it is a data line or a code line. None for a line that is neither.
struct PrintedPlace {
    std::uint64_t offset = 0;
    LineKind kind = LineKind::Word;
};
std::optional<PrintedPlace> ReadPrintedPlace(std::string_view line);

// The line holding a byte, with its first byte's offset and its kind.
struct LineHit {
    std::size_t line = 0;
    std::uint64_t lineOffset = 0;
    LineKind kind = LineKind::Other;
};
using LineFinder = std::function<std::optional<LineHit>(std::uint64_t offset)>;
LineFinder FinderOf(const LineTable& table);  // the table must outlive the finder

// Ties the placed notes to the text's lines; notes the text has no line for
// join the unplaced ones. lineText reads a line of the text.
ListingNotes TieNotes(const NotesFile& file, const NotesPlacement& placement, const LineFinder& findLine,
                      const std::function<std::string(std::size_t)>& lineText);

// Lines first .. first + removed - 1 became lines first .. first + added - 1:
// notes below move with their lines; a note in the changed lines stays with
// its line's text where that is still there, on its place when the lines
// were changed one for one or more were added, and is unplaced when its line
// was removed; a line that comes back with the same text (an undo, a cut
// line pasted elsewhere) takes its notes back. True when a name was among the
// notes that moved.
bool FollowLineChange(ListingNotes& notes, std::size_t first, std::size_t removed, std::size_t added,
                      const std::function<std::string(std::size_t)>& lineText);

// The note of a kind on a line (a data comment: on that byte of it).
const LineNote* NoteOnLine(const ListingNotes& notes, std::size_t line, NoteKind kind, std::uint32_t byteInLine = 0);
// Every note on a line, in their order.
std::vector<const LineNote*> NotesOnLine(const ListingNotes& notes, std::size_t line);
// The line a name stands on (letter case as written), placed notes only.
std::optional<std::size_t> LineOfName(const ListingNotes& notes, std::string_view name);

// Why a line cannot take a name or comment, or empty: a name must suit
// NameProblem, not be used by another line or an unplaced note, and stand on
// an instruction word; a comment must suit CommentProblem and stand on a
// word or data line.
std::string NameRefusal(const ListingNotes& notes, const SourceMap& map, std::size_t line, std::string_view name);
std::string CommentRefusal(const SourceMap& map, std::size_t line, std::string_view comment);

// Sets (or with an empty text, removes) the note of a kind on a line; the
// record is made from the map and, for a data comment, the regions of the
// game the text compiles to (ListingMap). Returns the text it had before
// (empty: none).
std::string SetLineNote(ListingNotes& notes, const SourceMap& map, const GameMap& regions, std::size_t line,
                        NoteKind kind, std::uint32_t byteInLine, std::string_view text,
                        const std::function<std::string(std::size_t)>& lineText);

// The names of labels: each named line's "L:" label, for the branches that
// refer to it.
std::unordered_map<LabelKey, std::string> NamesOfLabels(const ListingNotes& notes, const SourceMap& map);

// What the margin shows beside a line: its own name, then "→ Name" for a
// branch (reference: the line's "LB:" name, 0 for none) to a named label.
// Empty when neither.
std::string MarginText(const ListingNotes& notes, std::size_t line, LabelKey reference,
                       const std::unordered_map<LabelKey, std::string>& labelNames);

// The notes file for the text as it now compiles to image: code notes at
// their lines' word addresses with the words of image around them, data
// notes in their regions; notes whose line no longer holds a word (or a
// region's byte) keep their last record and are listed as unplaced.
NotesFile NotesForSave(const ListingNotes& notes, const SourceMap& map, ByteView image, NotesBase base);

}  // namespace tessaly
