/*
 * Holds the mnemonic index as 103 fixed-width text rows and reads its three columns by position.
 * Each row is five decimal digits of start index, a blank, two hexadecimal digits of high byte, a
 * blank, and a mnemonic padded with blanks to eight characters. The accessors slice these columns
 * out of CommandIndexRow, which maps the 1-based row numbers onto the array. The last row, whose
 * start follows the final block and whose mnemonic is a run of #, is the end marker that bounds
 * the block of row 102.
 */
#include "isa/command_index.h"

#include <array>

#include "io/hex_digits.h"

namespace tessaly {
namespace {

// These start numbers hold only for SortedOpcodes exactly as the opcode
// families build it; a test checks every block against the built table.
constexpr std::array<std::string_view, kCommandIndexRows + 1> kRows = {
    "00000 00 ABS     ", "00256 00 ABS.e   ", "00384 00 ADD     ", "00896 00 ADD.e   ", "01024 00 ADDC.e  ",
    "01152 4E AGN0    ", "01408 4F AGN1    ", "01664 4C AGN2    ", "01920 4D AGN3    ", "02176 00 AND     ",
    "02432 00 AND.e   ", "02560 48 BC      ", "02816 42 BGE     ", "03072 44 BGT     ", "03328 00 BITC    ",
    "03840 00 BITI    ", "04352 00 BITS    ", "04864 00 BITT    ", "05376 45 BLE     ", "05632 43 BLT     ",
    "05888 49 BNC     ", "06144 47 BNOV    ", "06400 41 BNZ     ", "06656 46 BOV     ", "06912 00 BR      ",
    "11008 40 BZ      ", "11264 10 CALL    ", "15616 00 CMACI.A ", "15872 00 CMACI.B ", "16128 00 CMACR.A ",
    "16384 00 CMACR.B ", "16640 00 CMP     ", "17152 00 CMP.e   ", "17536 00 CMULI.a ", "17792 00 CMULI.b ",
    "18048 00 CMULR.a ", "18304 00 CMULR.b ", "18560 00 DMAC.A  ", "18816 00 DMAC.B  ", "19072 00 DMUL.a  ",
    "19328 00 DMUL.b  ", "19584 00 IMUL.a  ", "19840 00 IMUL.b  ", "20096 00 LD      ", "22144 00 LDDU    ",
    "22656 00 LDU     ", "23680 00 LDX     ", "23936 00 LDXU    ", "24192 00 MAC.A   ", "24448 00 MAC.B   ",
    "24704 00 MAC2.A  ", "24960 00 MAC2.B  ", "25216 00 MACN.A  ", "25472 00 MACN.B  ", "25728 00 MAX     ",
    "25984 00 MAX.e   ", "26112 00 MIN     ", "26368 00 MIN.e   ", "26496 00 MOV     ", "28032 00 MOVH    ",
    "34176 00 MOVL    ", "40320 00 MUL.A   ", "40576 00 MUL.B   ", "40832 00 MULN.A  ", "41088 00 MULN.B  ",
    "41344 00 NEG     ", "41600 00 NEG.e   ", "41728 CF NOP     ", "41984 00 NORM    ", "42240 00 NORM.e  ",
    "42368 00 NOT     ", "42624 00 NOT.e   ", "42752 00 OR      ", "43008 00 OR.e    ", "43136 00 PADD.a  ",
    "43392 00 PADD.b  ", "43648 00 PSUB.a  ", "43904 00 PSUB.b  ", "44160 BF RET     ", "44161 BF RETI    ",
    "44162 00 REVB    ", "44418 00 ROUND.e ", "44546 00 SHLA    ", "45058 00 SHLA.e  ", "45825 00 SHLL    ",
    "46337 00 SHLL.e  ", "46848 00 SHRA    ", "47360 00 SHRA.e  ", "47615 00 SHRL    ", "48127 00 SHRL.e  ",
    "48638 00 ST      ", "50686 00 STDU    ", "51198 00 STU     ", "52222 00 STX     ", "52478 00 STXU    ",
    "52734 00 SUB     ", "52990 00 SUB.e   ", "53118 00 SUBC.e  ", "53246 00 VIT_A   ", "53502 00 VIT_B   ",
    "53758 00 XOR     ", "54014 00 XOR.e   ", "54143 00 ########",
};

}  // namespace

// Rows count from 1. at() throws std::out_of_range for any row outside 1 to 103, 0 included.
std::string_view CommandIndexRow(int row) { return kRows.at(static_cast<std::size_t>(row - 1)); }

int CommandIndexStart(int row) {
    std::string_view r = CommandIndexRow(row);
    int value = 0;
    // The first five characters are read as a fixed five-digit decimal number, so "06912" gives
    // 6912 for BR.
    for (int i = 0; i < 5; ++i) value = value * 10 + (r[i] - '0');
    return value;
}

std::uint8_t CommandIndexHighByte(int row) {
    std::string_view r = CommandIndexRow(row);
    // Characters 6 and 7 (0-based) hold the high byte: "4E" gives 0x4E for AGN0, and "00" gives 0
    // for rows the assembler does not build directly.
    return static_cast<std::uint8_t>(HexPrefixValue(r.substr(6, 2)));
}

std::string_view CommandIndexMnemonic(int row) {
    // Eight characters are taken from position 9 and their padding is trimmed, so "BR      " gives
    // "BR" and "CMACI.A " gives "CMACI.A".
    std::string_view m = CommandIndexRow(row).substr(9, 8);
    while (!m.empty() && m.back() == ' ') m.remove_suffix(1);
    return m;
}

}  // namespace tessaly
