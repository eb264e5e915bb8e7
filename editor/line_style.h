// What the editor shows of one line: coloured spans and the line's error, both
// read through the line assembler's own reading of the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

enum class LineStyle : std::uint8_t {
    Default,          // blanks
    Offset,           // the file offset columns and a code line's word address
    LabelDefinition,  // "L:" and its name
    Mnemonic,
    Register,         // r0..r15, pairs, control registers
    Immediate,        // numbers, bit numbers, shift counts, index steps
    BranchReference,  // "LB:" and its name
    WordColumn,       // "&H" and the word a code line was listed with
    DataMarker,       // "DATA]"
    DataBytes,        // "&H" and the bytes of a data line
    Address,          // "ADR:" and the header offset
    FieldName,        // the label text of a data line (header field names, block names)
    Ignored,          // text the assembler does not read
};
inline constexpr int kLineStyleCount = 13;

// A short name per style, for menus and settings.
std::string_view LineStyleName(LineStyle style);

struct StyledSpan {
    std::size_t start;  // 0-based character index in the line
    std::size_t length;
    LineStyle style;
    bool operator==(const StyledSpan&) const = default;
};

// Contiguous spans covering the whole line (no CR LF), in order.
std::vector<StyledSpan> ClassifyLine(std::string_view line);
// The same into a caller's vector, which is cleared first (no allocation once it has grown).
void ClassifyLine(std::string_view line, std::vector<StyledSpan>& spans);

// What "Compile RKP" says about the line by itself, and where.
struct LineProblem {
    std::string message;  // without the "Li:nnnnnn " that the compile list puts in front
    std::size_t start;    // the faulty part: the instruction field from its mnemonic on
    std::size_t length;
};
std::optional<LineProblem> CheckLine(std::string_view line);

// The message as the compile list shows it: "Li:" + six-digit line number + " " + message.
std::string TaggedMessage(int lineNumber, std::string_view message);

}  // namespace tessaly
