// The text of every 16-bit DSP instruction word, and the sorted list of the
// legal texts that the assembler searches and the command list shows.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tessaly {

inline constexpr int kWordCount = 65536;
inline constexpr int kOpcodeSlot = 30;        // room for the longest text (the illegal one)
inline constexpr int kSortedEntryWidth = 30;  // 26 characters of text + 4 hex digits
inline constexpr int kSortedTextWidth = 26;
inline constexpr std::string_view kIllegalText = "NOP   (->ILLEGALER COMMAND!!) ";

struct OpcodeTables {
    // OpcodeTable: the text of word w lives in opcodeText[w * kOpcodeSlot], opcodeLength[w] long.
    std::array<char, kWordCount * kOpcodeSlot> opcodeText;
    std::array<std::uint8_t, kWordCount> opcodeLength;
    // SortedOpcodes: entry i is sortedText[i * kSortedEntryWidth], 30 characters;
    // entries at and above sortedCount are empty.
    std::array<char, kWordCount * kSortedEntryWidth> sortedText;
    int sortedCount;
};

// Fills all three tables from the instruction families. Pure; used by the
// benchmark and by the once-only initialisation behind Opcodes().
void BuildOpcodeTables(OpcodeTables& tables);

// The program-wide tables, built on first use (thread-safe) and read-only afterwards.
const OpcodeTables& Opcodes();

inline std::string_view OpcodeTable(const OpcodeTables& t, std::uint16_t word) {
    return {t.opcodeText.data() + word * kOpcodeSlot, t.opcodeLength[word]};
}

inline std::string_view SortedOpcodes(const OpcodeTables& t, int index) {
    if (index < 0 || index >= t.sortedCount) return {};
    return {t.sortedText.data() + index * kSortedEntryWidth, kSortedEntryWidth};
}

inline int SortedOpcodeCount(const OpcodeTables& t) { return t.sortedCount; }

inline bool IsLegalWord(const OpcodeTables& t, std::uint16_t word) { return OpcodeTable(t, word) != kIllegalText; }

// Writes word's 30-character SortedOpcodes entry: its text padded to 26
// characters and the word in four upper-case hex digits.
void FormatSortedEntry(const OpcodeTables& t, std::uint16_t word, char* entry);

// The word carried in the last four characters of a SortedOpcodes entry.
std::uint16_t SortedEntryWord(std::string_view entry);

}  // namespace tessaly
