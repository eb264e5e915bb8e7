// The instruction search against a plain reading of the listing: every code
// line's text column and bytes, matched by a literal restatement of the
// pattern language; the refusals with their positions; the words a pattern
// covers; which bytes of a game are its code.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "io/hex_digits.h"
#include "isa/branch_forms.h"
#include "isa/opcode_table.h"
#include "rkp/instruction_search.h"
#include "rkp/listing.h"
#include "rkp/listing_columns.h"
#include "support/game_builder.h"
#include "support/listing_lines.h"

// Named, not anonymous: the test files are compiled as one unit.
namespace instruction_search_test {

using namespace tessaly;
using namespace tessaly::test;

// ---- The plain reading: the listing's code lines and the language restated.

struct ListedCodeLine {
    std::size_t line;  // counted from 1
    std::string address, offset, word, text;
};

bool IsCodeLine(const std::string& line) {
    const std::string_view kind = ListingField(line, kKindColumn);
    return kind.size() == 5 && kind[4] == ']' && kind != "DATA]";
}

std::vector<ListedCodeLine> CodeLinesOf(const std::string& listing) {
    std::vector<ListedCodeLine> code;
    const std::vector<std::string> lines = Lines(listing);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (!IsCodeLine(l)) continue;
        std::string bytes = l.substr(kBytesAt, l.find(' ', kBytesAt) - kBytesAt);
        if (bytes.size() == 2) bytes += "00";  // a word cut short by the end of the file
        std::string text(ListingField(l, kTextColumn));
        text.erase(text.find_last_not_of(' ') + 1);
        std::string offset(ListingField(l, kDecimalOffsetColumn));
        offset.erase(0, std::min(offset.find_first_not_of('0'), offset.size() - 1));
        code.push_back({i + 1, std::string(ListingField(l, kWordAddressColumn)), offset, bytes, text});
    }
    return code;
}

std::string Trim(const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

std::vector<std::string> SplitAt(const std::string& s, char separator) {
    std::vector<std::string> parts(1);
    for (char c : s) {
        if (c == separator) parts.emplace_back();
        else parts.back() += c;
    }
    return parts;
}

// Upper case, a run of blanks as one, none at the ends.
std::string Plain(const std::string& s) {
    std::string out;
    for (char c : Trim(s)) {
        if (c == ' ' || c == '\t') {
            if (out.back() != ' ') out += ' ';
        } else {
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

// * any run, ? one character, by trying every split.
bool Wild(const char* p, const char* t) {
    if (*p == '\0') return *t == '\0';
    if (*p == '*') return Wild(p + 1, t) || (*t != '\0' && Wild(p, t + 1));
    return *t != '\0' && (*p == '?' || *p == *t) && Wild(p + 1, t + 1);
}

bool AlternativeMatches(const std::string& alternative, const ListedCodeLine& line) {
    const std::string a = Trim(alternative);
    if (a.size() == 6 && (a[0] == 'w' || a[0] == 'W') && a[1] == ':') {
        for (int i = 0; i < 4; ++i) {
            const char d = static_cast<char>(std::toupper(static_cast<unsigned char>(a[2 + i])));
            if (d != '?' && d != line.word[i]) return false;
        }
        return true;
    }
    return Wild(Plain(a).c_str(), Plain(line.text).c_str());
}

// The first lines of every run of code lines the pattern matches.
std::vector<std::size_t> PlainMatches(const std::string& pattern, const std::vector<ListedCodeLine>& code) {
    const std::vector<std::string> steps = SplitAt(pattern, ';');
    std::vector<std::size_t> lines;
    for (std::size_t i = 0; i + steps.size() <= code.size(); ++i) {
        bool all = true;
        for (std::size_t k = 0; k < steps.size() && all; ++k) {
            bool any = false;
            for (const std::string& alternative : SplitAt(steps[k], '|'))
                any = any || AlternativeMatches(alternative, code[i + k]);
            all = any;
        }
        if (all) lines.push_back(code[i].line);
    }
    return lines;
}

std::string Format4(std::uint64_t value) {
    std::string s(4, '0');
    WriteHexDigits(s.data(), value, 4);
    return s;
}

// ---- The game: a few chosen words, then random ones past word FFFF, where
// addresses and targets wrap.

constexpr std::size_t kWrapAt = 65536;

Bytes SearchedGame() {
    std::vector<std::uint16_t> code = {
        0x2C00,                  // 0  MOVL r12,#00H
        0x3C7F,                  // 1  MOVH r12,#7FH
        0x1001,                  // 2  CALL LB:0003 (+0001)
        0xA120,                  // 3  CMP r2,+0
        0x4002,                  // 4  BZ LB:0006 (+0002)
        0xCF00, 0xCF00, 0xCF00,  // 5-7 NOP: overlapping runs
        0x4A00,                  // 8  illegal
        0x1FFF,                  // 9  CALL LB:0008 (-0001)
        0x0000,                  // 10 BR to itself
    };
    std::mt19937 random(2024);
    while (code.size() < kWrapAt + 40) code.push_back(static_cast<std::uint16_t>(random()));
    code[kWrapAt - 2] = 0x1003;  // CALL +3: target 10001, shown as LB:0001
    code[kWrapAt + 1] = 0x1FFE;  // CALL -2: target FFFF
    code[kWrapAt + 4] = 0x0FF0;  // BR -16: target FFF4
    code[kWrapAt + 5] = 0x2C00;
    // A game holds at most 65536 code words; DATA-OFFSET past the graphics
    // makes the listing list them as code too.
    GameSpec g;
    g.code.assign(code.begin(), code.begin() + kWrapAt);
    g.graphics = WordsToBytes(std::vector<std::uint16_t>(code.begin() + kWrapAt, code.end()));
    g.segments = {Sequence(8)};
    Bytes game = BuildGame(g);
    SetPointer(game, kPointerDataOffset, static_cast<std::uint32_t>(kHeaderSize + 2 * code.size()));
    return game;
}

struct PatternRow {
    std::string pattern;
    bool findsNone = false;
};

void PrintTo(const PatternRow& row, std::ostream* os) { *os << row.pattern; }

class SearchLikeReading : public ::testing::TestWithParam<PatternRow> {
protected:
    static void SetUpTestSuite() {
        game = new Bytes(SearchedGame());
        code = new std::vector<ListedCodeLine>(CodeLinesOf(BuildListing(*game)));
    }
    static void TearDownTestSuite() {
        delete game;
        delete code;
    }
    static Bytes* game;
    static std::vector<ListedCodeLine>* code;
};
Bytes* SearchLikeReading::game = nullptr;
std::vector<ListedCodeLine>* SearchLikeReading::code = nullptr;

TEST_P(SearchLikeReading, HitsAreTheLinesThatMatch) {
    const PatternRow& row = GetParam();
    const PatternReading reading = ReadInstructionPattern(row.pattern);
    ASSERT_TRUE(reading.pattern) << reading.faultAt << ": " << reading.fault;
    const std::vector<std::size_t> expected = PlainMatches(row.pattern, *code);
    EXPECT_EQ(expected.empty(), row.findsNone) << expected.size() << " lines";

    const std::vector<InstructionHit> hits = FindInGame(*reading.pattern, *game);
    std::vector<std::size_t> lines;
    for (const InstructionHit& hit : hits) {
        lines.push_back(hit.line);
        const std::size_t k = hit.line - (*code)[0].line;
        ASSERT_LT(k, code->size());
        const ListedCodeLine& shown = (*code)[k];
        EXPECT_EQ(Format4(hit.wordIndex & 0xFFFF), shown.address);
        EXPECT_EQ(std::to_string(hit.offset), shown.offset);
        EXPECT_EQ(Format4(hit.word), shown.word);
        EXPECT_EQ(hit.text, shown.text);
    }
    EXPECT_EQ(lines, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, SearchLikeReading,
    ::testing::Values(
        // Literal texts, in any letter case and with any blanks.
        PatternRow{"MOVL    r12,#00H"}, PatternRow{"movl r12,#00h"}, PatternRow{"  MOVL\tR12,#00H  "},
        PatternRow{"MOVL r12, #00H", true}, PatternRow{"MOVL r12,#00", true},
        // Branch targets as the listing fills them in, wrapped past FFFF.
        PatternRow{"CALL LB:0003 (+0001)"}, PatternRow{"call lb:0001 (+0003)"}, PatternRow{"CALL    LB:FFFF*"},
        PatternRow{"BR LB:FFF4 (-0016)"}, PatternRow{"BR LB:000A (+0000)"},
        // * and ?.
        PatternRow{"CALL*"}, PatternRow{"*r12*"}, PatternRow{"?OV? r1?,*"}, PatternRow{"B? LB:00\?\? (+?\?\?\?)"},
        PatternRow{"*"}, PatternRow{"NOP*"}, PatternRow{"NOP"}, PatternRow{"AGN? *(-02\?\?)"},
        PatternRow{"CALL LB:???? (+0001)"}, PatternRow{"??", true},
        // Alternatives and word masks.
        PatternRow{"CALL LB:0003* | BZ*"}, PatternRow{"w:2C??"}, PatternRow{"W:2c00|w:3C7f"}, PatternRow{"w:?0?0"},
        PatternRow{"w:????"}, PatternRow{"w:1FFF | MOVH*"},
        // Sequences: consecutive words, every start, overlaps included.
        PatternRow{"NOP ; NOP"}, PatternRow{"MOVL r12,* ; MOVH r12,* ; CALL*"}, PatternRow{"CMP * ; B*|w:CF00 ; nop"},
        PatternRow{"* ; * ; w:4A00"}, PatternRow{"w:1003;*;*;CALL LB:FFFF*"}, PatternRow{"CALL* ; CALL*"},
        PatternRow{"* ; *"}));

// ---- Refusals: the character where the fault lies, and why.

struct FaultRow {
    std::string pattern;
    std::size_t at;
    std::string reason;  // a part of it
};

TEST(InstructionPattern, FaultsAreRefusedWithTheirPlace) {
    const std::vector<FaultRow> rows = {
        {"", 1, "empty"},
        {"  \t ", 1, "empty"},
        {"CALL* |", 7, "nothing after '|'"},
        {"| CALL*", 1, "nothing before '|'"},
        {"A | | B", 5, "nothing between '|' and '|'"},
        {"A ; ; B", 5, "nothing between ';' and ';'"},
        {"A ;", 3, "nothing after ';'"},
        {"A ; | B", 5, "nothing between ';' and '|'"},
        {"w:2C", 5, "four hex digits"},
        {"w:", 3, "0 are given"},
        {"CALL* | w:2C0 ; B*", 14, "3 are given"},
        {"w:2G00", 4, "'G' is neither a hex digit nor ?"},
        {"w:2C*0", 5, "'*'"},
        {"w: 2C00", 3, "a blank"},
        {"w:2C000", 7, "a fifth"},
        {"MOVL\x01", 5, "control character (01h)"},
        {"\xC3\xA4\xC3\xB6 | ", 4, "nothing after '|'"},  // two letters of two bytes each
        {std::string(1001, '*'), 1001, "at most 1000 characters"},
    };
    for (const FaultRow& row : rows) {
        const PatternReading r = ReadInstructionPattern(row.pattern);
        EXPECT_FALSE(r.pattern) << row.pattern;
        EXPECT_EQ(r.faultAt, row.at) << row.pattern << ": " << r.fault;
        EXPECT_NE(r.fault.find(row.reason), std::string::npos) << row.pattern << ": " << r.fault;
    }
}

TEST(InstructionPattern, TextsThatCanMatchNothingAreNoFault) {
    for (const std::string& pattern :
         std::vector<std::string>{"FOO", "w:2C00 ; FOO", std::string(31, 'A'), "\xC3\xA4*", std::string(1000, '*')}) {
        const PatternReading r = ReadInstructionPattern(pattern);
        EXPECT_TRUE(r.pattern) << pattern << ": " << r.fault;
    }
}

// ---- The words a pattern covers.

// A branch word's text with a target written in.
std::string BranchText(std::uint16_t word, unsigned target) {
    char text[30];
    std::memset(text, ' ', 30);
    const std::string_view t = OpcodeTable(Opcodes(), word);
    std::memcpy(text, t.data(), std::min<std::size_t>(t.size(), 30));
    WriteHexDigits(text + kBranchTargetAt, target, 4);
    return Plain(std::string(text, 30));
}

TEST(CoveredWords, MasksTextsAndSequences) {
    auto covered = [](const std::string& p) { return CoveredWords(*ReadInstructionPattern(p).pattern); };
    const WordSet masked = covered("w:2C??");
    EXPECT_EQ(masked.count(), 256u);
    EXPECT_TRUE(masked[0x2C00] && masked[0x2CFF] && !masked[0x2D00] && !masked[0x2BFF]);
    EXPECT_EQ(covered("*").count(), 65536u);
    EXPECT_EQ(covered("w:2C00 | MOVL r12,#00H").count(), 1u);
    EXPECT_EQ(covered("CALL*").count(), 4096u + 256);  // and CALL through a register
    EXPECT_EQ(covered("CALL LB:*").count(), 4096u);
    // Every CALL reaches 01A0 from somewhere; the distance picks one word.
    EXPECT_EQ(covered("CALL LB:01A0*").count(), 4096u);
    EXPECT_EQ(covered("CALL LB:01A0 (+0020)").count(), 1u);
    EXPECT_TRUE(covered("CALL LB:01A0 (+0020)")[0x1014]);
    EXPECT_EQ(covered("NOP (->ILLEGALER COMMAND!!)").count(), covered("NOP (*").count());
    EXPECT_FALSE(covered("NOP (*")[0xCF00]);
    EXPECT_EQ(covered("CALL* ; BR*").count(), 0u);
}

TEST(CoveredWords, ABranchWordIsCoveredWhenSomeTargetMatches) {
    const std::vector<std::string> patterns = {"CALL LB:01A0*", "*LB:0?A? (+00*", "B* LB:FF*", "*:?F?F (-0*",
                                               "AGN? LB:1234 (-0256)"};
    const std::vector<std::uint16_t> words = {0x0000, 0x0FF1, 0x1014, 0x1FFF, 0x4002, 0x43F6, 0x4C00, 0x4EFE};
    for (const std::string& p : patterns) {
        const WordSet set = CoveredWords(*ReadInstructionPattern(p).pattern);
        for (std::uint16_t w : words) {
            bool some = false;
            for (unsigned t = 0; t < 65536 && !some; ++t) some = Wild(Plain(p).c_str(), BranchText(w, t).c_str());
            EXPECT_EQ(set[w], some) << p << " word " << std::hex << w;
        }
    }
}

// ---- Which bytes are code: the code lines of the listing, no more, no less.

TEST(GameCode, IsWhatTheListingListsAsCode) {
    GameSpec g;
    g.code = {0x2C00, 0x1001, 0xCF00, 0x4002};
    g.segments = {Sequence(9)};
    const Bytes whole = BuildGame(g);
    struct Row {
        const char* what;
        std::int64_t dataOffset;  // -1: as built
        std::size_t size;         // 0: as built
    };
    const std::vector<Row> rows = {
        {"as built", -1, 0},
        {"an odd DATA-OFFSET leaves its last byte to the data", kHeaderSize + 5, 0},
        {"no code", kHeaderSize, 0},
        {"DATA-OFFSET inside the header", 12, 0},
        {"DATA-OFFSET past the end of the file", 1 << 30, 0},
        {"the file ends inside a word", -1, kHeaderSize + 5},
        {"the file ends with the header", -1, kHeaderSize},
        {"a file shorter than the header", -1, 100},
    };
    for (const Row& row : rows) {
        Bytes game = whole;
        if (row.dataOffset >= 0) PutLe32(game, PointerFieldOffset(kPointerDataOffset), row.dataOffset);
        if (row.size != 0) game.resize(row.size);
        const std::vector<ListedCodeLine> listed = CodeLinesOf(BuildListing(game));
        const ByteView code = GameCode(game);
        EXPECT_EQ((code.size() + 1) / 2, listed.size()) << row.what;
        const std::vector<InstructionHit> every = FindInGame(*ReadInstructionPattern("*").pattern, game);
        ASSERT_EQ(every.size(), listed.size()) << row.what;
        for (std::size_t i = 0; i < every.size(); ++i) {
            EXPECT_EQ(every[i].line, listed[i].line) << row.what;
            EXPECT_EQ(Format4(every[i].word), listed[i].word) << row.what;
        }
    }
}

}  // namespace instruction_search_test
