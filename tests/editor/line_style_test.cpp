// The editor's colours and live check of one line: both read the line as the
// line assembler does, and the check says what compile says.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "editor/line_style.h"
#include "rkp/listing.h"
#include "support/game_builder.h"
#include "support/listing_lines.h"

namespace {

using namespace tessaly;
using namespace tessaly::test;

// The spans other than blanks, as "[Style:text]".
std::string Rendered(std::string_view line) {
    // Default spans are left out, so the result shows only the styled parts, such as
    // "[Mnemonic:ADD]".
    std::string out;
    for (const StyledSpan& s : ClassifyLine(line))
        if (s.style != LineStyle::Default)
            out += "[" + std::string(LineStyleName(s.style)) + ":" + std::string(line.substr(s.start, s.length)) + "]";
    return out;
}

struct StyleCase {
    std::string name;
    std::string line;
    std::string rendered;
};
void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.line; }

class LineColours : public ::testing::TestWithParam<StyleCase> {};

TEST_P(LineColours, SpansFollowTheAssemblersReading) { EXPECT_EQ(Rendered(GetParam().line), GetParam().rendered); }

// The spans must cover the whole line without gaps or overlaps and with no empty span, blanks
// included.
TEST_P(LineColours, SpansCoverTheLineInOrder) {
    std::size_t at = 0;
    for (const StyledSpan& s : ClassifyLine(GetParam().line)) {
        EXPECT_EQ(s.start, at);
        EXPECT_GT(s.length, 0u);
        at += s.length;
    }
    EXPECT_EQ(at, GetParam().line.size());
}

// Cases to note: the "(+0002)" after a branch target is ignored text. "ADR:009CH" splits into the
// ADR part and a trailing "H" field name. An operand after a blank that follows the comma is not
// read. A mnemonic followed by a tab is not taken as one.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineColours,
    ::testing::Values(
        StyleCase{"ListedCodeLine", "00000162 = 0000A2] =0001]        ADD     r0,r1                  &H8001   ",
                  "[Offset:00000162 = 0000A2] =0001]][Mnemonic:ADD][Register:r0][Register:r1][Word:&H8001]"},
        StyleCase{"LabelAndBranch", "00000160 = 0000A0] =0000] L:0000 BZ      LB:0002 (+0002)        &H4002   ",
                  "[Offset:00000160 = 0000A0] =0000]][Label:L:0000][Mnemonic:BZ][Branch target:LB:0002]"
                  "[Ignored text:(+0002)][Word:&H4002]"},
        StyleCase{
            "HeaderLine", "00000060 = 00003C] =DATA]        SCREEN-WIDTH  (0140H = 320)    &H4001   ",
            "[Offset:00000060 = 00003C] =][DATA]:DATA]][Field name:SCREEN-WIDTH  (0140H = 320)][Data bytes:&H4001]"},
        StyleCase{"DataLineWithAdr", "00000202 = 0000CA] =DATA]        END_OF_FILE_'ROCK'  ADR:009CH  &H524F434B   ",
                  "[Offset:00000202 = 0000CA] =][DATA]:DATA]][Field name:END_OF_FILE_'ROCK'  ][ADR::ADR:009C]"
                  "[Field name:H][Data bytes:&H524F434B]"},
        StyleCase{"Immediates", " MOVL r3,#1FH", "[Mnemonic:MOVL][Register:r3][Immediate:#1FH]"},
        StyleCase{"SignedImmediateLowerCase", "add r2,-8", "[Mnemonic:add][Register:r2][Immediate:-8]"},
        StyleCase{"ControlRegister", " MOV r2,%hwflag", "[Mnemonic:MOV][Register:r2][Register:%hwflag]"},
        StyleCase{"RegisterCall", " CALL r5", "[Mnemonic:CALL][Register:r5]"},
        StyleCase{"OperandAfterBlankIsNotRead", " ADD r0, r1 ; sum",
                  "[Mnemonic:ADD][Register:r0][Ignored text:r1][Ignored text:;]"
                  "[Ignored text:sum]"},
        StyleCase{"FirstMnemonicInIndexOrderWins", "NOP BR", "[Ignored text:NOP][Mnemonic:BR]"},
        StyleCase{"MnemonicBeforeTabIsNotOne", " NOP\t", "[Ignored text:NOP\t]"},
        StyleCase{"CommentOnly", "just words", "[Ignored text:just][Ignored text:words]"},
        StyleCase{"LabelOnItsOwn", "L:LOOP", "[Label:L:LOOP]"}, StyleCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<StyleCase>& info) { return info.param.name; });

// The header lines of a game without code, then the line under test as line 33.
std::string SourceWith(const std::string& line) {
    GameSpec g;
    g.name = "T";
    std::string listing = BuildListing(BuildGame(g));
    std::size_t at = 0;
    for (int i = 0; i < 32; ++i) at = listing.find("\r\n", at) + 2;
    return listing.substr(0, at) + line + "\r\n" +
           "00000000 = 000000] =DATA]        END_OF_FILE_'ROCK'  ADR:009CH  &H524F434B   ";
}

struct CheckCase {
    std::string name;
    std::string line;
    std::string message;  // empty: no problem
    std::string faultyPart;
};
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.line; }

class LineCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(LineCheck, SaysWhatCompileSays) {
    const CheckCase& c = GetParam();
    std::optional<LineProblem> problem = CheckLine(c.line);
    CompileResult compiled = CompileSource(SourceWith(c.line));
    if (c.message.empty()) {
        // The message is streamed only when the expectation fails, which is exactly when problem
        // holds a value.
        EXPECT_FALSE(problem) << problem->message;
        EXPECT_TRUE(compiled.success);
        return;
    }
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->message, c.message);
    EXPECT_EQ(c.line.substr(problem->start, problem->length), c.faultyPart);
    ASSERT_EQ(compiled.messages.size(), 1u);
    EXPECT_EQ(compiled.messages[0], TaggedMessage(33, problem->message));
}

// A blank after the comma is marked from the mnemonic up to the comma. Branches pass the check,
// and so does a line without any mnemonic.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineCheck,
    ::testing::Values(
        CheckCase{"Valid", " ADD r0,r1", "", ""},
        CheckCase{"ValidListed", "00000160 = 0000A0] =0000]        ADD     r0,r1                  &H8001   ", "", ""},
        CheckCase{"BlankAfterComma", " ADD r0, r1", "Fehler: Ung\xFCltiger Befehl #ADD# r0,#, #", "ADD r0,"},
        CheckCase{"NoSuchRegister", "00000160 = 0000A0] =0000]        ADD     r0,r16                 &H8001   ",
                  "Fehler: Ung\xFCltiger Befehl #ADD# r0,#,r16 #", "r16"},
        CheckCase{"FirstOperandAtFault", " MOVL r16,#00H", "Fehler: Ung\xFCltiger Befehl #MOVL# r16,#,#00H#", "r16"},
        CheckCase{"ControlRegisterWhereNoneFits", " ADD r0,%pc", "Fehler: Ung\xFCltiger Befehl #ADD# r0,#,%pc#", "%pc"},
        CheckCase{"NoComma", " ABS r1", "Fehler: Ung\xFCltiger Befehl #ABS# r1##", "ABS r1"},
        CheckCase{"BranchesAreEncodedDirectly", " BR LB:0000", "", ""}, CheckCase{"NoMnemonic", "a remark", "", ""}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

// Even with a faulty instruction in it, a line carrying the DATA] marker gets no problem.
TEST(LineCheck, DataLinesAreNeverChecked) { EXPECT_FALSE(CheckLine("00000202 = 0000CA] =DATA]  ADD r0, r1  &H00   ")); }

class HugeLine : public ::testing::TestWithParam<NamedLine> {};

// Lines of a few megabytes: coloured and checked whole, without running away.
TEST_P(HugeLine, IsColouredAndChecked) {
    const std::string line = GetParam().make();
    std::size_t covered = 0;
    // The span lengths of a multi-megabyte line must still add up to its full size.
    for (const StyledSpan& s : ClassifyLine(line)) covered += s.length;
    EXPECT_EQ(covered, line.size());
    std::optional<LineProblem> problem = CheckLine(line);
    if (problem) {
        // A problem span found on a huge line must end within the line.
        EXPECT_LE(problem->start + problem->length, line.size());
    }
}

// Each line is built to about four million characters by repeating its pattern.
constexpr std::size_t kHuge = 4'000'000;
INSTANTIATE_TEST_SUITE_P(
    Lines, HugeLine,
    ::testing::Values(NamedLine{"TabsBetweenLetters", [] { return RepeatToLength("\tx", kHuge); }},
                      NamedLine{"MnemonicsAndBlanks", [] { return RepeatToLength(" ADD ", kHuge); }},
                      NamedLine{"LongOperands", [] { return " MOV " + RepeatToLength("r0,", kHuge); }},
                      NamedLine{"LabelsAndColons",
                                [] { return RepeatToLength("L:", kHuge) + " BR LB:" + RepeatToLength(":", kHuge); }},
                      NamedLine{"DataMarkersEverywhere", [] { return RepeatToLength("DATA]&HADR:", kHuge); }},
                      NamedLine{"WordColumnsEverywhere", [] { return RepeatToLength(" NOP &H", kHuge); }}),
    [](const ::testing::TestParamInfo<NamedLine>& info) { return info.param.name; });

}  // namespace
