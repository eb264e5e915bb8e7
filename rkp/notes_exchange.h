// Notes to and from the files other tools keep labels in: `sym` (lines
// "00:WWWW Name", names only), `mlb` (lines "P:OFFSET:Name:Comment", the file
// offset in upper-case hex) and `csv` (a header line
// "word_address,file_offset,name,comment", then one row per place, quoted as
// RFC 4180 has it). An import merges into notes already kept, refusing what
// would break their rules line by line and taking the rest.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rkp/notes_file.h"

namespace tessaly {

enum class NotesExchangeFormat { Sym, Mlb, Csv };

// "sym", "mlb", "csv" (any letter case), or nullopt.
std::optional<NotesExchangeFormat> ExchangeFormatNamed(std::string_view name);
// The format a file's extension names, or nullopt.
std::optional<NotesExchangeFormat> ExchangeFormatOfPath(std::string_view path);

// The placed notes of a game in a format (unplaced ones have no address and
// are left out; the caller says how many). sym holds only names; mlb and csv
// a name and a comment a place, data comments with their file offset (csv:
// an empty word_address).
std::string ExportNotes(const NotesFile& notes, const NotesPlacement& placement, NotesExchangeFormat format);

struct RefusedImportLine {
    std::size_t lineNumber = 0;  // from 1
    std::string reason;
};
struct ImportOutcome {
    std::size_t taken = 0;  // records added or replaced (the same name again counts as taken)
    std::vector<RefusedImportLine> refused;
};

// Merges a source text into notes already placed in game (PlaceNotes of
// notes over game). Refused, each with its line number and reason: a line
// that cannot be read, a bad name or comment, a name for an address outside
// the code, a second different name for an address, a used name for another
// address. The same name for the same address again is no conflict; a
// comment for a place that has one replaces it. New code records keep the
// words of game around their address; data comments need a file offset in a
// region IsNoteRegion allows.
ImportOutcome ImportNotes(NotesFile& notes, ByteView game, std::string_view source, NotesExchangeFormat format);

}  // namespace tessaly
