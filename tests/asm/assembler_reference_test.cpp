// The line assembler finds words through indexes; here a literal version of
// the matching rule (1-based text positions, substring searches, a scan of the
// whole candidate block) checks it on many generated and mutated lines.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "asm/operand_index.h"
#include "io/code_page.h"
#include "isa/command_index.h"
#include "isa/opcode_table.h"
#include "support/table_rows.h"

namespace {

using std::string;

// 1-based search as the rule states it: 0 when absent; a start below 1 is 1.
int InStr(int start, const string& hay, const string& needle) {
    // A start below 1 is treated as 1. A start up to one past the end still reaches find, so an
    // empty needle can match there. Anything further returns 0 at once.
    if (start < 1) start = 1;
    if (static_cast<std::size_t>(start) > hay.size() + 1) return 0;
    // std::string::find takes a 0-based offset and returns one, so the start is shifted down by
    // one and the hit up by one; e.g. "AB" in "XAB" from 1 gives 2.
    std::size_t at = hay.find(needle, static_cast<std::size_t>(start - 1));
    return at == string::npos ? 0 : static_cast<int>(at) + 1;
}

// This is a 1-based substring. A negative length takes the rest of the string, and a start past
// the end gives an empty string; e.g. Mid("ADD r0,r1", 5) is "r0,r1" and Mid("ADD r0,r1", 5, 3) is
// "r0,".
string Mid(const string& s, int start, int length = -1) {
    if (start < 1) start = 1;
    if (static_cast<std::size_t>(start) > s.size()) return "";
    return length < 0 ? s.substr(static_cast<std::size_t>(start - 1))
                      : s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(std::max(length, 0)));
}

string Trim(const string& s) { return string(tessaly::TrimBlanks(s)); }
string Upper(const string& s) { return tessaly::UpperCp1252(s); }

// The defaulted == compares every field, so both models must agree on the exact message text and
// reference name as well as the word. An empty word means nothing was written.
struct Outcome {
    bool recognised = false;
    std::optional<std::uint16_t> word;
    string message;
    string referenceName;  // for label branches
    bool operator==(const Outcome&) const = default;
};

// Printing the word in hex lets a failing ASSERT_EQ show readable words.
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    os << "{recognised " << o.recognised << ", word ";
    if (o.word) os << std::hex << *o.word << std::dec;
    else os << "none";
    return os << ", message '" << o.message << "', reference '" << o.referenceName << "'}";
}

// This holds every sorted entry, upper-cased with one blank appended, built once on first use. The
// range runs through CommandIndexStart(kCommandIndexRows + 1) inclusive, so the inclusive
// candidate loop in Literal can read the bound of the last row. The appended blank lets a second
// field that ends in a blank still match an entry's last operand.
const std::vector<string>& UpperEntries() {
    static const std::vector<string> entries = [] {
        std::vector<string> e;
        const auto& t = tessaly::Opcodes();
        for (int j = 0; j <= tessaly::CommandIndexStart(tessaly::kCommandIndexRows + 1); ++j)
            e.push_back(Upper(string(tessaly::SortedOpcodes(t, j))) + " ");
        return e;
    }();
    return entries;
}

// Steps 2 to 6 of the line rule, literally; the mnemonic may also start the line.
Outcome Literal(const string& line, int lineNumber) {
    Outcome out;
    const string U = Upper(line);
    int k = 0, p = 0;
    string m;
    // Rows are tried in order and the first row that matches wins. Padding the line with a blank
    // on both sides lets the mnemonic start or end the line. The tab form accepts only a tab
    // before the mnemonic, never after it.
    for (int row = 1; row <= tessaly::kCommandIndexRows; ++row) {
        m = Upper(string(tessaly::CommandIndexMnemonic(row)));
        int pos = InStr(1, " " + U + " ", " " + m + " ");
        if (pos > 0) {
            // p is the 1-based position of the character just before the mnemonic in U, or 0 when
            // the mnemonic starts the line; e.g. for " ADD r0" the padded search hits at 2, so p
            // is 1.
            p = pos - 1;
            k = row;
            break;
        }
        pos = InStr(1, U + " ", "\t" + m + " ");
        if (pos > 0) {
            p = pos;
            k = row;
            break;
        }
    }
    // With no mnemonic the line is not recognised and gives no word and no message, which Real
    // reports by leaving EndOfCodePosition at 0.
    if (k == 0) return out;
    out.recognised = true;
    // s is the first blank at or after p + 1, which is the blank after the mnemonic; e.g. " ADD
    // r0,r1" gives s = 5. It is 0 when the mnemonic ends the line, and later searches from 0 start
    // at 1.
    const int s = InStr(p + 1, line, " ");
    // These mnemonics get their word without a table search.
    static const std::vector<string> branches = {"BR",   "BZ",   "BNZ", "BGE",  "BLT",  "BGT",  "BLE",
                                                 "BC",   "BNC",  "BOV", "BNOV", "AGN0", "AGN1", "AGN2",
                                                 "AGN3", "CALL", "NOP", "RET",  "RETI"};
    if (std::find(branches.begin(), branches.end(), m) != branches.end()) {
        // The row's high byte fills the top eight bits; RET and RETI then set the low byte to 1
        // and 2.
        unsigned w = tessaly::CommandIndexHighByte(k) * 256u;
        if (m == "RETI") w += 2;
        else if (m == "RET") w += 1;
        // The label test scans the whole upper-cased line, not just the operands, so "LB:"
        // anywhere counts.
        const bool hasLabel = InStr(1, U, "LB:") > 0;
        if (m == "CALL" && !hasLabel) {
            // The register number is read from the two characters after the first R found from s:
            // blanks are skipped and digits are read until a non-digit. " CALL r12" gives 12 and
            // 0xA7C0, while "CALL r" reads nothing and gives 0xA700.
            int r = InStr(s, U, "R");
            string two = Mid(line, r + 1, 2);
            std::size_t i = 0;
            while (i < two.size() && two[i] == ' ') ++i;
            int n = 0;
            for (; i < two.size() && two[i] >= '0' && two[i] <= '9'; ++i) n = n * 10 + (two[i] - '0');
            w = 0xA700 + 16u * static_cast<unsigned>(n);
        }
        if (m != "NOP" && m != "RET" && m != "RETI" && hasLabel) {
            // Starting at p + 4 passes over any colon before the mnemonic, as in "x:ab BR LB:".
            // The name is at most four characters, so "LB:ABCDEF" gives "ABCD".
            int colon = InStr(p + 4, U, ":");
            out.referenceName = Upper(Trim(Mid(line, colon + 1, 4)));
        }
        out.word = static_cast<std::uint16_t>(w);
        return out;
    }

    string first, second;
    // The first field runs from after s through the comma, trimmed and led by one blank. The
    // second runs from the comma to the next blank, with that blank included, or to the last
    // non-blank.
    const int c = InStr(s, line, ",");
    if (c > 0) {
        // For " ADD r0,r1" this gives s = 5 and c = 8, so first is " r0,". A blank before the
        // comma stays inside the field, as in " ADD r0 ,r1", which gives " r0 ,".
        first = " " + Trim(Mid(line, s + 1, c - s));
        int t = InStr(c + 1, line, " ");
        // This is the 1-based position of the last non-blank character; only blanks count, not
        // tabs. The shorter end wins, so " ADD r0,r1 " gives ",r1" and " ADD r0,  " gives ","
        // alone, while " ADD r0, r1" keeps ", ".
        int trimmed = static_cast<int>(line.find_last_not_of(' ') + 1);
        if (trimmed < t) t = trimmed;
        second = t == 0 ? Mid(line, c) : Mid(line, c, t - c + 1);
    } else {
        first = " " + Trim(Mid(line, s + 1));
    }
    const string F = Upper(first), S = Upper(second);
    const auto& entries = UpperEntries();
    // Candidates run from the row's start through the next row's start inclusive, so the first
    // entry of the next block is tried too. A match needs F after position 1 and S at or after F.
    // An empty S sets q2 to 1, which fails q2 > 1, so a line without a comma never matches.
    for (int j = tessaly::CommandIndexStart(k); j <= tessaly::CommandIndexStart(k + 1); ++j) {
        const string& e = entries[static_cast<std::size_t>(j)];
        if (e.compare(0, m.size(), m) != 0) continue;
        int q1 = InStr(1, e, F);
        int q2 = S.empty() ? 1 : InStr(1, e, S);
        if (q1 > 1 && q2 > 1 && q2 >= q1) {
            out.word = tessaly::SortedEntryWord(e);
            return out;
        }
    }
    char tag[16];
    // The line number is zero-padded to six digits, e.g. 33 gives "Li:000033". The mnemonic and
    // both fields follow, each closed by '#'.
    std::snprintf(tag, sizeof tag, "Li:%06d", lineNumber);
    out.message = string(tag) +
                  " Fehler: Ung\xFC"
                  "ltiger Befehl #" +
                  m + "#" + first + "#" + second + "#";
    return out;
}

// The real line assembler on one line, positioned after a 160-byte header.
Outcome Real(const string& line, int lineNumber) {
    // The state is set as though a 160-byte header were already written. A WritePosition of 163
    // means exactly one word landed, at bytes 160 and 161, read high byte first. Only the first
    // message and the first label reference are compared.
    tessaly::CompileState state;
    state.WritePosition = 161;
    state.FirstCodeOffset = 160;
    tessaly::AssembleLine(state, line, lineNumber);
    Outcome out;
    out.recognised = state.EndOfCodePosition != 0;
    if (state.WritePosition == 163)
        out.word = static_cast<std::uint16_t>(state.OutputImage[160] << 8 | state.OutputImage[161]);
    if (!state.Messages.empty()) out.message = state.Messages.front();
    if (!state.LabelReferences.empty()) out.referenceName = state.LabelReferences.front().name;
    return out;
}

// Listing-style lines for every legal text: the lowest word of each text comes back.
TEST(AssemblerReference, EveryListedTextGivesItsLowestWord) {
    const auto& t = tessaly::Opcodes();
    for (int j = 0; j < tessaly::SortedOpcodeCount(t); ++j) {
        string entry(tessaly::SortedOpcodes(t, j));
        // The first 26 characters are the text and the rest is the word's hex. The listing line
        // places them in the same columns the compile driver reads.
        string text = entry.substr(0, 26);
        if (text.find("LB:") != string::npos) continue;  // branches are encoded, not looked up
        string line = "00000160 = 0000A0] =0000]        " + text + "     &H" + entry.substr(26) + "   ";
        Outcome o = Real(line, 1);
        ASSERT_TRUE(o.word.has_value()) << line;
        std::uint16_t lowest = tessaly::SortedEntryWord(entry);
        // This walks back over adjacent entries with the same text, so the expected word is that
        // of the earliest one.
        for (int i = j - 1; i >= 0 && tessaly::SortedOpcodes(t, i).substr(0, 26) == text; --i)
            lowest = tessaly::SortedEntryWord(tessaly::SortedOpcodes(t, i));
        ASSERT_EQ(*o.word, lowest) << line;
    }
}

string RandomCase(string s, std::mt19937& rng) {
    // About one character in three flips case; toupper and tolower leave non-letters as they are.
    for (char& c : s)
        if (rng() % 3 == 0)
            c = static_cast<char>(std::islower(static_cast<unsigned char>(c)) ? std::toupper(c) : std::tolower(c));
    return s;
}

// Generated lines: real texts with spacing, case and operand changes, random
// mnemonics with random operands, and malformed fragments.
std::vector<string> GeneratedLines(std::size_t count) {
    // The seed is fixed, so every run generates the same lines and a failure reproduces.
    std::mt19937 rng(20261212);
    const auto& t = tessaly::Opcodes();
    const std::vector<string> fragments = {
        "r0", "r1",   "r10",    "r15",     "r16",       "r0.e",      "r1.e", "r14.e",   "+0",      "-8",
        "+7", "#00H", "#FFH",   "#0AH",    "#0A",       "<<05",      ">>15", "[1]",     "[-4]",    "1",
        "2",  "-2",   "%fmode", "%timer0", "c10_Error", "c30_Error", "LB:",  "LB:0012", "(+0002)", "00",
        "15", "",     "x",      "R",       ",",         "  ",        "\t",   "\xE9",    "&H8001"};
    std::vector<string> lines;
    while (lines.size() < count) {
        string text(
            tessaly::SortedOpcodes(t, static_cast<int>(rng() % static_cast<unsigned>(tessaly::SortedOpcodeCount(t))))
                .substr(0, 26));
        while (!text.empty() && text.back() == ' ') text.pop_back();
        string mnemonic = text.substr(0, text.find(' '));
        // Operands are taken from column 9 on, where the texts place them, as in "ADD     r0,r1".
        string operands = text.size() > 8 ? text.substr(8) : "";
        // Each pick chooses one of eight line shapes.
        switch (rng() % 8) {
            case 0: lines.push_back(RandomCase(text, rng)); break;
            case 1: lines.push_back(" " + mnemonic + string(1 + rng() % 8, ' ') + operands); break;
            case 2: {  // a blank somewhere inside the operands
                string o = operands;
                if (!o.empty()) o.insert(rng() % o.size(), " ");
                lines.push_back(" " + mnemonic + " " + o);
                break;
            }
            case 3: {  // random operands for a real mnemonic
                string o =
                    fragments[rng() % fragments.size()] + (rng() % 2 ? "," : "") + fragments[rng() % fragments.size()];
                if (rng() % 3 == 0) o += "," + fragments[rng() % fragments.size()];
                // There are zero to two leading blanks. In four cases of five a blank follows the
                // mnemonic, otherwise a tab, which the mnemonic search never accepts.
                lines.push_back(string(rng() % 3, ' ') + RandomCase(mnemonic, rng) + (rng() % 5 ? " " : "\t") + o);
                break;
            }
            case 4: {  // a listing-style line with a label field and trailing columns
                string line = "00000160 = 0000A0] =0000] L:" + std::to_string(rng() % 10000) + " " + text;
                // resize pads a short line with blanks or cuts a long one, so the trailing column
                // starts at the same place.
                line.resize(63, ' ');
                lines.push_back(line + " &H1234   ");
                break;
            }
            case 5: {  // cut short
                // The cut length runs from 0 to the whole text.
                lines.push_back(" " + text.substr(0, rng() % (text.size() + 1)));
                break;
            }
            case 6: {  // two mnemonics on one line: the lower row wins
                string other(tessaly::CommandIndexMnemonic(1 + static_cast<int>(rng() % tessaly::kCommandIndexRows)));
                lines.push_back(" " + other + " " + text + (rng() % 2 ? " ; " + other : ""));
                break;
            }
            default: {  // noise around a text
                string line = text;
                // Three fragments go in at random places, possibly inside the mnemonic itself.
                for (int i = 0; i < 3; ++i) line.insert(rng() % (line.size() + 1), fragments[rng() % fragments.size()]);
                lines.push_back(line);
                break;
            }
        }
    }
    return lines;
}

// The literal rule scans whole candidate blocks: most of this test's time is
// its own model, not the code under test. The sanitizer pass, where every
// case runs many times slower, checks the first tenth of the same lines; the
// normal build checks them all. A fault that only this test once caught is
// pinned by its own row in the assembler's line table.
#ifdef TESSALY_SANITIZED_TESTS
constexpr std::size_t kGeneratedLineCount = 3000;
#else
constexpr std::size_t kGeneratedLineCount = 30000;
#endif

TEST(AssemblerReference, FastLookupAgreesWithLiteralRuleOnGeneratedLines) {
    // Both models get the same 1-based line number, so their message tags agree.
    int line = 0;
    for (const string& text : GeneratedLines(kGeneratedLineCount)) {
        ++line;
        ASSERT_EQ(Real(text, line), Literal(text, line)) << "line: '" << text << "'";
    }
}

// LookUpWordByScan is the rule done entry by entry, kept as the reference of
// the indexed LookUpWord: for the fields a line gives, both find the same
// word or both find none.
void ExpectSameLookUp(const string& line) {
    const tessaly::CodeLineReading r = tessaly::ReadCodeLine(line);
    // These ASSERTs end only this helper, which is why the caller wraps it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_NE(r.match.row, 0) << "no mnemonic in '" << line << "'";
    ASSERT_FALSE(r.direct) << "'" << line << "' is encoded without a look-up";
    EXPECT_EQ(tessaly::LookUpWord(r.match.row, r.match.mnemonic, r.fields),
              tessaly::LookUpWordByScan(r.match.row, r.match.mnemonic, r.fields))
        << "line '" << line << "', fields '" << r.fields.first << "' and '" << r.fields.second << "'";
}

// Each block's first and last text and every 50th between: the scan stops at
// its match, so a text costs as much as its distance from its block's start,
// and the whole table would take longer than all other tests of this folder.
TEST(LookUpWordByScan, AgreesWithTheIndexOnLegalTexts) {
    const auto& t = tessaly::Opcodes();
    int checked = 0;
    for (int row = 1; row <= tessaly::kCommandIndexRows; ++row) {
        const int first = tessaly::CommandIndexStart(row);
        // The last index is kept inside the table, since the bound of the next row can lie past
        // its end.
        const int last = std::min(tessaly::CommandIndexStart(row + 1), tessaly::SortedOpcodeCount(t)) - 1;
        for (int j = first; j <= last; ++j) {
            if (j != first && j != last && j % 50 != 0) continue;
            string text(tessaly::SortedOpcodes(t, j).substr(0, tessaly::kSortedTextWidth));
            if (text.find("LB:") != string::npos) continue;  // branches are encoded, not looked up
            const string mnemonic = text.substr(0, text.find(' '));
            // These mnemonics are in the literal rule's list encoded without a table search, so
            // ExpectSameLookUp would refuse them.
            if (mnemonic == "NOP" || mnemonic == "RET" || mnemonic == "RETI" || mnemonic == "CALL") continue;
            while (!text.empty() && text.back() == ' ') text.pop_back();
            ASSERT_NO_FATAL_FAILURE(ExpectSameLookUp(" " + text));
            ++checked;
        }
    }
    // This guard keeps the sampling from passing while checking almost nothing.
    EXPECT_GT(checked, 500);
}

struct LookUpLine {
    string line;
    string why;
};

// gtest uses this to name the line and its reason when a row fails.
void PrintTo(const LookUpLine& c, std::ostream* os) { *os << "'" << c.line << "' (" << c.why << ")"; }

class LookUpByScan : public ::testing::TestWithParam<LookUpLine> {};

TEST_P(LookUpByScan, AgreesWithTheIndex) { ExpectSameLookUp(GetParam().line); }

INSTANTIATE_TEST_SUITE_P(
    Lines, LookUpByScan,
    ::testing::Values(
        LookUpLine{" ADD r0,r1", "second field runs to the line's end"},
        LookUpLine{" ADD r0,r1 ", "second field ends in its only blank"},
        LookUpLine{" add R1,r10 ; comment", "any case, text after the operands"},
        LookUpLine{" ADD r0,  ", "a comma alone as the second field"},
        LookUpLine{" ADD r0,", "a comma alone at the line's end"}, LookUpLine{" ADD r0", "no comma: no second field"},
        LookUpLine{" ADD r0, r1", "blank after the comma"}, LookUpLine{" ADD r0 ,r1", "blank before the comma"},
        LookUpLine{" ADD r0,r16", "no such register"}, LookUpLine{" ADD ,", "empty first operand"},
        LookUpLine{" ADD ,,", "two commas"}, LookUpLine{" ADD r0,r1,r2", "three operands"},
        LookUpLine{" ADD     r0.e,r0.e", "the first entry of the next block"},
        LookUpLine{" SHLA.e  r0.e,<<00", "a text several words share"},
        LookUpLine{" xor.e r9.e,r9.e", "a text that is not listed"},
        LookUpLine{" ST r0,r0,[-1]", "a third field the texts lack"}, LookUpLine{" LD      r0,r0,[-4]", "three fields"},
        LookUpLine{" MOV r15,%TIMER0", "a named register"}, LookUpLine{" BITC c10_error,#0a", "a flag and a number"},
        LookUpLine{" ROUND.e r0.e,r0.e0.e", "operands run together"},
        LookUpLine{" ADDC.e  r14.e,r15.e14.e", "a second field longer than any text's"}),
    [](const auto& info) { return tessaly::test::RowNameFromText(info.param.why); });

TEST(AssemblerReference, EdgeLinesAgreeWithLiteralRule) {
    const std::vector<string> lines = {"CALL",
                                       " CALL",
                                       "CALL r",
                                       " CALL r 5",
                                       " CALL r5 ",
                                       " CALL LB:",
                                       "LB: BR",
                                       " BR LB:1",
                                       " BR LB:ABCDEF",
                                       "x:ab BR LB:",
                                       " NOP LB:X",
                                       ",ADD",
                                       "ADD ,",
                                       "ADD ,,",
                                       " ADD r0,",
                                       " ADD ,r0",
                                       "ADD r0,r1,r2",
                                       " RETI RET",
                                       " RET RETI",
                                       " ST r0,r0,[-1]",
                                       " ST\tr0,r0",
                                       "\tADD r0,r1",
                                       "\tADD\tr0,r1",
                                       " ADD.E r0.e,r2.e",
                                       " MOV r15,%TIMER0",
                                       " MOVL %FMODE,#abH",
                                       " BITC c10_error,#0a",
                                       " SHLA.e r0.e,<<00 ",
                                       " ROUND.e r0.e,r0.e0.e",
                                       " ADDC.e  r14.e,r15.e14.e",
                                       "NOP   (->ILLEGALER COMMAND!!) "};
    // Each line gets its 1-based position as its line number.
    int n = 0;
    for (const string& text : lines) {
        ++n;
        EXPECT_EQ(Real(text, n), Literal(text, n)) << "line: '" << text << "'";
    }
}

}  // namespace
