/*
 * Splits a source or listing line into runs of display styles, and finds the part of a code line
 * whose operands no instruction word accepts. ClassifyLine gives each character a style, paints
 * the offset columns and then either the data-line or the code-line parts, later paints overriding
 * earlier ones, and merges equal neighbours into spans. CheckLine reads the line the same way
 * through ReadCodeLine and asks LookUpWord whether its fields form a legal word.
 */
#include "editor/line_style.h"

#include <algorithm>
#include <array>

#include "asm/assembler.h"
#include "asm/operand_index.h"
#include "io/code_page.h"
#include "io/hex_digits.h"

namespace tessaly {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "00000160 = 0000A0] =": the offset columns every listed line starts with.
bool HasOffsetColumns(std::string_view line) {
    // Needs 20 characters: eight decimal digits at 0-7, " = ", six hex digits at 11-16, then "]
    // =".
    if (line.size() < 20) return false;
    for (int i = 0; i < 8; ++i)
        if (!IsDigit(line[static_cast<std::size_t>(i)])) return false;
    if (line.substr(8, 3) != " = ") return false;
    for (int i = 11; i < 17; ++i)
        if (!IsHexDigit(line[static_cast<std::size_t>(i)])) return false;
    return line.substr(17, 3) == "] =";
}

// Case-insensitive search; the needle must already be upper case, since only the line's characters
// are raised.
std::size_t FindUpper(std::string_view line, std::string_view needle, std::size_t from = 0) {
    for (std::size_t i = from; i + needle.size() <= line.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && UpperAscii(line[i + k]) == needle[k]) ++k;
        if (k == needle.size()) return i;
    }
    return std::string_view::npos;
}

// The end is clamped to the line, and a start at or past the end paints nothing.
void Paint(std::vector<LineStyle>& styles, std::size_t from, std::size_t to, LineStyle style) {
    to = std::min(to, styles.size());
    for (std::size_t i = from; i < to; ++i) styles[i] = style;
}

// Paints only the characters that are not blanks, so that a name's padding stays plain.
void PaintText(std::string_view line, std::vector<LineStyle>& styles, std::size_t from, std::size_t to,
               LineStyle style) {
    to = std::min(to, styles.size());
    for (std::size_t i = from; i < to; ++i)
        if (line[i] != ' ') styles[i] = style;
}

// A field name with its inner blanks, so that it reads as one word.
void PaintName(std::string_view line, std::vector<LineStyle>& styles, std::size_t from, std::size_t to) {
    const std::string_view field = line.substr(from, to - from);
    const std::size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos) return;
    Paint(styles, from + first, from + field.find_last_not_of(' ') + 1, LineStyle::FieldName);
}

// '%', R with a digit, or C with a digit, more than three characters and an underscore mark a
// register, in either case; every other non-empty token is an immediate.
LineStyle OperandStyle(std::string_view token) {
    if (token.empty()) return LineStyle::Default;
    const char c = UpperAscii(token[0]);
    if (c == '%') return LineStyle::Register;
    if (c == 'R' && token.size() > 1 && IsDigit(token[1])) return LineStyle::Register;
    if (c == 'C' && token.size() > 3 && IsDigit(token[1]) && token.find('_') != std::string_view::npos)
        return LineStyle::Register;  // the unnamed control registers, "c10_Error"
    return LineStyle::Immediate;
}

void PaintOperands(std::string_view line, std::vector<LineStyle>& styles, std::size_t from, std::size_t to) {
    std::size_t start = from;
    // Walks one past the operands so that the last token is painted too; each comma is painted
    // plain. " r1, 5" gives "r1" a register and "5" an immediate.
    for (std::size_t i = from; i <= to; ++i) {
        if (i < to && line[i] != ',') continue;
        std::string_view token = line.substr(start, i - start);
        std::string_view trimmed = TrimBlanks(token);
        if (!trimmed.empty()) {
            const std::size_t lead = token.find_first_not_of(' ');
            PaintText(line, styles, start + lead, start + lead + trimmed.size(), OperandStyle(trimmed));
        }
        if (i < to) styles[i] = LineStyle::Default;
        start = i + 1;
    }
}

void PaintDataLine(std::string_view line, std::vector<LineStyle>& styles) {
    const std::size_t marker = FindUpper(line, "DATA]");
    // "&H" is matched as written, while "DATA]" and "ADR:" are found in any case; "ADR:" and the
    // four characters after it are painted last, over the name or bytes.
    const std::size_t amp = line.find("&H");
    Paint(styles, marker, marker + 5, LineStyle::DataMarker);
    if (amp != std::string_view::npos) {
        if (amp > marker) PaintName(line, styles, marker + 5, amp);
        // The bytes the assembler copies: everything after "&H", trimmed.
        std::size_t end = line.find_last_not_of(' ');
        Paint(styles, amp, std::max(amp + 2, end + 1), LineStyle::DataBytes);
    } else {
        PaintName(line, styles, marker + 5, line.size());
    }
    if (std::size_t adr = FindUpper(line, "ADR:"); adr != std::string_view::npos)
        Paint(styles, adr, adr + 8, LineStyle::Address);
}

void PaintCodeLine(std::string_view line, std::vector<LineStyle>& styles, bool listed) {
    // A listed line whose character 24 is ']' after four hex digits widens the offset columns to
    // 25.
    if (listed && line.size() >= 25 && line[24] == ']' && IsHexDigit(line[20]) && IsHexDigit(line[21]) &&
        IsHexDigit(line[22]) && IsHexDigit(line[23]))
        Paint(styles, 20, 25, LineStyle::Offset);
    // The word a code line was listed with: the last "&H" and its hex digits.
    if (std::size_t amp = line.rfind("&H"); amp != std::string_view::npos) {
        std::size_t end = amp + 2;
        while (end < line.size() && IsHexDigit(line[end])) ++end;
        if (end > amp + 2) Paint(styles, amp, end, LineStyle::WordColumn);
    }

    const CodeLineReading r = ReadCodeLine(line);
    if (r.labelAt != std::string_view::npos) {
        // The two characters of the label mark are painted whole, and the four of its name only
        // where not blank.
        Paint(styles, r.labelAt, r.labelAt + 2, LineStyle::LabelDefinition);
        PaintText(line, styles, r.labelAt + 2, r.labelAt + 6, LineStyle::LabelDefinition);
    }
    if (r.match.row == 0) return;
    Paint(styles, r.mnemonicAt, r.mnemonicAt + r.match.mnemonic.size(), LineStyle::Mnemonic);
    if (r.direct) {
        if (r.hasReference) {
            std::size_t begin = r.referenceNameAt;
            // The "LB:" before a reference name, in any case, is painted with it.
            if (begin >= 3 && FindUpper(line.substr(begin - 3, 3), "LB:") == 0) begin -= 3;
            Paint(styles, begin, r.referenceNameAt, LineStyle::BranchReference);
            PaintText(line, styles, r.referenceNameAt, r.referenceNameAt + 4, LineStyle::BranchReference);
        }
        if (r.registerCall && r.registerAt != std::string_view::npos) {
            std::size_t end = r.registerAt + 1;
            while (end < line.size() && end < r.registerAt + 3 && IsDigit(line[end])) ++end;
            Paint(styles, r.registerAt, end, LineStyle::Register);
        }
        return;
    }
    PaintOperands(line, styles, r.operandsBegin, r.operandsEnd);
}

}  // namespace

std::string_view LineStyleName(LineStyle style) {
    static constexpr std::array<std::string_view, kLineStyleCount> kNames = {
        "Default", "Offset", "Label",      "Mnemonic", "Register",   "Immediate",   "Branch target",
        "Word",    "DATA]",  "Data bytes", "ADR:",     "Field name", "Ignored text"};
    const auto i = static_cast<std::size_t>(style);
    return i < kNames.size() ? kNames[i] : std::string_view{};
}

void ClassifyLine(std::string_view line, std::vector<StyledSpan>& spans) {
    spans.clear();
    if (line.empty()) return;
    // One style per character, then runs of equal style.
    std::vector<LineStyle> styles(line.size(), LineStyle::Default);
    // Blanks start plain and all other text as ignored, so whatever no reading claims shows as
    // ignored text.
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] != ' ') styles[i] = LineStyle::Ignored;
    const bool listed = HasOffsetColumns(line);
    if (listed) Paint(styles, 0, 20, LineStyle::Offset);
    if (IsDataLine(line)) PaintDataLine(line, styles);
    else PaintCodeLine(line, styles, listed);

    std::size_t start = 0;
    // Runs to the line's length so that the last run is closed: styles D, D, M, M, M give {0, 2,
    // Default} and {2, 3, Mnemonic}.
    for (std::size_t i = 1; i <= line.size(); ++i) {
        if (i < line.size() && styles[i] == styles[start]) continue;
        spans.push_back({start, i - start, styles[start]});
        start = i;
    }
}

std::vector<StyledSpan> ClassifyLine(std::string_view line) {
    std::vector<StyledSpan> spans;
    ClassifyLine(line, spans);
    return spans;
}

std::optional<LineProblem> CheckLine(std::string_view line) {
    // Data lines, lines with no known mnemonic, direct-form lines and lines whose fields
    // LookUpWord accepts report nothing.
    if (IsDataLine(line)) return std::nullopt;
    const CodeLineReading r = ReadCodeLine(line);
    if (r.match.row == 0 || r.direct) return std::nullopt;
    if (LookUpWord(r.match.row, r.match.mnemonic, r.fields)) return std::nullopt;
    std::string tagged = InvalidInstructionMessage(0, r.match.mnemonic, r.fields);
    LineProblem problem{tagged.substr(LineTag(0).size() + 1), r.mnemonicAt, 0};
    const std::size_t end = std::max(r.operandsEnd, r.mnemonicAt + r.match.mnemonic.size());
    problem.length = end - r.mnemonicAt;
    // Narrow the mark to one operand where the table tells which: a first
    // field that some entry holds (the comma that ends it standing for the
    // second) leaves the second operand at fault, and the other way round.
    const std::size_t comma = line.find(',', r.operandsBegin);
    // Narrowing needs a comma inside the operands and a second field of at least two characters;
    // otherwise the wide mark stands.
    if (comma == std::string_view::npos || comma >= r.operandsEnd || r.fields.second.size() < 2) return problem;
    const bool firstFits = LookUpWord(r.match.row, r.match.mnemonic, {r.fields.first, ","}).has_value();
    // With operands "r1, xyz", the mark moves onto "xyz" when "r1" and a comma fit some entry, and
    // onto "r1" when they do not.
    const std::size_t from = firstFits ? comma + 1 : r.operandsBegin;
    const std::size_t to = firstFits ? r.operandsEnd : comma;
    const std::string_view part = line.substr(from, to - from);
    const std::size_t lead = part.find_first_not_of(' ');
    // A part with only blanks keeps the wide mark.
    if (lead == std::string_view::npos) return problem;
    problem.start = from + lead;
    problem.length = TrimBlanks(part).size();
    return problem;
}

std::string TaggedMessage(int lineNumber, std::string_view message) {
    return LineMessage(static_cast<std::uint64_t>(lineNumber), message);
}

}  // namespace tessaly
