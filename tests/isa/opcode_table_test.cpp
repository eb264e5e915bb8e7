/*
 * Checks three views of the disassembly text for 16-bit instruction words. OpcodeTable gives a
 * word's text, or kIllegalText. SortedOpcodes gives the i-th entry of a list of legal texts: each
 * text padded to 26 columns, followed by the word in four hex digits, which SortedEntryWord reads
 * back. The command index splits that list into per-mnemonic blocks by start index. The tests tie
 * the views together: entries agree with OpcodeTable, the list is strictly ascending, and each
 * index block holds exactly the entries starting with its mnemonic.
 */
#include <gtest/gtest.h>

#include <string>

#include "isa/command_index.h"
#include "isa/opcode_table.h"
#include "support/table_rows.h"

namespace {

using tessaly::Opcodes;
using tessaly::OpcodeTable;
using tessaly::SortedOpcodes;

// resize pads with blanks, or cuts if longer; Pad("RET", 23) is "RET" and 20 blanks. Some texts
// are stored at the full 23-column width, so their expected strings need the trailing blanks.
std::string Pad(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// A word, held as unsigned so hex literals brace-initialise it, and its exact expected text,
// trailing blanks included.
struct WordText {
    unsigned word;
    std::string text;
};

// The text is printed in quotes, so trailing blanks show in a failure.
void PrintTo(const WordText& c, std::ostream* os) { *os << tessaly::test::Hex4(c.word) << " -> \"" << c.text << "\""; }

class OpcodeText : public ::testing::TestWithParam<WordText> {};

TEST_P(OpcodeText, MatchesExactly) {
    const auto& c = GetParam();
    // Every case word is at most 0xFFFF, so the cast to uint16_t loses nothing.
    EXPECT_EQ(OpcodeTable(Opcodes(), static_cast<std::uint16_t>(c.word)), c.text) << tessaly::test::Hex4(c.word);
}

// Held as a std::string so WordText can take it and its length can be checked.
const std::string kIllegal(tessaly::kIllegalText);

// The displacement is the low bits read as signed, shown with a sign and four digits. BR and CALL
// use 12 bits: 0x07FF gives +2047, 0x0800 gives -2048. The conditional branches use a byte: 0x4080
// gives -128. For AGN the byte always reads negative: 0x4C00 gives -256, 0x4CFF gives -1, and
// 0x4D80 gives 0x80 - 256 = -128.
INSTANTIATE_TEST_SUITE_P(
    Branches, OpcodeText,
    ::testing::Values(WordText{0x0000, "BR      LB:     (+0000)"}, WordText{0x07FF, "BR      LB:     (+2047)"},
                      WordText{0x0800, "BR      LB:     (-2048)"}, WordText{0x1000, "CALL    LB:     (+0000)"},
                      WordText{0x1800, "CALL    LB:     (-2048)"}, WordText{0x1FFF, "CALL    LB:     (-0001)"},
                      WordText{0x4080, "BZ      LB:     (-0128)"}, WordText{0x417F, "BNZ     LB:     (+0127)"},
                      WordText{0x42FF, "BGE     LB:     (-0001)"}, WordText{0x4300, "BLT     LB:     (+0000)"},
                      WordText{0x4480, "BGT     LB:     (-0128)"}, WordText{0x4501, "BLE     LB:     (+0001)"},
                      WordText{0x4680, "BOV     LB:     (-0128)"}, WordText{0x46FF, "BOV     LB:     (-0001)"},
                      WordText{0x4700, "BNOV    LB:     (+0000)"}, WordText{0x477F, "BNOV    LB:     (+0127)"},
                      WordText{0x48FF, "BC      LB:     (-0001)"}, WordText{0x4900, "BNC     LB:     (+0000)"},
                      WordText{0x4C00, "AGN2    LB:     (-0256)"}, WordText{0x4CFF, "AGN2    LB:     (-0001)"},
                      WordText{0x4D80, "AGN3    LB:     (-0128)"}, WordText{0x4E00, "AGN0    LB:     (-0256)"},
                      WordText{0x4EFF, "AGN0    LB:     (-0001)"}, WordText{0x4F00, "AGN1    LB:     (-0256)"}),
    [](const auto& info) { return "Word" + tessaly::test::Hex4(info.param.word); });

// 0xA70F and 0xA700 both read CALL r0: the register comes from the upper nibble of the low byte
// (0xA7F3 gives r15), and the low nibble is ignored. MOV with an immediate reads the low nibble as
// signed: 0xA608 gives -8. Load/store offsets such as [-4] or [3] show only when non-zero.
INSTANTIATE_TEST_SUITE_P(
    MovesCallsMemory, OpcodeText,
    ::testing::Values(
        WordText{0xA7F3, "CALL    r15"}, WordText{0xA70F, "CALL    r0"}, WordText{0xA700, "CALL    r0"},
        WordText{0xBF01, Pad("RET", 23)}, WordText{0xBF02, Pad("RETI", 23)}, WordText{0xCF55, "NOP"},
        WordText{0x2A0F, "MOVL    r10,#0FH"}, WordText{0x3F9C, "MOVH    r15,#9CH"}, WordText{0xA608, "MOV     r0,-8"},
        WordText{0xA6F7, "MOV     r15,+7"}, WordText{0xBCFF, "MOV     r15,r15"},
        WordText{0xB97F, Pad("MOV     r15,%timer0", 23)}, WordText{0xBB80, Pad("MOV     %timer1,r0", 23)},
        WordText{0xB9D3, Pad("MOV     r3,c30_Error", 23)}, WordText{0xBA7A, Pad("MOV     %guard,r10", 23)},
        WordText{0xD0AB, "MOVL    %fmode,#ABH"}, WordText{0xD7FF, "MOVL    %guard,#FFH"},
        WordText{0xDFFF, "MOVH    %guard,#FFH"}, WordText{0x6000, "ST      r0,r0"}, WordText{0x70FF, "LD      r15,r15"},
        WordText{0x6100, "ST      r0,r0,[1]"}, WordText{0x7400, "LD      r0,r0,[-4]"},
        WordText{0x6700, "ST      r0,r0,[-1]"}, WordText{0x6400, "ST      r0,r0,[-4]"},
        WordText{0x7300, "LD      r0,r0,[3]"}, WordText{0x6800, "STDU    r0.e,r0,2"},
        WordText{0x7800, "LDDU    r0,r0.e,2"}, WordText{0x6900, "STU     r0,r0,1"}, WordText{0x7A00, "LDU     r0,r0,2"},
        WordText{0x6B10, "STDU    r1.e,r0,-2"}, WordText{0x7B00, "LDDU    r0,r0.e,-2"},
        WordText{0x6C00, "STX     r0,r0.e"}, WordText{0x7D00, "LDXU    r0,r0.e"},
        WordText{0x6EFF, "STU     r15,r15,-2"}, WordText{0x7F00, "LDU     r0,r0,-1"}),
    [](const auto& info) { return "Word" + tessaly::test::Hex4(info.param.word); });

// Signed nibble immediates run from 0xA008 (-8) through 0xA00F (-1), and 0xA000 shows as +0.
// 0xB4FF and 0xB5FF give the same SHLA.e text, which the sorted-order test depends on.
INSTANTIATE_TEST_SUITE_P(
    Computing, OpcodeText,
    ::testing::Values(
        WordText{0x5A3F, "MUL.B   r3,r15"}, WordText{0x57F0, "CMACI.A r15,r0"}, WordText{0x86AB, "SUB     r10,r11"},
        WordText{0x8FF0, "NEG     r15,r0"}, WordText{0x9002, "ADD.e   r0.e,r2.e"},
        WordText{0x9F4C, "NEG.e   r4.e,r12.e"}, WordText{0x9201, "SHLL.e  r0.e,r1.e"},
        WordText{0x92FE, "SHLL.e  r15.e,r14.e"}, WordText{0xA008, "ADD     r0,-8"}, WordText{0xA007, "ADD     r0,+7"},
        WordText{0xA00F, "ADD     r0,-1"}, WordText{0xA000, "ADD     r0,+0"}, WordText{0xA1F5, "CMP     r15,+5"},
        WordText{0xA2F5, "SHLL    r15,<<05"}, WordText{0xA30F, "SHRL    r0,>>15"}, WordText{0xA40A, "SHLA    r0,<<10"},
        WordText{0xA5FF, "SHRA    r15,>>15"}, WordText{0xB108, "CMP.e   r0.e,-8"}, WordText{0xB1FF, "CMP.e   r15.e,-1"},
        WordText{0xB2FF, "SHLL.e  r15.e,<<15"}, WordText{0xB300, "SHRL.e  r0.e,>>00"},
        WordText{0xB4FF, "SHLA.e  r15.e,<<15"}, WordText{0xB5FF, "SHLA.e  r15.e,<<15"},
        WordText{0xB500, "SHLA.e  r0.e,<<00"}, WordText{0xA8FA, "BITC    r15,10"}, WordText{0xA9F0, "BITS    r15,00"},
        WordText{0xAA35, "BITI    r3,05"}, WordText{0xAB0F, "BITT    r0,15"}, WordText{0xC03A, "REVB    r3,10"},
        WordText{0xAC00, Pad("BITC    %fmode,#0H", 23)}, WordText{0xAC0A, Pad("BITC    %fmode,#0AH", 23)},
        WordText{0xAEFA, Pad("BITI    %smode,#0AH", 23)}, WordText{0xACA9, Pad("BITC    c10_Error,#9H", 23)},
        WordText{0xACAA, Pad("BITC    c10_Error,#0A", 23)}, WordText{0xAFD5, Pad("BITT    c13_Error,#5H", 23)},
        WordText{0xACAF, Pad("BITC    c10_Error,#0F", 23)}, WordText{0xACCF, Pad("BITC    %vitr,#0FH", 23)},
        WordText{0xB000, Pad("ROUND.e r0.e,r0.e0.e", 23)}, WordText{0xB0E5, Pad("ROUND.e r14.e,r5.e14.e", 23)},
        WordText{0xB620, Pad("ADDC.e  r2.e,r0.e2.e", 23)}, WordText{0xB6EF, "ADDC.e  r14.e,r15.e14.e"},
        WordText{0xB7A3, Pad("SUBC.e  r10.e,r3.e10.e", 23)}, WordText{0xE0FF, "VIT_A   r15.e,r15.e"},
        WordText{0xE112, "VIT_B   r1.e,r2.e"}, WordText{0xE234, "PADD.a  r3.e,r4.e"},
        WordText{0xE345, "PSUB.a  r4.e,r5.e"}, WordText{0xE4FF, "IMUL.a  r15,r15"},
        WordText{0xE5AB, "CMULR.a r10.e,r11.e"}, WordText{0xE601, "DMUL.a  r0.e,r1.e"},
        WordText{0xE7F0, "CMULI.a r15.e,r0.e"}, WordText{0xEA00, "PADD.b  r0.e,r0.e"},
        WordText{0xEB11, "PSUB.b  r1.e,r1.e"}, WordText{0xEC21, "IMUL.b  r2,r1"},
        WordText{0xEDFF, "CMULR.b r15.e,r15.e"}, WordText{0xEE0E, "DMUL.b  r0.e,r14.e"},
        WordText{0xEFF1, "CMULI.b r15.e,r1.e"}),
    [](const auto& info) { return "Word" + tessaly::test::Hex4(info.param.word); });

// Illegal words sit right beside legal ones: 0xBF00 and 0xBF03 flank RET and RETI, and 0x9001 lies
// next to the legal 0x9002.
INSTANTIATE_TEST_SUITE_P(
    Illegal, OpcodeText,
    ::testing::Values(WordText{0x4A00, kIllegal}, WordText{0x4BFF, kIllegal}, WordText{0xBD00, kIllegal},
                      WordText{0xBF00, kIllegal}, WordText{0xBF03, kIllegal}, WordText{0xC100, kIllegal},
                      WordText{0xCEFF, kIllegal}, WordText{0x9001, kIllegal}, WordText{0x90FF, kIllegal},
                      WordText{0x9F01, kIllegal}, WordText{0x92FF, kIllegal}, WordText{0x93FF, kIllegal},
                      WordText{0x94FF, kIllegal}, WordText{0x95FF, kIllegal}, WordText{0xB010, kIllegal},
                      WordText{0xB6F0, kIllegal}, WordText{0xB7FF, kIllegal}, WordText{0xE800, kIllegal},
                      WordText{0xE9FF, kIllegal}, WordText{0xF000, kIllegal}, WordText{0xFFFF, kIllegal}),
    [](const auto& info) { return "Word" + tessaly::test::Hex4(info.param.word); });

TEST(OpcodeTables, CountsLegalAndIllegalWords) {
    const auto& t = Opcodes();
    // 54142 sorted entries plus the 11394 illegal words counted below come to 65536, the number of
    // 16-bit words.
    EXPECT_EQ(tessaly::SortedOpcodeCount(t), 54142);
    int illegal = 0;
    for (int w = 0; w < tessaly::kWordCount; ++w)
        if (OpcodeTable(t, static_cast<std::uint16_t>(w)) == tessaly::kIllegalText) ++illegal;
    EXPECT_EQ(illegal, 11394);
    EXPECT_EQ(kIllegal.size(), 30u);
}

TEST(OpcodeTables, SortedEntriesAtTheEdges) {
    const auto& t = Opcodes();
    // Index 54142, one past the last entry, gives an empty string rather than failing. substr(26)
    // reads just the hex column.
    EXPECT_EQ(SortedOpcodes(t, 0), "ABS     r0,r0             8C00");
    EXPECT_EQ(SortedOpcodes(t, 54141), "XOR.e   r9.e,r8.e         9A98");
    EXPECT_EQ(SortedOpcodes(t, 54142), "");
    EXPECT_EQ(SortedOpcodes(t, 384), "ADD     r0,+0             A000");
    EXPECT_EQ(SortedOpcodes(t, 6912), "BR      LB:     (+0000)   0000");
    EXPECT_EQ(SortedOpcodes(t, 54014).substr(26), "9A00");
}

TEST(OpcodeTables, SortedInByteOrderWithSharedTextsLowestWordFirst) {
    const auto& t = Opcodes();
    // Entries are compared as byte strings and must rise strictly. When texts are equal, only the
    // hex column differs, so the lower word must come first.
    for (int i = 1; i < tessaly::SortedOpcodeCount(t); ++i)
        ASSERT_LT(SortedOpcodes(t, i - 1), SortedOpcodes(t, i)) << i;
    // B400 and B500 share a text; B400 must come first, directly before B500.
    int b400 = -1, b500 = -1;
    // Each position is found by reading the word column back from the entry.
    for (int i = 0; i < tessaly::SortedOpcodeCount(t); ++i) {
        if (tessaly::SortedEntryWord(SortedOpcodes(t, i)) == 0xB400) b400 = i;
        if (tessaly::SortedEntryWord(SortedOpcodes(t, i)) == 0xB500) b500 = i;
    }
    EXPECT_EQ(b500, b400 + 1);
}

TEST(OpcodeTables, EveryLegalTextHasItsEntry) {
    const auto& t = Opcodes();
    for (int i = 0; i < tessaly::SortedOpcodeCount(t); ++i) {
        std::string_view entry = SortedOpcodes(t, i);
        std::uint16_t w = tessaly::SortedEntryWord(entry);
        std::string_view text = OpcodeTable(t, w);
        // At most 23 characters of text leaves at least three blanks before column 26, where the
        // hex word starts.
        ASSERT_LE(text.size(), 23u);
        ASSERT_EQ(entry.substr(0, 26), Pad(std::string(text), 26)) << i;
    }
}

TEST(CommandIndex, RowsAndAccessors) {
    // A row has 17 characters: a five-digit start index into the sorted list, a blank, two hex
    // digits, a blank, and the mnemonic padded to 8. Row 27 starts CALL's block at 11264 with 10.
    // Row 80 (RETI) starts one entry after row 79.
    EXPECT_EQ(tessaly::CommandIndexRow(1), "00000 00 ABS     ");
    EXPECT_EQ(tessaly::CommandIndexRow(27), "11264 10 CALL    ");
    EXPECT_EQ(tessaly::CommandIndexRow(103), "54143 00 ########");
    EXPECT_EQ(tessaly::CommandIndexStart(79), 44160);
    EXPECT_EQ(tessaly::CommandIndexStart(80), 44161);
    EXPECT_EQ(tessaly::CommandIndexMnemonic(80), "RETI");
    EXPECT_EQ(tessaly::CommandIndexHighByte(80), 0xBF);
    EXPECT_EQ(tessaly::CommandIndexHighByte(8), 0x4C);
    EXPECT_EQ(tessaly::CommandIndexHighByte(3), 0x00);
    for (int row = 1; row <= 103; ++row) EXPECT_EQ(tessaly::CommandIndexRow(row).size(), 17u);
}

// Each block holds exactly the entries that begin with its mnemonic and a blank.
TEST(CommandIndex, BlocksMatchTheBuiltTable) {
    const auto& t = Opcodes();
    for (int row = 1; row <= tessaly::kCommandIndexRows; ++row) {
        // The trailing blank keeps "ADD " from matching "ADD.e" or "ADDC.e" entries.
        std::string prefix = std::string(tessaly::CommandIndexMnemonic(row)) + ' ';
        int begin = tessaly::CommandIndexStart(row);
        // The last row's block runs to the end of the list, since no following start exists.
        int end =
            row == tessaly::kCommandIndexRows ? tessaly::SortedOpcodeCount(t) : tessaly::CommandIndexStart(row + 1);
        // Every entry is checked against every row, so a block can neither miss an entry with its
        // prefix nor hold one without it.
        for (int i = 0; i < tessaly::SortedOpcodeCount(t); ++i) {
            bool inBlock = i >= begin && i < end;
            bool starts = SortedOpcodes(t, i).substr(0, prefix.size()) == prefix;
            ASSERT_EQ(inBlock, starts) << "row " << row << " entry " << i;
        }
    }
}

}  // namespace
