/*
 * Serves the editor's instruction chart and completion from the sorted opcode list. It lists
 * entries, filters them by words or by a four-digit hex word, offers completions for a half-typed
 * instruction, and reads and writes the fixed-width instruction field of a line. Filter and
 * completion compare against an upper-cased copy of the list, built once on first use, so their
 * results are indexes in the same sorted order ChartEntryAt reads. Completion first narrows the
 * list to the command index's blocks for the mnemonic, then compares normalised texts.
 */
#include "editor/instruction_chart.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "io/code_page.h"
#include "io/hex_digits.h"
#include "isa/command_index.h"
#include "isa/opcode_table.h"

namespace tessaly {
namespace {

// Upper-cased entries, one per legal text, as the filter reads them.
struct UpperChart {
    std::vector<std::string> entries;  // 26 characters of text, 4 of word
};

const UpperChart& Upper() {
    static const std::unique_ptr<UpperChart> chart = [] {
        auto c = std::make_unique<UpperChart>();
        const OpcodeTables& t = Opcodes();
        c->entries.reserve(static_cast<std::size_t>(SortedOpcodeCount(t)));
        for (int i = 0; i < SortedOpcodeCount(t); ++i) c->entries.push_back(UpperCp1252(SortedOpcodes(t, i)));
        return c;
    }();
    return *chart;
}

// The text after the mnemonic with the blanks that pad it taken away.
std::string Normalise(std::string_view text) {
    // Upper-cases, drops leading blanks and cuts the blanks between mnemonic and operands to one,
    // keeping blanks elsewhere: "  ad   x, y" gives "AD X, Y", "ad   " gives "AD " and "ad" gives
    // "AD".
    const std::string upper = UpperCp1252(text);
    std::string_view u = upper;
    while (!u.empty() && u.front() == ' ') u.remove_prefix(1);
    const std::size_t blank = u.find(' ');
    if (blank == std::string_view::npos) return std::string(u);
    std::string out(u.substr(0, blank));
    std::string_view rest = u.substr(blank);
    // A mnemonic followed only by blanks keeps one blank, which marks it as finished for
    // CompletionCandidates.
    const bool trailingBlank = rest.find_first_not_of(' ') == std::string_view::npos;
    out += ' ';
    if (!trailingBlank) out += rest.substr(rest.find_first_not_of(' '));
    return out;
}

}  // namespace

int ChartEntryCount() { return SortedOpcodeCount(Opcodes()); }

ChartEntry ChartEntryAt(int index) {
    std::string_view entry = SortedOpcodes(Opcodes(), index);
    // An empty entry gives an empty text and word 0; otherwise the text is the padded column with
    // its trailing blanks cut.
    if (entry.empty()) return {{}, 0};
    std::string_view text = entry.substr(0, kSortedTextWidth);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return {text, SortedEntryWord(entry)};
}

std::vector<int> FilterChart(std::string_view query) {
    const std::vector<std::string>& entries = Upper().entries;
    std::vector<int> result;
    std::string q = UpperCp1252(TrimBlanks(query));
    std::string_view hex = q;
    // A query of exactly four hex digits, bare or after "&H" or "0x", matches entries by their
    // word alone: "0xcf00" finds those whose word is CF00.
    if (hex.starts_with("&H") || hex.starts_with("0X")) hex.remove_prefix(2);
    if (hex.size() == 4 && std::all_of(hex.begin(), hex.end(), IsHexDigit)) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (std::string_view(entries[i]).substr(kSortedTextWidth) == hex) result.push_back(static_cast<int>(i));
        return result;
    }
    // Otherwise the query splits at blanks, where repeated blanks give no empty words, and an
    // entry stays when each word occurs somewhere in it, its word's hex digits included; an empty
    // query keeps all entries.
    std::vector<std::string_view> words;
    for (std::size_t start = 0; start < q.size();) {
        std::size_t blank = q.find(' ', start);
        if (blank == std::string::npos) blank = q.size();
        if (blank > start) words.push_back(std::string_view(q).substr(start, blank - start));
        start = blank + 1;
    }
    result.reserve(words.empty() ? entries.size() : 256);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& e = entries[i];
        bool all = true;
        for (std::string_view w : words) {
            if (!memmem(e.data(), e.size(), w.data(), w.size())) {
                all = false;
                break;
            }
        }
        if (all) result.push_back(static_cast<int>(i));
    }
    return result;
}

std::vector<int> CompletionCandidates(std::string_view typed) {
    std::vector<int> result;
    const std::string wanted = Normalise(typed);
    if (wanted.empty()) return result;
    const std::size_t blank = wanted.find(' ');
    const std::string_view mnemonic = std::string_view(wanted).substr(0, blank);
    const std::vector<std::string>& entries = Upper().entries;
    // While the mnemonic is unfinished, every row whose mnemonic starts with it is searched; once
    // a blank follows, only the row equal to it is searched. Each row's entries run from its start
    // to the next row's start, cut at the list's end.
    for (int row = 1; row <= kCommandIndexRows; ++row) {
        const std::string m = UpperCp1252(CommandIndexMnemonic(row));
        // A finished mnemonic (followed by a blank) names its own block only.
        const bool fits = blank == std::string::npos ? m.starts_with(mnemonic) : m == mnemonic;
        if (!fits) continue;
        const int end = std::min<int>(CommandIndexStart(row + 1), static_cast<int>(entries.size()));
        for (int j = CommandIndexStart(row); j < end; ++j) {
            const std::string normalised =
                Normalise(std::string_view(entries[static_cast<std::size_t>(j)]).substr(0, kSortedTextWidth));
            // Within a row, an entry is kept when its normalised text begins with the whole
            // normalised input, operands included.
            if (normalised.starts_with(wanted)) result.push_back(j);
        }
    }
    return result;
}

std::string InstructionFieldText(std::string_view text) {
    std::string field(text.substr(0, kInstructionFieldWidth));
    field.resize(kInstructionFieldWidth, ' ');
    return field;
}

std::string WithInstructionField(std::string_view line, std::string_view text) {
    std::string out(line);
    // A line that ends before the field's end is padded so the field can be replaced in place;
    // those added blanks, along with any trailing blanks of the new field, are trimmed off again
    // afterwards.
    if (out.size() < kInstructionFieldStart + kInstructionFieldWidth)
        out.resize(kInstructionFieldStart + kInstructionFieldWidth, ' ');
    out.replace(kInstructionFieldStart, kInstructionFieldWidth, InstructionFieldText(text));
    // Nothing but the padding was there after the field in a short line.
    if (line.size() < kInstructionFieldStart + kInstructionFieldWidth) {
        const std::size_t end = out.find_last_not_of(' ');
        out.resize(end == std::string::npos ? 0 : end + 1);
    }
    return out;
}

std::string_view TypedInstruction(std::string_view line, std::size_t caretColumn) {
    // With the caret outside the field or past the line's end, nothing counts as typed; a caret
    // just after the field's last column still takes the whole field.
    if (caretColumn < kInstructionFieldStart || caretColumn > kInstructionFieldStart + kInstructionFieldWidth ||
        caretColumn > line.size())
        return {};
    return line.substr(kInstructionFieldStart, caretColumn - kInstructionFieldStart);
}

}  // namespace tessaly
