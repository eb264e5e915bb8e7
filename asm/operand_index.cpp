#include "asm/operand_index.h"

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "io/code_page.h"
#include "isa/command_index.h"
#include "isa/opcode_table.h"

namespace tessaly {
namespace {

// Up to eight characters packed into one number, for a quick mnemonic lookup.
std::uint64_t Pack(std::string_view word) {
    std::uint64_t v = 0;
    for (char c : word) v = v << 8 | static_cast<unsigned char>(c);
    return v;
}

struct MnemonicIndex {
    std::array<std::string, kCommandIndexRows + 1> upper;  // by row
    std::vector<std::pair<std::uint64_t, int>> byKey;      // packed upper mnemonic -> row, sorted
};

const MnemonicIndex& Mnemonics() {
    static const MnemonicIndex index = [] {
        MnemonicIndex x;
        for (int row = 1; row <= kCommandIndexRows; ++row) {
            x.upper[static_cast<std::size_t>(row)] = UpperCp1252(CommandIndexMnemonic(row));
            x.byKey.emplace_back(Pack(x.upper[static_cast<std::size_t>(row)]), row);
        }
        std::sort(x.byKey.begin(), x.byKey.end());
        return x;
    }();
    return index;
}

int RowOf(std::string_view upperWord) {
    if (upperWord.empty() || upperWord.size() > 7) return 0;
    const auto& keys = Mnemonics().byKey;
    std::uint64_t key = Pack(upperWord);
    auto it = std::lower_bound(keys.begin(), keys.end(), std::make_pair(key, 0));
    return it != keys.end() && it->first == key ? it->second : 0;
}

// Upper-cased SortedOpcodes entries, each with the blank the rule appends,
// and two candidate lists that hold every entry that could match:
//  - by first operand field: for every text from a blank (followed by
//    something else) through a later comma, the entries that contain it. Any
//    first field is a blank, a text that does not begin with a blank, and a
//    comma, so an entry that contains it is always listed under that text.
//  - by both fields, for the usual second field that ends in its only blank:
//    such a field occurs in an entry exactly where one of the entry's commas
//    starts a text running to the next blank, so the pairs of those texts
//    with the first-field texts list every entry that contains both.
// Each candidate is still checked by the full rule.
struct EntryIndex {
    std::vector<std::string> upperEntries;  // index 0 .. end marker (empty slots too)
    std::unordered_map<std::string, std::vector<int>> byFirstOperand;
    std::unordered_map<std::string, std::vector<int>> byBothOperands;
};

void AddCandidate(std::vector<int>& list, int j) {
    if (list.empty() || list.back() != j) list.push_back(j);
}

std::string PairKey(std::string_view first, std::string_view second) {
    std::string key;
    key.reserve(first.size() + second.size() + 1);
    key.append(first).push_back('\n');
    key.append(second);
    return key;
}

const EntryIndex& Entries() {
    static const std::unique_ptr<EntryIndex> index = [] {
        auto x = std::make_unique<EntryIndex>();
        const OpcodeTables& t = Opcodes();
        const int count = SortedOpcodeCount(t);
        // The scan of the last block reaches the end marker's index, past the
        // last entry: those slots are empty.
        x->upperEntries.resize(static_cast<std::size_t>(CommandIndexStart(kCommandIndexRows + 1) + 1), " ");
        std::vector<std::string> firsts, seconds;
        for (int j = 0; j < count; ++j) {
            std::string e = UpperCp1252(SortedOpcodes(t, j)) + ' ';
            firsts.clear();
            seconds.clear();
            for (std::size_t i = 0; i + 1 < e.size(); ++i) {
                if (e[i] == ',') {
                    std::size_t blank = e.find(' ', i);
                    seconds.push_back(e.substr(i, blank - i + 1));
                }
                if (e[i] != ' ' || e[i + 1] == ' ') continue;
                for (std::size_t c = i + 1; c < e.size(); ++c)
                    if (e[c] == ',') firsts.push_back(e.substr(i, c - i + 1));
            }
            for (const std::string& f : firsts) {
                AddCandidate(x->byFirstOperand[f], j);
                for (const std::string& sec : seconds) AddCandidate(x->byBothOperands[PairKey(f, sec)], j);
            }
            x->upperEntries[static_cast<std::size_t>(j)] = std::move(e);
        }
        return x;
    }();
    return *index;
}

// Position test of one candidate, on upper-cased text.
bool CandidateMatches(std::string_view e, std::string_view mnemonic, std::string_view first, std::string_view second) {
    if (e.substr(0, mnemonic.size()) != mnemonic) return false;
    std::size_t q1 = e.find(first);
    if (q1 == std::string_view::npos || q1 == 0) return false;
    if (second.empty()) return false;
    std::size_t q2 = e.find(second);
    return q2 != std::string_view::npos && q2 != 0 && q2 >= q1;
}

std::uint16_t WordOfEntry(std::string_view upperEntry) { return SortedEntryWord(upperEntry); }

}  // namespace

MnemonicMatch RecogniseMnemonic(std::string_view line) {
    int best = 0;
    const std::size_t n = line.size();
    for (std::size_t q = 0; q < n;) {
        if (line[q] == ' ') {  // an empty word
            ++q;
            continue;
        }
        // A run of non-blanks: words start at its start and after each tab
        // in it, and all run to its end. Mnemonics are at most 7 characters,
        // so only words starting in the run's last 7 can be one; looking no
        // further keeps a long run with many tabs linear.
        std::size_t end = q;
        while (end < n && line[end] != ' ') ++end;
        for (std::size_t w = std::max(q, end > 7 ? end - 7 : 0); w < end; ++w) {
            if (w != q && line[w - 1] != '\t') continue;
            const std::size_t length = end - w;
            char word[8];
            for (std::size_t i = 0; i < length; ++i) word[i] = UpperAscii(line[w + i]);
            int row = RowOf(std::string_view(word, length));
            if (row != 0 && (best == 0 || row < best)) best = row;
        }
        q = end;
    }
    MnemonicMatch match;
    if (best == 0) return match;
    match.row = best;
    match.mnemonic = Mnemonics().upper[static_cast<std::size_t>(best)];

    // Where the rule finds it: the first blank-delimited occurrence (the
    // line's start counting as a blank), else the first tab-delimited one.
    auto occursAt = [&](std::size_t q) {
        std::string_view m = match.mnemonic;
        if (q + m.size() > line.size()) return false;
        for (std::size_t i = 0; i < m.size(); ++i)
            if (UpperAscii(line[q + i]) != m[i]) return false;
        return q + m.size() == line.size() || line[q + m.size()] == ' ';
    };
    for (char delimiter : {' ', '\t'}) {
        for (std::size_t q = 0; q < line.size(); ++q) {
            bool delimited = q == 0 ? delimiter == ' ' : line[q - 1] == delimiter;
            if (delimited && occursAt(q)) {
                match.delimiterPosition = q;  // 1-based position of the character before q
                return match;
            }
        }
    }
    return match;  // not reached: the row was found as a delimited word
}

OperandFields SplitOperands(std::string_view line, std::size_t s) {
    OperandFields f;
    const std::size_t from = s;  // 0-based index of the character after the blank at s
    std::size_t comma = line.find(',', s == 0 ? 0 : s - 1);
    if (comma == std::string_view::npos) {
        f.first = " " + std::string(TrimBlanks(from < line.size() ? line.substr(from) : std::string_view{}));
        return f;
    }
    // c is the 1-based comma position; the first field runs from s + 1 through c.
    const std::size_t c = comma + 1;
    std::string_view upToComma = from < c ? line.substr(from, c - from) : std::string_view{};
    f.first = " " + std::string(TrimBlanks(upToComma));

    std::size_t t = 0;  // 1-based position of the first blank at or after c + 1
    if (std::size_t b = line.find(' ', c); b != std::string_view::npos) t = b + 1;
    std::size_t trimmedLength = line.find_last_not_of(' ');
    trimmedLength = trimmedLength == std::string_view::npos ? 0 : trimmedLength + 1;
    if (trimmedLength < t) t = trimmedLength;
    if (t == 0) f.second = std::string(line.substr(comma));
    else if (t >= c) f.second = std::string(line.substr(comma, t - c + 1));
    return f;
}

std::optional<std::uint16_t> LookUpWordByScan(int row, std::string_view mnemonic, const OperandFields& fields) {
    const std::string first = UpperCp1252(fields.first), second = UpperCp1252(fields.second);
    const OpcodeTables& t = Opcodes();
    const int a = CommandIndexStart(row), b = CommandIndexStart(row + 1);
    for (int j = a; j <= b; ++j) {
        std::string e = UpperCp1252(SortedOpcodes(t, j)) + ' ';
        if (CandidateMatches(e, mnemonic, first, second)) return SortedEntryWord(e);
    }
    return std::nullopt;
}

std::optional<std::uint16_t> LookUpWord(int row, std::string_view mnemonic, const OperandFields& fields) {
    if (fields.second.empty()) return std::nullopt;  // an empty second field never matches
    const EntryIndex& index = Entries();
    const std::string first = UpperCp1252(fields.first), second = UpperCp1252(fields.second);
    const bool secondEndsInItsOnlyBlank = second.back() == ' ' && second.find(' ') == second.size() - 1;
    const auto& map = secondEndsInItsOnlyBlank ? index.byBothOperands : index.byFirstOperand;
    auto it = map.find(secondEndsInItsOnlyBlank ? PairKey(first, second) : first);
    if (it == map.end()) return std::nullopt;
    const int a = CommandIndexStart(row), b = CommandIndexStart(row + 1);
    const std::vector<int>& list = it->second;
    for (auto j = std::lower_bound(list.begin(), list.end(), a); j != list.end() && *j <= b; ++j) {
        const std::string& e = index.upperEntries[static_cast<std::size_t>(*j)];
        if (CandidateMatches(e, mnemonic, first, second)) return WordOfEntry(e);
    }
    return std::nullopt;
}

}  // namespace tessaly
