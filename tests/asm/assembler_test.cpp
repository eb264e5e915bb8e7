// The line assembler and the compile driver: one row per source line with
// the words or the message it must give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/assembler.h"
#include "rkp/listing.h"
#include "support/game_builder.h"
#include "support/listing_lines.h"
#include "support/table_rows.h"

namespace {

using tessaly::Bytes;
using namespace tessaly::test;

// This is the shared start of every message for a line the table lookup refuses.
const std::string kUngueltig = "Ung\xFCltiger Befehl #";

// The 32 header lines of a game without code, ready to be followed by code lines.
std::string HeaderLines() {
    // A spec with only a name yields the header lines of a game without code.
    GameSpec g;
    g.name = "T";
    return ListingHeaderLines(g);
}

// The end line carries the ROCK mark, and its ADR:009CH field makes the compile store the line's
// offset at 9Ch.
const std::string kEndLine = "00000000 = 000000] =DATA]        END_OF_FILE_'ROCK'  ADR:009CH  &H524F434B   ";

// Header, the given lines, end mark. The code lines start at line 33.
std::string Source(const std::vector<std::string>& lines) {
    std::string text = HeaderLines();
    // Lines are joined by CRLF, and the end line gets none after it.
    for (const std::string& l : lines) text += l + "\r\n";
    return text + kEndLine;
}

// Words are read high byte first from offset 160 up to the end-of-code offset, which is stored
// little-endian at 4Ch. The image size also bounds the loop, so a short image cannot be overrun.
std::vector<std::uint16_t> CodeWords(const tessaly::CompileResult& r) {
    std::vector<std::uint16_t> words;
    std::uint32_t end = PeekLe32(r.image, 0x4C);
    for (std::size_t at = 160; at + 1 < end && at + 1 < r.image.size(); at += 2)
        words.push_back(static_cast<std::uint16_t>(r.image[at] << 8 | r.image[at + 1]));
    return words;
}

struct LineCase {
    std::string line;
    std::vector<std::uint16_t> words;  // expected words, when no message
    std::string message;               // expected single message (without "Li:000033 ")
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << "\"" << c.line << "\" ->";
    for (std::uint16_t w : c.words) *os << " " << Hex4(w);
    if (!c.message.empty()) *os << " \"" << c.message << "\"";
}

class OneLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(OneLine, AssemblesAsExpected) {
    const LineCase& c = GetParam();
    tessaly::CompileResult r = tessaly::CompileSource(Source({c.line}));
    if (c.message.empty()) {
        EXPECT_TRUE(r.messages.empty()) << r.messages.front();
        EXPECT_TRUE(r.success);
        EXPECT_EQ(CodeWords(r), c.words);
    } else {
        ASSERT_EQ(r.messages.size(), 1u);
        EXPECT_EQ(r.messages[0], "Li:000033 " + c.message);
        EXPECT_FALSE(r.success);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, OneLine,
    ::testing::Values(
        // operand-less and register calls
        LineCase{"NOP", {0xCF00}, ""}, LineCase{"    NOP", {0xCF00}, ""}, LineCase{" RET", {0xBF01}, ""},
        LineCase{" RETI", {0xBF02}, ""}, LineCase{" CALL    r12", {0xA7C0}, ""}, LineCase{" CALL r5", {0xA750}, ""},
        LineCase{"NOP   (->ILLEGALER COMMAND!!) ", {0xCF00}, ""},
        // table lookup
        LineCase{"ADD r0,r1", {0x8001}, ""}, LineCase{"        ADD     r0,r1", {0x8001}, ""},
        LineCase{" add r0,r1", {0x8001}, ""}, LineCase{" Add R1,R10", {0x801A}, ""},
        LineCase{" ADD r1,r1", {0x8011}, ""},
        LineCase{" ADD     r0.e,r0.e", {0x9000}, ""},  // the first entry of the next block is a candidate
        LineCase{" SHLA.e  r0.e,<<00", {0xB400}, ""},  // a shared text gives the lowest word
        LineCase{" CALL    r0", {0xA700}, ""}, LineCase{" MOV     r15,%timer0", {0xB97F}, ""},
        LineCase{" BITC    c10_Error,#0A", {0xACAA}, ""}, LineCase{" LD      r0,r0,[-4]", {0x7400}, ""},
        LineCase{" ADD r0,r1 ; a comment after a blank", {0x8001}, ""},
        // blanks after a trailing comma: the second field is the comma alone
        LineCase{" ADD r0,  ", {0xA000}, ""},
        LineCase{"00000160 = 0000A0] =0000]        ADD     r0,r1                  &H8001   ", {0x8001}, ""},
        // not recognised: skipped without a message
        LineCase{" ADD\tr0,r1", {}, ""}, LineCase{"; a comment line", {}, ""}, LineCase{"", {}, ""},
        LineCase{" ADDX r0,r1", {}, ""},
        // invalid
        LineCase{" ADD r0, r1", {}, "Fehler: " + kUngueltig + "ADD# r0,#, #"},
        LineCase{" ADD r0 ,r1", {}, "Fehler: " + kUngueltig + "ADD# r0 ,#,r1#"},
        LineCase{" ADD r0", {}, "Fehler: " + kUngueltig + "ADD# r0##"},
        LineCase{" ADD r0,r16", {}, "Fehler: " + kUngueltig + "ADD# r0,#,r16#"},
        LineCase{" xor.e r9.e,r9.e", {}, "Fehler: " + kUngueltig + "XOR.E# r9.e,#,r9.e#"}),
    [](const auto& info) { return "Row" + std::to_string(info.index) + "_" + RowNameFromText(info.param.line); });

// Three words end at 160 + 6 = 166, and 48h holds the count 3. The BZ two words ahead keeps +2 in
// its low byte, and the CALL two words back shows -2 as FFE in its low twelve bits.
TEST(Compile, WorkedExampleFixesOffsetsAndSizes) {
    tessaly::CompileResult r = tessaly::CompileSource(Source({
        "L:0000 BZ      LB:0002 (+0002)",
        "       ADD     r0,r0",
        "L:0002 CALL    LB:0000 (-0002)",
    }));
    ASSERT_TRUE(r.success);
    EXPECT_EQ(CodeWords(r), (std::vector<std::uint16_t>{0x4002, 0x8000, 0x1FFE}));
    EXPECT_EQ(PeekLe32(r.image, 0x4C), 166u);
    EXPECT_EQ(PeekLe32(r.image, 0x48), 3u);
    EXPECT_EQ(PeekLe32(r.image, 0x9C), 166u);  // the end line stored its own offset
}

// A branch n words back or ahead of a label on its own line.
std::string BranchSource(const std::string& branch, int distance) {
    std::vector<std::string> lines;
    if (distance <= 0) lines.push_back("L:TARG");
    for (int i = 0; i < (distance < 0 ? -distance : distance > 0 ? distance - 1 : 0); ++i) lines.push_back(" NOP");
    if (distance <= 0) lines.push_back(" " + branch + " LB:TARG");
    else lines.insert(lines.begin(), " " + branch + " LB:TARG");
    if (distance > 0) lines.push_back("L:TARG NOP");
    return Source(lines);
}

struct RangeCase {
    std::string branch;
    int distance;
    std::string message;  // empty when accepted
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.branch << " " << c.distance << " words" << (c.message.empty() ? " accepted" : " refused");
}

class BranchRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(BranchRange, ChecksTheDistance) {
    const RangeCase& c = GetParam();
    tessaly::CompileResult r = tessaly::CompileSource(BranchSource(c.branch, c.distance));
    if (c.message.empty()) {
        EXPECT_TRUE(r.success) << (r.messages.empty() ? "" : r.messages.front());
    } else {
        ASSERT_EQ(r.messages.size(), 1u);
        EXPECT_NE(r.messages[0].find(c.message), std::string::npos) << r.messages[0];
        EXPECT_FALSE(r.success);
    }
}

// Each family is tested at its limits and one past them: BR and CALL allow +2047/-2048, BZ, BNC
// and BGE allow +127/-128, and AGN allows +0/-255. The message writes the distance with a sign and
// four digits.
INSTANTIATE_TEST_SUITE_P(Ranges, BranchRange,
                         ::testing::Values(RangeCase{"BR", -2048, ""}, RangeCase{"CALL", -2048, ""},
                                           RangeCase{"BR", 2047, ""},
                                           RangeCase{"BR", -2049, " Label:TARG(-2049) ADRESSFEHLER! MAX: +2047/-2048"},
                                           RangeCase{"CALL", 2048, " Label:TARG(+2048) ADRESSFEHLER! MAX: +2047/-2048"},
                                           RangeCase{"BZ", 127, ""}, RangeCase{"BNC", -128, ""},
                                           RangeCase{"BZ", 128, " Label:TARG(+0128) ADRESSFEHLER! MAX: +127/-128"},
                                           RangeCase{"BGE", -129, " Label:TARG(-0129) ADRESSFEHLER! MAX: +127/-128"},
                                           RangeCase{"AGN0", 0, ""}, RangeCase{"AGN1", -255, ""},
                                           RangeCase{"AGN2", -256, " Label:TARG(-0256) ADRESSFEHLER! MAX: +0/-255"},
                                           RangeCase{"AGN3", 1, " Label:TARG(+0001) ADRESSFEHLER! MAX: +0/-255"}),
                         [](const auto& info) {
                             const int d = info.param.distance;
                             // A row name cannot hold a minus sign, so the direction goes into a
                             // word and the number is made positive.
                             return info.param.branch + (d < 0 ? "Back" : "Ahead") + std::to_string(d < 0 ? -d : d);
                         });

TEST(Compile, LoopToItselfEncodesLowByteZero) {
    // A branch to its own word has distance 0, so only the high byte of 0x4E00 is set.
    tessaly::CompileResult r = tessaly::CompileSource(Source({"L:SELF AGN0 LB:SELF"}));
    ASSERT_TRUE(r.success);
    EXPECT_EQ(CodeWords(r), std::vector<std::uint16_t>{0x4E00});
}

TEST(Compile, RangeMessagesAreListedInLineOrderWithInvalidLines) {
    // Lines 33 to 36; FAR is word 203.
    std::vector<std::string> lines = {"L:HERE NOP", " BZ LB:FAR", " ADD r0, r1", " AGN0 LB:FAR"};
    for (int i = 0; i < 200; ++i) lines.push_back(" NOP");
    lines.push_back("L:FAR NOP");
    tessaly::CompileResult r = tessaly::CompileSource(Source(lines));
    ASSERT_EQ(r.messages.size(), 3u);
    EXPECT_EQ(r.messages[0], "Li:000034 Label:FAR(+0202) ADRESSFEHLER! MAX: +127/-128");
    EXPECT_EQ(r.messages[1], "Li:000035 Fehler: " + kUngueltig + "ADD# r0,#, #");
    EXPECT_EQ(r.messages[2], "Li:000036 Label:FAR(+0201) ADRESSFEHLER! MAX: +0/-255");
    EXPECT_FALSE(r.success);
}

TEST(Compile, LabelsAreCutToFourCharactersAndFirstDefinitionWins) {
    // Only four characters of a label count, so LOOP9 looks up LOOP and finds word 0; the BR at
    // word 2 is 2 words back, giving 0x0FFE.
    tessaly::CompileResult r = tessaly::CompileSource(Source({
        "L:LOOP1 NOP",   // defines LOOP at word 0
        "L:LOOP2 NOP",   // defines LOOP again at word 1: never used
        " BR LB:LOOP9",  // word 2: back to word 0
    }));
    ASSERT_TRUE(r.success);
    EXPECT_EQ(CodeWords(r), (std::vector<std::uint16_t>{0xCF00, 0xCF00, 0x0FFE}));
}

TEST(Compile, LabelOnItsOwnLineNamesTheNextWord) {
    // The label names the next word written, word 1. The comment line writes nothing, so the BR at
    // word 1 branches to itself with distance 0.
    tessaly::CompileResult r = tessaly::CompileSource(Source({" NOP", "L:NEXT", "; comment", " BR LB:NEXT"}));
    ASSERT_TRUE(r.success);
    EXPECT_EQ(CodeWords(r), (std::vector<std::uint16_t>{0xCF00, 0x0000}));
}

TEST(Compile, UndefinedHexNameIsAnAbsoluteWordAddress) {
    // The listing names a target outside the code by its word address.
    tessaly::CompileResult r = tessaly::CompileSource(Source({" NOP", " CALL LB:0010", " BR LB:FFFF"}));
    ASSERT_TRUE(r.success);
    EXPECT_EQ(CodeWords(r), (std::vector<std::uint16_t>{0xCF00, 0x100F, 0x0FFD}));
}

TEST(Compile, LabelNamesMatchWhateverTheirCase) {
    // Lower-case definitions meet upper-case references, also for the
    // code page's own pairs (ÿ/Ÿ, š/Š, œ/Œ, ž/Ž) and accented letters.
    tessaly::CompileResult r = tessaly::CompileSource(Source({
        "L:\xFF\x9A\x9C\x9E NOP",
        "L:caf\xE9 NOP",
        " BR LB:\x9F\x8A\x8C\x8E",
        " BR LB:CAF\xC9",
    }));
    ASSERT_TRUE(r.success) << (r.messages.empty() ? "" : r.messages[0]);
    // Both branches, at words 2 and 3, reach the label two words back.
    EXPECT_EQ(CodeWords(r), (std::vector<std::uint16_t>{0xCF00, 0xCF00, 0x0FFE, 0x0FFE}));
}

TEST(Compile, UndefinedOtherNameIsReportedAndNothingWritten) {
    // The name is not four hex digits, so it cannot be read as an address and is reported instead.
    tessaly::CompileResult r = tessaly::CompileSource(Source({" BR LB:NOPE"}));
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0], "Li:000033 Label:NOPE NICHT DEFINIERT!");
    EXPECT_FALSE(r.success);
}

TEST(Compile, OffsetsWrapAtSixteenBits) {
    // Word 0 branches to word FFFF: one word back once addresses wrap.
    tessaly::CompileResult r = tessaly::CompileSource(Source({" BR LB:FFFF"}));
    ASSERT_TRUE(r.success);
    EXPECT_EQ(CodeWords(r), std::vector<std::uint16_t>{0x0FFF});
}

TEST(Compile, InstructionInsideTheHeaderStopsTheRun) {
    std::string text = HeaderLines();
    std::size_t cut = 0;
    for (int i = 0; i < 31; ++i) cut = text.find("\r\n", cut) + 2;
    text = text.substr(0, cut) + " NOP\r\n ADD r0, r1\r\n" + kEndLine;
    tessaly::CompileResult r = tessaly::CompileSource(text);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0], "Li:000032 Fehler: Ung\xFCltige HEADER-L\xE4nge (160 Bytes) -> ABBRUCH");
    EXPECT_FALSE(r.success);
}

TEST(Compile, MissingEndMarkIsReportedWithTheLastLineNumber) {
    std::string text = Source({" NOP"});
    // Changing the mark's last digit breaks the end mark. With 32 header lines, the NOP at 33, the
    // end line at 34 and the trailing empty line, the last line is 35.
    text.replace(text.rfind("524F434B"), 8, "524F434C");
    text += "\r\n";  // a trailing empty line counts as a line
    tessaly::CompileResult r = tessaly::CompileSource(text);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0], "Li:000035 Fehler: END_OF_FILE_'ROCK' ADR:009CH &H524F434B fehlt/falsch -> ABBRUCH");
}

TEST(Compile, SourceWithoutCodeGetsEmptyCodeFields) {
    // With no code, the end-of-code offset equals the code start, 160, and the word count is 0.
    tessaly::CompileResult r = tessaly::CompileSource(Source({}));
    ASSERT_TRUE(r.success);
    EXPECT_EQ(PeekLe32(r.image, 0x4C), 160u);
    EXPECT_EQ(PeekLe32(r.image, 0x48), 0u);
}

TEST(Compile, DataLines) {
    // The NOP takes bytes 160 and 161, so data starts at 162. The third line writes nothing, so
    // the last line is at 164 and stores that offset at 64h.
    tessaly::CompileResult r = tessaly::CompileSource(Source({
        " NOP",
        "x DATA] odd digits &H123",      // 12 03
        "x data] lower case, no amp-H",  // carries nothing
        "x DATA] ADR:0064H &H  AB  ",    // stores its own offset at 64h, then AB
    }));
    ASSERT_TRUE(r.success);
    ASSERT_GE(r.image.size(), 166u);
    EXPECT_EQ(r.image[162], 0x12);
    EXPECT_EQ(r.image[163], 0x03);
    EXPECT_EQ(r.image[164], 0xAB);
    EXPECT_EQ(PeekLe32(r.image, 0x64), 164u);
}

TEST(Compile, MessagesAreSortedByByteValue) {
    std::vector<std::string> m;
    // "\xFC" must sort after "Programm", so bytes are compared as unsigned values.
    for (std::string s : {"Li:000010 b", "Programm", "Li:000002 a", "Fehler: x", "\xFC"}) tessaly::InsertSorted(m, s);
    EXPECT_EQ(m, (std::vector<std::string>{"Fehler: x", "Li:000002 a", "Li:000010 b", "Programm", "\xFC"}));
}

}  // namespace
