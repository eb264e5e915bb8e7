/*
 * Turns a game's header into a table of field rows, and turns a typed "FIELD=VALUE" into the bytes
 * that field should hold. ReadHeaderTable copies each field's bytes, cut short where the file
 * ends, and reads a little-endian value only when a two- or four-byte field is whole. It also
 * hands each ReadGameInfo warning to the field at the offset the warning records. Editing runs in
 * order: ReadFieldSetting splits the text, FindHeaderField resolves the name to a row of
 * HeaderFields(), and EncodeFieldValue checks the value and encodes it by field kind.
 * FieldCallName gives the name that error texts and reports use.
 */
#include "rkp/header_table.h"

#include <algorithm>

#include "io/code_page.h"
#include "io/hex_digits.h"
#include "io/text_format.h"
#include "rkp/game_info.h"

namespace tessaly {
namespace {

// A label's first word: up to its first blank, "(" or "=".
std::string_view FirstWord(std::string_view label) { return label.substr(0, label.find_first_of(" (=")); }

// Lengths are compared first, so texts of different sizes fail without either being upper-cased.
bool SameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && UpperCp1252(a) == UpperCp1252(b);
}

bool StartsWithLetters(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameLetters(text.substr(0, prefix.size()), prefix);
}

// Looks only at the "0x" or "0X" prefix; whether hex digits follow is checked by the callers.
bool HasHexPrefix(std::string_view text) {
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// How a user's text is shown in a reason: quoted, at most 40 bytes.
std::string Quoted(std::string_view text) {
    if (text.size() <= 40) return "'" + std::string(text) + "'";
    // The cut steps back over UTF-8 continuation bytes (10xxxxxx) so that it lands on a lead byte.
    // If a two-byte "é" starts at byte 39, byte 40 is its second byte, so the cut moves to 39 and
    // the whole "é" is dropped before the "...".
    std::size_t cut = 40;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    return "'" + std::string(text.substr(0, cut)) + "...'";
}

std::string WidthText(std::uint32_t width) {
    return width == 2 ? "two bytes" : width == 4 ? "four bytes" : Format("%u bytes", width);
}

// Decimal, or hex after "0x", with no sign and no blanks. A bare "0x" or an empty text gives
// nothing, as does any stray character.
std::optional<std::uint64_t> ReadNumber(std::string_view text) {
    const bool hex = HasHexPrefix(text);
    std::string_view digits = hex ? text.substr(2) : text;
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const int d = hex ? HexValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (d < 0) return std::nullopt;
        // Past 2^40 the value fits no field; stop before it could overflow.
        value = std::min<std::uint64_t>(value * (hex ? 16 : 10) + static_cast<std::uint64_t>(d), 1ull << 40);
    }
    return value;
}

// Each UTF-8 code point is decoded and mapped to one Windows-1252 byte. The length limit is
// checked on those bytes, not on the UTF-8 text: "é" is two bytes as typed but one in the field.
std::optional<Bytes> EncodeName(const HeaderField& f, std::string_view value, std::string& error) {
    Bytes bytes;
    for (std::size_t at = 0; at < value.size();) {
        const CodePoint c = DecodeUtf8(value, at);
        if (c.length == 0) {
            error = "the name is not valid UTF-8 text";
            return std::nullopt;
        }
        const std::optional<unsigned char> byte = UnicodeToCp1252(c.value);
        if (!byte) {
            error = Format("the name holds %s (U+%04X), which Windows-1252 has no byte for",
                           Quoted(value.substr(at, c.length)).c_str(), static_cast<unsigned>(c.value));
            return std::nullopt;
        }
        // A zero byte would end the name; other control characters garble where it is shown.
        if (c.value < 0x20 || (c.value >= 0x7F && c.value <= 0x9F)) {
            error = Format("the name holds the control character U+%04X", static_cast<unsigned>(c.value));
            return std::nullopt;
        }
        bytes.push_back(*byte);
        at += c.length;
    }
    if (bytes.size() > f.width) {
        error =
            Format("the name is %zu bytes long in Windows-1252; PROGRAMM-NAME holds at most %u", bytes.size(), f.width);
        return std::nullopt;
    }
    // Shorter names are padded to the full width with zero bytes.
    bytes.resize(f.width, 0);
    return bytes;
}

// An optional 0x prefix is allowed, then exactly two digits per byte. Digit pair i becomes byte i,
// high nibble first, so "0A0B" in a two-byte field gives 0A 0B, in file order.
std::optional<Bytes> EncodeHexBytes(const HeaderField& f, std::string_view value, std::string& error) {
    std::string_view digits = HasHexPrefix(value) ? value.substr(2) : value;
    const std::string_view name = HeaderFieldName(f);
    if (digits.size() != 2 * f.width || !std::all_of(digits.begin(), digits.end(), IsHexDigit)) {
        error = Format("%.*s holds %u bytes without a number: give them as %u hex digits in file order, not %s",
                       static_cast<int>(name.size()), name.data(), f.width, 2 * f.width, Quoted(value).c_str());
        return std::nullopt;
    }
    Bytes bytes(f.width);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(HexValue(digits[2 * i]) * 16 + HexValue(digits[2 * i + 1]));
    // Only the field at offset 0 must still carry the game signature after the edit.
    if (f.offset == 0 && !HasRkpSignature(bytes)) {
        error = "the first five bytes must stay 524B000056, or the file is no longer a game";
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

HeaderTable ReadHeaderTable(ByteView game) {
    const GameInfo info = ReadGameInfo(game);
    HeaderTable table;
    for (std::size_t w = 0; w < info.warnings.size(); ++w)
        if (info.warningFields[w] == kWholeGame) table.gameWarnings.push_back(info.warnings[w]);
    const auto& fields = HeaderFields();
    for (int i = 0; i < kHeaderFieldCount; ++i) {
        const HeaderField& f = fields[static_cast<std::size_t>(i)];
        HeaderFieldRow row{i, HeaderFieldName(f), f.offset, f.width, {}, std::nullopt, f.meaning, f.computedBy, {}};
        // The end is clipped to the file size. A field that starts at or past the end of the file
        // keeps no bytes.
        const std::uint64_t end = std::min<std::uint64_t>(f.offset + f.width, game.size());
        if (f.offset < end) row.bytes.assign(game.begin() + f.offset, game.begin() + static_cast<std::ptrdiff_t>(end));
        const bool whole = row.bytes.size() == f.width;
        if (whole && f.width == 2) row.value = ReadLe16(game, f.offset);
        if (whole && f.width == 4) row.value = ReadLe32(game, f.offset);
        // The warning that the file ends inside the header comes first and
        // is placed at the field it ends in; every field after it is cut too.
        if (!whole && game.size() < kHeaderSize && !info.warnings.empty() && info.warningFields[0] != f.offset)
            row.warnings.push_back(info.warnings[0]);
        // One field can collect several warnings. The field the first warning names gets it only
        // here, because the check above skips that field, so the warning is never added twice.
        for (std::size_t w = 0; w < info.warnings.size(); ++w)
            if (info.warningFields[w] == f.offset) row.warnings.push_back(info.warnings[w]);
        table.fields.push_back(std::move(row));
    }
    return table;
}

bool HasWarnings(const HeaderTable& table) {
    return !table.gameWarnings.empty() || std::any_of(table.fields.begin(), table.fields.end(),
                                                      [](const HeaderFieldRow& row) { return !row.warnings.empty(); });
}

// Counts every field whose label has the same first word. If only one does, the first word alone
// names it; otherwise the whole label is needed.
std::string_view FieldCallName(int field) {
    const auto& fields = HeaderFields();
    const std::string_view word = FirstWord(fields[static_cast<std::size_t>(field)].label);
    const auto shared = std::count_if(fields.begin(), fields.end(),
                                      [word](const HeaderField& f) { return FirstWord(f.label) == word; });
    return shared == 1 ? word : HeaderFieldName(fields[static_cast<std::size_t>(field)]);
}

std::optional<int> FindHeaderField(std::string_view name, std::string& error) {
    name = TrimBlanks(name);
    const auto& fields = HeaderFields();
    // Any name starting with 0x is treated as an offset, so "0xZZ" is refused here and never tried
    // as a label.
    if (HasHexPrefix(name)) {
        const std::optional<std::uint64_t> offset = ReadNumber(name);
        if (!offset) {
            error = "the offset " + Quoted(name) + " is not 0x followed by hex digits";
            return std::nullopt;
        }
        for (int i = 0; i < kHeaderFieldCount; ++i) {
            const HeaderField& f = fields[static_cast<std::size_t>(i)];
            if (*offset == f.offset) return i;
            // An offset inside a field, but not at its start, is refused and the error names the
            // field that holds it.
            if (*offset > f.offset && *offset < f.offset + f.width) {
                const std::string_view fieldName = FieldCallName(i);
                error = Format("0x%llX lies inside %.*s, which begins at 0x%X", (unsigned long long)*offset,
                               static_cast<int>(fieldName.size()), fieldName.data(), f.offset);
                return std::nullopt;
            }
        }
        error = Format("0x%llX lies past the 160-byte header", (unsigned long long)*offset);
        return std::nullopt;
    }
    // The whole label is tried before the first word. This is how a DATA-SEG field is found, since
    // its first word alone matches fourteen fields.
    for (int i = 0; i < kHeaderFieldCount; ++i)
        if (SameLetters(name, HeaderFieldName(fields[static_cast<std::size_t>(i)]))) return i;
    std::vector<int> found;
    for (int i = 0; i < kHeaderFieldCount; ++i)
        if (SameLetters(name, FirstWord(fields[static_cast<std::size_t>(i)].label))) found.push_back(i);
    if (found.size() == 1) return found[0];
    // When several fields match, the example in the error uses the first match's whole label and
    // offset.
    if (found.size() > 1) {
        const HeaderField& first = fields[static_cast<std::size_t>(found[0])];
        const std::string_view label = HeaderFieldName(first);
        error = Format("%s names %zu fields: give the whole label, such as '%.*s', or the offset, such as 0x%X",
                       Quoted(name).c_str(), found.size(), static_cast<int>(label.size()), label.data(), first.offset);
        return std::nullopt;
    }
    error = "no header field is called " + Quoted(name) +
            "; a field is named by its label's first word (such as SCREEN-WIDTH) or by its offset (such as 0x3C)";
    return std::nullopt;
}

std::optional<FieldSetting> ReadFieldSetting(std::string_view setting, std::string& error) {
    // A whole label first: the end mark's label holds an "=" of its own.
    const auto& fields = HeaderFields();
    std::size_t longest = 0;
    std::optional<FieldSetting> found;
    for (int i = 0; i < kHeaderFieldCount; ++i) {
        const std::string_view label = HeaderFieldName(fields[static_cast<std::size_t>(i)]);
        // Labels no longer than the best match so far are skipped, so the longest label that fits
        // wins.
        if (label.size() <= longest || !StartsWithLetters(setting, label)) continue;
        const std::string_view rest = TrimBlanks(setting.substr(label.size()));
        // The label must be followed, after any blanks, by '='. Otherwise a longer word that
        // merely starts with a label would match.
        if (rest.empty() || rest.front() != '=') continue;
        longest = label.size();
        // The search for '=' starts at the label's end, so an '=' inside the label is skipped. The
        // value is left untrimmed here.
        found = FieldSetting{i, std::string(setting.substr(setting.find('=', label.size()) + 1))};
    }
    if (found) return found;
    const std::size_t equals = setting.find('=');
    if (equals == std::string_view::npos) {
        error = Quoted(setting) + " has no '=': write FIELD=VALUE";
        return std::nullopt;
    }
    // The name before the first '=' still carries its blanks; FindHeaderField trims them.
    const std::optional<int> field = FindHeaderField(setting.substr(0, equals), error);
    if (!field) return std::nullopt;
    return FieldSetting{*field, std::string(setting.substr(equals + 1))};
}

std::optional<Bytes> EncodeFieldValue(int field, std::string_view value, std::string& error) {
    if (field < 0 || field >= kHeaderFieldCount) {
        error = Format("there is no header field %d", field);
        return std::nullopt;
    }
    const HeaderField& f = HeaderFields()[static_cast<std::size_t>(field)];
    const std::string shownName(FieldCallName(field));
    // A field with a computedBy text is filled in when the listing is assembled, so it is refused
    // even for a valid value.
    if (!f.computedBy.empty()) {
        error = shownName + " is not set by hand: " + std::string(f.computedBy) + " when the listing is assembled";
        return std::nullopt;
    }
    // The name is passed untrimmed, so leading and trailing blanks become part of it.
    if (field == kFieldProgramName) return EncodeName(f, value, error);
    // Widths other than two and four (the signature and the unknown bytes) take raw hex digits.
    if (f.width != 2 && f.width != 4) return EncodeHexBytes(f, TrimBlanks(value), error);
    const std::string_view number = TrimBlanks(value);
    const std::optional<std::uint64_t> v = ReadNumber(number);
    if (!v) {
        error = Format("%s for %s is not a number: give it in decimal or as 0x and hex digits", Quoted(number).c_str(),
                       shownName.c_str());
        return std::nullopt;
    }
    // ReadNumber's 2^40 clamp lies above both limits, so an oversized number always ends up here.
    const std::uint64_t largest = f.width == 2 ? 0xFFFF : 0xFFFFFFFF;
    if (*v > largest) {
        error = Format("%s does not fit %s, which holds %s (0 to %llu)", Quoted(number).c_str(), shownName.c_str(),
                       WidthText(f.width).c_str(), (unsigned long long)largest);
        return std::nullopt;
    }
    Bytes bytes(f.width);
    // Little-endian, low byte first: 0x1234 in a two-byte field gives the bytes 34 12.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(*v >> (8 * i));
    return bytes;
}

}  // namespace tessaly
