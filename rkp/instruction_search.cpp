#include "rkp/instruction_search.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <utility>

#include "io/code_page.h"
#include "io/hex_digits.h"
#include "io/text_format.h"
#include "isa/branch_forms.h"
#include "rkp/label_pass.h"
#include "rkp/listing.h"

namespace tessaly {
namespace {

// Long enough for any real pattern; it bounds the work of reading one.
constexpr std::size_t kLongestPattern = 1000;
// The branch words (BR, CALL, the conditional and loop branches) all lie below this one.
constexpr std::size_t kBranchWordEnd = [] {
    std::size_t end = 0;
    for (const BranchForm& form : kBranchForms) end = std::max<std::size_t>(end, (form.lastHighByte + 1u) << 8);
    return end;
}();
// Stands for a target digit in a branch word's text before its place is known.
constexpr char kTargetMark = '\x01';

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Upper case, every run of blanks as one blank, none at either end: how both
// the pattern's texts and the instruction texts are compared. Writes at most
// text.size() characters to out and returns how many.
std::size_t Normalise(std::string_view text, char* out) {
    std::size_t n = 0;
    for (char c : text) {
        if (!IsBlank(c)) out[n++] = UpperAscii(c);
        else if (n > 0 && out[n - 1] != ' ') out[n++] = ' ';
    }
    if (n > 0 && out[n - 1] == ' ') --n;
    return n;
}

std::string Normalised(std::string_view text) {
    std::string out(text.size(), ' ');
    out.resize(Normalise(text, out.data()));
    return out;
}

std::string_view View(const ComparedText& t) { return {t.chars.data(), t.length}; }

// How a target mark in a branch template meets a literal of the pattern.
enum class TargetDigits {
    AnyDigit,   // it may be any hex digit: does some target make the text match?
    NoLiteral,  // it meets only ? and *: does every target make it match?
};

bool IsUpperHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

bool CharMatches(char p, char t, TargetDigits marks) {
    if (p == '?') return true;
    if (t == kTargetMark) return marks == TargetDigits::AnyDigit && IsUpperHexDigit(p);
    return p == t;
}

// The whole text against a pattern of literals, ? and *. Each stretch
// between stars is placed as early as it fits, which finds a match whenever
// there is one.
bool Glob(std::string_view pattern, std::string_view text, TargetDigits marks = TargetDigits::NoLiteral) {
    std::size_t p = 0, t = 0, starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = ++p;
            starT = t;
        } else if (p < pattern.size() && CharMatches(pattern[p], text[t], marks)) {
            ++p;
            ++t;
        } else if (starP != std::string_view::npos) {
            p = starP;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// The branch words' texts with their targets as marks (by word, below
// kBranchWordEnd), each made when a text of the pattern first needs it.
struct BranchTexts {
    std::vector<ComparedText> branches = std::vector<ComparedText>(kBranchWordEnd);
};

const ComparedText& BranchText(BranchTexts& texts, std::uint16_t word, std::string_view table) {
    ComparedText& b = texts.branches[word];
    if (b.length != 0) return b;
    char text30[30];
    std::memset(text30, ' ', 30);
    std::memcpy(text30, table.data(), std::min<std::size_t>(table.size(), 30));
    b.distance = static_cast<std::int16_t>(WriteBranchTarget(text30, 0));
    std::memset(text30 + kBranchTargetAt, kTargetMark, 4);
    b.length = static_cast<std::uint8_t>(Normalise(std::string_view(text30, 30), b.chars.data()));
    b.targetAt = static_cast<std::uint8_t>(View(b).find(kTargetMark));
    return b;
}

// A text of the pattern: the words it matches wherever they stand, and the
// branch words it matches only at some places.
struct TextWords {
    WordSet fixed, placed;
};

// The longest run of the pattern text's letters between its stars, question
// marks and blanks: a text it matches holds the run as it stands.
std::string_view LongestRun(std::string_view text) {
    std::string_view longest;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t end = std::min(text.find_first_of("*? ", i), text.size());
        if (end - i > longest.size()) longest = text.substr(i, end - i);
        i = end + 1;
    }
    return longest;
}

// Whether a table text holds run (upper case), in any letter case.
bool HoldsRun(std::string_view table, std::string_view run) {
    if (run.size() > table.size()) return false;
    for (std::size_t i = 0; i + run.size() <= table.size(); ++i) {
        std::size_t k = 0;
        while (k < run.size() && UpperAscii(table[i + k]) == run[k]) ++k;
        if (k == run.size()) return true;
    }
    return false;
}

TextWords WordsOfText(const std::string& text, BranchTexts& texts) {
    TextWords words;
    // A code line's text is at most 30 characters, so a pattern of more
    // characters besides its stars matches none.
    const auto letters = std::count_if(text.begin(), text.end(), [](char c) { return c != '*'; });
    if (letters > 30) return words;
    if (letters == 0) {  // stars alone: every text
        words.fixed.set();
        return words;
    }
    // No instruction text begins with a blank, so its first letter rules out
    // most words before their text is compared.
    const char lead = text.empty() || text[0] == '*' || text[0] == '?' ? '\0' : text[0];
    const std::string_view run = LongestRun(text);
    const OpcodeTables& opcodes = Opcodes();
    for (int w = 0; w < kWordCount; ++w) {
        const auto word = static_cast<std::uint16_t>(w);
        const std::string_view table = OpcodeTable(opcodes, word).substr(0, kOpcodeSlot);
        if (lead != '\0' && !table.empty() && table[0] != ' ' && UpperAscii(table[0]) != lead) continue;
        if (IsBranchForm(word)) {
            const std::string_view shape = View(BranchText(texts, word, table));
            if (Glob(text, shape, TargetDigits::NoLiteral)) words.fixed.set(word);
            else if (Glob(text, shape, TargetDigits::AnyDigit)) words.placed.set(word);
        } else if (HoldsRun(table, run)) {  // a branch word's run may lie in its target: not checked there
            char compared[kOpcodeSlot];
            if (Glob(text, std::string_view(compared, Normalise(table, compared)))) words.fixed.set(word);
        }
    }
    return words;
}

// w:HHHH with ? for any digit: the words whose digits agree.
WordSet WordsOfMask(std::uint16_t mask, std::uint16_t value) {
    WordSet words;
    for (int w = 0; w < kWordCount; ++w)
        if ((w & mask) == value) words.set(static_cast<std::size_t>(w));
    return words;
}

// Character numbers counted from 1, a UTF-8 sequence as one character.
std::vector<std::size_t> CharacterNumbers(std::string_view text) {
    std::vector<std::size_t> numbers(text.size() + 1);
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++n;
        numbers[i] = n;
    }
    numbers[text.size()] = n + 1;
    return numbers;
}

struct Piece {
    std::size_t begin, end;  // byte range in the pattern, blanks around it trimmed
};

Piece Trimmed(std::string_view text, std::size_t begin, std::size_t end) {
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return {begin, end};
}

std::string Quoted(char c) { return c == ' ' ? std::string("a blank") : Format("'%c'", c); }

// Reads "w:HHHH" at [begin, end); a fault names the byte it lies at.
struct MaskReading {
    std::uint16_t mask = 0, value = 0;
    std::size_t faultByte = 0;
    std::string fault;
};

MaskReading ReadMask(std::string_view text, Piece piece) {
    MaskReading m;
    const std::size_t digits = piece.begin + 2;
    for (std::size_t i = digits; i < piece.end; ++i) {
        const char c = text[i];
        if (i - digits == 4) {
            m.faultByte = i;
            m.fault = "w: takes four hex digits; " + Quoted(c) + " is a fifth character";
            return m;
        }
        const int value = kHexDigitValues[static_cast<unsigned char>(c)];
        if (c != '?' && value < 0) {
            m.faultByte = i;
            m.fault = Quoted(c) + " is neither a hex digit nor ? (w: takes four, such as w:2C\?\?)";
            return m;
        }
        const int shift = 4 * static_cast<int>(3 - (i - digits));
        if (c != '?') {
            m.mask = static_cast<std::uint16_t>(m.mask | 0xF << shift);
            m.value = static_cast<std::uint16_t>(m.value | value << shift);
        }
    }
    if (piece.end - digits < 4) {
        m.faultByte = piece.end;
        m.fault = Format("w: takes four hex digits, each 0-9, A-F or ?; %zu %s given", piece.end - digits,
                         piece.end - digits == 1 ? "is" : "are");
    }
    return m;
}

// Why a piece between separators is empty, and where to point: at the
// separator after it, or at the one before it when it is the last.
PatternReading EmptyPiece(std::string_view text, std::size_t before, std::size_t after,
                          const std::vector<std::size_t>& numbers) {
    PatternReading r;
    const bool hasBefore = before != std::string_view::npos, hasAfter = after < text.size();
    if (hasBefore && hasAfter) {
        r.faultAt = numbers[after];
        r.fault = Format("nothing between '%c' and '%c'", text[before], text[after]);
    } else if (hasAfter) {
        r.faultAt = numbers[after];
        r.fault = Format("nothing before '%c'", text[after]);
    } else {
        r.faultAt = numbers[before];
        r.fault = Format("nothing after '%c'", text[before]);
    }
    return r;
}

}  // namespace

PatternReading ReadInstructionPattern(std::string_view text) {
    const std::vector<std::size_t> numbers = CharacterNumbers(text);
    auto refuse = [&](std::size_t byte, std::string why) {
        PatternReading r;
        r.faultAt = numbers[std::min(byte, text.size())];
        r.fault = std::move(why);
        return r;
    };
    if (Trimmed(text, 0, text.size()).begin == text.size()) return refuse(0, "the pattern is empty");
    if (numbers.back() - 1 > kLongestPattern) {
        const auto past = std::find(numbers.begin(), numbers.end(), kLongestPattern + 1);
        return refuse(static_cast<std::size_t>(past - numbers.begin()),
                      Format("a pattern has at most %zu characters", kLongestPattern));
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            return refuse(i, Format("a control character (%02Xh) stands in no instruction text", c));
    }

    InstructionPattern pattern;
    pattern.source = std::string(text);
    std::optional<BranchTexts> branchTexts;      // made for the first text of the pattern
    std::map<std::string, TextWords> textsRead;  // a text repeated in the pattern is read once
    std::size_t stepBegin = 0, before = std::string_view::npos;
    while (stepBegin <= text.size()) {
        const std::size_t stepEnd = std::min(text.find(';', stepBegin), text.size());
        PatternStep step;
        for (std::size_t altBegin = stepBegin; altBegin <= stepEnd;) {
            const std::size_t altEnd = std::min(text.find('|', altBegin), stepEnd);
            const Piece piece = Trimmed(text, altBegin, altEnd);
            if (piece.begin == piece.end) return EmptyPiece(text, before, altEnd, numbers);
            const std::string_view alternative = text.substr(piece.begin, piece.end - piece.begin);
            if (alternative.size() >= 2 && UpperAscii(alternative[0]) == 'W' && alternative[1] == ':') {
                const MaskReading m = ReadMask(text, piece);
                if (!m.fault.empty()) return refuse(m.faultByte, m.fault);
                step.fixed |= WordsOfMask(m.mask, m.value);
            } else {
                std::string normal = Normalised(alternative);
                // Runs of stars are one star: the same matches, less backtracking.
                normal.erase(
                    std::unique(normal.begin(), normal.end(), [](char a, char b) { return a == '*' && b == '*'; }),
                    normal.end());
                if (!branchTexts) branchTexts.emplace();
                auto [at, fresh] = textsRead.try_emplace(normal);
                if (fresh) at->second = WordsOfText(normal, *branchTexts);
                step.fixed |= at->second.fixed;
                step.placed |= at->second.placed;
                step.texts.push_back(std::move(normal));
            }
            before = altEnd;
            altBegin = altEnd + 1;
        }
        step.placed &= ~step.fixed;
        pattern.steps.push_back(std::move(step));
        stepBegin = stepEnd + 1;
    }
    if (branchTexts) pattern.branches = std::move(branchTexts->branches);
    PatternReading r;
    r.pattern = std::move(pattern);
    return r;
}

WordSet CoveredWords(const InstructionPattern& pattern) {
    if (pattern.steps.size() != 1) return {};
    return pattern.steps[0].fixed | pattern.steps[0].placed;
}

namespace {

// Whether a branch word whose match depends on its target matches at this
// word index: its text with the target filled in, against each text.
bool MatchesPlaced(const InstructionPattern& pattern, const PatternStep& step, std::uint16_t word,
                   std::uint64_t wordIndex) {
    ComparedText shown = pattern.branches[word];
    const auto target = static_cast<std::uint64_t>(static_cast<std::int64_t>(wordIndex) + shown.distance);
    WriteHexDigits(shown.chars.data() + shown.targetAt, target & 0xFFFF, 4);
    return std::any_of(step.texts.begin(), step.texts.end(),
                       [&](const std::string& t) { return Glob(t, View(shown)); });
}

std::uint16_t WordAt(ByteView code, std::uint64_t index) {
    const std::uint64_t at = 2 * index;
    return static_cast<std::uint16_t>(code[at] << 8 | (at + 1 < code.size() ? code[at + 1] : 0));
}

bool StepMatches(const InstructionPattern& pattern, const PatternStep& step, std::uint16_t word,
                 std::uint64_t wordIndex) {
    if (step.fixed[word]) return true;
    return step.placed[word] && MatchesPlaced(pattern, step, word, wordIndex);
}

}  // namespace

void ForEachMatch(const InstructionPattern& pattern, ByteView code, const std::function<void(std::uint64_t)>& visit) {
    const std::uint64_t count = (code.size() + 1) / 2;
    const std::size_t steps = pattern.steps.size();
    if (steps == 0 || count < steps) return;
    const PatternStep& first = pattern.steps[0];
    for (std::uint64_t i = 0; i + steps <= count; ++i) {
        if (!StepMatches(pattern, first, WordAt(code, i), i)) continue;
        std::size_t k = 1;
        while (k < steps && StepMatches(pattern, pattern.steps[k], WordAt(code, i + k), i + k)) ++k;
        if (k == steps) visit(i);
    }
}

std::vector<std::uint64_t> MatchCode(const InstructionPattern& pattern, ByteView code) {
    std::vector<std::uint64_t> starts;
    ForEachMatch(pattern, code, [&](std::uint64_t i) { starts.push_back(i); });
    return starts;
}

ByteView GameCode(ByteView game) {
    if (game.size() <= kHeaderSize) return {};
    const std::uint64_t dataOffset = ReadSegmentPointers(game).entry[kPointerDataOffset];
    // Whole words up to DATA-OFFSET, as the listing lists them; the end of
    // the file may cut the last one short.
    const std::uint64_t words = dataOffset > kHeaderSize ? (dataOffset - kHeaderSize) / 2 : 0;
    const std::uint64_t end = std::min<std::uint64_t>(kHeaderSize + 2 * words, game.size());
    return game.subspan(kHeaderSize, end - kHeaderSize);
}

InstructionHit HitAt(ByteView game, std::uint64_t wordIndex) {
    InstructionHit hit;
    hit.wordIndex = wordIndex;
    hit.offset = kHeaderSize + 2 * wordIndex;
    hit.word = WordAt(game.subspan(kHeaderSize), wordIndex);
    hit.text = CodeLineText(game, wordIndex);
    hit.line = kHeaderFieldCount + wordIndex + 1;  // a line per header field, then a line per code word
    return hit;
}

std::vector<InstructionHit> FindInGame(const InstructionPattern& pattern, ByteView game) {
    std::vector<InstructionHit> hits;
    for (std::uint64_t i : MatchCode(pattern, GameCode(game))) hits.push_back(HitAt(game, i));
    return hits;
}

}  // namespace tessaly
