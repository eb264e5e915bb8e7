// Encoders for the DSP instruction words that the sample game and the
// benchmark inputs are made of. Each refuses an operand its field cannot hold,
// so a generator never writes a word that means something else than intended.
//
// Loop words (AGN) take only offsets -255 to -1: offset 0 would be stored as
// low byte 00, which the listing reads back as -256 and which therefore does
// not assemble again.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace tessaly::dsp {

inline void CheckRange(int value, int low, int high, const char* what) {
    if (value < low || value > high)
        throw std::out_of_range(std::string(what) + " " + std::to_string(value) + " outside " + std::to_string(low) +
                                " to " + std::to_string(high));
}

inline std::uint16_t Word(unsigned high, unsigned low) {
    return static_cast<std::uint16_t>((high & 0xFF) << 8 | (low & 0xFF));
}

// Offsets count in words from the branch itself: target = own address + offset.
inline std::uint16_t Br(int offset) {
    CheckRange(offset, -2048, 2047, "BR offset");
    return static_cast<std::uint16_t>(0x0000 | (offset & 0xFFF));
}

inline std::uint16_t Call(int offset) {
    CheckRange(offset, -2048, 2047, "CALL offset");
    return static_cast<std::uint16_t>(0x1000 | (offset & 0xFFF));
}

enum class Cond { Z, NZ, GE, LT, GT, LE, OV, NOV, C, NC };

inline std::uint16_t Branch(Cond c, int offset) {
    CheckRange(offset, -128, 127, "conditional branch offset");
    return Word(0x40 + static_cast<unsigned>(c), static_cast<unsigned>(offset));
}

// AGN0 to AGN3; their rows are 4E, 4F, 4C, 4D.
inline std::uint16_t Agn(int loop, int offset) {
    CheckRange(loop, 0, 3, "AGN number");
    CheckRange(offset, -255, -1, "AGN offset");
    static constexpr unsigned kRow[4] = {0x4E, 0x4F, 0x4C, 0x4D};
    return Word(kRow[loop], static_cast<unsigned>(offset + 256));
}

// The signed offset a branch, call or loop word carries, or nothing for other words.
inline std::optional<int> BranchOffset(std::uint16_t word) {
    const unsigned high = word >> 8;
    if (high <= 0x1F) {
        const int field = word & 0xFFF;
        return field >= 0x800 ? field - 0x1000 : field;
    }
    const int low = word & 0xFF;
    if (high >= 0x40 && high <= 0x49) return low >= 0x80 ? low - 0x100 : low;
    if (high >= 0x4C && high <= 0x4F) return low - 0x100;
    return std::nullopt;
}

inline unsigned Reg(int r) {
    CheckRange(r, 0, 15, "register");
    return static_cast<unsigned>(r);
}

inline unsigned Small(int s) {
    CheckRange(s, -8, 7, "small immediate");
    return static_cast<unsigned>(s) & 0xF;
}

inline std::uint16_t Movl(int r, std::uint8_t imm) { return Word(0x20 + Reg(r), imm); }
inline std::uint16_t Movh(int r, std::uint8_t imm) { return Word(0x30 + Reg(r), imm); }
inline std::uint16_t MovImm(int r, int s) { return Word(0xA6, Reg(r) << 4 | Small(s)); }
inline std::uint16_t Mov(int a, int b) { return Word(0xBC, Reg(a) << 4 | Reg(b)); }

// Control registers: 0 %fmode ... 5 %loop0, 6 %loop1, 8 %hwflag, 23 %timer0 ...
inline std::uint16_t MovFromControl(int r, int n) {
    CheckRange(n, 0, 31, "control register");
    return static_cast<std::uint16_t>(0xB800 | n << 4 | Reg(r));
}
inline std::uint16_t MovToControl(int n, int r) {
    CheckRange(n, 0, 31, "control register");
    return static_cast<std::uint16_t>(0xBA00 | n << 4 | Reg(r));
}
// MOVL/MOVH into the first eight control registers.
inline std::uint16_t MovlControl(int n, std::uint8_t imm) {
    CheckRange(n, 0, 7, "control register for MOVL");
    return Word(0xD0 + static_cast<unsigned>(n), imm);
}
inline std::uint16_t MovhControl(int n, std::uint8_t imm) {
    CheckRange(n, 0, 7, "control register for MOVH");
    return Word(0xD8 + static_cast<unsigned>(n), imm);
}

// Loads and stores: form k as in the 6kab/7kab rows (0 plain, 1-7 indexed,
// 8-F the update and pair forms).
inline std::uint16_t Store(int k, int a, int b) { return Word(0x60 + Reg(k), Reg(a) << 4 | Reg(b)); }
inline std::uint16_t Load(int k, int a, int b) { return Word(0x70 + Reg(k), Reg(a) << 4 | Reg(b)); }

enum class Op { ADD, CMP, SHLL, SHRL, SHLA, SHRA, SUB, NORM, AND, OR, XOR, NOT, ABS, MIN, MAX, NEG };

inline std::uint16_t Alu(Op op, int a, int b) { return Word(0x80 + static_cast<unsigned>(op), Reg(a) << 4 | Reg(b)); }
// Pair forms: both registers even, except the four shifts (any pair but 9kFF).
inline std::uint16_t AluPair(Op op, int a, int b) {
    const auto k = static_cast<unsigned>(op);
    const bool shift = k >= 2 && k <= 5;
    if (shift ? (a == 15 && b == 15) : (b % 2 != 0)) throw std::out_of_range("no such pair form");
    return Word(0x90 + k, Reg(a) << 4 | Reg(b));
}
inline std::uint16_t AddImm(int r, int s) { return Word(0xA0, Reg(r) << 4 | Small(s)); }
inline std::uint16_t CmpImm(int r, int s) { return Word(0xA1, Reg(r) << 4 | Small(s)); }

// Constant shifts: SHLL, SHRL, SHLA, SHRA by 0 to 15.
inline std::uint16_t Shift(Op op, int r, int count) {
    const auto k = static_cast<unsigned>(op);
    if (k < 2 || k > 5) throw std::out_of_range("not a shift");
    return Word(0xA0 + k, Reg(r) << 4 | Reg(count));
}

// The multiply row 5k: 0 MAC.A, 2 MUL.A, 8 MAC.B, A MUL.B, ...
inline std::uint16_t Multiply(int k, int a, int b) { return Word(0x50 + Reg(k), Reg(a) << 4 | Reg(b)); }

// Bit operations on a register: 0 BITC, 1 BITS, 2 BITI, 3 BITT.
inline std::uint16_t Bit(int kind, int r, int bit) {
    CheckRange(kind, 0, 3, "bit operation");
    return Word(0xA8 + static_cast<unsigned>(kind), Reg(r) << 4 | Reg(bit));
}

inline std::uint16_t CallRegister(int r) { return Word(0xA7, Reg(r) << 4); }

inline constexpr std::uint16_t kRet = 0xBF01;
inline constexpr std::uint16_t kReti = 0xBF02;
inline constexpr std::uint16_t kNop = 0xCF00;

}  // namespace tessaly::dsp
