/*
 * Checks the shell's keyword search over CR LF text and the helpers around it. SearchKeywords must
 * list each line holding every blank-separated query word, in any letter case, as "Li:", a
 * zero-padded line number and the line itself. The table test drives SearchKeywords with one
 * parameterised row per query. The plain tests pin down SplitSearchWords and IsBlankQuery, the
 * entry format of ListedLineEntry, reading a number back with ListedLineNumber,
 * LineStartPosition's offsets, and the size and both ends of CommandListText.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/command_list.h"
#include "shell/search.h"

namespace tessaly {
namespace {

using Entries = std::vector<std::string>;

const std::string kListing =
    "ADD     r0,r1\r\n"       // 1
    "\r\n"                    // 2
    "ADD.e   r10.e,r0.e\r\n"  // 3
    "SUB     r0,r1\r\n"       // 4
    "add r0 lower case\r\n"   // 5
    "r0 first, then ADD\r\n"  // 6
    "ADDR0 no blank\r\n"      // 7
    "\xE9t\xE9 caf\xC9\r\n"   // 8: été cafÉ
    "last";                   // 9

// One table row. name labels the test instance and its printout, query and text go to
// SearchKeywords, and expected is the exact list of entries in line order.
struct SearchCase {
    const char* name;
    std::string query;
    std::string text;
    Entries expected;
};

// Lets gtest print a failing row as its name and query instead of dumping the struct's bytes.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name << ": \"" << c.query << "\""; }

class SearchTable : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchTable, ListsEveryLineHoldingAllWords) {
    // The whole vector is compared, so a missing, extra or reordered entry each fails the row.
    EXPECT_EQ(SearchKeywords(GetParam().query, GetParam().text), GetParam().expected);
}

// The lambda makes each row's name the instance suffix, so names must stay unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Queries, SearchTable,
    ::testing::Values(
        SearchCase{"any_case_and_inside_words",
                   "add r0",
                   kListing,
                   {"Li:000001 ADD     r0,r1", "Li:000003 ADD.e   r10.e,r0.e", "Li:000005 add r0 lower case",
                    "Li:000006 r0 first, then ADD", "Li:000007 ADDR0 no blank"}},
        SearchCase{"upper_case_query",
                   "ADD R0",
                   kListing,
                   {"Li:000001 ADD     r0,r1", "Li:000003 ADD.e   r10.e,r0.e", "Li:000005 add r0 lower case",
                    "Li:000006 r0 first, then ADD", "Li:000007 ADDR0 no blank"}},
        // Two blanks give an empty middle word, which every non-empty line holds.
        SearchCase{"two_blanks",
                   "add  r0",
                   kListing,
                   {"Li:000001 ADD     r0,r1", "Li:000003 ADD.e   r10.e,r0.e", "Li:000005 add r0 lower case",
                    "Li:000006 r0 first, then ADD", "Li:000007 ADDR0 no blank"}},
        SearchCase{"inside_r10", "r10", kListing, {"Li:000003 ADD.e   r10.e,r0.e"}},
        // A trailing blank adds an empty word: empty lines never match.
        SearchCase{"trailing_blank_skips_empty_lines", "e ", "e\r\n\r\nE", {"Li:000001 e", "Li:000003 E"}},
        SearchCase{"leading_blank", " last", kListing, {"Li:000009 last"}}, SearchCase{"no_match", "xyz", kListing, {}},
        SearchCase{"empty_text", "add", "", {}},
        SearchCase{"accented_letters_fold", "\xC9T\xC9 CAF\xE9", kListing, {"Li:000008 \xE9t\xE9 caf\xC9"}},
        // Windows-1252 pairs outside Latin-1: /, /, /, ÿ/.
        SearchCase{"code_page_pairs_fold",
                   "\x8A\x8C\x8E\x9F",
                   "x\r\n\x9A\x9C\x9E\xFF\r\n\xDF",
                   {"Li:000002 \x9A\x9C\x9E\xFF"}},
        SearchCase{"sharp_s_has_no_capital", "\xDF", "SS\r\n\xDF", {"Li:000002 \xDF"}},
        SearchCase{"twelve_words",
                   "a d d r 0 , r 1 A D D",
                   kListing,
                   {"Li:000001 ADD     r0,r1", "Li:000003 ADD.e   r10.e,r0.e"}},
        SearchCase{"words_overlap",
                   "ADD DD",
                   kListing,
                   {"Li:000001 ADD     r0,r1", "Li:000003 ADD.e   r10.e,r0.e", "Li:000005 add r0 lower case",
                    "Li:000006 r0 first, then ADD", "Li:000007 ADDR0 no blank"}},
        // Only CR LF ends a line: a lone LF or CR stays inside it.
        SearchCase{"lone_line_feed", "b", "a\nb\r\nc", {"Li:000001 a\nb"}},
        // A word holding a line break never matches across two lines.
        SearchCase{"word_across_line_end", "a\r", "a\r\nb", {}},
        SearchCase{"word_starting_in_line_end", "\nb", "a\r\nb", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each single blank splits the query, so k blanks in a row give k-1 empty words and a trailing
// blank gives one more. IsBlankQuery is true for empty or blanks-only text.
TEST(SearchWords, SplitAtEverySingleBlank) {
    using Words = std::vector<std::string_view>;
    EXPECT_EQ(SplitSearchWords("add r0"), (Words{"add", "r0"}));
    EXPECT_EQ(SplitSearchWords("add  r0"), (Words{"add", "", "r0"}));
    EXPECT_EQ(SplitSearchWords("x "), (Words{"x", ""}));
    EXPECT_TRUE(IsBlankQuery(""));
    EXPECT_TRUE(IsBlankQuery("   "));
    EXPECT_FALSE(IsBlankQuery("  a"));
}

// Numbers are padded with zeros to six digits. A seven-digit number widens the field instead of
// being cut, and the blank after it stays even for an empty line.
TEST(SearchEntries, NumbersHaveSixDigitsOrMore) {
    EXPECT_EQ(ListedLineEntry(7, "x"), "Li:000007 x");
    EXPECT_EQ(ListedLineEntry(1234567, ""), "Li:1234567 ");
}

// The number is read from the fourth character on, after "Li:". Leading blanks and any width are
// accepted, and text not in entry form, or an empty string, gives 0.
TEST(LineJump, NumberFromTheFourthCharacter) {
    EXPECT_EQ(ListedLineNumber("Li:000001 ADD"), 1u);
    EXPECT_EQ(ListedLineNumber("Li:000123 Fehler: ..."), 123u);
    EXPECT_EQ(ListedLineNumber("Li:   42 x"), 42u);
    EXPECT_EQ(ListedLineNumber("Li:1234567 x"), 1234567u);
    EXPECT_EQ(ListedLineNumber("Programm erfolgreich compiliert und gespeichert!"), 0u);
    EXPECT_EQ(ListedLineNumber(""), 0u);
}

TEST(LineJump, LineStartCountsEachLineAndItsBreak) {
    // Lines 1 to 6 of lengths 10, 0, 5, 5, 0, 3.
    const std::string text = "0123456789\r\n\r\nabcde\r\nfghij\r\n\r\nxyz\r\nseventh";
    EXPECT_EQ(LineStartPosition(text, 7), 35u);
    EXPECT_EQ(text.substr(35), "seventh");
    EXPECT_EQ(LineStartPosition(text, 1), 0u);
    EXPECT_EQ(LineStartPosition(text, 0), 0u);
    // Lines past the end count as empty: line 8 would follow "seventh" and its CR LF.
    EXPECT_EQ(LineStartPosition(text, 8), text.size() + 2);
    EXPECT_EQ(LineStartPosition(text, 10), text.size() + 6);
}

TEST(CommandList, EveryLegalTextOnItsOwnLine) {
    const std::string text = CommandListText(Opcodes());
    // 54,142 rows × 32 bytes = 1,732,544, so every row, including the first and the last shown
    // below, is exactly 32 bytes with its CR LF.
    EXPECT_EQ(text.size(), 1'732'544u);
    std::size_t lines = 0;
    // Each search resumes two bytes past the last found CR LF, so every break is counted once.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, 54'142u);
    EXPECT_EQ(text.substr(0, 32), "ABS     r0,r0             8C00\r\n");
    EXPECT_EQ(text.substr(text.size() - 32), "XOR.e   r9.e,r8.e         9A98\r\n");
}

}  // namespace
}  // namespace tessaly
