// Branch targets and labels: each branch names its target word after "LB:",
// and every targeted code line carries "L:" and its own word address.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessaly {

struct LabelMark {
    std::uint64_t linePosition = 0;  // buffer position of the line's column 26; 0 = no code line
    std::uint16_t wordAddress = 0;
    bool targeted = false;
};

// One entry per word address 0 to FFFFh.
struct LabelMarks {
    std::vector<LabelMark> entries = std::vector<LabelMark>(65536);
};

void ClearLabelMarks(LabelMarks& marks);

// Remembers where the code line of a word's label field starts. Words beyond
// the first 65,536 have no entry and never carry a label.
void RecordCodeLine(LabelMarks& marks, std::uint64_t wordIndex, std::uint64_t linePosition);

// For a branch form, writes the target address into text columns 12-15 of the
// 30-character text and marks the target; other words are left alone. A
// target outside 0 to FFFFh shows its low 16 bits and marks nothing.
void ResolveBranch(LabelMarks& marks, std::uint16_t word, char* text30, std::int64_t wordIndex);

// Writes "L:" and the word address into every targeted line that exists.
void InsertLabels(const LabelMarks& marks, std::string& listing);

}  // namespace tessaly
