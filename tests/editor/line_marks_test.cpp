// The spans the editor's squiggles cover, in characters of the single-byte
// line: letters above 7Fh before the fault move it by one character each,
// never by the bytes the editor's own storage spends on them.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "editor/line_marks.h"
#include "support/table_rows.h"

namespace {

using namespace tessaly;

// What a span covers; a character past the line's text shows as "|".
std::optional<std::string> Covered(std::string_view line, const std::optional<MarkSpan>& span) {
    if (!span) return std::nullopt;
    std::string covered;
    for (std::size_t i = span->start; i < span->start + span->length; ++i) covered += i < line.size() ? line[i] : '|';
    return covered;
}

struct MarkCase {
    std::string name;
    std::string line;
    std::optional<std::string> live;     // what the squiggle while typing covers
    std::optional<std::string> compile;  // what the squiggle after a compile covers
    std::size_t start = 0;               // where the live squiggle starts, when there is one
};
void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.line; }

class SquiggleSpans : public ::testing::TestWithParam<MarkCase> {};

TEST_P(SquiggleSpans, CoverTheFaultyPart) {
    const MarkCase& row = GetParam();
    const std::optional<MarkSpan> live = LiveErrorSpan(row.line);
    EXPECT_EQ(Covered(row.line, live), row.live);
    if (live) EXPECT_EQ(live->start, row.start);
    EXPECT_EQ(Covered(row.line, CompileErrorSpan(row.line)), row.compile);
}

const std::string kListedPrefix = "00000162 = 0000A2] =0001]        ";

INSTANTIATE_TEST_SUITE_P(
    Lines, SquiggleSpans,
    ::testing::Values(
        MarkCase{"SecondOperand", kListedPrefix + "ADD     r0,zz                  &H8001   ", "zz", "zz", 44},
        MarkCase{"FirstOperand", kListedPrefix + "ADD     zz,r0                  &H8001   ", "zz", "zz", 41},
        MarkCase{"NoCommaWholeInstruction", "        ADD     zz", "ADD     zz", "ADD     zz", 8},
        // Four letters above 7Fh in the label: the fault is still at its character.
        MarkCase{"LettersAboveAsciiBefore", "L:\xFF\x9A\x9C\x9E  ADD     r0,zz", "zz", "zz", 19},
        MarkCase{"ValidCodeLine", kListedPrefix + "ADD     r0,r1                  &H8001   ", std::nullopt,
                 kListedPrefix + "ADD     r0,r1                  &H8001   "},
        MarkCase{"DataLine", "00000000 = 000000] =DATA]        ROCK                &H524F434B", std::nullopt,
                 "00000000 = 000000] =DATA]        ROCK                &H524F434B"},
        MarkCase{"Comment", "; \xE4nderung", std::nullopt, "; \xE4nderung"},
        MarkCase{"EmptyLine", "", std::nullopt, std::nullopt}),
    tessaly::test::NameOfRow());

struct BranchNameCase {
    std::string name;
    std::string line;
    std::vector<std::string> names;
};
void PrintTo(const BranchNameCase& c, std::ostream* os) { *os << c.line; }

class BranchNames : public ::testing::TestWithParam<BranchNameCase> {};

TEST_P(BranchNames, CoverLbAndTheName) {
    std::vector<std::string> covered;
    for (const MarkSpan& span : BranchNameSpans(GetParam().line))
        covered.push_back(GetParam().line.substr(span.start, span.length));
    EXPECT_EQ(covered, GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BranchNames,
    ::testing::Values(BranchNameCase{"Listed", kListedPrefix + "BZ      LB:ZZZZ (+0002)        &H4002   ", {"LB:ZZZZ"}},
                      BranchNameCase{"AfterLettersAboveAscii", "L:\xE4\xF6  CALL    LB:GONE", {"LB:GONE"}},
                      BranchNameCase{"NoBranch", kListedPrefix + "ADD     r0,r1", {}}),
    tessaly::test::NameOfRow());

}  // namespace
