// Reading a text file for the editor and the assembler: line ends made on
// Linux, tabs, and texts that must come back byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "rkp/source_file.h"

namespace tessaly {
namespace {

// One table row: a text and the text it must become. The test decides what HasBareLineFeed should
// answer from whether the two differ, so a row whose text is already correct has expected equal to
// text.
struct LineEndCase {
    const char* name;
    std::string text;
    std::string expected;
};

void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.name; }

class LineEndTable : public ::testing::TestWithParam<LineEndCase> {};

// Each row goes through the detector, the string converter and SourceTextForFile on raw bytes. For
// text without tabs the last two must agree.
TEST_P(LineEndTable, BareLineFeedsBecomeCrLf) {
    const LineEndCase& c = GetParam();
    EXPECT_EQ(HasBareLineFeed(c.text), c.text != c.expected);
    EXPECT_EQ(WithCrLfLineEnds(c.text), c.expected);
    const Bytes bytes(c.text.begin(), c.text.end());
    EXPECT_EQ(SourceTextForFile(bytes), c.expected);
}

// Only an LF with no CR right before it gains one. A lone CR and "\r\r\n" stay as they are, and
// empty input stays empty.
INSTANTIATE_TEST_SUITE_P(Texts, LineEndTable,
                         ::testing::Values(LineEndCase{"crlf_untouched", "a\r\nb\r\n", "a\r\nb\r\n"},
                                           LineEndCase{"lf_only", "a\nb\n", "a\r\nb\r\n"},
                                           LineEndCase{"leading_lf", "\nx", "\r\nx"},
                                           LineEndCase{"mixed", "a\r\nb\nc", "a\r\nb\r\nc"},
                                           LineEndCase{"lone_cr_stays", "a\rb\r\n", "a\rb\r\n"},
                                           LineEndCase{"cr_cr_lf_stays", "a\r\r\n", "a\r\r\n"},
                                           LineEndCase{"empty", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// A leading tab becomes eight spaces, and the same call then gives the LF its CR.
TEST(SourceFile, TabsExpandBeforeLineEndsAreMended) {
    const std::string text = "\tNOP\n";
    EXPECT_EQ(SourceTextForFile(Bytes(text.begin(), text.end())), "        NOP\r\n");
}

}  // namespace
}  // namespace tessaly
