// The instruction search: a pattern of instruction texts, word values and
// sequences, read once and then matched against a game's code words.
//
//   MOVL r12,*          the text a code line shows (branch targets filled in), any
//                       letter case, a run of blanks as one blank, * any run, ? one character
//   CALL* | BR*         either
//   w:2C??              words by value, a hex digit or ? each
//   MOVL r12,* ; CALL*  consecutive code words; ";" binds loosest
//
// A pattern knows, for every one of the 65,536 words, whether its text
// matches; only a branch word's text depends on where it stands (its
// target), and only those words whose match depends on it are matched there.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "isa/opcode_table.h"
#include "rkp/rkp_format.h"

namespace tessaly {

using WordSet = std::bitset<kWordCount>;

// One word of a sequence: any of its alternatives.
struct PatternStep {
    std::vector<std::string> texts;  // the text alternatives: upper case, one blank for a run, trimmed
    WordSet fixed;                   // words that match wherever they stand
    WordSet placed;                  // branch words that match for some targets only
};

// An instruction text as matched: upper case, one blank for a run, none at
// either end. A branch word's holds marks for the four target digits at
// targetAt, filled in where the word stands.
struct ComparedText {
    std::array<char, kOpcodeSlot> chars{};
    std::uint8_t length = 0;  // 0: no text (a word that is no branch, in the branch templates)
    std::uint8_t targetAt = 0;
    std::int16_t distance = 0;  // a branch word's target minus its own index
};

struct InstructionPattern {
    std::string source;  // as given
    std::vector<PatternStep> steps;
    std::vector<ComparedText> branches;  // by word, up to the last branch word; no text for other words
};

// A pattern, or why not: the character (counted from 1, a UTF-8 sequence
// as one) where the fault lies and what it is.
struct PatternReading {
    std::optional<InstructionPattern> pattern;
    std::size_t faultAt = 0;
    std::string fault;
};

PatternReading ReadInstructionPattern(std::string_view text);

// The words a one-word pattern covers: those whose text matches as the
// instruction table holds it, a branch word when some target makes it match.
// A sequence covers no single word: empty for it.
WordSet CoveredWords(const InstructionPattern& pattern);

// Where the pattern matches in code (the code words as a game stores them,
// high byte first, from the first code word on; a last lone byte reads as a
// word with low byte 0): the index of each match's first word, ascending,
// overlapping matches included. A sequence matches only inside the code.
std::vector<std::uint64_t> MatchCode(const InstructionPattern& pattern, ByteView code);
// The same, each start handed to visit as it is found: nothing is held.
void ForEachMatch(const InstructionPattern& pattern, ByteView code, const std::function<void(std::uint64_t)>& visit);

// The code words of a game file as its listing lists them: from the end of
// the header up to DATA-OFFSET or the end of the file.
ByteView GameCode(ByteView game);

struct InstructionHit {
    std::uint64_t wordIndex = 0;  // from the first code word; the word address is its low 16 bits
    std::uint64_t offset = 0;     // file offset
    std::uint16_t word = 0;
    std::string text;        // as the listing shows it, trailing blanks removed
    std::uint64_t line = 0;  // the code line in the game's listing, counted from 1
};

// The hit of a game's code word: its place, word, text and listing line.
InstructionHit HitAt(ByteView game, std::uint64_t wordIndex);

// Every match in a game, in word order.
std::vector<InstructionHit> FindInGame(const InstructionPattern& pattern, ByteView game);

}  // namespace tessaly
