// Line starts and line counts by line feed, which the window uses to find the
// lines a listing rewrite replaces and to follow the editor's changes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "editor/text_lines.h"
#include "support/table_rows.h"

namespace {

using namespace tessaly;

// A text, a zero-based line index, and the byte offset where that line must start.
struct LineStartCase {
    std::string name;
    std::string text;
    std::size_t line;
    std::size_t start;
};
void PrintTo(const LineStartCase& c, std::ostream* os) { *os << c.name << " line " << c.line; }

class LineStartOffsets : public ::testing::TestWithParam<LineStartCase> {};

TEST_P(LineStartOffsets, FollowTheLineFeeds) {
    EXPECT_EQ(LineStartOffset(GetParam().text, GetParam().line), GetParam().start);
}

INSTANTIATE_TEST_SUITE_P(Texts, LineStartOffsets,
                         ::testing::Values(LineStartCase{"FirstLineOfAnything", "ab\r\ncd", 0, 0},
                                           LineStartCase{"AfterCrLf", "ab\r\ncd\r\nef", 2, 8},
                                           LineStartCase{"AfterLfAlone", "ab\ncd\nef", 2, 6},
                                           // A lone CR ends no line here: the listing's rewrite counts LF.
                                           LineStartCase{"LoneCrIsNoLineEnd", "ab\rcd\r\nef", 1, 7},
                                           LineStartCase{"EmptyLines", "\r\n\r\n\r\n", 2, 4},
                                           LineStartCase{"LastLineAfterClosingBreak", "ab\r\n", 1, 4},
                                           LineStartCase{"PastTheLastLine", "ab\r\ncd", 5, 6},
                                           LineStartCase{"EmptyText", "", 1, 0}),
                         tessaly::test::NameOfRow());

struct LineFeedCase {
    std::string name;
    std::string text;
    std::size_t count;
};
void PrintTo(const LineFeedCase& c, std::ostream* os) { *os << c.name; }

class LineFeedCounts : public ::testing::TestWithParam<LineFeedCase> {};

TEST_P(LineFeedCounts, CountEveryLf) { EXPECT_EQ(CountLineFeeds(GetParam().text), GetParam().count); }

// The NUL case passes its length of 5 explicitly so the embedded NUL is kept. It still holds two
// LFs.
INSTANTIATE_TEST_SUITE_P(Texts, LineFeedCounts,
                         ::testing::Values(LineFeedCase{"Empty", "", 0}, LineFeedCase{"NoBreak", "ADD r0,r1", 0},
                                           LineFeedCase{"CrLfLines", "a\r\nb\r\nc", 2},
                                           LineFeedCase{"CrAloneIsNone", "a\rb\r", 0},
                                           LineFeedCase{"OnlyBreaks", "\n\n\n", 3},
                                           LineFeedCase{"NulInside", std::string("a\0\nb\n", 5), 2}),
                         tessaly::test::NameOfRow());

TEST(LineFeedCounts, ALargePasteCountsEveryLine) {
    std::string text;
    // Every line has the same length, L = text.find("\r\n") + 2, so 100000 lines give exactly
    // 100000 LFs.
    for (int i = 0; i < 100000; ++i) text += "00000162 = 0000A2] =0001]        ADD     r0,r1\r\n";
    EXPECT_EQ(CountLineFeeds(text), 100000u);
    // The last of the 100000 lines, index 99999, starts one line's length L before the end.
    EXPECT_EQ(LineStartOffset(text, 99999), text.size() - text.find("\r\n") - 2);
}

}  // namespace
