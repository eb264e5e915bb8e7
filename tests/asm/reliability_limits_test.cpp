// The fixed capacities of a compile run (source lines, label definitions,
// label references, output image), each met exactly and then passed by one;
// and the listing, which has no capacity, beyond the size at which a fixed
// buffer would cut it. All inputs are generated here.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "asm/assembler.h"
#include "rkp/listing.h"
#include "support/game_builder.h"
#include "support/listing_lines.h"

namespace {

using tessaly::Bytes;
using tessaly::CompileResult;
using tessaly::CompileSource;
using namespace tessaly::test;

// The 32 header lines of a game without code (lines 1 to 32).
const std::string kEndLineCrLf = kShortEndLine + "\r\n";

std::string Hex4(unsigned value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", value & 0xFFFF);
    return buf;
}

// Header, count generated lines, end mark. Line i of the generated ones is
// source line 32 + i.
template <typename MakeLine>
std::string Source(std::size_t count, MakeLine makeLine) {
    std::string text = ListingHeaderLines();
    text.reserve(text.size() + count * 20 + kEndLineCrLf.size());
    for (std::size_t i = 0; i < count; ++i) {
        text += makeLine(i);
        text += "\r\n";
    }
    return text + kEndLineCrLf;
}

std::string LineTag(std::size_t line) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "Li:%06zu", line);
    return buf;
}

std::string FirstMessage(const CompileResult& r) { return r.messages.empty() ? "" : r.messages.front(); }

TEST(CompileLimits, OneMillionSourceLinesAndNotOneMore) {
    // Header (32), empty lines, end mark, and the empty line after its CR LF.
    const std::size_t empty = tessaly::kSourceLineCapacity - 34;
    std::string text = Source(empty, [](std::size_t) { return ""; });
    CompileResult atLimit = CompileSource(text);
    EXPECT_TRUE(atLimit.success) << FirstMessage(atLimit);

    text.insert(ListingHeaderLines().size(), "\r\n");
    CompileResult over = CompileSource(text);
    EXPECT_FALSE(over.success);
    EXPECT_TRUE(over.image.empty());
    EXPECT_EQ(over.messages, std::vector<std::string>{"Fehler: Quelltext zu lang (max. 1000000 Zeilen) -> ABBRUCH"});
}

TEST(CompileLimits, LabelDefinitions) {
    // Definitions without an instruction: all name the word after the code.
    auto definition = [](std::size_t i) { return "L:" + Hex4(static_cast<unsigned>(i)); };
    CompileResult atLimit = CompileSource(Source(tessaly::kLabelCapacity, definition));
    EXPECT_TRUE(atLimit.success) << FirstMessage(atLimit);

    CompileResult over = CompileSource(Source(tessaly::kLabelCapacity + 1, definition));
    EXPECT_FALSE(over.success);
    EXPECT_EQ(over.messages, std::vector<std::string>{LineTag(32 + tessaly::kLabelCapacity + 1) +
                                                      " Fehler: Zu viele Labels (max. 65535) -> ABBRUCH"});
}

TEST(CompileLimits, LabelReferences) {
    // Each branch names its own word address, so every offset is +0000.
    auto reference = [](std::size_t i) { return " BR LB:" + Hex4(static_cast<unsigned>(i)); };
    CompileResult atLimit = CompileSource(Source(tessaly::kLabelCapacity, reference));
    ASSERT_TRUE(atLimit.success) << FirstMessage(atLimit);
    EXPECT_EQ(PeekLe32(atLimit.image, 0x48), tessaly::kLabelCapacity);

    CompileResult over = CompileSource(Source(tessaly::kLabelCapacity + 1, reference));
    EXPECT_FALSE(over.success);
    EXPECT_EQ(over.messages, std::vector<std::string>{LineTag(32 + tessaly::kLabelCapacity + 1) +
                                                      " Fehler: Zu viele Labels (max. 65535) -> ABBRUCH"});
}

TEST(CompileLimits, OutputImageOfFiftyMillionBytesAndNotOneMore) {
    // One data line fills everything between the header and the end mark.
    const std::size_t fill = tessaly::kOutputImageCapacity - 160 - 4;
    auto source = [](std::size_t bytes) {
        std::string line = "DATA] &H";
        line.append(2 * bytes, 'A');
        return Source(1, [&](std::size_t) { return line; });
    };
    CompileResult atLimit = CompileSource(source(fill));
    ASSERT_TRUE(atLimit.success) << FirstMessage(atLimit);
    EXPECT_EQ(atLimit.image.size(), tessaly::kOutputImageCapacity);
    EXPECT_EQ(atLimit.image[160], 0xAA);
    EXPECT_EQ(PeekLe32(atLimit.image, 0x9C), tessaly::kOutputImageCapacity - 4);

    CompileResult over = CompileSource(source(fill + 1));
    EXPECT_FALSE(over.success);
    EXPECT_EQ(over.messages,
              std::vector<std::string>{LineTag(34) + " Fehler: Programm zu gross (max. 50000000 Bytes) -> ABBRUCH"});
}

TEST(CompileLimits, OutputImageLimitAlsoHoldsForAnOddDigitAtTheEnd) {
    // 2n + 1 digits are n + 1 bytes: the last single digit is a byte of its
    // own, and here the one byte too many.
    std::string line = "DATA] &H";
    line.append(2 * (tessaly::kOutputImageCapacity - 160) + 1, '1');
    CompileResult over = CompileSource(Source(1, [&](std::size_t) { return line; }));
    EXPECT_EQ(FirstMessage(over), LineTag(33) + " Fehler: Programm zu gross (max. 50000000 Bytes) -> ABBRUCH");
}

// A listing has no capacity: a game whose listing passes 100,000,000
// characters is listed to its end mark.
TEST(ListingSize, PastOneHundredMillionCharactersIsListedWhole) {
    GameSpec g;
    g.segments = {Bytes(24'000'000, 0x5A)};
    const Bytes file = BuildGame(g);
    const std::string listing = tessaly::BuildListing(file);
    EXPECT_GT(listing.size(), 100'000'000u);
    const std::string last = listing.substr(listing.rfind("\r\n", listing.size() - 3) + 2);
    // Above 16 MB the hexadecimal offset column keeps its leading six digits.
    EXPECT_EQ(last.substr(0, 20), "24000160 = 16E36A] =");
    EXPECT_NE(last.find("END_OF_FILE_'ROCK'  ADR:009CH  &H524F434B   \r\n"), std::string::npos) << last;
}

}  // namespace
