#include "rkp/notes_exchange.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>

#include "io/hex_digits.h"
#include "io/text_format.h"

namespace tessaly {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kCsvColumns[] = {"word_address", "file_offset", "name", "comment"};

std::uint64_t OffsetOfWord(std::uint32_t wordAddress) { return kHeaderSize + 2ull * wordAddress; }

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Hexadecimal digits only, at most maxDigits of them, so that the value
// cannot overflow and a stray letter is never taken for the end of a number.
std::optional<std::uint64_t> HexNumber(std::string_view text, std::size_t maxDigits) {
    if (text.empty() || text.size() > maxDigits) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (!IsHexDigit(c)) return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(HexValue(c));
    }
    return value;
}

std::optional<std::uint64_t> DecimalNumber(std::string_view text) {
    if (text.empty() || text.size() > 19) return std::nullopt;  // 19 digits always fit 64 bits
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

std::string WordText(std::uint32_t wordAddress) { return Format("%04X", wordAddress); }
std::string OffsetText(std::uint64_t offset) { return Format("%04llX", static_cast<unsigned long long>(offset)); }

// ---------------------------------------------------------------- export

// Everything the formats write about one place: a code word, or a data byte.
struct ExportRow {
    bool code = false;
    std::uint32_t wordAddress = 0;
    const std::string* name = nullptr;
    const std::string* comment = nullptr;
};

// The placed notes by file offset: code words before data, as in the file.
std::map<std::uint64_t, ExportRow> RowsByOffset(const NotesFile& notes, const NotesPlacement& placement) {
    std::map<std::uint64_t, ExportRow> rows;
    for (std::size_t i = 0; i < notes.notes.size() && i < placement.places.size(); ++i) {
        const Note& note = notes.notes[i];
        const NotePlace& place = placement.places[i];
        if (!place.placed) continue;
        ExportRow& row = rows[place.offset];
        row.code = note.kind != NoteKind::DataComment;
        row.wordAddress = place.wordAddress;
        (note.kind == NoteKind::Name ? row.name : row.comment) = &note.text;
    }
    return rows;
}

// RFC 4180: a field holding a comma, a quote, CR or LF is quoted, its quotes doubled.
std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// ---------------------------------------------------------------- reading

// A place a line names, and what it says about it.
struct Entry {
    bool code = false;
    std::uint32_t wordAddress = 0;
    std::uint64_t offset = 0;  // the byte's file offset (code: its word's first byte)
    MapRegion region;          // data: the region holding the byte
    std::optional<std::string> name, comment;
};

// What the game offers a line: its map and the length of its code in words.
struct GameShape {
    GameMap map;
    std::uint64_t codeWords = 0;
};

GameShape ShapeOf(ByteView game) {
    GameShape shape{MapGame(game), 0};
    if (const auto code = FindRegion(shape.map, RegionKind::Code)) shape.codeWords = code->length / 2;
    return shape;
}

std::string CodePlace(const GameShape& shape, std::uint64_t wordAddress, Entry& entry) {
    if (wordAddress >= shape.codeWords)
        return Format("word address %04llX lies outside the code (%llu words)",
                      static_cast<unsigned long long>(wordAddress), static_cast<unsigned long long>(shape.codeWords));
    entry.code = true;
    entry.wordAddress = static_cast<std::uint32_t>(wordAddress);
    entry.offset = OffsetOfWord(entry.wordAddress);
    return {};
}

// The place a file offset names: a code word when it is a word's first byte
// in the code, else a byte of a region that keeps data comments.
std::string OffsetPlace(const GameShape& shape, std::uint64_t offset, Entry& entry) {
    const std::optional<MapRegion> region = RegionAt(shape.map, offset);
    if (!region)
        return Format("offset %s lies past the end of the file (%llu bytes)", OffsetText(offset).c_str(),
                      static_cast<unsigned long long>(shape.map.fileSize));
    if (region->kind == RegionKind::Code) {
        if ((offset - kHeaderSize) % 2 != 0)
            return Format("offset %s is the second byte of code word %s", OffsetText(offset).c_str(),
                          WordText(static_cast<std::uint32_t>((offset - kHeaderSize) / 2)).c_str());
        return CodePlace(shape, (offset - kHeaderSize) / 2, entry);
    }
    if (!IsNoteRegion(region->kind))
        return Format("offset %s lies in the %s, which keeps no notes", OffsetText(offset).c_str(),
                      RegionName(*region).c_str());
    entry.code = false;
    entry.offset = offset;
    entry.region = *region;
    return {};
}

// Checks a line's name and comment by themselves; the notes are not asked yet.
std::string TextProblem(const Entry& entry) {
    if (!entry.name && !entry.comment) return "neither a name nor a comment";
    if (entry.name) {
        if (!entry.code)
            return Format("the name %s is for offset %s in the %s; names stand on code words only", entry.name->c_str(),
                          OffsetText(entry.offset).c_str(), RegionName(entry.region).c_str());
        if (std::string problem = NameProblem(*entry.name); !problem.empty()) return problem;
    }
    if (entry.comment)
        if (std::string problem = CommentProblem(*entry.comment); !problem.empty()) return problem;
    return {};
}

// "00:WWWW Name": any two-digit bank, the word address, blanks, the name.
std::string ReadSymLine(std::string_view line, const GameShape& shape, Entry& entry) {
    constexpr std::string_view kShape = "a line reads BB:WWWW NAME";
    if (line.size() < 3 || !IsHexDigit(line[0]) || !IsHexDigit(line[1]) || line[2] != ':')
        return std::string("no bank before the colon: ") + std::string(kShape);
    line.remove_prefix(3);
    const std::size_t blank = line.find_first_of(" \t");
    if (blank == std::string_view::npos) return std::string("no name after the word address: ") + std::string(kShape);
    const auto address = HexNumber(line.substr(0, blank), 8);
    if (!address) return "the word address \"" + std::string(line.substr(0, blank)) + "\" is not hexadecimal";
    entry.name = std::string(TrimBlanks(line.substr(blank)));
    return CodePlace(shape, *address, entry);
}

// "P:OFFSET:Name:Comment"; the comment is the rest of the line and may hold colons.
std::string ReadMlbLine(std::string_view line, const GameShape& shape, Entry& entry) {
    if (line[0] != 'P')
        return "a line of kind \"" + std::string(1, line[0]) + "\": only P lines (offsets into the game file) are read";
    const std::size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first != 1 || second == std::string_view::npos) return "a line reads P:OFFSET:NAME:COMMENT";
    const std::string_view offsetText = line.substr(2, second - 2);
    const auto offset = HexNumber(offsetText, 16);
    if (!offset) return "the offset \"" + std::string(offsetText) + "\" is not hexadecimal";
    const std::size_t third = line.find(':', second + 1);
    const std::string_view name =
        line.substr(second + 1, third == std::string_view::npos ? line.npos : third - second - 1);
    const std::string_view comment = third == std::string_view::npos ? std::string_view{} : line.substr(third + 1);
    if (!name.empty()) entry.name = std::string(name);
    if (!comment.empty()) entry.comment = std::string(comment);
    return OffsetPlace(shape, *offset, entry);
}

// One record of an RFC 4180 text: its fields, the line it starts on, and
// what is wrong with it.
struct CsvRecord {
    std::size_t lineNumber = 0;
    std::vector<std::string> fields;
    std::string problem;
};

// Reads the records of a text one by one (LF or CR LF between them). A
// record that breaks the format is handed on with its problem, and reading
// goes on at the next line.
template <typename Visit>
void ForEachCsvRecord(std::string_view text, Visit visit) {
    std::size_t at = 0, line = 1;
    auto endsRecord = [&](std::size_t i) {
        return i == text.size() || text[i] == '\n' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ||
               (text[i] == '\r' && i + 1 == text.size());
    };
    auto skipLineEnd = [&] {
        if (at < text.size() && text[at] == '\r') ++at;
        if (at < text.size() && text[at] == '\n') {
            ++at;
            ++line;
        }
    };
    auto skipRestOfLine = [&] {
        const std::size_t lf = text.find('\n', at);
        at = lf == std::string_view::npos ? text.size() : lf;
        skipLineEnd();
    };
    while (at < text.size()) {
        CsvRecord record;
        record.lineNumber = line;
        bool lineBreakInField = false;
        for (;;) {
            std::string field;
            if (text[at] == '"') {
                ++at;
                bool closed = false;
                while (at < text.size()) {
                    const char c = text[at++];
                    if (c == '"') {
                        if (at < text.size() && text[at] == '"') {
                            field += '"';
                            ++at;
                            continue;
                        }
                        closed = true;
                        break;
                    }
                    if (c == '\n') ++line;
                    if (c == '\n' || c == '\r') lineBreakInField = true;
                    field += c;
                }
                if (!closed) {
                    record.problem = Format("the quote that opens field %zu is never closed (the text ends first)",
                                            record.fields.size() + 1);
                    break;
                }
                if (at < text.size() && text[at] != ',' && !endsRecord(at)) {
                    record.problem =
                        Format("field %zu goes on after its closing quote (a quote inside a quoted field is doubled)",
                               record.fields.size() + 1);
                    skipRestOfLine();
                    break;
                }
            } else {
                while (!endsRecord(at) && text[at] != ',' && text[at] != '"') field += text[at++];
                if (!endsRecord(at) && text[at] == '"') {
                    record.problem = Format("field %zu holds a quote but does not start with one (quote the field)",
                                            record.fields.size() + 1);
                    skipRestOfLine();
                    break;
                }
            }
            record.fields.push_back(std::move(field));
            if (at < text.size() && text[at] == ',') {
                ++at;
                if (at == text.size()) record.fields.emplace_back();  // a comma last in the text
                if (at < text.size()) continue;
            }
            skipLineEnd();
            break;
        }
        if (record.problem.empty() && lineBreakInField)
            record.problem = "a field holds a line break: names and comments are one line each";
        visit(record);
    }
}

bool IsEmptyRecord(const CsvRecord& record) {
    return record.problem.empty() && record.fields.size() == 1 && record.fields[0].empty();
}

bool IsCsvHeader(const CsvRecord& record) {
    if (!record.problem.empty() || record.fields.size() != std::size(kCsvColumns)) return false;
    for (std::size_t i = 0; i < record.fields.size(); ++i)
        if (Lower(TrimBlanks(record.fields[i])) != kCsvColumns[i]) return false;
    return true;
}

// word_address (hex), file_offset (decimal), name, comment. A row with a
// word address stands on that word, and a file offset beside it must be the
// word's; without one, the file offset names the place.
std::string ReadCsvRow(const CsvRecord& record, const GameShape& shape, Entry& entry) {
    if (!record.problem.empty()) return record.problem;
    if (record.fields.size() != std::size(kCsvColumns))
        return Format("%zu fields; a row holds word_address, file_offset, name and comment", record.fields.size());
    const std::string_view addressText = TrimBlanks(record.fields[0]), offsetText = TrimBlanks(record.fields[1]);
    std::optional<std::uint64_t> offset;
    if (!offsetText.empty() && !(offset = DecimalNumber(offsetText)))
        return "the file offset \"" + std::string(offsetText) + "\" is not a decimal number";
    if (!record.fields[2].empty()) entry.name = record.fields[2];
    if (!record.fields[3].empty()) entry.comment = record.fields[3];
    if (addressText.empty()) {
        if (!offset) return "neither a word address nor a file offset";
        return OffsetPlace(shape, *offset, entry);
    }
    const auto address = HexNumber(addressText, 8);
    if (!address) return "the word address \"" + std::string(addressText) + "\" is not hexadecimal";
    if (std::string problem = CodePlace(shape, *address, entry); !problem.empty()) return problem;
    if (offset && *offset != entry.offset)
        return Format("file offset %llu is not that of word %s (%llu)", static_cast<unsigned long long>(*offset),
                      WordText(entry.wordAddress).c_str(), static_cast<unsigned long long>(entry.offset));
    return {};
}

// ---------------------------------------------------------------- merging

// Where the notes stand in the game, kept up to date as lines are taken,
// so that each line is checked against the notes and the lines before it.
// A record keeps the address it was written for; a note that stands
// elsewhere now (or nowhere) still holds that address in the file, where a
// second record for it would be damaged on the next reading.
struct NotesIndex {
    std::map<std::uint32_t, std::size_t> nameAt, commentAt;                      // placed word address -> note
    std::map<std::uint64_t, std::size_t> dataAt;                                 // placed file offset -> note
    std::unordered_map<std::string, std::size_t> names;                          // every name, placed or not -> note
    std::map<std::uint32_t, std::size_t> nameRecordedAway, commentRecordedAway;  // recorded, standing elsewhere
    std::map<std::tuple<RegionKind, int, std::uint64_t>, std::size_t> dataRecordedAway;
};

NotesIndex IndexNotes(const NotesFile& notes, const NotesPlacement& placement) {
    NotesIndex index;
    for (std::size_t i = 0; i < notes.notes.size(); ++i) {
        const Note& note = notes.notes[i];
        const NotePlace place = i < placement.places.size() ? placement.places[i] : NotePlace{};
        if (note.kind == NoteKind::Name) index.names.emplace(note.text, i);
        if (note.kind == NoteKind::DataComment) {
            if (place.placed) index.dataAt.emplace(place.offset, i);
            else index.dataRecordedAway.emplace(std::tuple{note.region, note.regionNumber, note.regionOffset}, i);
            continue;
        }
        auto& at = note.kind == NoteKind::Name ? index.nameAt : index.commentAt;
        auto& away = note.kind == NoteKind::Name ? index.nameRecordedAway : index.commentRecordedAway;
        if (place.placed) at.emplace(place.wordAddress, i);
        if (!place.placed || place.wordAddress != note.wordAddress) away.emplace(note.wordAddress, i);
    }
    return index;
}

std::string WhereNow(const NotesPlacement& placement, std::size_t note) {
    const NotePlace& place = placement.places[note];
    return place.placed ? "stands at word " + WordText(place.wordAddress) : "stands nowhere in this game";
}

std::string RecordedAwayProblem(const char* kind, const NotesFile& notes, const NotesPlacement& placement,
                                std::size_t note) {
    return Format("the notes keep a %s recorded for word %s (\"%s\") that %s", kind,
                  WordText(notes.notes[note].wordAddress).c_str(), notes.notes[note].text.c_str(),
                  WhereNow(placement, note).c_str());
}

// Why the notes cannot take the line, or empty.
std::string MergeProblem(const Entry& entry, const NotesFile& notes, const NotesPlacement& placement,
                         const NotesIndex& index) {
    if (entry.name) {
        const auto at = index.nameAt.find(entry.wordAddress);
        if (at != index.nameAt.end()) {
            if (notes.notes[at->second].text != *entry.name)
                return Format("word %s already has the name %s", WordText(entry.wordAddress).c_str(),
                              notes.notes[at->second].text.c_str());
        } else {
            if (const auto used = index.names.find(*entry.name); used != index.names.end())
                return "the name " + *entry.name + " is already used: it " + WhereNow(placement, used->second);
            if (const auto away = index.nameRecordedAway.find(entry.wordAddress); away != index.nameRecordedAway.end())
                return RecordedAwayProblem("name", notes, placement, away->second);
        }
    }
    if (entry.comment && entry.code && !index.commentAt.contains(entry.wordAddress))
        if (const auto away = index.commentRecordedAway.find(entry.wordAddress);
            away != index.commentRecordedAway.end())
            return RecordedAwayProblem("comment", notes, placement, away->second);
    if (entry.comment && !entry.code && !index.dataAt.contains(entry.offset)) {
        const auto key = std::tuple{entry.region.kind, entry.region.number, entry.offset - entry.region.offset};
        if (index.dataRecordedAway.contains(key))
            return "the notes keep a data comment recorded for this byte, which this game does not place";
    }
    return {};
}

// A new code record keeps the words around its address in this game, so
// that it is found again when the game changes.
Note CodeNote(NoteKind kind, ByteView game, std::uint32_t wordAddress, const std::string& text) {
    Note note;
    note.kind = kind;
    note.wordAddress = wordAddress;
    note.words = WordsAround(game, wordAddress);
    note.text = text;
    return note;
}

// Adds a note that stands at its own place.
std::size_t Put(NotesFile& notes, NotesPlacement& placement, const Note& note, std::uint64_t offset) {
    notes.notes.push_back(note);
    const Note& added = notes.notes.back();
    placement.places.push_back({true, added.wordAddress, offset, false, {}});
    return notes.notes.size() - 1;
}

// Takes a line the checks let through; returns the records added or replaced.
std::size_t Merge(const Entry& entry, ByteView game, NotesFile& notes, NotesPlacement& placement, NotesIndex& index) {
    std::size_t taken = 0;
    if (entry.name) {
        ++taken;
        if (!index.nameAt.contains(entry.wordAddress)) {
            const std::size_t i =
                Put(notes, placement, CodeNote(NoteKind::Name, game, entry.wordAddress, *entry.name), entry.offset);
            index.nameAt.emplace(entry.wordAddress, i);
            index.names.emplace(*entry.name, i);
        }
    }
    if (entry.comment) {
        ++taken;
        const auto found = entry.code ? index.commentAt.find(entry.wordAddress) : index.commentAt.end();
        const auto foundData = entry.code ? index.dataAt.end() : index.dataAt.find(entry.offset);
        if (found != index.commentAt.end()) {
            notes.notes[found->second].text = *entry.comment;
        } else if (foundData != index.dataAt.end()) {
            notes.notes[foundData->second].text = *entry.comment;
        } else if (entry.code) {
            const Note note = CodeNote(NoteKind::Comment, game, entry.wordAddress, *entry.comment);
            index.commentAt.emplace(entry.wordAddress, Put(notes, placement, note, entry.offset));
        } else {
            Note note;
            note.kind = NoteKind::DataComment;
            note.region = entry.region.kind;
            note.regionNumber = entry.region.number;
            note.regionOffset = entry.offset - entry.region.offset;
            note.text = *entry.comment;
            index.dataAt.emplace(entry.offset, Put(notes, placement, note, entry.offset));
        }
    }
    return taken;
}

}  // namespace

std::optional<NotesExchangeFormat> ExchangeFormatNamed(std::string_view name) {
    const std::string lower = Lower(name);
    if (lower == "sym") return NotesExchangeFormat::Sym;
    if (lower == "mlb") return NotesExchangeFormat::Mlb;
    if (lower == "csv") return NotesExchangeFormat::Csv;
    return std::nullopt;
}

std::optional<NotesExchangeFormat> ExchangeFormatOfPath(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return ExchangeFormatNamed(name.substr(dot + 1));
}

// The offsets of mlb are written with at least four digits, so that the code
// (from 00A0) lines up; larger files simply take more.
std::string ExportNotes(const NotesFile& notes, const NotesPlacement& placement, NotesExchangeFormat format) {
    std::string out;
    if (format == NotesExchangeFormat::Csv) out += "word_address,file_offset,name,comment\r\n";
    for (const auto& [offset, row] : RowsByOffset(notes, placement)) {
        const std::string name = row.name ? *row.name : std::string();
        switch (format) {
            case NotesExchangeFormat::Sym:
                if (row.name) out += "00:" + WordText(row.wordAddress) + " " + name + "\n";
                break;
            case NotesExchangeFormat::Mlb:
                out += "P:" + OffsetText(offset) + ":" + name;
                if (row.comment) out += ":" + *row.comment;
                out += "\n";
                break;
            case NotesExchangeFormat::Csv:
                out += (row.code ? WordText(row.wordAddress) : std::string()) + "," + std::to_string(offset) + "," +
                       CsvField(name) + "," + CsvField(row.comment ? *row.comment : std::string()) + "\r\n";
                break;
        }
    }
    return out;
}

ImportOutcome ImportNotes(NotesFile& notes, ByteView game, std::string_view source, NotesExchangeFormat format) {
    ImportOutcome outcome;
    if (source.starts_with(kByteOrderMark)) source.remove_prefix(kByteOrderMark.size());
    const GameShape shape = ShapeOf(game);
    NotesPlacement placement = PlaceNotes(notes, game);
    NotesIndex index = IndexNotes(notes, placement);

    // Each line is checked whole before any of it is taken: a line's name and
    // comment go in together or not at all.
    auto take = [&](std::size_t lineNumber, auto read) {
        Entry entry;
        std::string problem = read(entry);
        if (problem.empty()) problem = TextProblem(entry);
        if (problem.empty()) problem = MergeProblem(entry, notes, placement, index);
        if (!problem.empty()) {
            outcome.refused.push_back({lineNumber, std::move(problem)});
            return;
        }
        outcome.taken += Merge(entry, game, notes, placement, index);
    };

    if (format == NotesExchangeFormat::Csv) {
        bool headerSeen = false, stopped = false;
        ForEachCsvRecord(source, [&](const CsvRecord& record) {
            if (stopped || IsEmptyRecord(record)) return;
            if (!headerSeen) {
                headerSeen = true;
                if (IsCsvHeader(record)) return;
                // Without the header the columns cannot be trusted to mean what they say.
                outcome.refused.push_back(
                    {record.lineNumber,
                     "the first line is not the header word_address,file_offset,name,comment; nothing is read"});
                stopped = true;
                return;
            }
            take(record.lineNumber, [&](Entry& entry) { return ReadCsvRow(record, shape, entry); });
        });
        return outcome;
    }

    std::size_t lineNumber = 0;
    for (std::size_t at = 0; at <= source.size();) {
        const std::size_t lf = std::min(source.find('\n', at), source.size());
        std::string_view line = source.substr(at, lf - at);
        at = lf + 1;
        ++lineNumber;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (TrimBlanks(line).empty()) continue;
        if (format == NotesExchangeFormat::Sym) {
            line = TrimBlanks(line);
            if (line.front() == ';' || line.front() == '[') continue;
            take(lineNumber, [&](Entry& entry) { return ReadSymLine(line, shape, entry); });
        } else {
            take(lineNumber, [&](Entry& entry) { return ReadMlbLine(line, shape, entry); });
        }
    }
    return outcome;
}

}  // namespace tessaly
