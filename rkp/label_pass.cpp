#include "rkp/label_pass.h"

#include <algorithm>

namespace tessaly {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void WriteHex4(char* at, unsigned value) {
    for (int i = 0; i < 4; ++i) at[i] = kHex[(value >> (12 - 4 * i)) & 15];
}

// BR (0xxx), CALL (1xxx) and the conditional and loop branches (4xxx except
// the illegal 4A00-4BFF) are exactly the words whose text carries "LB:".
bool IsBranchForm(std::uint16_t word) {
    unsigned top = word >> 12;
    if (top == 0 || top == 1) return true;
    if (top != 4) return false;
    unsigned hi = word >> 8;
    return hi != 0x4A && hi != 0x4B;
}

}  // namespace

void ClearLabelMarks(LabelMarks& marks) { std::fill(marks.entries.begin(), marks.entries.end(), LabelMark{}); }

void RecordCodeLine(LabelMarks& marks, std::uint64_t wordIndex, std::uint64_t linePosition) {
    if (wordIndex >= marks.entries.size()) return;
    marks.entries[wordIndex].linePosition = linePosition;
    marks.entries[wordIndex].wordAddress = static_cast<std::uint16_t>(wordIndex);
}

void ResolveBranch(LabelMarks& marks, std::uint16_t word, char* text30, std::int64_t wordIndex) {
    if (!IsBranchForm(word)) return;
    // The distance stands in text columns 18-22 as a sign and four digits.
    const char* d = text30 + 17;
    int distance = (d[1] - '0') * 1000 + (d[2] - '0') * 100 + (d[3] - '0') * 10 + (d[4] - '0');
    if (d[0] == '-') distance = -distance;
    std::int64_t target = wordIndex + distance;
    WriteHex4(text30 + 11, static_cast<unsigned>(target & 0xFFFF));
    if (target >= 0 && target < static_cast<std::int64_t>(marks.entries.size()))
        marks.entries[static_cast<std::size_t>(target)].targeted = true;
}

void InsertLabels(const LabelMarks& marks, std::string& listing) {
    for (const LabelMark& m : marks.entries) {
        if (!m.targeted || m.linePosition == 0) continue;
        char* at = listing.data() + m.linePosition + 1;
        at[0] = 'L';
        at[1] = ':';
        WriteHex4(at + 2, m.wordAddress);
    }
}

}  // namespace tessaly
