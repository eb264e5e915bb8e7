// Files and sources as strangers and hand edits make them: empty, cut short,
// with pointers anywhere, huge, or not text at all. None may crash, hang,
// read outside its input, or give a result that hides what happened.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "asm/assembler.h"
#include "asm/operand_index.h"
#include "fuzz/fuzz_checks.h"
#include "rkp/listing.h"
#include "rkp/listing_columns.h"
#include "rkp/source_file.h"
#include "support/game_builder.h"
#include "support/game_fixtures.h"
#include "support/listing_lines.h"

namespace {

using tessaly::Bytes;
using tessaly::CompileResult;
using tessaly::CompileSource;
using namespace tessaly::test;

Bytes Garbage(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(size);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

Bytes SmallGame() {
    GameSpec g;
    g.name = "SMALL";
    g.code = {0x4002, 0x8000, 0x1FFE};
    g.graphics = Sequence(5);
    g.icon = FilledIcon(0x07E0);
    g.segments = {Sequence(40)};
    return BuildGame(g);
}

std::size_t LineCount(const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++n;
    return n;
}

// ---------------------------------------------------------------- opening and listing

struct FileCase {
    std::string name;
    std::function<Bytes()> make;
    std::size_t lines;  // lines of the listing; 0: not checked
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name << ", " << c.lines << " listing lines"; }

class DamagedGame : public ::testing::TestWithParam<FileCase> {};

// Each file lists every byte it has once, in order, in lines of the fixed
// layout (the fuzz harness's own check), whatever its pointers say: each
// line's offset column counts the bytes listed before it, never past the end
// of the file, streamed or whole.
TEST_P(DamagedGame, ListsWhatIsThereAndNothingElse) {
    const Bytes file = GetParam().make();
    ASSERT_TRUE(tessaly::HasRkpSignature(file));
    EXPECT_EQ(tessaly::fuzz::CheckListing(file), "");
    const std::string listing = tessaly::SourceTextForFile(file);
    EXPECT_TRUE(listing == tessaly::BuildListing(file));
    EXPECT_TRUE(StreamedListing(file) == listing);
    ASSERT_TRUE(listing.ends_with("\r\n"));
    std::uint64_t listed = 0;
    for (const std::string& line : Lines(listing)) {
        ASSERT_EQ(std::stoull(std::string(tessaly::ListingField(line, tessaly::kDecimalOffsetColumn))), listed) << line;
        // The bytes run from their column to the three closing blanks.
        ASSERT_TRUE(line.size() >= tessaly::kBytesAt + 3 && line.ends_with("   ")) << line;
        listed += (line.size() - tessaly::kBytesAt - 3) / 2;
    }
    EXPECT_LE(listed, file.size());
    if (GetParam().lines != 0) {
        EXPECT_EQ(LineCount(listing), GetParam().lines);
    }
    // The listing of a damaged file still compiles without a crash.
    EXPECT_EQ(tessaly::fuzz::CheckCompile(listing), "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedGame,
    ::testing::Values(
        FileCase{"SignatureOnly", [] { return tessaly::fuzz::WithSignature({}); }, 1},
        FileCase{"CutInsideTheHeader",
                 [] {
                     Bytes f = SmallGame();
                     f.resize(0x50);
                     return f;
                 },
                 12},
        FileCase{"HeaderOnly", [] { return BuildGame(GameSpec{}); }, 33},
        FileCase{"CutInsideTheCode",
                 [] {
                     Bytes f = SmallGame();
                     f.resize(163);
                     return f;
                 },
                 34},
        FileCase{"CutInsideTheIcon",
                 [] {
                     Bytes f = SmallGame();
                     f.resize(166 + 5 + 1000);
                     return f;
                 },
                 0},
        FileCase{"AllPointersPastTheEnd",
                 [] {
                     Bytes f = SmallGame();
                     for (int k = 1; k <= 22; ++k) SetPointer(f, k, 0xFFFFFFF0u + static_cast<std::uint32_t>(k % 16));
                     return f;
                 },
                 0},
        FileCase{"AllPointersZero",
                 [] {
                     Bytes f = SmallGame();
                     for (int k = 1; k <= 22; ++k) SetPointer(f, k, 0);
                     return f;
                 },
                 33},
        FileCase{"PointersDescending",
                 [] {
                     Bytes f = SmallGame();
                     for (int k = 7; k <= 22; ++k)
                         SetPointer(f, k, static_cast<std::uint32_t>(f.size()) - 4 * static_cast<std::uint32_t>(k));
                     return f;
                 },
                 0},
        FileCase{"IconInsideTheCode",
                 [] {
                     Bytes f = SmallGame();
                     SetPointer(f, tessaly::kPointerIcon, 162);
                     return f;
                 },
                 0},
        FileCase{"OddDataOffset",
                 [] {
                     Bytes f = SmallGame();
                     SetPointer(f, tessaly::kPointerDataOffset, 165);
                     return f;
                 },
                 0},
        FileCase{"DataOffsetClaimsMillionsOfWords",
                 [] {
                     Bytes f = SmallGame();
                     SetPointer(f, tessaly::kPointerDataOffset, 0xFFFFFFFFu);
                     SetPointer(f, tessaly::kPointerCodeSize, 0x7FFFFFFFu);
                     return f;
                 },
                 0},
        FileCase{"GarbageAfterTheSignature", [] { return tessaly::fuzz::WithSignature(Garbage(1 << 20, 7)); }, 0},
        // The same kinds of damage to a game with two data segments.
        FileCase{"CutInsideThePointerTable",
                 [] {
                     Bytes f = TwoSegmentGame();
                     f.resize(100);
                     return f;
                 },
                 0},
        FileCase{"BranchWordCutShort",
                 [] {
                     Bytes f = TwoSegmentGame();
                     f.resize(163);
                     return f;
                 },
                 0},
        FileCase{"CutEarlyInTheIcon",
                 [] {
                     Bytes f = TwoSegmentGame();
                     f.resize(500);
                     return f;
                 },
                 0},
        FileCase{"PointersAfterCodeSizePastTheEnd",
                 [] {
                     Bytes f = TwoSegmentGame();
                     for (int k = 2; k <= 22; ++k) SetPointer(f, k, 0xFFFFFFF0u);
                     return f;
                 },
                 0},
        FileCase{"SegmentsAndIconBackwards",
                 [] {
                     Bytes f = TwoSegmentGame();
                     SetPointer(f, SegmentPointer(1), 170);
                     SetPointer(f, SegmentPointer(2), 168);
                     SetPointer(f, tessaly::kPointerIcon, 162);
                     return f;
                 },
                 0},
        FileCase{"DataOffsetFarPastTheEnd",
                 [] {
                     Bytes f = TwoSegmentGame();
                     SetPointer(f, tessaly::kPointerDataOffset, 40'000'000);
                     return f;
                 },
                 0},
        FileCase{"OddDataOffsetBeforeTwoSegments",
                 [] {
                     Bytes f = TwoSegmentGame();
                     SetPointer(f, tessaly::kPointerDataOffset, 165);
                     return f;
                 },
                 0},
        FileCase{"IconEqualsOddDataOffset",
                 [] {
                     Bytes f = TwoSegmentGame();
                     SetPointer(f, tessaly::kPointerDataOffset, 165);
                     SetPointer(f, tessaly::kPointerIcon, 165);
                     return f;
                 },
                 0}),
    [](const auto& info) { return info.param.name; });

TEST(OpenFile, EmptyFileIsAnEmptyText) {
    EXPECT_EQ(tessaly::SourceTextForFile(Bytes{}), "");
    EXPECT_EQ(tessaly::SourceTextForFile(Bytes{0x52, 0x4B, 0x00, 0x00}), std::string("RK\0\0", 4));
}

TEST(OpenFile, BinaryGarbageWithoutSignatureIsTakenAsTextByteForByte) {
    Bytes garbage = Garbage(1 << 20, 3);
    garbage[0] = 0;
    EXPECT_EQ(tessaly::fuzz::CheckOpen(garbage), "");
}

// ---------------------------------------------------------------- compiling

// The 32 header lines of a game without code.

TEST(CompileHostile, EndMarkPointerOutsideTheWrittenBytesIsRefused) {
    // No header: the "ADR:009C" line puts the pointer at 9Ch, but only nine
    // bytes are written, so the file would hold no pointer at all.
    CompileResult r = CompileSource("DATA] &H123\r\n" + kShortEndLine + "\r\nDATA] &H0102");
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.messages, std::vector<std::string>{
                              "Li:000003 Fehler: END_OF_FILE_'ROCK' ADR:009CH &H524F434B fehlt/falsch -> ABBRUCH"});
}

TEST(CompileHostile, BinaryGarbageGivesMessagesNotACrash) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        Bytes garbage = Garbage(1 << 20, seed);
        const std::string_view text(reinterpret_cast<const char*>(garbage.data()), garbage.size());
        EXPECT_EQ(tessaly::fuzz::CheckCompile(text), "") << seed;
        EXPECT_FALSE(CompileSource(text).success);
    }
}

class TenMegabyteLine : public ::testing::TestWithParam<NamedLine> {};

// One line of 10 MB between header and end mark: no crash, and a result
// that agrees with its messages. Nothing here is timed; a scan that turns
// quadratic on such a line runs into the per-case timeout that
// tests/CMakeLists.txt gives every case.
TEST_P(TenMegabyteLine, CompilesToAResultThatAgreesWithItsMessages) {
    const std::string text = ListingHeaderLines() + GetParam().make() + "\r\n" + kShortEndLine;
    EXPECT_EQ(tessaly::fuzz::CheckCompile(text), "");
}

constexpr std::size_t kTenMegabytes = 10'000'000;

INSTANTIATE_TEST_SUITE_P(
    Lines, TenMegabyteLine,
    ::testing::Values(
        NamedLine{"Letters", [] { return std::string(kTenMegabytes, 'A'); }},
        NamedLine{"Blanks", [] { return std::string(kTenMegabytes, ' '); }},
        NamedLine{"Tabs", [] { return std::string(kTenMegabytes, '\t'); }},
        NamedLine{"TabsBetweenLetters", [] { return RepeatToLength("\tx", kTenMegabytes); }},
        NamedLine{"MnemonicsAndBlanks", [] { return RepeatToLength(" ADD ", kTenMegabytes); }},
        NamedLine{"MnemonicsAndTabs", [] { return RepeatToLength("\tADD\t", kTenMegabytes); }},
        NamedLine{"LongOperands", [] { return " MOV " + RepeatToLength("r0,", kTenMegabytes); }},
        NamedLine{"CommasOnly", [] { return " ADD " + std::string(kTenMegabytes, ','); }},
        NamedLine{"LabelsAndColons",
                  [] { return RepeatToLength("L:", kTenMegabytes) + " BR LB:" + RepeatToLength(":", kTenMegabytes); }},
        NamedLine{"CallThroughRegister", [] { return " CALL " + std::string(kTenMegabytes, 'r'); }},
        NamedLine{"DataLineOddDigits", [] { return "DATA] &H" + std::string(kTenMegabytes - 1, '7'); }},
        NamedLine{
            "DataLineNotHex",
            [] { return "DATA] ADR:" + std::string(kTenMegabytes, 'Z') + " &H" + std::string(kTenMegabytes, 'G'); }},
        NamedLine{"DataMarkersEverywhere", [] { return RepeatToLength("DATA]&HADR:", kTenMegabytes); }}),
    [](const auto& info) { return info.param.name; });

// The mnemonic scan looks only at the end of each run of non-blanks; words
// that start after a tab inside a run are still found, however long the run.
TEST(CompileHostile, MnemonicAfterTabsInsideLongRuns) {
    struct Case {
        std::string line;
        std::string mnemonic;  // empty: none recognised
    };
    const std::string many(100'000, 'x'), tabs(100'000, '\t');
    const Case cases[] = {
        {"x\tADD r0,r1", "ADD"},
        {"\t\tNOP", "NOP"},
        {"ab\tcd\tRET", "RET"},
        {"NOP\tRET x", "RET"},
        {"RET\tx", ""},
        {"xNOP", ""},
        {"\tNOPE", ""},
        {many + "\tNOP", "NOP"},
        {tabs + "RETI", "RETI"},
        {many + "\t" + many, ""},
        {tabs + many + " BR", "BR"},
        {"\tx" + many + "\tx\tCALL r1", "CALL"},
    };
    for (const Case& c : cases) {
        const tessaly::MnemonicMatch m = tessaly::RecogniseMnemonic(c.line);
        EXPECT_EQ(std::string(m.mnemonic), c.mnemonic) << c.line.substr(0, 40);
    }
}

TEST(CompileHostile, DataLineOfOddDigits) {
    // Each pair is a byte; a last single digit a byte of its own; a pair with
    // a non-digit second character keeps the first digit's value.
    CompileResult r =
        CompileSource(ListingHeaderLines() + "DATA] &H1\r\nDATA] &H12345\r\nDATA] &HAZ9\r\n" + kShortEndLine);
    ASSERT_TRUE(r.success) << r.messages.front();
    EXPECT_EQ(Bytes(r.image.begin() + 160, r.image.begin() + 167), (Bytes{0x01, 0x12, 0x34, 0x05, 0x0A, 0x09, 'R'}));
}

TEST(CompileHostile, OneMillionLinesOfCodeStopAtTheLabelTableNotInACrash) {
    // Every line a branch with a label: the tables fill long before the lines end.
    std::string text = ListingHeaderLines();
    text.reserve(text.size() + 1'000'000 * 24);
    for (int i = 0; i < 999'960; ++i) text += " L:A BR LB:A\r\n";
    text += kShortEndLine;
    CompileResult r = CompileSource(text);
    EXPECT_FALSE(r.success);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0], "Li:065568 Fehler: Zu viele Labels (max. 65535) -> ABBRUCH");
}

TEST(CompileHostile, OneMillionLinesOfPlainCodeCompile) {
    // 65,536 words and the rest comments: the whole text is read.
    std::string text = ListingHeaderLines();
    text.reserve(text.size() + 1'000'000 * 12);
    for (int i = 0; i < 65'536; ++i) text += " ADD r0,r1\r\n";
    for (int i = 0; i < 1'000'000 - 65'536 - 34; ++i) text += "; comment\r\n";
    text += kShortEndLine + "\r\n";
    CompileResult r = CompileSource(text);
    ASSERT_TRUE(r.success) << r.messages.front();
    EXPECT_EQ(PeekLe32(r.image, 0x48), 65'536u);
}

}  // namespace
