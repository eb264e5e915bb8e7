// A listing assembles back into the same file, apart from the three
// exceptions a listing cannot carry: shared texts, illegal words and loop
// words with offset byte 00.
#include <gtest/gtest.h>

#include <random>

#include "asm/assembler.h"
#include "asm/verify.h"
#include "isa/opcode_table.h"
#include "rkp/listing.h"
#include "support/game_builder.h"
#include "support/listing_lines.h"
#include "support/same_bytes.h"

namespace {

using namespace tessaly;
using namespace tessaly::test;

// Random legal words, each the lowest of its text, that survive a round trip;
// branches stay inside the code.
std::vector<std::uint16_t> RandomCode(std::size_t count, std::mt19937& rng) {
    const OpcodeTables& t = Opcodes();
    std::vector<std::uint16_t> code;
    // Draws until count words are accepted, and a rejected draw simply draws again. With count 0
    // the loop never runs, so the rng() % count below is never reached.
    while (code.size() < count) {
        auto w = static_cast<std::uint16_t>(rng());
        if (!IsLegalWord(t, w)) continue;
        bool lowest = true;
        // Looks back at most 16 words, stopping at word 0. If any of them maps to the same table
        // entry, w is not the lowest word of its text and is dropped, since a listing could not
        // bring it back unchanged.
        for (int lower = w - 1; lower >= 0 && lower >= w - 16 && lowest; --lower)
            if (OpcodeTable(t, static_cast<std::uint16_t>(lower)) == OpcodeTable(t, w)) lowest = false;
        if (!lowest || OpcodeTable(t, w) == OpcodeTable(t, static_cast<std::uint16_t>(w - 0x100))) continue;  // B5 row
        const int hi = w >> 8;
        const auto self = static_cast<std::int64_t>(code.size());
        if (hi <= 0x1F) {  // BR, CALL: 12-bit offset inside the code
            // Any word index may be the target, and the offset is the target minus the word's own
            // index. For example, own index 10 and target 3 give -7, stored as FF9 in the low 12
            // bits under w's top four bits.
            std::int64_t target = static_cast<std::int64_t>(rng() % count);
            std::int64_t off = target - self;
            if (off < -2048 || off > 2047) continue;
            w = static_cast<std::uint16_t>((w & 0xF000) | (off & 0xFFF));
        } else if (hi >= 0x40 && hi <= 0x4F) {
            std::int64_t low = hi >= 0x4C ? -255 : -128, high = hi >= 0x4C ? -1 : 127;
            std::int64_t off = low + static_cast<std::int64_t>(rng() % static_cast<unsigned>(high - low + 1));
            // The whole word is drawn again when its target would fall outside the code.
            if (self + off < 0 || self + off >= static_cast<std::int64_t>(count)) continue;
            w = static_cast<std::uint16_t>(hi << 8 | (off & 0xFF));
        }
        code.push_back(w);
    }
    return code;
}

struct LayoutCase {
    std::string name;
    std::size_t words;
    std::size_t graphics;
    bool icon;
    std::vector<int> segmentSizes;  // -1: absent
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name << ": " << c.words << " code words, " << c.graphics << " graphics bytes, "
        << (c.icon ? "icon" : "no icon") << ", segments";
    for (int size : c.segmentSizes) *os << " " << (size < 0 ? std::string("absent") : std::to_string(size));
}

class RoundTrip : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(RoundTrip, ListingAssemblesIntoTheSameFile) {
    const LayoutCase& c = GetParam();
    // Seeds from the case, so each layout gets its own repeatable code; CodeOnly seeds 300 * 31 +
    // 0 = 9300.
    std::mt19937 rng(static_cast<unsigned>(c.words * 31 + c.graphics));
    GameSpec g;
    g.name = c.name;
    g.code = RandomCode(c.words, rng);
    g.graphics = Sequence(c.graphics, 7);
    if (c.icon) g.icon = FilledIcon(0xF81F);
    for (int size : c.segmentSizes)
        g.segments.push_back(size < 0 ? std::nullopt
                                      : std::optional<Bytes>(Sequence(static_cast<std::size_t>(size), 3)));
    Bytes file = BuildGame(g);
    const std::string listing = BuildListing(file);
    // The in-memory listing and the streamed one must match before the compile is judged.
    test::ExpectSameText(listing, StreamedListing(file));
    CompileResult r = CompileSource(listing);
    ASSERT_TRUE(r.success) << (r.messages.empty() ? "" : r.messages.front());
    test::ExpectSameBytes(file, r.image);
    // RandomCode avoids all three exceptions, so the verify report must also call the file
    // identical.
    EXPECT_TRUE(VerifyGame(file).identical) << VerifyGame(file).text;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, RoundTrip,
    ::testing::Values(LayoutCase{"Empty", 0, 0, false, {}}, LayoutCase{"CodeOnly", 300, 0, false, {}},
                      LayoutCase{"NoIconGraphicsAndGaps", 50, 33, false, {-1, 32, 0, 33, -1, 1}},
                      LayoutCase{"IconAfterCode", 10, 0, true, {64}},
                      LayoutCase{"GraphicsBeforeIcon", 10, 7, true, {-1, -1, 5}},
                      LayoutCase{
                          "AllFourteenSegments", 100, 2, true, {1, 2, 3, 31, 32, 33, 64, 65, 0, 100, 5, 6, 7, 8}},
                      LayoutCase{"FullCode", 65536, 0, false, {40}}),
    [](const auto& info) { return info.param.name; });

// The exceptions, each asserted exactly.
TEST(RoundTripExceptions, SharedTextIllegalWordAndLoopByteZero) {
    GameSpec g;
    // The words pair by index with back: B500 returns as B400, A70F as A700 and 4A00 as CF00,
    // while 8000 returns unchanged.
    g.code = {0xB500, 0xA70F, 0xCF55, 0x4A00, 0xF123, 0x8000};
    Bytes file = BuildGame(g);
    CompileResult r = CompileSource(BuildListing(file));
    ASSERT_TRUE(r.success);
    Bytes expected = file;
    const std::vector<std::uint16_t> back = {0xB400, 0xA700, 0xCF00, 0xCF00, 0xCF00, 0x8000};
    for (std::size_t i = 0; i < back.size(); ++i) {
        // Code starts at byte 160 (0A0H), high byte first. Word 3 sits at 160 + 6 = 166, the
        // 0000A6H in the report below.
        expected[160 + 2 * i] = static_cast<std::uint8_t>(back[i] >> 8);
        expected[161 + 2 * i] = static_cast<std::uint8_t>(back[i]);
    }
    test::ExpectSameBytes(expected, r.image);
    VerifyReport v = VerifyGame(file);
    EXPECT_FALSE(v.identical);
    EXPECT_NE(v.text.find("offset 0000A0H: word B500 came back as B400 (shared text"), std::string::npos) << v.text;
    EXPECT_NE(v.text.find("offset 0000A6H: word 4A00 came back as CF00 (illegal word"), std::string::npos) << v.text;

    GameSpec loop;
    loop.code.assign(300, 0x8000);
    loop.code[280] = 0x4E00;  // AGN0 256 words back
    CompileResult refused = CompileSource(BuildListing(BuildGame(loop)));
    EXPECT_FALSE(refused.success);
    ASSERT_EQ(refused.messages.size(), 1u);
    // 313 is 33 + 280, the line of word 280 after the 32 header lines. Its target 280 - 256 = 24
    // is label 0018, one word beyond the -255 allowed.
    EXPECT_EQ(refused.messages[0], "Li:000313 Label:0018(-0256) ADRESSFEHLER! MAX: +0/-255");
}

}  // namespace
