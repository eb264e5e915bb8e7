// Lines end at CR LF only, and a text that ends in CR LF has an empty last
// line: compile, the source map, search and the line numbers shown all count
// lines this way, so a different count would send a jump to the wrong line.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "io/text_lines.h"

namespace tessaly {
namespace {

struct LinesCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class TextLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(TextLines, SplitAtCrLfOnly) {
    const LinesCase& c = GetParam();
    std::vector<std::string> lines;
    for (std::string_view line : SplitLines(c.text)) lines.emplace_back(line);
    EXPECT_EQ(lines, c.lines);
    // Each line starts where LineStartAt says, and one past the last is none.
    for (std::size_t i = 0; i < c.lines.size(); ++i)
        EXPECT_EQ(c.text.compare(LineStartAt(c.text, i), c.lines[i].size(), c.lines[i]), 0) << i;
    EXPECT_EQ(LineStartAt(c.text, c.lines.size()), std::string_view::npos);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextLines,
                         ::testing::Values(LinesCase{"Empty", "", {""}}, LinesCase{"OneLine", "abc", {"abc"}},
                                           LinesCase{"EndsInCrLf", "a\r\nb\r\n", {"a", "b", ""}},
                                           LinesCase{"LoneCrAndLfStayInTheLine", "a\rb\nc\r\nd", {"a\rb\nc", "d"}},
                                           LinesCase{"EmptyLines", "\r\n\r\n", {"", "", ""}},
                                           LinesCase{"CrBeforeCrLf", "a\r\r\nb", {"a\r", "b"}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LineFeedCase {
    std::string name;
    std::string text;
    std::size_t count;
};
void PrintTo(const LineFeedCase& c, std::ostream* os) { *os << c.name; }

class LineFeedCounts : public ::testing::TestWithParam<LineFeedCase> {};

TEST_P(LineFeedCounts, CountEveryLf) { EXPECT_EQ(CountLineFeeds(GetParam().text), GetParam().count); }

INSTANTIATE_TEST_SUITE_P(Texts, LineFeedCounts,
                         ::testing::Values(LineFeedCase{"Empty", "", 0}, LineFeedCase{"NoBreak", "ADD r0,r1", 0},
                                           LineFeedCase{"CrLfLines", "a\r\nb\r\nc", 2},
                                           LineFeedCase{"CrAloneIsNone", "a\rb\r", 0},
                                           LineFeedCase{"OnlyBreaks", "\n\n\n", 3},
                                           LineFeedCase{"NulInside", std::string("a\0\nb\n", 5), 2}),
                         [](const auto& info) { return info.param.name; });

TEST(LineFeedCounts, ALargePasteCountsEveryLine) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "00000162 = 0000A2] =0001]        ADD     r0,r1\r\n";
    EXPECT_EQ(CountLineFeeds(text), 100000u);
    EXPECT_EQ(LineStartAt(text, 99999), text.size() - text.find("\r\n") - 2);
}

TEST(TextLines, ForEachLineStopsWhenAsked) {
    std::vector<std::size_t> seen;
    ForEachLine("a\r\nb\r\nc", [&seen](std::string_view, std::size_t index) {
        seen.push_back(index);
        return index < 1;
    });
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1}));
}

}  // namespace
}  // namespace tessaly
