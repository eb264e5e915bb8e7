// Finding a source line's mnemonic and its instruction word. The rules are
// those of a plain text search (first mnemonic row in index order; first
// table entry of the block, or the first entry of the next block, that
// contains both operand fields), answered through indexes built once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

struct MnemonicMatch {
    int row = 0;                        // CommandIndex row, 0 when none
    std::string_view mnemonic;          // upper case
    std::size_t delimiterPosition = 0;  // 1-based position of the blank or tab before it; 0 at the line's start
};

// The first CommandIndex row whose mnemonic stands in the line as a word
// preceded by a blank, a tab or the line's start and followed by a blank or
// the line's end. A blank-delimited occurrence is preferred for the position.
MnemonicMatch RecogniseMnemonic(std::string_view line);

struct OperandFields {
    std::string first;   // " " + the trimmed text up to and including the first comma
    std::string second;  // from that comma up to the blank after the operand; empty without comma
};

// s is the 1-based position of the blank after the mnemonic (0 when none).
OperandFields SplitOperands(std::string_view line, std::size_t s);

// The word of the first matching candidate from the row's block start
// through the first entry of the next block.
std::optional<std::uint16_t> LookUpWord(int row, std::string_view mnemonic, const OperandFields& fields);

// The same rule done literally, entry by entry; kept for checking the fast path.
std::optional<std::uint16_t> LookUpWordByScan(int row, std::string_view mnemonic, const OperandFields& fields);

}  // namespace tessaly
