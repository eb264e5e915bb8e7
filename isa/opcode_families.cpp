/*
 * Builds the disassembly text of every instruction word below kWordCount into OpcodeTables, and
 * names the family a high byte falls in. FillFamilies visits each word once and splits it into
 * high byte, low byte and the nibbles k, a and b. It then dispatches on the top nibble and
 * composes a text with the Text builder from the constant rows. Store copies each non-empty result
 * into the word's fixed slot and records its length. FillOpcodeTable clears every length first, so
 * a word still at length 0 afterwards is one no family claimed, and that word gets the illegal
 * text.
 */
#include "isa/opcode_families.h"

#include <array>
#include <cstring>
#include <string_view>

#include "io/hex_digits.h"

namespace tessaly {
namespace {

// Operand legend used by the family rows below:
//   R  register "r0".."r15"            E  register pair "r0.e".."r15.e"
//   C  control register by name        S  signed small immediate "+0".."-8"
//   D  two decimal digits "00".."15"   X  byte immediate "#00H".."#FFH"
//   N  nibble immediate "#0H".."#0FH"  O  branch offset "(+0000)"

constexpr std::array<std::string_view, 32> kControlRegisters = {
    "%fmode",  "%tc",    "%imask",    "%ip0",      "%ip1",      "%loop0",    "%loop1",   "%guard",
    "%hwflag", "%ireq",  "c10_Error", "c11_Error", "%vitr",     "c13_Error", "%amode",   "%smode",
    "%pc",     "%rpc",   "%tpc",      "%cb0_beg",  "%cb1_beg",  "%cb0_end",  "%cb1_end", "%timer0",
    "%timer1", "%loop2", "%loop3",    "c27_Error", "c28_Error", "c30_Error", "%dei",     "%ded",
};

// Indexed by k, the low nibble of the high byte, for row 8k; the order matches dsp::Op in the
// encoders.
constexpr std::array<std::string_view, 16> kArithmetic = {
    "ADD", "CMP", "SHLL", "SHRL", "SHLA", "SHRA", "SUB", "NORM", "AND", "OR", "XOR", "NOT", "ABS", "MIN", "MAX", "NEG",
};
// The same order, for row 9k with register pairs.
constexpr std::array<std::string_view, 16> kArithmeticPair = {
    "ADD.e", "CMP.e", "SHLL.e", "SHRL.e", "SHLA.e", "SHRA.e", "SUB.e", "NORM.e",
    "AND.e", "OR.e",  "XOR.e",  "NOT.e",  "ABS.e",  "MIN.e",  "MAX.e", "NEG.e",
};
// Row 5k by k: the .A forms sit at 0-7 and the .B forms at 8-F.
constexpr std::array<std::string_view, 16> kMultiplyRow = {
    "MAC.A", "MACN.A", "MUL.A", "MULN.A", "MAC2.A", "CMACR.A", "DMAC.A", "CMACI.A",
    "MAC.B", "MACN.B", "MUL.B", "MULN.B", "MAC2.B", "CMACR.B", "DMAC.B", "CMACI.B",
};
// Rows 40 to 49 by k; 4A and 4B have no entry and stay illegal.
constexpr std::array<std::string_view, 10> kConditionalBranches = {
    "BZ", "BNZ", "BGE", "BLT", "BGT", "BLE", "BOV", "BNOV", "BC", "BNC",
};
// Indexed by k - 0xC, so 4C reads AGN2 and 4E reads AGN0.
constexpr std::array<std::string_view, 4> kLoops = {"AGN2", "AGN3", "AGN0", "AGN1"};               // 4C..4F
// Indexed by k - 2 for rows B2 to B5.
constexpr std::array<std::string_view, 4> kPairShifts = {"SHLL.e", "SHRL.e", "SHLA.e", "SHLA.e"};  // B2..B5
// The B5 row repeats the B4 row, left shift included.
constexpr std::array<std::string_view, 4> kPairShiftMarks = {"<<", ">>", "<<", "<<"};

// Row A0..AF: register a (or control register a) with the small operand b.
enum class SmallOperand { Signed, Shift, None, Digits, ControlBit };
// One entry per k in row Ak: the mnemonic, how nibble b is printed, and for the shifts the mark
// printed before the count.
struct ARow {
    std::string_view mnemonic;
    SmallOperand operand;
    std::string_view mark;  // the shift's direction
};
// Entries AC to AF reuse the BIT mnemonics, but nibble a names a control register, printed through
// C and N.
constexpr std::array<ARow, 16> kARow = {{
    {"ADD", SmallOperand::Signed, ""},
    {"CMP", SmallOperand::Signed, ""},
    {"SHLL", SmallOperand::Shift, "<<"},
    {"SHRL", SmallOperand::Shift, ">>"},
    {"SHLA", SmallOperand::Shift, "<<"},
    {"SHRA", SmallOperand::Shift, ">>"},
    {"MOV", SmallOperand::Signed, ""},
    {"CALL", SmallOperand::None, ""},
    {"BITC", SmallOperand::Digits, ""},
    {"BITS", SmallOperand::Digits, ""},
    {"BITI", SmallOperand::Digits, ""},
    {"BITT", SmallOperand::Digits, ""},
    {"BITC", SmallOperand::ControlBit, ""},
    {"BITS", SmallOperand::ControlBit, ""},
    {"BITI", SmallOperand::ControlBit, ""},
    {"BITT", SmallOperand::ControlBit, ""},
}};

// Row E0..EF: mnemonic and whether its operands are single registers (else pairs).
struct ERow {
    std::string_view mnemonic;
    // True only for IMUL.a and IMUL.b, whose operands print as plain registers; the others print
    // r.e pairs.
    bool singleRegisters;
};
// An empty mnemonic makes FillFamilies skip the word, so E8 and E9 end up with the illegal text.
constexpr std::array<ERow, 16> kERow = {{
    {"VIT_A", false},
    {"VIT_B", false},
    {"PADD.a", false},
    {"PSUB.a", false},
    {"IMUL.a", true},
    {"CMULR.a", false},
    {"DMUL.a", false},
    {"CMULI.a", false},
    {"", false},
    {"", false},  // E8, E9 illegal
    {"PADD.b", false},
    {"PSUB.b", false},
    {"IMUL.b", true},
    {"CMULR.b", false},
    {"DMUL.b", false},
    {"CMULI.b", false},
}};

// Load/store second digit k: mnemonic (store, load) and operand form.
enum class MemForm { Plain, Indexed, PairFirstStep, PairSecondStep, Step, PairSecond };
// One entry per k in rows 6k and 7k. Store and load share the suffix, but they may differ in which
// operand is the pair.
struct MemRow {
    std::string_view store, load;
    MemForm storeForm, loadForm;
    std::string_view suffix;  // step or index text
};
// Entries 8 and B are the pair forms stepping by 2 and -2. Entries 9, A, E and F step single
// registers by 1, 2, -2 and -1. Entries C and D take a pair as second operand and have no suffix.
constexpr std::array<MemRow, 16> kMemory = {{
    {"ST", "LD", MemForm::Plain, MemForm::Plain, ""},
    {"ST", "LD", MemForm::Indexed, MemForm::Indexed, ",[1]"},
    {"ST", "LD", MemForm::Indexed, MemForm::Indexed, ",[2]"},
    {"ST", "LD", MemForm::Indexed, MemForm::Indexed, ",[3]"},
    {"ST", "LD", MemForm::Indexed, MemForm::Indexed, ",[-4]"},
    {"ST", "LD", MemForm::Indexed, MemForm::Indexed, ",[-3]"},
    {"ST", "LD", MemForm::Indexed, MemForm::Indexed, ",[-2]"},
    {"ST", "LD", MemForm::Indexed, MemForm::Indexed, ",[-1]"},
    {"STDU", "LDDU", MemForm::PairFirstStep, MemForm::PairSecondStep, ",2"},
    {"STU", "LDU", MemForm::Step, MemForm::Step, ",1"},
    {"STU", "LDU", MemForm::Step, MemForm::Step, ",2"},
    {"STDU", "LDDU", MemForm::PairFirstStep, MemForm::PairSecondStep, ",-2"},
    {"STX", "LDX", MemForm::PairSecond, MemForm::PairSecond, ""},
    {"STXU", "LDXU", MemForm::PairSecond, MemForm::PairSecond, ""},
    {"STU", "LDU", MemForm::Step, MemForm::Step, ",-2"},
    {"STU", "LDU", MemForm::Step, MemForm::Step, ",-1"},
}};

// The families by the high byte of their words, for a person reading a word;
// the rows below build the texts of the same ranges.
struct FamilyRow {
    std::uint8_t first, last;
    std::string_view name;
};
// Only InstructionFamilyName reads these rows. FillFamilies does not, so editing them changes no
// opcode text.
constexpr std::array<FamilyRow, 28> kFamilies = {{
    {0x00, 0x0F, "BR with 12-bit offset"},
    {0x10, 0x1F, "CALL with 12-bit offset"},
    {0x20, 0x2F, "MOVL register, byte immediate"},
    {0x30, 0x3F, "MOVH register, byte immediate"},
    {0x40, 0x49, "conditional branches, 8-bit offset"},
    {0x4C, 0x4F, "backward branches (AGN loops), 8-bit offset"},
    {0x50, 0x5F, "multiply and accumulate, two registers"},
    {0x60, 0x6F, "stores"},
    {0x70, 0x7F, "loads"},
    {0x80, 0x8F, "arithmetic and logic, two registers"},
    {0x90, 0x9F, "arithmetic and logic, two register pairs"},
    {0xA0, 0xA1, "ADD, CMP with signed small immediate"},
    {0xA2, 0xA5, "shifts by a constant count"},
    {0xA6, 0xA6, "MOV with signed small immediate"},
    {0xA7, 0xA7, "CALL through a register"},
    {0xA8, 0xAB, "bit operations on a register"},
    {0xAC, 0xAF, "bit operations on a control register"},
    {0xB0, 0xB0, "ROUND.e"},
    {0xB1, 0xB1, "CMP.e with signed small immediate"},
    {0xB2, 0xB5, "pair shifts by a constant count"},
    {0xB6, 0xB7, "ADDC.e, SUBC.e"},
    {0xB8, 0xBB, "MOV between register and control register"},
    {0xBC, 0xBC, "MOV register to register"},
    {0xBF, 0xBF, "RET, RETI"},
    {0xC0, 0xC0, "REVB"},
    {0xCF, 0xCF, "NOP"},
    {0xD0, 0xDF, "MOVL, MOVH control register, byte immediate"},
    {0xE0, 0xEF, "two registers or pairs (VIT_A ... CMULI.b)"},
}};

// A text under construction in one OpcodeTable slot.
struct Text {
    // Each composed text has to fit in the kOpcodeSlot characters that Store copies from.
    char s[kOpcodeSlot];
    // Characters written so far. A Text that stays at 0 means the word is no instruction.
    int n = 0;

    Text& Add(std::string_view v) {
        std::memcpy(s + n, v.data(), v.size());
        n += static_cast<int>(v.size());
        return *this;
    }
    Text& Ch(char c) {
        s[n++] = c;
        return *this;
    }
    // Pads the mnemonic to eight columns so operands start at the same column; "MOVL" gains four
    // blanks, and an 8-character mnemonic gains none.
    Text& Mnemonic(std::string_view m) {
        Add(m);
        while (n < 8) s[n++] = ' ';
        return *this;
    }
    // Prints decimal 0 to 99 only: 12 writes "12" and 5 writes "5".
    Text& Dec(int v) {  // no leading zero
        if (v >= 10) Ch(static_cast<char>('0' + v / 10));
        return Ch(static_cast<char>('0' + v % 10));
    }
    Text& R(int f) { return Ch('r').Dec(f); }
    Text& E(int f) { return R(f).Add(".e"); }
    Text& C(int n) { return Add(kControlRegisters[static_cast<std::size_t>(n)]); }
    // Reads a 4-bit two's-complement field: 0 to 7 print +0 to +7, and 8 to 15 print -8 to -1, so
    // 14 gives -2.
    Text& S(int f) { return f < 8 ? Ch('+').Dec(f) : Ch('-').Dec(16 - f); }
    // Always two digits, so 5 gives "05".
    Text& D(int f) { return Ch(static_cast<char>('0' + f / 10)).Ch(static_cast<char>('0' + f % 10)); }
    // HexDigit keeps only the low nibble, so v >> 4 and v each yield one digit: 0xA7 gives "#A7H".
    Text& X(int v) { return Ch('#').Ch(HexDigit(v >> 4)).Ch(HexDigit(v)).Ch('H'); }
    // Values 0 to 9 give one digit, as in "#5H". Values 10 to 15 get a leading zero, giving
    // "#0AH", or "#0A" when letterWithoutH is set.
    Text& N(int f, bool letterWithoutH) {
        Ch('#');
        if (f < 10) return Ch(static_cast<char>('0' + f)).Ch('H');
        Ch('0').Ch(HexDigit(f));
        return letterWithoutH ? *this : Ch('H');
    }
    // A sign and four digits of magnitude: -2048 gives "-2048" and 5 gives "+0005".
    Text& O(int v) {
        Ch(v < 0 ? '-' : '+');
        int a = v < 0 ? -v : v;
        return Ch(static_cast<char>('0' + a / 1000))
            .Ch(static_cast<char>('0' + a / 100 % 10))
            .Ch(static_cast<char>('0' + a / 10 % 10))
            .Ch(static_cast<char>('0' + a % 10));
    }
    // After "LB:" come five blanks for the label pass to fill. With the mnemonic padded to 8
    // columns, "LB:" lands at 8, the target at 11 and the distance sign at 17, matching
    // kBranchMarkAt, kBranchTargetAt and kBranchDistanceAt.
    Text& Branch(std::string_view m, int v) { return Mnemonic(m).Add("LB:     (").O(v).Ch(')'); }
    Text& PadListed() {  // listed entries are padded to 23 characters
        while (n < 23) s[n++] = ' ';
        return *this;
    }
};

// Copies text.n characters into the word's slot and records that length; slot bytes past the
// length are left as they were.
void Store(OpcodeTables& t, int word, const Text& text) {
    std::memcpy(t.opcodeText.data() + word * kOpcodeSlot, text.s, static_cast<std::size_t>(text.n));
    t.opcodeLength[static_cast<std::size_t>(word)] = static_cast<std::uint8_t>(text.n);
}

// Applies every instruction family in ascending order of its word range.
void FillFamilies(OpcodeTables& t) {
    for (int w = 0; w < kWordCount; ++w) {
        // For w = 0x8A35: hi is 0x8A, lo 0x35, k 0xA, a 3 and b 5, so case 0x8 writes "XOR
        // r3,r5".
        const int hi = w >> 8, lo = w & 0xFF, a = (w >> 4) & 15, b = w & 15, k = hi & 15;
        Text x;
        switch (hi >> 4) {
            case 0x0:
            case 0x1: {
                int field = w & 0xFFF;
                // Sign-extends the 12-bit field: 0xFFF gives -1 and 0x800 gives -2048.
                x.Branch(hi < 0x10 ? "BR" : "CALL", field >= 2048 ? field - 4096 : field);
                break;
            }
            case 0x2: x.Mnemonic("MOVL").R(k).Ch(',').X(lo); break;
            case 0x3: x.Mnemonic("MOVH").R(k).Ch(',').X(lo); break;
            case 0x4:
                // Conditional branches sign-extend the low byte. Loops always subtract 256, so low
                // byte FF is -1 and 00 is -256.
                if (k <= 9) x.Branch(kConditionalBranches[k], lo >= 128 ? lo - 256 : lo);
                else if (k >= 0xC) x.Branch(kLoops[k - 0xC], lo - 256);
                break;
            case 0x5: x.Mnemonic(kMultiplyRow[k]).R(a).Ch(',').R(b); break;
            case 0x6:
            case 0x7: {
                const MemRow& row = kMemory[k];
                bool store = hi < 0x70;
                x.Mnemonic(store ? row.store : row.load);
                // The store rows put the pair first in the double forms and the load rows put it
                // second: 68ab gives STDU ra.e,rb,2 and 78ab gives LDDU ra,rb.e,2.
                switch (store ? row.storeForm : row.loadForm) {
                    case MemForm::Plain:
                    case MemForm::Indexed:
                    case MemForm::Step: x.R(a).Ch(',').R(b); break;
                    case MemForm::PairFirstStep: x.E(a).Ch(',').R(b); break;
                    case MemForm::PairSecondStep:
                    case MemForm::PairSecond: x.R(a).Ch(',').E(b); break;
                }
                x.Add(row.suffix);
                break;
            }
            case 0x8: x.Mnemonic(kArithmetic[k]).R(a).Ch(',').R(b); break;
            case 0x9: {
                bool shiftRow = k >= 2 && k <= 5;
                // Rows 92 to 95 accept any registers except low byte FF; the other rows need an
                // even b, so an odd b leaves the word illegal.
                if (shiftRow ? lo != 0xFF : (b & 1) == 0) x.Mnemonic(kArithmeticPair[k]).E(a).Ch(',').E(b);
                break;
            }
            case 0xA: {
                const ARow& row = kARow[k];
                x.Mnemonic(row.mnemonic);
                switch (row.operand) {
                    case SmallOperand::Signed: x.R(a).Ch(',').S(b); break;
                    // The count follows the mark as two digits: A235 gives "SHLL    r3,<<05".
                    case SmallOperand::Shift: x.R(a).Ch(',').Add(row.mark).D(b); break;
                    case SmallOperand::None: x.R(a); break;
                    case SmallOperand::Digits: x.R(a).Ch(',').D(b); break;
                    // The "_Error" control registers (10, 11, 13) write a letter without the final "H".
                    case SmallOperand::ControlBit:
                        // The control-bit entries are padded to the listed width of 23 characters.
                        x.C(a).Ch(',').N(b, a == 10 || a == 11 || a == 13).PadListed();
                        break;
                }
                break;
            }
            case 0xB:
                // ROUND.e, ADDC.e and SUBC.e need an even a; an odd a leaves the word illegal.
                if (k == 0 || k == 6 || k == 7) {
                    if ((a & 1) == 0)
                        x.Mnemonic(k == 0   ? "ROUND.e"
                                   : k == 6 ? "ADDC.e"
                                            : "SUBC.e")
                            .E(a)
                            .Ch(',')
                            .E(b)
                            .Dec(a)
                            .Add(".e")
                            .PadListed();
                } else if (k == 1) {
                    // CMP.e takes any a, odd included, with a signed small b.
                    x.Mnemonic("CMP.e").E(a).Ch(',').S(b);
                } else if (k <= 5) {
                    x.Mnemonic(kPairShifts[k - 2]).E(a).Ch(',').Add(kPairShiftMarks[k - 2]).D(b);
                } else if (k <= 0xB) {
                    // Five bits from k's low bit and a select control register 0 to 31. B8 and B9
                    // read one into rb; BA and BB write rb into one. B854 gives "MOV
                    // r4,%loop0".
                    int n = (w >> 4) & 0x1F;
                    if (k <= 9) x.Mnemonic("MOV").R(b).Ch(',').C(n).PadListed();
                    else x.Mnemonic("MOV").C(n).Ch(',').R(b).PadListed();
                } else if (k == 0xC) {
                    x.Mnemonic("MOV").R(a).Ch(',').R(b);
                } else if (k == 0xF && (lo == 1 || lo == 2)) {
                    // Only BF01 and BF02 are RET and RETI; every other BF word stays illegal.
                    x.Add(lo == 1 ? "RET" : "RETI").PadListed();
                }
                break;
            case 0xC:
                // Every CF word prints NOP whatever its low byte, and any Cx word other than C0
                // and CF stays illegal.
                if (k == 0) x.Mnemonic("REVB").R(a).Ch(',').D(b);
                else if (k == 0xF) x.Add("NOP");
                break;
            // D0 to D7 are MOVL and D8 to DF are MOVH, each into control register k & 7.
            case 0xD: x.Mnemonic(k < 8 ? "MOVL" : "MOVH").C(k & 7).Ch(',').X(lo); break;
            case 0xE: {
                const ERow& row = kERow[k];
                if (row.mnemonic.empty()) break;
                x.Mnemonic(row.mnemonic);
                if (row.singleRegisters) x.R(a).Ch(',').R(b);
                else x.E(a).Ch(',').E(b);
                break;
            }
            default: break;  // F0..FF: no instructions
        }
        // An empty text leaves the length at 0, which FillOpcodeTable later reads as unclaimed.
        if (x.n > 0) Store(t, w, x);
    }
}

}  // namespace

// A linear search of the ranges. A high byte outside every range, such as 4A, BD or F0, gives an
// empty view.
std::string_view InstructionFamilyName(std::uint8_t highByte) {
    for (const FamilyRow& row : kFamilies)
        if (highByte >= row.first && highByte <= row.last) return row.name;
    return {};
}

void FillOpcodeTable(OpcodeTables& t) {
    // Clearing comes first because FillFamilies writes only the words it claims, and the loop
    // below takes length 0 to mean unclaimed.
    t.opcodeLength.fill(0);
    FillFamilies(t);
    // Every word no family claimed keeps the illegal text.
    for (int w = 0; w < kWordCount; ++w) {
        if (t.opcodeLength[static_cast<std::size_t>(w)] != 0) continue;
        // Only the illegal text's characters are copied, with no terminator; the stored length
        // marks where the text ends.
        std::memcpy(t.opcodeText.data() + w * kOpcodeSlot, kIllegalText.data(), kIllegalText.size());
        t.opcodeLength[static_cast<std::size_t>(w)] = static_cast<std::uint8_t>(kIllegalText.size());
    }
}

}  // namespace tessaly
