// The header as a table of fields: what each holds, which warning of info
// stands at which field, and a typed value checked and turned into bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rkp/game_info.h"
#include "rkp/header_table.h"
#include "support/game_builder.h"

namespace {

using namespace tessaly;
using namespace tessaly::test;

// Header 160, code 4 (A0h), icon at A4h (164) to 7364, DATA-SEG 1 at 7364
// (40 bytes), DATA-SEG 2 at 7404 (8 bytes), "ROCK" at 7412.
Bytes SmallGame() {
    // A game on which no row carries a warning; the placed-warning cases below damage one pointer
    // or the file's end at a time.
    GameSpec g;
    g.name = "HEADER";
    g.screenWidth = 2;
    g.screenHeight = 2;
    g.code = {0x8000, 0x8000};
    g.icon = FilledIcon(0x07E0);
    g.segments = {Sequence(40), Sequence(8)};
    return BuildGame(g);
}

// Finds the row that begins exactly at offset. An offset inside a field matches no row and throws,
// so a wrong offset in a test fails loudly.
const HeaderFieldRow& RowAt(const HeaderTable& table, std::uint32_t offset) {
    for (const HeaderFieldRow& row : table.fields)
        if (row.offset == offset) return row;
    throw std::runtime_error("no row at this offset");
}

TEST(HeaderTable, EveryFieldInOrderWithItsBytesAndValue) {
    const Bytes game = SmallGame();
    const HeaderTable table = ReadHeaderTable(game);
    ASSERT_EQ(table.fields.size(), 32u);
    std::uint32_t next = 0;
    // Rows must tile the header: each begins where the previous one ended, the widths add up to
    // kHeaderSize, and each row's bytes are the file's bytes at that place.
    for (const HeaderFieldRow& row : table.fields) {
        EXPECT_EQ(row.offset, next) << row.name;
        EXPECT_EQ(row.bytes, Bytes(game.begin() + row.offset, game.begin() + row.offset + row.width)) << row.name;
        // Only 2- and 4-byte fields are read as numbers; wider fields such as the name show bytes
        // only.
        EXPECT_EQ(row.value.has_value(), row.width == 2 || row.width == 4) << row.name;
        EXPECT_TRUE(row.warnings.empty()) << row.name;
        EXPECT_EQ(row.name.back() == ' ', false);
        next += row.width;
    }
    EXPECT_EQ(next, kHeaderSize);
    EXPECT_EQ(RowAt(table, 0x3C).value, 2u);     // SCREEN-WIDTH, little-endian
    // 164 is 160 + 4 code bytes, and 7412 is DATA-SEG 2 at 7404 plus its 8 bytes.
    EXPECT_EQ(RowAt(table, 0x60).value, 164u);   // ICON-ADRESSE
    EXPECT_EQ(RowAt(table, 0x9C).value, 7412u);  // the end mark
    EXPECT_EQ(RowAt(table, 0x9C).name, "POSITION_TEXT_'ROCK'=EOF-3Byte");
    EXPECT_FALSE(HasWarnings(table));
}

TEST(HeaderTable, ComputedAreTheSizesAndEveryPointerADataLineSets) {
    std::vector<std::uint32_t> computed;
    // Rows with a non-empty computedBy are those derived from the game's layout; the order of
    // their offsets is checked too.
    for (const HeaderFieldRow& row : ReadHeaderTable(SmallGame()).fields)
        if (!row.computedBy.empty()) computed.push_back(row.offset);
    std::vector<std::uint32_t> expected = {0x48, 0x4C, 0x60};
    // Adds the offset of every segment pointer and of the end-mark pointer, kPointerFirstSegment
    // through kPointerRock inclusive.
    for (int k = kPointerFirstSegment; k <= kPointerRock; ++k) expected.push_back(PointerFieldOffset(k));
    EXPECT_EQ(computed, expected);
}

struct PlacedWarningCase {
    std::string name;
    std::function<Bytes()> make;
    std::uint32_t field;  // kWholeGame: a warning about the game as a whole
    std::string warning;
};

void PrintTo(const PlacedWarningCase& c, std::ostream* os) { *os << c.name; }

class PlacedWarnings : public ::testing::TestWithParam<PlacedWarningCase> {};

// Each warning of info stands once in the table: at its field or under the
// game as a whole, in info's own words.
TEST_P(PlacedWarnings, StandAtTheFieldTheyAreAbout) {
    const Bytes game = GetParam().make();
    const HeaderTable table = ReadHeaderTable(game);
    // Gathers every warning in the table, both the game's own and each field's, and compares them
    // with info's list as a sorted multiset. So each warning appears exactly once and none is
    // invented.
    std::vector<std::string> listed = table.gameWarnings;
    for (const HeaderFieldRow& row : table.fields)
        listed.insert(listed.end(), row.warnings.begin(), row.warnings.end());
    std::vector<std::string> fromInfo = ReadGameInfo(game).warnings;
    std::sort(listed.begin(), listed.end());
    std::sort(fromInfo.begin(), fromInfo.end());
    EXPECT_EQ(listed, fromInfo);

    const std::vector<std::string>& at =
        GetParam().field == kWholeGame ? table.gameWarnings : RowAt(table, GetParam().field).warnings;
    EXPECT_NE(std::find(at.begin(), at.end(), GetParam().warning), at.end());
    EXPECT_TRUE(HasWarnings(table));
}

INSTANTIATE_TEST_SUITE_P(
    Games, PlacedWarnings,
    ::testing::Values(PlacedWarningCase{"CodeSize",
                                        [] {
                                            Bytes f = SmallGame();
                                            // Two code words put DATA-OFFSET at 0xA4, so a
                                            // CODE-SIZE of 7 cannot match it; the warning sits at
                                            // CODE-SIZE, 0x48.
                                            SetPointer(f, kPointerCodeSize, 7);
                                            return f;
                                        },
                                        0x48, "CODE-SIZE does not match DATA-OFFSET"},
                      PlacedWarningCase{"SegmentInsideTheIcon",
                                        [] {
                                            Bytes f = SmallGame();
                                            // DATA-SEG 1 at 164 + 1000 lies inside the icon; the
                                            // warning stands at that pointer's own field, 0x64.
                                            SetPointer(f, SegmentPointer(1), 164 + 1000);
                                            return f;
                                        },
                                        0x64,
                                        "pointer at 0064H (DATA-SEG 1) points inside the icon, 1000 bytes into "
                                        "its 7200"},
                      PlacedWarningCase{"EndMarkMoved",
                                        [] {
                                            Bytes f = SmallGame();
                                            // The end-mark pointer now says 7400 while the end
                                            // mark's bytes stay at 7412.
                                            SetPointer(f, kPointerRock, 7400);
                                            return f;
                                        },
                                        0x9C, "\"ROCK\" is not at POSITION_TEXT_'ROCK'"},
                      PlacedWarningCase{"BytesAfterTheEndMark",
                                        [] {
                                            Bytes f = SmallGame();
                                            // A byte after the end mark belongs to no field, so
                                            // its warning goes under the game.
                                            f.push_back(0xEE);
                                            return f;
                                        },
                                        kWholeGame, "1 byte(s) follow \"ROCK\" (the listing leaves them out)"},
                      PlacedWarningCase{"BytesInNoRegion",
                                        [] {
                                            Bytes f = SmallGame();
                                            // Moving DATA-SEG 1 4 bytes past the icon's end at
                                            // 7364 leaves 7364-7367 uncovered. That warning goes
                                            // under the whole game although a single pointer
                                            // caused it.
                                            SetPointer(f, SegmentPointer(1), 7364 + 4);
                                            return f;
                                        },
                                        kWholeGame,
                                        "bytes 7364 to 7367 (00001CC4H to 00001CC7H, 4 byte(s)) belong to no region"}),
    [](const auto& info) { return info.param.name; });

// A file that ends inside the header: the field it ends in and every field
// after it are cut, say so, and show no value.
TEST(HeaderTable, AFileEndingInsideTheHeaderCutsItsFields) {
    const Bytes whole = SmallGame();
    // 0x3D is 61 bytes, so the file stops after the first byte of SCREEN-WIDTH, which spans
    // 0x3C-0x3D.
    const Bytes game(whole.begin(), whole.begin() + 0x3D);  // inside SCREEN-WIDTH
    const HeaderTable table = ReadHeaderTable(game);
    const std::string ends = "the file ends inside the header (61 of 160 bytes)";
    for (const HeaderFieldRow& row : table.fields) {
        // A field is cut when it would reach past the file's end, and each cut field carries the
        // warning exactly once.
        const bool cut = row.offset + row.width > game.size();
        EXPECT_EQ(std::count(row.warnings.begin(), row.warnings.end(), ends), cut ? 1 : 0) << row.name;
        if (cut) EXPECT_FALSE(row.value.has_value()) << row.name;
    }
    // A cut field keeps the bytes that exist, here one of SCREEN-WIDTH's two, and a field wholly
    // past the end keeps none.
    EXPECT_EQ(RowAt(table, 0x3C).bytes, Bytes{0x02});
    EXPECT_TRUE(RowAt(table, 0x3E).bytes.empty());
    EXPECT_EQ(RowAt(table, 0x3A).value, 0u);  // whole, before the end
}

struct FindCase {
    std::string name;
    int field;          // -1: refused
    std::string error;  // a part of the reason
};

TEST(FindHeaderField, ByFirstWordWholeLabelOrOffset) {
    // Matching ignores case and outer blanks. It accepts a label's first word, the whole label, or
    // a hex offset with 0x or 0X where a field begins. A bare prefix such as SCREEN matches
    // nothing, a shared first word such as DATA-SEG is refused, and offsets inside a field or at
    // or past 0xA0 are refused.
    const std::vector<FindCase> cases = {
        {"screen-width", kFieldScreenWidth, ""},
        {"PROGRAMM-NAME", kFieldProgramName, ""},
        {"Code-Size", kFieldFirstPointer, ""},
        {"RK", 0, ""},
        {"POSITION_TEXT_'ROCK'", 31, ""},
        {"data-seg (ld 2114 + ld 2115)", 18, ""},
        {"SCREEN-WIDTH  (0140H = 320)", kFieldScreenWidth, ""},
        {"0x3C", kFieldScreenWidth, ""},
        {"0X9c", 31, ""},
        {"  SCREEN-HEIGHT ", kFieldScreenHeight, ""},
        {"DATA-SEG", -1, "'DATA-SEG' names 14 fields: give the whole label, such as 'DATA-SEG (LD 2112 + LD 2113)'"},
        {"0x3D", -1, "0x3D lies inside SCREEN-WIDTH, which begins at 0x3C"},
        {"0xA0", -1, "0xA0 lies past the 160-byte header"},
        {"0xZZ", -1, "is not 0x followed by hex digits"},
        {"SCREEN", -1, "no header field is called 'SCREEN'"},
        {"", -1, "no header field is called ''"},
    };
    for (const FindCase& c : cases) {
        std::string error;
        const std::optional<int> found = FindHeaderField(c.name, error);
        // A case with field -1 must be refused, and the error must contain the case's text.
        if (c.field >= 0) {
            EXPECT_EQ(found, c.field) << c.name << ": " << error;
        } else {
            EXPECT_FALSE(found.has_value()) << c.name;
            EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        }
    }
}

TEST(ReadFieldSetting, TheValueIsWhatFollowsTheFirstEqualsAfterTheField) {
    struct Case {
        std::string setting;
        int field;
        std::string value;
    };
    // The field is read first, so the "=" inside field 31's whole label is not taken as the
    // separator; with only the first word, the first "=" after it is. Later "=" signs stay in the
    // value, an empty value is kept, and a blank before "=" is allowed.
    const std::vector<Case> cases = {
        {"SCREEN-WIDTH=400", kFieldScreenWidth, "400"},
        {"programm-name=A=B", kFieldProgramName, "A=B"},
        {"PROGRAMM-NAME=", kFieldProgramName, ""},
        {"DATA-SEG (LD 2112 + LD 2113)=5", 17, "5"},
        {"DATA-SEG (LD 2112 + LD 2113) =5", 17, "5"},
        {"POSITION_TEXT_'ROCK'=EOF-3Byte=9", 31, "9"},  // the whole label holds an "="
        {"POSITION_TEXT_'ROCK'=9", 31, "9"},
        {"0x08=NAME", kFieldProgramName, "NAME"},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::optional<FieldSetting> s = ReadFieldSetting(c.setting, error);
        ASSERT_TRUE(s.has_value()) << c.setting << ": " << error;
        EXPECT_EQ(s->field, c.field) << c.setting;
        EXPECT_EQ(s->value, c.value) << c.setting;
    }
    std::string error;
    // Without any "=" the setting is refused, and an unknown field name gives the lookup's own
    // reason.
    EXPECT_FALSE(ReadFieldSetting("SCREEN-WIDTH 400", error).has_value());
    EXPECT_EQ(error, "'SCREEN-WIDTH 400' has no '=': write FIELD=VALUE");
    EXPECT_FALSE(ReadFieldSetting("WIDTH=4", error).has_value());
    EXPECT_NE(error.find("no header field is called 'WIDTH'"), std::string::npos);
}

struct EncodeCase {
    std::string name;
    int field;
    std::string value;
    Bytes bytes;        // empty: refused
    std::string error;  // a part of the reason
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

// Besides numbers and names, UNBEKANNT takes exactly 32 hex digits as 16 bytes in file order.
// Field 0 takes one hex number whose digits are laid out in file order, first pair first, and its
// first five bytes cannot change.
class EncodeValues : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeValues, GiveTheFieldsBytesOrTheReason) {
    const EncodeCase& c = GetParam();
    std::string error;
    // An empty expected byte list marks a refused case, whose error must contain the case's text.
    const std::optional<Bytes> bytes = EncodeFieldValue(c.field, c.value, error);
    if (c.bytes.empty()) {
        EXPECT_FALSE(bytes.has_value());
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    } else {
        ASSERT_TRUE(bytes.has_value()) << error;
        EXPECT_EQ(*bytes, c.bytes);
    }
}

// Pads a name to the 32-byte PROGRAMM-NAME width with zero bytes. Names are read as UTF-8, turned
// into Windows-1252 and measured in those bytes; a control character or a character Windows-1252
// lacks is refused.
Bytes NameBytes(std::initializer_list<std::uint8_t> start) {
    Bytes b(start);
    b.resize(32, 0);
    return b;
}

// Fields by position, as their error texts show: 13 is DATA-SIZE, 2 is UNBEKANNT and 17 the first
// DATA-SEG pointer. The fields asm computes (CODE-SIZE, DATA-OFFSET, each DATA-SEG and the
// end-mark pointer) refuse any value.
const int kDataSize = 13, kUnknown = 2, kDataSeg1 = 17;

// Numbers may be decimal or hex with blanks around them, and come out low byte first: 400 is
// 0x190, giving 90 01. Each value must fit its field: 65535 fits two bytes and 65536 does not,
// while 0xFFFFFFFF fits four and 4294967296 does not. A 26-digit number is refused as too large,
// and a minus sign is not a number.
INSTANTIATE_TEST_SUITE_P(
    Fields, EncodeValues,
    ::testing::Values(
        EncodeCase{"Decimal", kFieldScreenWidth, "400", {0x90, 0x01}, ""},
        EncodeCase{"Hex", kFieldScreenWidth, "0x1E0", {0xE0, 0x01}, ""},
        EncodeCase{"BlanksAroundANumber", kFieldScreenWidth, " 7 ", {0x07, 0x00}, ""},
        EncodeCase{"LargestOfTwoBytes", kFieldScreenWidth, "65535", {0xFF, 0xFF}, ""},
        EncodeCase{"LargestOfFourBytes", kDataSize, "0xFFFFFFFF", {0xFF, 0xFF, 0xFF, 0xFF}, ""},
        EncodeCase{"TooLargeForTwo",
                   kFieldScreenWidth,
                   "65536",
                   {},
                   "'65536' does not fit SCREEN-WIDTH, which holds two bytes (0 to 65535)"},
        EncodeCase{"TooLargeForFour", kDataSize, "4294967296", {}, "(0 to 4294967295)"},
        EncodeCase{"ManyDigits", kDataSize, "99999999999999999999999999", {}, "does not fit DATA-SIZE"},
        EncodeCase{"Negative", kFieldScreenWidth, "-1", {}, "'-1' for SCREEN-WIDTH is not a number"},
        EncodeCase{"Empty", kFieldScreenWidth, "", {}, "is not a number"},
        EncodeCase{"HexWithoutDigits", kFieldScreenWidth, "0x", {}, "is not a number"},
        EncodeCase{"CodeSize", kFieldFirstPointer, "5", {}, "CODE-SIZE is not set by hand: asm counts the code words"},
        EncodeCase{"DataOffset", kFieldFirstPointer + 1, "160", {}, "DATA-OFFSET is not set by hand"},
        EncodeCase{"ASegmentPointer",
                   kDataSeg1,
                   "0",
                   {},
                   "DATA-SEG (LD 2112 + LD 2113) is not set by hand: asm writes the offset of the data line with "
                   "ADR:0064H here"},
        EncodeCase{"EndMark", 31, "100", {}, "POSITION_TEXT_'ROCK' is not set by hand"},
        EncodeCase{"Name", kFieldProgramName, "NEW", NameBytes({'N', 'E', 'W'}), ""},
        EncodeCase{"NameKeepsBlanks", kFieldProgramName, " A ", NameBytes({' ', 'A', ' '}), ""},
        EncodeCase{"EmptyName", kFieldProgramName, "", NameBytes({}), ""},
        EncodeCase{"NameInTheCodePage", kFieldProgramName, "\xC3\xA4\xE2\x82\xAC\xC5\xBD",  // ä € Ž
                   NameBytes({0xE4, 0x80, 0x8E}), ""},
        EncodeCase{"NameOfThirtyTwo", kFieldProgramName, std::string(32, 'x'), Bytes(32, 'x'), ""},
        EncodeCase{"NameTooLong",
                   kFieldProgramName,
                   std::string(33, 'x'),
                   {},
                   "the name is 33 bytes long in Windows-1252; PROGRAMM-NAME holds at most 32"},
        // 31 letters and a two-byte UTF-8 character: 32 bytes in the code page.
        EncodeCase{"LengthCountedInTheCodePage", kFieldProgramName, std::string(31, 'x') + "\xC3\xA9",
                   [] {
                       // 31 'x' bytes plus 0xE9 for the two-byte UTF-8 character make 32 bytes,
                       // exactly the field, so no padding follows.
                       Bytes b(31, 'x');
                       b.push_back(0xE9);
                       return b;
                   }(),
                   ""},
        EncodeCase{"NameOutsideTheCodePage",
                   kFieldProgramName,
                   "A\xE2\x86\x92",
                   {},
                   "the name holds '\xE2\x86\x92' (U+2192), which Windows-1252 has no byte for"},
        EncodeCase{"NameWithAControlCharacter",
                   kFieldProgramName,
                   std::string("A\tB"),
                   {},
                   "the name holds the control character U+0009"},
        EncodeCase{"NameNotUtf8", kFieldProgramName, "A\xE4", {}, "the name is not valid UTF-8 text"},
        EncodeCase{"UnknownBytes",
                   kUnknown,
                   "00112233445566778899AABBCCDDEEFF",
                   {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF},
                   ""},
        EncodeCase{"UnknownBytesAsANumber",
                   kUnknown,
                   "1",
                   {},
                   "UNBEKANNT holds 16 bytes without a number: give them as 32 hex digits in file order"},
        EncodeCase{"NewVersion", 0, "0x524B000056322E30", {0x52, 0x4B, 0x00, 0x00, 0x56, 0x32, 0x2E, 0x30}, ""},
        EncodeCase{"NoSignature", 0, "0x0000000000000000", {}, "the first five bytes must stay 524B000056"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
