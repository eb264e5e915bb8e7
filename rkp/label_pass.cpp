/*
 * Branch texts get their target filled in here, and targeted lines get labels. A first pass reads
 * each branch's signed distance, writes its target and marks that word with MarkTarget. PutLabel
 * then writes the label, so it needs every mark set before it runs.
 */
#include "rkp/label_pass.h"

#include "io/hex_digits.h"
#include "isa/branch_forms.h"

namespace tessaly {
namespace {

void WriteHex4(char* at, unsigned value) { WriteHexDigits(at, value, 4); }

}  // namespace

bool IsBranchForm(std::uint16_t word) { return BranchFormOf(static_cast<std::uint8_t>(word >> 8)) != nullptr; }

std::int64_t WriteBranchTarget(char* text30, std::int64_t wordIndex) {
    // The distance: a sign and four digits.
    const char* d = text30 + kBranchDistanceAt;
    // Reads a sign then four decimal digits; any sign other than '-' counts as plus. Example:
    // "-0012" at word 20 gives target 8, written as "0008".
    int distance = (d[1] - '0') * 1000 + (d[2] - '0') * 100 + (d[3] - '0') * 10 + (d[4] - '0');
    if (d[0] == '-') distance = -distance;
    std::int64_t target = wordIndex + distance;
    WriteHex4(text30 + kBranchTargetAt, static_cast<unsigned>(target & 0xFFFF));
    return target;
}

void MarkTarget(LabelMarks& marks, std::int64_t target) {
    if (target >= 0 && target < static_cast<std::int64_t>(marks.targeted.size()))
        marks.targeted[static_cast<std::size_t>(target)] = 1;
}

void PutLabel(const LabelMarks& marks, std::uint64_t wordIndex, char* labelField8) {
    // Leaves the field's first character untouched.
    if (wordIndex >= marks.targeted.size() || !marks.targeted[wordIndex]) return;
    labelField8[1] = 'L';
    labelField8[2] = ':';
    WriteHex4(labelField8 + 3, static_cast<unsigned>(wordIndex));
}

}  // namespace tessaly
