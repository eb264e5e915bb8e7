#include "rkp/label_pass.h"

namespace tessaly {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void WriteHex4(char* at, unsigned value) {
    for (int i = 0; i < 4; ++i) at[i] = kHex[(value >> (12 - 4 * i)) & 15];
}

}  // namespace

// BR (0xxx), CALL (1xxx) and 4xxx except the illegal 4A00-4BFF.
bool IsBranchForm(std::uint16_t word) {
    unsigned top = word >> 12;
    if (top == 0 || top == 1) return true;
    if (top != 4) return false;
    unsigned hi = word >> 8;
    return hi != 0x4A && hi != 0x4B;
}

std::int64_t WriteBranchTarget(char* text30, std::int64_t wordIndex) {
    // The distance stands in text columns 18-22 as a sign and four digits.
    const char* d = text30 + 17;
    int distance = (d[1] - '0') * 1000 + (d[2] - '0') * 100 + (d[3] - '0') * 10 + (d[4] - '0');
    if (d[0] == '-') distance = -distance;
    std::int64_t target = wordIndex + distance;
    WriteHex4(text30 + 11, static_cast<unsigned>(target & 0xFFFF));
    return target;
}

void MarkTarget(LabelMarks& marks, std::int64_t target) {
    if (target >= 0 && target < static_cast<std::int64_t>(marks.targeted.size()))
        marks.targeted[static_cast<std::size_t>(target)] = 1;
}

void PutLabel(const LabelMarks& marks, std::uint64_t wordIndex, char* labelField8) {
    if (wordIndex >= marks.targeted.size() || !marks.targeted[wordIndex]) return;
    labelField8[1] = 'L';
    labelField8[2] = ':';
    WriteHex4(labelField8 + 3, static_cast<unsigned>(wordIndex));
}

}  // namespace tessaly
