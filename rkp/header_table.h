// A game's header as a table of its fields, and a new value for one field
// checked and turned into that field's bytes. `rkptool header` prints and
// sets fields through these; the window's header panel shows the same table
// and writes the bytes into the header line of a listing. Finding the field,
// reading the value and encoding it are separate steps, so that a caller who
// already knows the field (a cell of the table) starts at the second.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rkp/rkp_format.h"

namespace tessaly {

// One row: a field of HeaderFields() with what the game holds in it.
struct HeaderFieldRow {
    int field = 0;          // row of HeaderFields()
    std::string_view name;  // the label without its trailing blanks
    std::uint32_t offset = 0;
    std::uint32_t width = 0;
    Bytes bytes;                         // as the file holds them; fewer when the file ends inside the field
    std::optional<std::uint32_t> value;  // two- and four-byte fields held whole, little-endian
    std::string_view meaning;
    std::string_view computedBy;        // empty: asm takes the field as the listing writes it
    std::vector<std::string> warnings;  // in the words of info; none: the field is fine
};

struct HeaderTable {
    std::vector<HeaderFieldRow> fields;     // all 32, in header order
    std::vector<std::string> gameWarnings;  // about the game as a whole: bytes after "ROCK", bytes in no region
};

// The table of a game's header, with every warning of ReadGameInfo placed at
// the field it is about. A field the file ends inside carries the warning
// that the file ends inside the header.
HeaderTable ReadHeaderTable(ByteView game);

bool HasWarnings(const HeaderTable& table);

// The row of HeaderFields() a person means by name, letter case ignored: the
// first word of a label (up to its first blank, "(" or "="), the whole label
// without trailing blanks (the only way besides the offset to name one of the
// fourteen DATA-SEG fields, which share their first word), or the offset
// where the field begins as 0x followed by hex digits. Nothing, with the
// reason in error, for a name that fits no field or several.
std::optional<int> FindHeaderField(std::string_view name, std::string& error);

// The shortest name FindHeaderField takes for a field, as reasons and
// reports call it: the first word of its label, or the whole label where the
// first word is shared (DATA-SEG).
std::string_view FieldCallName(int field);

// "FIELD=VALUE": the field as FindHeaderField finds it and the text after the
// first "=" that follows it. A whole label may itself hold an "=".
struct FieldSetting {
    int field = 0;
    std::string value;
};
std::optional<FieldSetting> ReadFieldSetting(std::string_view setting, std::string& error);

// The bytes a value (UTF-8 text as typed) gives the field, or nothing with
// the reason in error. Two- and four-byte fields take a number in decimal or
// as 0x and hex digits, written little-endian; PROGRAMM-NAME takes text in
// the Windows-1252 code page, padded with zero bytes; the eight-byte
// signature and the sixteen unknown bytes take their bytes as hex digits in
// file order. Refused: a field asm computes from the listing (the reason says
// how it does), a number too large for the field, a name too long or holding
// a character the code page lacks or a control character, a signature that
// would no longer mark a game.
std::optional<Bytes> EncodeFieldValue(int field, std::string_view value, std::string& error);

}  // namespace tessaly
