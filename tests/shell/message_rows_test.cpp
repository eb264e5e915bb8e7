// The message list's rows carry the line each entry is about, filled in where
// the entry is made: the window jumps by it and never reads it back out of
// the "Li:" text.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "asm/messages.h"
#include "editor/compare_listing.h"
#include "shell/message_rows.h"
#include "shell/search.h"

namespace tessaly {
namespace {

// The row prints as its line number and then its quoted text, so a failed comparison shows both.
void PrintTo(const MessageRow& row, std::ostream* os) { *os << row.lineNumber << " \"" << row.text << '"'; }

// lineNumber is 0 for a message that names no line.
struct CompileRowCase {
    const char* name;
    std::string message;
    std::uint64_t lineNumber;
};
void PrintTo(const CompileRowCase& c, std::ostream* os) { *os << c.message; }

class CompileMessageRows : public ::testing::TestWithParam<CompileRowCase> {};

// CompileRows makes one row per message, keeps the text unchanged and takes the line from the
// message's own leading tag.
TEST_P(CompileMessageRows, AreAboutTheLineTheirTagNames) {
    const std::vector<MessageRow> rows = CompileRows({GetParam().message});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (MessageRow{GetParam().message, GetParam().lineNumber}));
}

// Seven-digit lines such as 1234567 are read in full. The messages without a tag give 0, even when
// a path inside one contains "Li:000009".
INSTANTIATE_TEST_SUITE_P(
    Messages, CompileMessageRows,
    ::testing::Values(CompileRowCase{"InvalidInstruction", InvalidInstructionText(12, "ADD", " r0,", ",zz "), 12},
                      CompileRowCase{"UndefinedLabel", UndefinedLabelMessage(1234567, "ZZZZ"), 1234567},
                      CompileRowCase{"Success", std::string(kCompileSuccessMessage), 0},
                      CompileRowCase{"HeaderLength", std::string(kHeaderLengthText), 0},
                      CompileRowCase{"NotSaved", NotSavedMessage("/tmp/Li:000009"), 0},
                      // Digits after a tag-like start that is no tag are no line.
                      CompileRowCase{"NoTagInFront", "Fehler: Li:000007", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The line indexes are zero-based, and the empty line counts: 1 and 3 become Li:000002 and
// Li:000004. An empty set of indexes gives no rows.
TEST(ReferenceRows, ListTheBranchLinesWithTheirNumbers) {
    const std::string text = "L:0001 NOP\r\nBZ LB:0001\r\n\r\nCALL LB:0001";
    EXPECT_EQ(ReferenceRows(text, {1, 3}),
              (std::vector<MessageRow>{{"Li:000002 BZ LB:0001", 2}, {"Li:000004 CALL LB:0001", 4}}));
    EXPECT_TRUE(ReferenceRows(text, {}).empty());
}

// The match ignores case, so "add" finds "ADD", and each row's text equals the SearchKeywords
// entry at the same place.
TEST(SearchRows, AreTheSearchEntriesWithTheirLines) {
    const std::string text = "ADD r0,r1\r\n\r\nSUB r0\r\nadd r2";
    const std::vector<MessageRow> rows = SearchKeywordRows("add", text);
    EXPECT_EQ(rows, (std::vector<MessageRow>{{"Li:000001 ADD r0,r1", 1}, {"Li:000004 add r2", 4}}));
    std::vector<std::string> texts;
    for (const MessageRow& row : rows) texts.push_back(row.text);
    EXPECT_EQ(texts, SearchKeywords("add", text));
    // Only empty words: every line that is not empty.
    EXPECT_EQ(SearchKeywordRows(" ", text).size(), 3u);
    EXPECT_EQ(SearchKeywordRows(" ", text)[1].lineNumber, 3u);
}

// Builds a file-length difference at a zero-based listing line.
ListingDifference Difference(std::size_t line, FileLengthChange change) {
    ListingDifference d;
    d.line = line;
    d.kind = DifferenceKind::FileLength;
    d.item = change;
    return d;
}

TEST(ComparisonRows, PutEachDifferenceOnItsLine) {
    ListingComparison comparison;
    comparison.differences.push_back(Difference(4, {10, 12}));
    ListingDifference region;
    region.line = 0;
    region.kind = DifferenceKind::Region;
    region.item = RegionRangeChange{"data segment 2", ByteRange{0x1DBD, 0x1DBD, 1}};
    comparison.differences.push_back(region);
    const std::vector<MessageRow> rows = ComparisonRows(comparison, "OTHER.RKP");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (MessageRow{"Li:000005 file length: 10 -> 12 bytes", 5}));
    EXPECT_EQ(rows[1].lineNumber, 1u);
    EXPECT_EQ(rows[1].text, "Li:000001 " + DifferenceText(region));
}

TEST(ComparisonRows, SayWhyThereIsNothingToCompare) {
    ListingComparison broken;
    broken.compileMessages = {InvalidInstructionText(3, "ADD", " r0,", ",zz "), std::string(kEndMarkText)};
    EXPECT_EQ(ComparisonRows(broken, "OTHER.RKP"),
              (std::vector<MessageRow>{{InvalidInstructionText(3, "ADD", " r0,", ",zz "), 3},
                                       {std::string(kEndMarkText), 0}}));
    ListingComparison other;
    other.otherProblem = "OTHER.RKP is neither a game nor a listing that compiles";
    EXPECT_EQ(ComparisonRows(other, "OTHER.RKP"), (std::vector<MessageRow>{{other.otherProblem, 0}}));
    EXPECT_EQ(ComparisonRows(ListingComparison{}, "SAME.RKP"),
              (std::vector<MessageRow>{{"No difference from SAME.RKP", 0}}));
}

}  // namespace
}  // namespace tessaly
