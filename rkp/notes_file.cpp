/*
 * Reads, writes and applies a line-based text file of notes about a game file: names and comments
 * tied to code word addresses, comments tied to byte offsets within data regions, and named pixel
 * views. ReadNotes splits the text into lines, and ReadLine hands each record to ReadBase,
 * ReadCodeNote, ReadDataNote or ReadView by its first word. Each reader returns a problem text; a
 * line with a problem, or of an unknown kind, goes into `kept` with its text, so WriteNotes writes
 * it back after the sorted records. PlaceNotes first checks the recorded base size and CRC32
 * against the game. When they differ, it finds code notes again by the words recorded around them;
 * SettleCollisions then takes places away from notes that would share one.
 */
#include "rkp/notes_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "io/code_page.h"
#include "io/file_io.h"
#include "io/hex_digits.h"
#include "io/text_format.h"
#include "rkp/patch.h"
#include "rkp/rkp_format.h"

namespace tessaly {
namespace {

// The first word of the first line: a first line starting with it but not equal to kNotesFirstLine
// is reported as a format problem, and on any later line it is reported as out of place.
constexpr std::string_view kFirstWord = "tessaly-notes";
// ReadNotes drops this prefix from the start of the text before it splits lines, so it never
// becomes part of the first line.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// How much of a user's text a message quotes: enough to recognise it, never a
// whole damaged line of a megabyte.
constexpr std::size_t kQuotedBytes = 40;

// ---- UTF-8 -------------------------------------------------------------------

// The breaks Unicode says end a line: a comment holding one would not stay on
// its line in every editor that shows the file.
bool IsLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

// Covers C0 controls, DEL and C1 controls; TAB counts as one, and CommentProblem lets it through
// on its own.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// A piece of the user's text for a message: one line of valid UTF-8 whatever
// the text holds, cut after kQuotedBytes with "..." to say so.
std::string Quoted(std::string_view text) {
    // The quote marks are part of the result, so callers put it straight into a message.
    std::string shown = "'";
    for (std::size_t at = 0; at < text.size();) {
        // The limit is checked in bytes before each character, so a multibyte character is never
        // split; the quoted part may run a few bytes past kQuotedBytes.
        if (at >= kQuotedBytes) {
            shown += "...";
            break;
        }
        const CodePoint c = DecodeUtf8(text, at);
        // Invalid UTF-8 (length 0) and controls become '?'. An invalid byte moves on by one byte
        // so the loop always advances: "a\x01b" gives "'a?b'".
        if (c.length == 0 || IsControl(c.value)) {
            shown += '?';
            at += std::max<std::size_t>(c.length, 1);
        } else {
            shown.append(text.substr(at, c.length));
            at += c.length;
        }
    }
    return shown + "'";
}

// The character at text[at] for a message: "'-'", "a blank", "U+0009".
std::string CharacterShown(std::string_view text, std::size_t at) {
    // Blank is caught first, because quoted as "' '" it would be hard to read in a message.
    if (text[at] == ' ') return "a blank";
    const CodePoint c = DecodeUtf8(text, at);
    // A byte that starts no UTF-8 character is shown in hex, for example "the byte FFh".
    if (c.length == 0) return Format("the byte %02Xh", static_cast<unsigned char>(text[at]));
    if (IsControl(c.value)) return Format("U+%04X", static_cast<unsigned>(c.value));
    return "'" + std::string(text.substr(at, c.length)) + "'";
}

// ---- fields --------------------------------------------------------------------

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The length must match exactly: "00AB" passes with count 4, while "0AB" and "00ABC" fail.
bool IsHexDigits(std::string_view text, std::size_t count) {
    return text.size() == count && std::all_of(text.begin(), text.end(), IsHexDigit);
}

// Four digits at least: a value past FFFF is written whole, never cut.
std::string AddressText(std::uint32_t address) {
    // Values past FFFF keep all their digits, so 0x12345 gives "12345", while 0x1A gives "001A".
    if (address > 0xFFFF) return Format("%04X", address);
    std::string text(4, '0');
    WriteHexDigits(text.data(), address, 4);
    return text;
}

// A negative word means no word stood there (CodeWords::At gives -1); it is written as "----",
// which ReadCodeFields reads back as -1.
std::string WordText(std::int32_t word) { return word < 0 ? "----" : AddressText(static_cast<std::uint32_t>(word)); }

// For example 0x1F gives "+001F"; ReadRegionPlace reads the same form back.
std::string OffsetText(std::uint64_t offset) { return Format("+%04llX", static_cast<unsigned long long>(offset)); }

// The text up to the first blank or TAB: a record's kind.
std::string_view FirstWord(std::string_view line) { return line.substr(0, line.find_first_of(" \t")); }

// Takes the field up to the next blank off rest (all of rest when there is
// none); `ended` tells whether the blank was missing.
std::string_view TakeField(std::string_view& rest, bool& ended) {
    // Only one blank separates fields: with two blanks the next field comes out empty and fails
    // its own check.
    const std::size_t blank = rest.find(' ');
    ended = blank == std::string_view::npos;
    const std::string_view field = rest.substr(0, blank);
    // When no blank is found, rest becomes empty, so the caller can stop on `ended`.
    rest.remove_prefix(ended ? rest.size() : blank + 1);
    return field;
}

// One region a data note or named view may name, with its kind, its number (0 where the kind has
// only one) and its name as written in the file.
struct RegionNameRow {
    RegionKind kind;
    int number;
    std::string name;
};

// Every region a data note may name, in file order, as RegionName writes it.
const std::vector<RegionNameRow>& NoteRegionNames() {
    // Built once, on first use; ReadRegionPlace looks names up in it.
    static const std::vector<RegionNameRow> rows = [] {
        std::vector<RegionNameRow> out;
        for (RegionKind kind : {RegionKind::Header, RegionKind::GraphicsAndSound, RegionKind::Icon})
            out.push_back({kind, 0, RegionName(kind)});
        // Screen images 1 to 5 and data segments 1 to 14 are all the numbered names listed, so a
        // name outside them is not found by ReadRegionPlace.
        for (int n = 1; n <= 5; ++n)
            out.push_back({RegionKind::ScreenImage, n, RegionName(RegionKind::ScreenImage, n)});
        for (int n = 1; n <= 14; ++n)
            out.push_back({RegionKind::DataSegment, n, RegionName(RegionKind::DataSegment, n)});
        return out;
    }();
    return rows;
}

// The place of a data note as a data line writes it: the region name, a blank, then the offset
// such as "+0010".
std::string DataPlaceText(const Note& note) {
    return RegionName(note.region, note.regionNumber) + " " + OffsetText(note.regionOffset);
}

// ---- reading -------------------------------------------------------------------

// What has been read so far, and what the rules need to know of it.
struct NotesReader {
    // The notes read so far; ReadNotes returns it when the text ends.
    NotesFile file;
    bool firstLineSeen = false;
    bool baseLineSeen = false;  // a base line, good or damaged
    // nameAt and addressOfName together keep one name per address and one address per name while
    // reading, so the later of two clashing lines is kept as damaged.
    std::unordered_map<std::uint32_t, std::string> nameAt;
    std::unordered_map<std::string, std::uint32_t> addressOfName;
    // One comment per word address, and below it one data comment per region, number and offset;
    // only the keys are checked.
    std::unordered_set<std::uint32_t> commentAt;
    std::map<std::tuple<RegionKind, int, std::uint64_t>, bool> dataCommentAt;
};

// Called only when the first word is kFirstWord but the line differs from kNotesFirstLine.
// "tessaly-notes 2" gives format '2'. Because only one blank is dropped, "tessaly-notes  2" or
// "tessaly-notes" alone gets the general message.
std::string FirstLineProblem(std::string_view line) {
    std::string_view version = line.substr(std::min(line.size(), kFirstWord.size()));
    if (!version.empty() && version.front() == ' ') version.remove_prefix(1);
    if (!version.empty() && std::all_of(version.begin(), version.end(), IsDecimalDigit))
        return "the notes are in format " + Quoted(version) + "; this version reads format 1 only";
    return "the first line should read '" + std::string(kNotesFirstLine) + "'";
}

// Reads "SIZE CRC32 NAME" after "base ": decimal size, eight hex digits, then the rest of the line
// as the name, blanks included.
std::string ReadBase(NotesReader& r, std::string_view rest) {
    bool ended = false;
    const std::string_view sizeText = TakeField(rest, ended);
    if (sizeText.empty() || !std::all_of(sizeText.begin(), sizeText.end(), IsDecimalDigit))
        return "the size " + Quoted(sizeText) + " is not a decimal number";
    NotesBase base;
    for (char digit : sizeText) {
        const auto d = static_cast<std::uint64_t>(digit - '0');
        // Rejects a digit before it multiplies if size*10+d would pass UINT64_MAX:
        // 18446744073709551615 is read, and ...616 is too large.
        if (base.size > (UINT64_MAX - d) / 10) return "the size " + Quoted(sizeText) + " is too large";
        base.size = base.size * 10 + d;
    }
    if (ended) return "the line ends after the size; the CRC32 and the name follow it";
    const std::string_view crcText = TakeField(rest, ended);
    if (!IsHexDigits(crcText, 8)) return "the CRC32 " + Quoted(crcText) + " is not eight hex digits";
    base.crc32 = HexPrefixValue(crcText);
    // The name may be empty when nothing follows the CRC32.
    base.name = std::string(rest);
    // The duplicate check comes after parsing, so a damaged second base line reports its own
    // problem; the first good base line is the one kept.
    if (r.file.base) return "a second base line; the notes have theirs already";
    r.file.base = std::move(base);
    return {};
}

// "WWWW BBBB AAAA NNNN " at the start of rest, taken off it.
std::string ReadCodeFields(std::string_view& rest, Note& note) {
    // Index 0 is the note's own address, which has no "----" form and goes to note.wordAddress,
    // hence the null slot in words.
    static constexpr const char* kFieldNames[] = {"word address", "word before it", "word at it", "word after it"};
    std::int32_t* const words[] = {nullptr, &note.words.before, &note.words.at, &note.words.after};
    for (int i = 0; i < 4; ++i) {
        bool ended = false;
        const std::string_view field = TakeField(rest, ended);
        // "----" is accepted for the word at the address too; PlaceCodeNote then cannot search for
        // the note and leaves it unplaced.
        if (i > 0 && field == "----") {
            *words[i] = -1;
        } else if (!IsHexDigits(field, 4)) {
            return Format("the %s is %s; it should be four hex digits%s", kFieldNames[i], Quoted(field).c_str(),
                          i > 0 ? " or '----'" : "");
        } else if (i == 0) {
            note.wordAddress = HexPrefixValue(field);
        } else {
            *words[i] = static_cast<std::int32_t>(HexPrefixValue(field));
        }
        // Ending after the fourth word is a problem as well, because the name or comment must
        // follow it.
        if (ended) return Format("the line ends after the %s", kFieldNames[i]);
    }
    return {};
}

// Reads a name or comment line: the four code fields, then the text. A clashing line is rejected
// here, so the first line of a clash is the one kept.
std::string ReadCodeNote(NotesReader& r, NoteKind kind, std::string_view rest) {
    Note note;
    note.kind = kind;
    if (std::string problem = ReadCodeFields(rest, note); !problem.empty()) return problem;
    const std::string address = AddressText(note.wordAddress);
    if (kind == NoteKind::Name) {
        if (rest.empty()) return "no name after the words";
        if (std::string problem = NameProblem(rest); !problem.empty())
            return "the name " + Quoted(rest) + " cannot be used: " + problem;
        // The address is checked before the name, so a line clashing on both reports the address.
        if (auto had = r.nameAt.find(note.wordAddress); had != r.nameAt.end())
            return address + " already has the name " + Quoted(had->second);
        if (auto used = r.addressOfName.find(std::string(rest)); used != r.addressOfName.end())
            return "the name " + Quoted(rest) + Format(" is already used for %04X", used->second);
        r.nameAt.emplace(note.wordAddress, std::string(rest));
        r.addressOfName.emplace(std::string(rest), note.wordAddress);
    } else {
        if (std::string problem = CommentProblem(rest); !problem.empty())
            return "the comment cannot be kept: " + problem;
        if (!r.commentAt.insert(note.wordAddress).second) return address + " already has a comment";
    }
    note.text = std::string(rest);
    r.file.notes.push_back(std::move(note));
    return {};
}

// "REGION +OOOO" at the start of rest, taken off it with the blank after it
// (ended: no blank followed).
std::string ReadRegionPlace(std::string_view& rest, const char* records, RegionKind& region, int& number,
                            std::uint64_t& offset, bool& ended) {
    // The region ends at " +" rather than at the first blank, so a region name holding blanks is
    // still read whole.
    const std::size_t plus = rest.find(" +");
    if (plus == std::string_view::npos) return "no ' +' and offset after the region";
    const std::string_view regionText = rest.substr(0, plus);
    const auto& rows = NoteRegionNames();
    const auto row =
        std::find_if(rows.begin(), rows.end(), [&](const RegionNameRow& n) { return n.name == regionText; });
    if (row == rows.end()) {
        // Code and EndMark have names but hold no notes or views, so they get a message that says
        // so instead of "there is no region".
        for (RegionKind kind : {RegionKind::Code, RegionKind::EndMark})
            if (regionText == RegionName(kind)) return Format("the %s holds no %s", RegionName(kind).c_str(), records);
        return "there is no region " + Quoted(regionText);
    }
    region = row->kind;
    number = row->number;

    rest.remove_prefix(plus + 2);
    const std::string_view offsetText = TakeField(rest, ended);
    if (offsetText.empty() || !std::all_of(offsetText.begin(), offsetText.end(), IsHexDigit))
        return "the offset " + Quoted("+" + std::string(offsetText)) + " is not hex digits";
    offset = 0;
    for (char digit : offsetText) {
        // The top four bits are checked before each shift, so the value never overflows 64 bits.
        // Leading zeros cost nothing: "+00000000000000001" (17 digits) still reads as 1.
        if (offset >> 60 != 0) return "the offset " + Quoted("+" + std::string(offsetText)) + " is too large";
        offset = offset << 4 | static_cast<std::uint64_t>(HexValue(digit));
    }
    return {};
}

// Reads "REGION +OFFSET COMMENT" after "data ".
std::string ReadDataNote(NotesReader& r, std::string_view rest) {
    Note note;
    note.kind = NoteKind::DataComment;
    bool ended = false;
    if (std::string problem =
            ReadRegionPlace(rest, "data notes", note.region, note.regionNumber, note.regionOffset, ended);
        !problem.empty())
        return problem;
    if (ended) return "no comment after the offset";
    if (std::string problem = CommentProblem(rest); !problem.empty()) return "the comment cannot be kept: " + problem;
    // One comment per region, number and offset; a later line for the same place is kept as
    // damaged.
    if (!r.dataCommentAt.emplace(std::tuple(note.region, note.regionNumber, note.regionOffset), true).second)
        return DataPlaceText(note) + " already has a comment";
    note.text = std::string(rest);
    r.file.notes.push_back(std::move(note));
    return {};
}

// A view's width or height: 1 to kLargestViewSide in decimal digits.
std::string ReadViewSide(std::string_view text, const char* what, int& side) {
    // The message is built once and used for every failure below.
    const std::string problem =
        Format("the %s %s is not a number from 1 to %d", what, Quoted(text).c_str(), kLargestViewSide);
    // At most five digits, so std::stoi stays within int range before the range check.
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), IsDecimalDigit)) return problem;
    side = std::stoi(std::string(text));
    return side < 1 || side > kLargestViewSide ? problem : std::string();
}

// Reads "NAME REGION +OFFSET WIDTH HEIGHT FORMAT" after "view ". Each early end of the line gets a
// message naming what is missing.
std::string ReadView(NotesReader& r, std::string_view rest) {
    NamedView view;
    bool ended = false;
    const std::string_view name = TakeField(rest, ended);
    // The name is checked against the views read so far, so the later of two clashing names is the
    // one rejected.
    if (std::string problem = ViewNameProblem(name, r.file.views); !problem.empty())
        return "the view name " + Quoted(name) + " cannot be used: " + problem;
    if (ended) return "the line ends after the name; the region, offset, width, height and format follow it";
    view.name = std::string(name);
    if (std::string problem =
            ReadRegionPlace(rest, "named views", view.region, view.regionNumber, view.regionOffset, ended);
        !problem.empty())
        return problem;
    if (ended) return "the line ends after the offset; the width, height and format follow it";
    const std::string_view widthText = TakeField(rest, ended);
    if (std::string problem = ReadViewSide(widthText, "width", view.width); !problem.empty()) return problem;
    if (ended) return "the line ends after the width; the height and format follow it";
    const std::string_view heightText = TakeField(rest, ended);
    if (std::string problem = ReadViewSide(heightText, "height", view.height); !problem.empty()) return problem;
    if (ended) return "the line ends after the height; the format follows it";
    const std::string_view formatText = TakeField(rest, ended);
    const std::optional<ViewFormat> format = ViewFormatNamed(formatText);
    if (!format) return "the format " + Quoted(formatText) + " is none of " + ViewFormatNames();
    // The format must be the last field; anything after it rejects the whole line.
    if (!ended) return "something follows the format: " + Quoted(rest);
    view.format = *format;
    r.file.views.push_back(std::move(view));
    return {};
}

// Writes a view in the form ReadView reads back, field for field.
std::string ViewText(const NamedView& view) {
    return "view " + view.name + ' ' + RegionName(view.region, view.regionNumber) + ' ' +
           OffsetText(view.regionOffset) + ' ' + std::to_string(view.width) + ' ' + std::to_string(view.height) + ' ' +
           std::string(ViewFormatName(view.format));
}

// Reads one non-blank line. A problem is never thrown: it is put into kept with the line, to be
// reported and written back.
void ReadLine(NotesReader& r, std::string_view line, std::size_t lineNumber) {
    const std::string_view kind = FirstWord(line);
    if (!r.firstLineSeen) {
        r.firstLineSeen = true;
        // Only the exact first line is consumed without being kept.
        if (line == kNotesFirstLine) return;
        if (kind == kFirstWord) {
            // A first line of another form or format is kept with its line number, so it is
            // written back; the lines after it are still read.
            r.file.kept.push_back({lineNumber, std::string(line), FirstLineProblem(line)});
            return;
        }
        // Perhaps the first line was lost to an editor: the records are worth
        // more than the line that introduces them.
        r.file.kept.push_back({0, "", "the file does not begin with '" + std::string(kNotesFirstLine) + "'"});
    }
    std::string problem;
    // The text after the kind and its separator; when the line is only the kind, std::min makes it
    // empty instead of running past the end.
    const std::string_view rest = line.substr(std::min(line.size(), kind.size() + 1));
    // Set before parsing, so a damaged base line stops ReadNotes reporting that there is none.
    if (kind == "base") r.baseLineSeen = true;
    const bool known =
        kind == "base" || kind == "name" || kind == "comment" || kind == "data" || kind == "view" || kind == kFirstWord;
    // An empty kind means the line starts with a blank or TAB, since ReadNotes skips lines that
    // are nothing but blanks.
    if (kind.empty()) {
        problem = "a record begins at the start of its line";
    } else if (!known) {
        // Unknown kinds are kept with an empty reason, which KeptLineMessage reports as a kind
        // this version does not know; the text is written back unchanged.
        r.file.kept.push_back({lineNumber, std::string(line), {}});
        return;
    } else if (kind == kFirstWord) {
        problem = "'" + std::string(kFirstWord) + "' belongs on the first line only";
    } else if (line.size() == kind.size()) {
        problem = "nothing follows '" + std::string(kind) + "'";
    } else if (line[kind.size()] != ' ') {
        problem = "the fields are separated by one blank";
    } else if (kind == "base") {
        problem = ReadBase(r, rest);
    } else if (kind == "name") {
        problem = ReadCodeNote(r, NoteKind::Name, rest);
    } else if (kind == "comment") {
        problem = ReadCodeNote(r, NoteKind::Comment, rest);
    } else if (kind == "view") {
        problem = ReadView(r, rest);
    } else {
        problem = ReadDataNote(r, rest);
    }
    if (!problem.empty()) r.file.kept.push_back({lineNumber, std::string(line), std::move(problem)});
}

// ---- the game's code -----------------------------------------------------------

struct CodeWords {
    // When the game has no code region, the header-size offset and a count of 0 remain, so At
    // gives -1 for every address.
    ByteView game;
    std::uint64_t offset = kHeaderSize;
    std::uint64_t count = 0;
    std::int32_t At(std::uint64_t address) const {
        if (address >= count) return -1;
        const std::uint64_t at = offset + 2 * address;
        // Words are big-endian: bytes 12h 34h give 1234h.
        return game[at] << 8 | game[at + 1];
    }
};

// An odd last byte of the code region is not a word, since count is length/2.
CodeWords CodeOf(const GameMap& map, ByteView game) {
    CodeWords code{game};
    if (const auto region = FindRegion(map, RegionKind::Code)) {
        code.offset = region->offset;
        code.count = region->length / 2;
    }
    return code;
}

// Where the words recorded around a code note stand together. A neighbour
// recorded as "----" is not compared: the first word of the code must still
// be found when words are put in front of it.
bool WordsStandAt(const CodeWords& code, std::uint64_t address, const NoteWords& words) {
    // Every recorded word must match; a recorded word before cannot match at address 0, which has
    // none.
    if (code.At(address) != words.at) return false;
    if (words.before >= 0 && (address == 0 || code.At(address - 1) != words.before)) return false;
    return words.after < 0 || code.At(address + 1) == words.after;
}

// The byte offset in the game: with code at 0x100, address 3 gives 0x106.
NotePlace PlacedAt(const CodeWords& code, std::uint64_t address, bool moved) {
    NotePlace place;
    place.placed = true;
    place.wordAddress = static_cast<std::uint32_t>(address);
    place.offset = code.offset + 2 * address;
    place.moved = moved;
    return place;
}

NotePlace Unplaced(std::string why) {
    NotePlace place;
    place.why = std::move(why);
    return place;
}

// With the same base (size and CRC32) a note stands at its recorded address, unchecked. Otherwise
// it is looked for by its recorded words.
NotePlace PlaceCodeNote(const Note& note, const CodeWords& code, bool sameBase) {
    const std::uint64_t address = note.wordAddress;
    const auto pastTheEnd = [&] {
        return Format("%04X lies past the end of the code (%llu words)", note.wordAddress,
                      static_cast<unsigned long long>(code.count));
    };
    if (sameBase) return address < code.count ? PlacedAt(code, address, false) : Unplaced(pastTheEnd());
    // Without a recorded word at the address there is nothing to compare, so the note is not
    // placed.
    if (note.words.at < 0) return Unplaced(Format("the note records no word at %04X to find it by", note.wordAddress));
    // At its own address only the word itself is compared, so a note whose neighbours changed
    // still stands there unmoved.
    if (code.At(address) == note.words.at) return PlacedAt(code, address, false);
    // Most notes stand where they were written; only the others pay for the search.
    for (std::uint64_t distance = 1; distance <= kNoteSearchWords; ++distance) {
        // The distance <= address test keeps the unsigned address from wrapping below 0.
        if (distance <= address && WordsStandAt(code, address - distance, note.words))
            return PlacedAt(code, address - distance, true);
        if (WordsStandAt(code, address + distance, note.words)) return PlacedAt(code, address + distance, true);
    }
    // Past the end of the code the message says so instead of quoting a word, since At would give
    // -1 there.
    if (address >= code.count)
        return Unplaced(pastTheEnd() + Format("; %04X not found within %u words", note.words.at, kNoteSearchWords));
    return Unplaced(Format("the word at %04X is %04X, not %04X; not found within %u words", note.wordAddress,
                           code.At(address), note.words.at, kNoteSearchWords));
}

// Data notes are never searched for: they stand at their region's offset plus the note's offset,
// or are not placed.
NotePlace PlaceDataNote(const Note& note, const GameMap& map) {
    const std::string region = RegionName(note.region, note.regionNumber);
    if (!IsNoteRegion(note.region)) return Unplaced("the " + region + " holds no data notes");
    const auto found = FindRegion(map, note.region, note.regionNumber);
    if (!found) return Unplaced("the game has no " + region);
    if (note.regionOffset >= found->length)
        return Unplaced(
            Format("%s is %llu bytes long; ", region.c_str(), static_cast<unsigned long long>(found->length)) +
            OffsetText(note.regionOffset) + " lies past its end");
    NotePlace place;
    place.placed = true;
    place.offset = found->offset + note.regionOffset;
    return place;
}

// Takes places away from notes that would share them: first every note found
// at its own address, then the moved ones in order. Hashed rather than kept
// in tables by address, so that notes far out in a damaged game's code cost
// no more memory than the others.
void SettleCollisions(const std::vector<Note>& notes, std::vector<NotePlace>& places) {
    // Two passes: notes found at their own address claim places first, so they win over moved
    // notes; within a pass, earlier notes win.
    std::unordered_map<std::uint32_t, std::size_t> nameAt, commentAt;
    // Keys view the notes' own text, so they are valid while notes lives.
    std::unordered_map<std::string_view, std::uint32_t> addressOfName;
    std::unordered_set<std::uint64_t> dataCommentAt;
    nameAt.reserve(notes.size());
    commentAt.reserve(notes.size());
    addressOfName.reserve(notes.size());
    for (const bool movedPass : {false, true}) {
        for (std::size_t i = 0; i < notes.size(); ++i) {
            NotePlace& place = places[i];
            if (!place.placed || place.moved != movedPass) continue;
            const Note& note = notes[i];
            const auto where = [&] {
                return movedPass ? "found at " + AddressText(place.wordAddress) + ", which"
                                 : AddressText(place.wordAddress);
            };
            std::string why;
            if (note.kind == NoteKind::Name) {
                // A rejected name does not claim its text, because addressOfName is filled only
                // when the address is free.
                if (const auto had = nameAt.find(place.wordAddress); had != nameAt.end()) {
                    why = where() + " has the name " + Quoted(notes[had->second].text) + " already";
                } else if (const auto [used, isNew] = addressOfName.emplace(note.text, place.wordAddress); !isNew) {
                    why = "the name " + Quoted(note.text) + " already stands at " + AddressText(used->second);
                } else {
                    nameAt.emplace(place.wordAddress, i);
                }
            } else if (note.kind == NoteKind::Comment) {
                if (!commentAt.emplace(place.wordAddress, i).second) why = where() + " has a comment already";
            } else if (!dataCommentAt.insert(place.offset).second) {
                why = DataPlaceText(note) + " has a comment already";
            }
            // Unplaced clears placed, so the note is skipped in the second pass too.
            if (!why.empty()) place = Unplaced(std::move(why));
        }
    }
}

}  // namespace

// Checks run in order: characters, length, first character, four hex digits. So "1234" fails on
// its first character, and the last check catches names such as "ABCD" or "face"; "face1" is
// accepted.
std::string NameProblem(std::string_view name) {
    if (name.empty()) return "a name cannot be empty";
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (!IsAsciiLetter(c) && !IsDecimalDigit(c) && c != '_' && c != '.')
            return "a name holds only ASCII letters, digits, '_' and '.', not " + CharacterShown(name, i);
    }
    if (name.size() > kLongestName)
        return Format("a name is at most %zu characters long; this one has %zu", kLongestName, name.size());
    if (!IsAsciiLetter(name[0]) && name[0] != '_')
        return "a name starts with a letter or '_', not " + CharacterShown(name, 0);
    // The listing and its labels spell word addresses so.
    if (IsHexDigits(name, 4)) return "a name is never four hex digits: they read as a word address";
    return {};
}

// Length counts code points, not bytes: "é" is one character of two bytes. Bad bytes are reported
// by 1-based byte position, other failures by 1-based character.
std::string CommentProblem(std::string_view comment) {
    if (comment.empty()) return "a comment cannot be empty";
    std::size_t characters = 0;
    for (std::size_t at = 0; at < comment.size(); ++characters) {
        const CodePoint c = DecodeUtf8(comment, at);
        if (c.length == 0)
            return Format("a comment is UTF-8 text; byte %zu (%02Xh) does not belong to a UTF-8 character", at + 1,
                          static_cast<unsigned char>(comment[at]));
        // Tested before controls, since LF and CR are controls too and this message is the more
        // exact one.
        if (IsLineBreak(c.value))
            return Format("a comment stays on one line; character %zu is a line break (U+%04X)", characters + 1,
                          static_cast<unsigned>(c.value));
        if (IsControl(c.value) && c.value != '\t')
            return Format("a comment holds no control character but TAB; character %zu is U+%04X", characters + 1,
                          static_cast<unsigned>(c.value));
        at += c.length;
    }
    if (characters > kLongestComment)
        return Format("a comment is at most %zu characters long; this one has %zu", kLongestComment, characters);
    return {};
}

// Names follow NameProblem's rules and are compared without regard to ASCII case.
std::string ViewNameProblem(std::string_view name, const std::vector<NamedView>& others) {
    if (std::string problem = NameProblem(name); !problem.empty()) return problem;
    const auto lower = [](std::string_view text) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    };
    const std::string key = lower(name);
    // "Icon" and "Screen1" to "Screen5" are refused because the exported icon and screen images
    // use those file names; "screen6" is allowed.
    if (key == "icon" || (key.size() == 7 && key.starts_with("screen") && key[6] >= '1' && key[6] <= '5'))
        return "the icon and the screen images are exported as " + key + ".png";
    for (const NamedView& other : others)
        if (lower(other.name) == key) return "another view is named " + Quoted(other.name);
    return {};
}

// The regions that data notes and named views may use; code notes use the code region instead.
bool IsNoteRegion(RegionKind kind) {
    switch (kind) {
        case RegionKind::Header:
        case RegionKind::GraphicsAndSound:
        case RegionKind::Icon:
        case RegionKind::ScreenImage:
        case RegionKind::DataSegment: return true;
        case RegionKind::Code:
        case RegionKind::EndMark:
        case RegionKind::NoRegion: break;
    }
    return false;
}

// Line number 0 marks a message about the whole file, shown without a "line" prefix.
std::string KeptLineMessage(const KeptLine& line) {
    const std::string what =
        line.reason.empty() ? "a record of a kind this version does not know, kept as it stands" : line.reason;
    return line.lineNumber == 0 ? what : Format("line %zu: ", line.lineNumber) + what;
}

NotesFile ReadNotes(std::string_view text) {
    NotesReader r;
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    std::size_t lineNumber = 0;
    // A last line without LF is still read; a final LF leaves an empty line, which is skipped.
    for (std::size_t at = 0;;) {
        const std::size_t lineFeed = text.find('\n', at);
        std::string_view line = text.substr(at, lineFeed == std::string_view::npos ? text.size() - at : lineFeed - at);
        ++lineNumber;
        // Every CR at the end, not only the one before LF: a line written back
        // must read as the same line.
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Lines holding only blanks and TABs are skipped, but still counted in line numbers, and
        // they never count as the first line.
        if (line.find_first_not_of(" \t") != std::string_view::npos) ReadLine(r, line, lineNumber);
        if (lineFeed == std::string_view::npos) break;
        at = lineFeed + 1;
    }
    // An empty or blank text gets both whole-file messages.
    if (!r.firstLineSeen)
        r.file.kept.push_back({0, "", "the file does not begin with '" + std::string(kNotesFirstLine) + "'"});
    if (!r.baseLineSeen)
        r.file.kept.push_back({0, "", "no base line: the notes do not say which game they were written for"});
    return std::move(r.file);
}

// Code notes come first, by address and then kind; data notes follow, by region, number and
// offset. A comment at 0010 sorts before a name at 0020, and both sort before any data note.
bool NoteSortsBefore(const Note& a, const Note& b) {
    const auto key = [](const Note& n) {
        const bool data = n.kind == NoteKind::DataComment;
        return std::tuple(data, data ? 0u : n.wordAddress, n.kind, data ? n.region : RegionKind::NoRegion,
                          data ? n.regionNumber : 0, data ? n.regionOffset : 0u);
    };
    return key(a) < key(b);
}

std::string WriteNotes(const NotesFile& notes) {
    std::vector<const Note*> sorted;
    sorted.reserve(notes.notes.size());
    for (const Note& note : notes.notes) sorted.push_back(&note);
    // A stable sort keeps the read order among notes with equal keys, and sorting pointers leaves
    // the notes themselves where they are.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Note* a, const Note* b) { return NoteSortsBefore(*a, *b); });

    std::string out(kNotesFirstLine);
    out += '\n';
    if (notes.base)
        out += Format("base %llu %08X ", static_cast<unsigned long long>(notes.base->size), notes.base->crc32) +
               notes.base->name + '\n';
    for (const Note* note : sorted) {
        if (note->kind == NoteKind::DataComment) {
            out += "data " + DataPlaceText(*note);
        } else {
            out += note->kind == NoteKind::Name ? "name " : "comment ";
            out += AddressText(note->wordAddress) + ' ' + WordText(note->words.before) + ' ' +
                   WordText(note->words.at) + ' ' + WordText(note->words.after);
        }
        out += ' ' + note->text + '\n';
    }
    std::vector<const NamedView*> views;
    views.reserve(notes.views.size());
    for (const NamedView& view : notes.views) views.push_back(&view);
    // Views are ordered by place, then name.
    std::stable_sort(views.begin(), views.end(), [](const NamedView* a, const NamedView* b) {
        return std::tie(a->region, a->regionNumber, a->regionOffset, a->name) <
               std::tie(b->region, b->regionNumber, b->regionOffset, b->name);
    });
    for (const NamedView* view : views) out += ViewText(*view) + '\n';
    // Kept lines come last, so damaged and unknown lines survive a write even though they move to
    // the end; whole-file messages have no text and are skipped.
    for (const KeptLine& line : notes.kept)
        if (!line.text.empty()) out += line.text + '\n';
    return out;
}

std::string NotesPathFor(const std::string& path) { return path + std::string(kNotesSuffix); }

// Reads the notes file of the game at path; a missing file is reported through `missing`, not as
// an error.
NotesReading ReadNotesFile(const std::string& path) {
    NotesReading reading;
    const auto tooLarge = [&reading](std::uint64_t size) {
        reading.error =
            Format("the notes file is %llu bytes; notes files are read up to %llu MiB",
                   static_cast<unsigned long long>(size), static_cast<unsigned long long>(kLargestNotesFile >> 20));
        return reading;
    };
    // Checked before reading, so that a huge file is never read in.
    std::error_code error;
    // Only a regular file is measured; filesystem errors are ignored here and left to
    // ReadWholeFile to report.
    if (std::filesystem::is_regular_file(path, error)) {
        const std::uint64_t size = std::filesystem::file_size(path, error);
        if (!error && size > kLargestNotesFile) return tooLarge(size);
    }
    int errorNumber = 0;
    const auto file = ReadWholeFile(path, errorNumber);
    if (!file) {
        if (errorNumber == ENOENT) reading.missing = true;
        else if (errorNumber == EISDIR) reading.error = "cannot read the notes file: it is a folder";
        else reading.error = std::string("cannot read the notes file: ") + std::strerror(errorNumber);
        return reading;
    }
    const ByteView bytes = file->view();
    // Checked again after reading, because the size found above may not be the size read.
    if (bytes.size() > kLargestNotesFile) return tooLarge(bytes.size());
    reading.notes = ReadNotes({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    return reading;
}

bool WriteNotesFile(const std::string& path, const NotesFile& notes, std::string* error) {
    // The whole text is built first, then handed to WriteFileAtomically in one call.
    const std::string text = WriteNotes(notes);
    return WriteFileAtomically(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, error);
}

// Keeps only the part after the last '/', and turns control bytes into '?' so the name stays on
// the base line, where it runs to the line's end.
NotesBase BaseOf(std::string name, ByteView game) {
    if (const std::size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return {std::move(name), game.size(), Crc32(game)};
}

// Turns a stored view into a pixel view at its byte offset in this game; a region the game lacks
// and a region that holds no views get the same message.
bool PlaceNamedView(const GameMap& map, const NamedView& named, PixelView& view, std::string& why) {
    const std::string region = RegionName(named.region, named.regionNumber);
    const auto found = FindRegion(map, named.region, named.regionNumber);
    if (!found || !IsNoteRegion(named.region)) {
        why = "the game has no " + region;
        return false;
    }
    if (named.regionOffset >= found->length) {
        why = Format("%s is %llu bytes long; ", region.c_str(), static_cast<unsigned long long>(found->length)) +
              OffsetText(named.regionOffset) + " lies past its end";
        return false;
    }
    view = {found->offset + named.regionOffset, named.width, named.height, named.format};
    return true;
}

// Stores the view by region and offset within it, so PlaceNamedView finds it by region even when
// the region starts elsewhere in a game.
bool RecordNamedView(const GameMap& map, const PixelView& view, std::string name, NamedView& named, std::string& why) {
    const std::optional<MapRegion> region = RegionAt(map, view.offset);
    if (!region || !IsNoteRegion(region->kind)) {
        why = HexOffsetText(view.offset) +
              (region ? " lies in the " + RegionName(*region) : " lies past the file's end") +
              ", which holds no named views";
        return false;
    }
    named = {std::move(name), region->kind, region->number, view.offset - region->offset,
             view.width,      view.height,  view.format};
    return true;
}

NotesPlacement PlaceNotes(const NotesFile& notes, ByteView game) {
    NotesPlacement placement;
    // A missing base counts as different, so code notes are then searched for instead of trusted.
    placement.baseDiffers = !notes.base || notes.base->size != game.size() || notes.base->crc32 != Crc32(game);
    const GameMap map = MapGame(game);
    const CodeWords code = CodeOf(map, game);
    // places lines up with notes by index, which SettleCollisions relies on.
    placement.places.reserve(notes.notes.size());
    for (const Note& note : notes.notes)
        placement.places.push_back(note.kind == NoteKind::DataComment
                                       ? PlaceDataNote(note, map)
                                       : PlaceCodeNote(note, code, !placement.baseDiffers));
    SettleCollisions(notes.notes, placement.places);
    return placement;
}

// The words to record with a code note: -1 where no word exists, such as before address 0 or past
// the end of the code.
NoteWords WordsAround(ByteView game, std::uint32_t wordAddress) {
    const CodeWords code = CodeOf(MapGame(game), game);
    const std::uint64_t address = wordAddress;
    return {address > 0 ? code.At(address - 1) : -1, code.At(address), code.At(address + 1)};
}

}  // namespace tessaly
