// The notes file beside a game or listing (FILE.notes): names and comments a
// modder keeps about a game's code and data, outside the listing, so that no
// listing byte ever changes for them and a listing made again finds them.
//
// A UTF-8 text, one record a line (LF; CRs at a line's end are taken away,
// empty lines skipped, a byte order mark at the start passed over), written
// sorted by place so that two versions diff well. The format is described in
// docs/notes-format.md:
//
//   tessaly-notes 1
//   base 24576 1A2B3C4D demo.rkp
//   name 01A0 2C00 CF00 1FFE DrawSprite
//   comment 01A0 2C00 CF00 1FFE loads the sprite table
//   data data segment 3 +0040 the font starts here
//   view Font data segment 3 +0040 8 1024 gray1
//
// A code record keeps its word address and the words at the address before
// it, at it and after it ("----" where there is none), so that it can be found
// again in another version of the game. A data record keeps its region (the
// names of RegionName) and the byte's offset inside it, so that it follows its
// region when the code grows. A view record keeps a named picture view
// (rkp/pixel_view) the same way: its first byte's region and offset, its
// width, height and format.
//
// Reading never trusts the file: a line that cannot be read is kept as it
// stands with its line number and the reason, and so is a record of a kind
// this version does not know; both are written back unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/bytes.h"
#include "rkp/game_map.h"
#include "rkp/pixel_view.h"

namespace tessaly {

inline constexpr std::string_view kNotesSuffix = ".notes";
inline constexpr std::string_view kNotesFirstLine = "tessaly-notes 1";
inline constexpr std::uint64_t kLargestNotesFile = 16u << 20;
inline constexpr std::size_t kLongestName = 64;
inline constexpr std::size_t kLongestComment = 1000;  // characters (code points)

// What the notes describe: the file's name (no folder), size and CRC32 (for a
// listing, of the game it compiles to).
struct NotesBase {
    std::string name;
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
    bool operator==(const NotesBase&) const = default;
};

enum class NoteKind : std::uint8_t { Name, Comment, DataComment };

// The words around a code note when it was written; -1 where there is none.
struct NoteWords {
    std::int32_t before = -1, at = -1, after = -1;
    bool operator==(const NoteWords&) const = default;
};

struct Note {
    NoteKind kind = NoteKind::Comment;
    std::uint32_t wordAddress = 0;             // Name, Comment
    NoteWords words;                           // Name, Comment
    RegionKind region = RegionKind::NoRegion;  // DataComment: one where IsNoteRegion
    int regionNumber = 0;
    std::uint64_t regionOffset = 0;  // DataComment: the byte's offset inside its region
    std::string text;                // the name, or the comment (UTF-8, one line)
    bool operator==(const Note&) const = default;
};

// A picture view kept under a name: the region holding its first byte and
// the offset inside it, so that it follows its region when the code grows.
struct NamedView {
    std::string name;                          // NameProblem and ViewNameProblem find nothing in it
    RegionKind region = RegionKind::NoRegion;  // one where IsNoteRegion
    int regionNumber = 0;
    std::uint64_t regionOffset = 0;
    int width = 0;  // 1 to kLargestViewSide
    int height = 0;
    ViewFormat format = ViewFormat::Rgb565Be;
    bool operator==(const NamedView&) const = default;
};

// A line kept as it stands: one that could not be read (reason says why), or
// a record of a kind this version does not know (reason empty). What the file
// lacks as a whole (its first line, a base line) is told as a KeptLine with
// line number 0 and no text, which writing leaves out.
struct KeptLine {
    std::size_t lineNumber = 0;  // from 1, in the file as read; 0: the file as a whole
    std::string text;
    std::string reason;
    bool operator==(const KeptLine&) const = default;
};

struct NotesFile {
    std::optional<NotesBase> base;
    std::vector<Note> notes;
    std::vector<NamedView> views;  // in the order of the file
    std::vector<KeptLine> kept;
};

// What a user is told about a kept line: "line 7: the name 'Draw' is already
// used for 01A0", or for a record of an unknown kind that it was kept.
std::string KeptLineMessage(const KeptLine& line);

// Why a name cannot be used, or empty: ASCII letters, digits, '_' and '.',
// 1 to 64 characters, starting with a letter or '_', never four hex digits.
std::string NameProblem(std::string_view name);
// Why a comment cannot be kept, or empty: valid UTF-8, not empty, no line
// break (also U+0085, U+2028, U+2029) or other control character but TAB, at
// most 1,000 characters.
std::string CommentProblem(std::string_view comment);
// Why a view cannot have this name beside the others, or empty: the rules of
// NameProblem, and since a view is exported as NAME.png beside icon.png and
// screen1.png to screen5.png, none of those names and none that another view
// has, in any letter case (some file systems do not tell them apart).
std::string ViewNameProblem(std::string_view name, const std::vector<NamedView>& others);

// The regions a data note may stand in: every region that holds data bytes
// (header, graphics and sound, icon, screen images, data segments).
bool IsNoteRegion(RegionKind kind);

// Reads a notes text. Lines that break a rule (a bad name, a second name for
// an address or a name used twice, a second comment on one place, a missing
// or second base line) are kept in `kept` with their reason; the first line
// must be kNotesFirstLine (another "tessaly-notes" line is kept as damaged; a
// file that begins with anything else is told so, and its first line is read
// as a record like the others). Notes come in the order of the file.
NotesFile ReadNotes(std::string_view text);

// The order WriteNotes puts notes in: code by word address, name before
// comment; then data by region in file order and offset.
bool NoteSortsBefore(const Note& a, const Note& b);

// The text of a notes file: the first line, the base, the notes sorted by
// place (code by word address, name before comment; then data by region in
// file order and offset), the views by region, offset and name, then the kept
// lines in their order. Texts are
// written as they stand: names and comments that pass NameProblem and
// CommentProblem read back the same.
std::string WriteNotes(const NotesFile& notes);

// FILE.notes for FILE.
std::string NotesPathFor(const std::string& path);

// Reads path; nullopt with a message when it cannot be read or is larger than
// kLargestNotesFile. A missing file is `missing` set and no message.
struct NotesReading {
    std::optional<NotesFile> notes;
    bool missing = false;
    std::string error;
};
NotesReading ReadNotesFile(const std::string& path);
// Atomic: a failure leaves the old file as it was.
bool WriteNotesFile(const std::string& path, const NotesFile& notes, std::string* error = nullptr);

// The base of a game's bytes under a name: its folder is taken away, and a
// control character becomes '?' so that the base stays one line. A listing
// that does not compile gets BaseOf(name, {}): size 0 and CRC 00000000, which
// no game has.
NotesBase BaseOf(std::string name, ByteView game);

// Where a named view stands in a game: the file offset of its region's start
// plus its offset inside it. Fails, saying why, when the game has no such
// region or the region ends at or before that offset.
bool PlaceNamedView(const GameMap& map, const NamedView& named, PixelView& view, std::string& why);
// The record of view under name: the region holding its first byte. Fails,
// saying why, when no region that may hold notes holds it (the code, the end
// mark, no region, past the end of the file).
bool RecordNamedView(const GameMap& map, const PixelView& view, std::string name, NamedView& named, std::string& why);

// Where each note stands in a game (for a listing, the game it compiles to).
struct NotePlace {
    bool placed = false;
    std::uint32_t wordAddress = 0;  // code notes
    std::uint64_t offset = 0;       // the byte's file offset (a code note: its word's first byte)
    bool moved = false;             // a code note found at another address than it records
    std::string why;  // not placed: why ("the word at 01A0 is 2C01, not 2C00; not found within 256 words")
};
struct NotesPlacement {
    bool baseDiffers = false;       // the game's size or CRC32 is not the base's (or there is no base)
    std::vector<NotePlace> places;  // one per notes.notes, in their order
};

// With the same base, every code note stands at its address (inside the
// code) and every data note in its region. With another base: a code note
// stands at its address when the word there is the one it was written on,
// else at the nearest address within 256 words where that word and both its
// neighbours stand (the lower address first on a tie; a neighbour recorded as
// "----" is not compared), else it is unplaced; a data note stands in its
// region when the region is long enough. A note that would share its address
// with another of its kind (two names, two comments), or a name that would
// then stand twice, is unplaced: a note found at its own address keeps it,
// and among moved notes the first in order wins.
NotesPlacement PlaceNotes(const NotesFile& notes, ByteView game);
inline constexpr std::uint32_t kNoteSearchWords = 256;

// The record of a code note written at an address of a game now: the words
// around it read from the game's code.
NoteWords WordsAround(ByteView game, std::uint32_t wordAddress);

}  // namespace tessaly
