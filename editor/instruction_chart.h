// The instruction chart and completion: the legal instruction texts with
// their words, filtered as the user types, and the text written back into a
// code line's instruction field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

struct ChartEntry {
    std::string_view text;  // the instruction text, without padding
    std::uint16_t word;
};
// Entry i of the sorted list of legal texts (0 .. SortedOpcodeCount - 1).
ChartEntry ChartEntryAt(int index);
int ChartEntryCount();

// Indexes of the entries that match, in list order. A query of four hex
// digits (optionally after "&H" or "0x") finds the entry of that word; any
// other query works like the keyword search: every blank-separated word must
// occur somewhere in the entry's text or its word, in any letter case. A
// blank query matches everything.
std::vector<int> FilterChart(std::string_view query);

// The entries whose text begins with what is typed in the instruction field
// (letter case and the number of blanks after the mnemonic do not matter),
// looked for only in the blocks of the mnemonics that can begin it.
std::vector<int> CompletionCandidates(std::string_view typed);

// Column 34 of a listed code line (0-based 33), where its 30-character instruction field starts.
inline constexpr std::size_t kInstructionFieldStart = 33;
inline constexpr std::size_t kInstructionFieldWidth = 30;

// The text padded with blanks to the 30 characters of the field.
std::string InstructionFieldText(std::string_view text);

// The line with its instruction field replaced by the padded text. A line
// shorter than the field gets blanks up to it; nothing after the field moves.
std::string WithInstructionField(std::string_view line, std::string_view text);

// What is typed in the instruction field up to a caret column (0-based), for
// completion; empty when the caret is not inside the field.
std::string_view TypedInstruction(std::string_view line, std::size_t caretColumn);

}  // namespace tessaly
