// Branch targets and labels: each branch names its target word after "LB:",
// and every targeted code line carries "L:" and its own word address.
#pragma once

#include <cstdint>
#include <vector>

namespace tessaly {

// One flag per word address 0 to FFFFh: some branch names this word.
struct LabelMarks {
    std::vector<std::uint8_t> targeted = std::vector<std::uint8_t>(65536);
};

// BR, CALL and the conditional and loop branches: the words whose text carries "LB:".
bool IsBranchForm(std::uint16_t word);

// For a branch form's 30-character text: writes the target address (its low
// 16 bits) into text columns 12-15 and returns the target word index.
std::int64_t WriteBranchTarget(char* text30, std::int64_t wordIndex);

// A target outside 0 to FFFFh marks nothing.
void MarkTarget(LabelMarks& marks, std::int64_t target);

// Writes "L:" and the word address into the 8-character label field of the
// code line of wordIndex when a branch targets it. Words beyond the first
// 65,536 never carry a label.
void PutLabel(const LabelMarks& marks, std::uint64_t wordIndex, char* labelField8);

}  // namespace tessaly
