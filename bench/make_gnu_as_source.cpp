// Writes an x86-64 GNU assembler source of the same shape as the listing of
// the 16 MiB benchmark game: about 70,000 instruction lines in functions with
// local labels, conditional and plain jumps and calls, then 500,000 ".byte"
// lines of 32 bytes each. bench/run_benchmarks.sh times `as` on it as the
// yardstick for `rkptool asm`.
//
//   make_gnu_as_source OUTPUT.s

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/random.h"
#include "io/output_file.h"

namespace {

constexpr const char* kProgram = "make_gnu_as_source";
constexpr int kInstructionLines = 70000;
constexpr int kByteLines = 500000;
constexpr int kLabelEvery = 8;        // a local label before every 8th instruction
constexpr int kFunctionLength = 100;  // instructions per function

using tessaly::bench::Below;
using tessaly::bench::Next;
using tessaly::bench::Random;

// %rsp and %rbp stay out, as a compiler's output would mostly keep them.
const char* const kRegs[] = {"%rax", "%rbx", "%rcx", "%rdx", "%rsi", "%rdi", "%r8",
                             "%r9",  "%r10", "%r11", "%r12", "%r13", "%r14", "%r15"};
// Listed in the same order as kRegs, so one index names a register and its own 32-bit half.
const char* const kRegs32[] = {"%eax", "%ebx",  "%ecx",  "%edx",  "%esi",  "%edi",  "%r8d",
                               "%r9d", "%r10d", "%r11d", "%r12d", "%r13d", "%r14d", "%r15d"};
const char* const kConditions[] = {"e", "ne", "l", "ge", "g", "le", "b", "ae", "a", "be", "s", "ns", "o", "no"};

// 14 is the number of entries in kRegs and kRegs32.
int AnyReg(Random& r) { return Below(r, 14); }

// Formats one line into a 128-byte buffer and appends as many characters as snprintf reports, so
// each formatted line must stay shorter than the buffer.
void Line(std::string& out, const char* format, auto... args) {
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    out.append(buffer, static_cast<std::size_t>(n));
    out.push_back('\n');
}

void Instruction(std::string& out, Random& r, int at) {
    const int labels = kInstructionLines / kLabelEvery;
    const int functions = kInstructionLines / kFunctionLength;
    const int here = at / kLabelEvery;
    // Jumps go to one of the 16 labels on either side of the current one, clamped into 0 to 8,749;
    // every such label exists, because WriteSource emits one before each 8th of the 70,000
    // instructions.
    const int nearLabel = std::clamp(here + Below(r, 33) - 16, 0, labels - 1);
    // The bands give the mix: for example 14 in 100 are register moves, 14 conditional jumps, 5
    // plain jumps, 6 calls, 3 returns and 4 nops.
    const int pick = Below(r, 100);
    const int a = AnyReg(r), b = AnyReg(r), c = AnyReg(r);
    // Ranges from -2048 to 2047; the memory forms clear the low three bits, so 13 becomes 8 and
    // -2047 becomes -2048.
    const int imm = Below(r, 4096) - 2048;
    if (pick < 14) return Line(out, "\tmovq\t%s, %s", kRegs[a], kRegs[b]);
    if (pick < 20) return Line(out, "\tmovq\t%d(%s), %s", imm & ~7, kRegs[a], kRegs[b]);
    if (pick < 25) return Line(out, "\tmovq\t%s, %d(%s)", kRegs[a], imm & ~7, kRegs[b]);
    if (pick < 31) return Line(out, "\taddq\t$%d, %s", imm, kRegs[a]);
    if (pick < 35) return Line(out, "\tsubq\t%s, %s", kRegs[a], kRegs[b]);
    if (pick < 39) return Line(out, "\txorl\t%s, %s", kRegs32[a], kRegs32[b]);
    if (pick < 42) return Line(out, "\tandq\t$%d, %s", imm, kRegs[a]);
    if (pick < 44) return Line(out, "\torq\t%s, %s", kRegs[a], kRegs[b]);
    if (pick < 48) return Line(out, "\tleaq\t%d(%s,%s,4), %s", imm, kRegs[a], kRegs[b], kRegs[c]);
    if (pick < 54) return Line(out, "\tcmpq\t$%d, %s", imm, kRegs[a]);
    if (pick < 57) return Line(out, "\ttestq\t%s, %s", kRegs[a], kRegs[b]);
    // Shift counts run from 1 to 63.
    if (pick < 59) return Line(out, "\tshlq\t$%d, %s", Below(r, 63) + 1, kRegs[a]);
    if (pick < 61) return Line(out, "\tsarq\t$%d, %s", Below(r, 63) + 1, kRegs[a]);
    if (pick < 64) return Line(out, "\timulq\t%s, %s", kRegs[a], kRegs[b]);
    if (pick < 66) return Line(out, "\tpushq\t%s", kRegs[a]);
    if (pick < 68) return Line(out, "\tpopq\t%s", kRegs[a]);
    if (pick < 82) return Line(out, "\tj%s\t.L%d", kConditions[Below(r, 14)], nearLabel);
    if (pick < 87) return Line(out, "\tjmp\t.L%d", nearLabel);
    // Calls name f0 to f699, one for each 100-instruction function that WriteSource defines.
    if (pick < 93) return Line(out, "\tcall\tf%d", Below(r, functions));
    if (pick < 96) return Line(out, "\tret");
    return Line(out, "\tnop");
}

// The whole source, handed to write a megabyte at a time.
bool WriteSource(const tessaly::WritePiece& write) {
    // A fixed seed makes every run write the same source.
    Random r{0x2545F4914F6CDD1Dull};
    std::string out;
    out.reserve(1 << 20);
    // Hands the buffered text to the writer and empties the buffer whether or not the write
    // succeeds; the writer's answer is returned.
    auto flush = [&] {
        const bool ok = write(tessaly::ByteView(reinterpret_cast<const std::uint8_t*>(out.data()), out.size()));
        out.clear();
        return ok;
    };

    out += "\t.text\n";
    for (int i = 0; i < kInstructionLines; ++i) {
        // Starts a global function every 100 instructions, so at i = 200 it writes the directive
        // and label of f2.
        if (i % kFunctionLength == 0) Line(out, "\t.globl\tf%d\nf%d:", i / kFunctionLength, i / kFunctionLength);
        if (i % kLabelEvery == 0) Line(out, ".L%d:", i / kLabelEvery);
        Instruction(out, r, i);
        // Flushes once the buffer is within 256 bytes of a megabyte, keeping it inside its
        // reserved size; a failed write stops the whole source.
        if (out.size() > (1 << 20) - 256 && !flush()) return false;
    }
    // Ends the last function with a return, then opens the read-only data section under the global
    // symbol blob.
    out += "\tret\n\n\t.section\t.rodata\n\t.globl\tblob\nblob:\n";
    static const char kHex[] = "0123456789abcdef";
    for (int line = 0; line < kByteLines; ++line) {
        out += "\t.byte\t";
        // Four random 64-bit values make the 32 bytes of a line, low byte first; a comma goes
        // before each byte but the first, where k + j is 0.
        for (int k = 0; k < 32; k += 8) {
            const std::uint64_t v = Next(r);
            for (int j = 0; j < 8; ++j) {
                const auto byte = static_cast<unsigned>(v >> (8 * j)) & 0xFF;
                if (k + j) out.push_back(',');
                out += "0x";
                out.push_back(kHex[byte >> 4]);
                out.push_back(kHex[byte & 15]);
            }
        }
        out.push_back('\n');
        if (out.size() > (1 << 20) - 256 && !flush()) return false;
    }
    // The last flush writes whatever remains, and its result decides whether the source was
    // written.
    return flush();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.s\n", kProgram);
        return 2;
    }
    std::string error;
    // The file is written atomically in pieces; on failure the error text is reported through
    // Fail.
    const bool written = tessaly::WriteFileAtomicallyInPieces(
        argv[1], [](const tessaly::WritePiece& write) { return WriteSource(write); }, &error);
    return written ? 0 : tessaly::output::Fail(kProgram, argv[1], error);
}
