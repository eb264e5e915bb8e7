// The single-byte code page: upper-casing pairs, the way to Unicode and back,
// and the UTF-8 that rkptool prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "io/code_page.h"

namespace tessaly {
namespace {

// One row of the table: a byte, the byte that upper-casing it must give, and a name that becomes
// the test's suffix.
struct UpperCase {
    const char* name;
    unsigned char small;
    unsigned char capital;
};

// Lets GoogleTest print a failing row; %02X shows each byte as two hex digits, so the e_acute row
// prints "e_acute (E9 -> C9)". Eight characters and the terminator fit easily in 32.
void PrintTo(const UpperCase& c, std::ostream* os) {
    char text[32];
    std::snprintf(text, sizeof text, "%02X -> %02X", c.small, c.capital);
    *os << c.name << " (" << text << ")";
}

class UpperCaseTable : public ::testing::TestWithParam<UpperCase> {};

TEST_P(UpperCaseTable, UpperCasesAsTheCodePage) {
    // UpperCp1252 takes a char, which may be signed, so 0xE9 can arrive negative. The result is
    // cast back to unsigned char so it compares with capital as a byte.
    EXPECT_EQ(static_cast<unsigned char>(UpperCp1252(static_cast<char>(GetParam().small))), GetParam().capital);
}

// Besides ASCII and Latin-1 pairs, some capitals lie among the high controls (0x9A to 0x8A, 0xFF
// to 0x9F). Bytes without a capital here (0xF7, 0xDF, 0xB5) stay as they are, as do capitals and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Letters, UpperCaseTable,
                         ::testing::Values(UpperCase{"ascii", 'a', 'A'}, UpperCase{"ascii_capital", 'Z', 'Z'},
                                           UpperCase{"e_acute", 0xE9, 0xC9}, UpperCase{"thorn", 0xFE, 0xDE},
                                           UpperCase{"division_sign", 0xF7, 0xF7}, UpperCase{"sharp_s", 0xDF, 0xDF},
                                           UpperCase{"micro", 0xB5, 0xB5}, UpperCase{"s_caron", 0x9A, 0x8A},
                                           UpperCase{"oe", 0x9C, 0x8C}, UpperCase{"z_caron", 0x9E, 0x8E},
                                           UpperCase{"y_diaeresis", 0xFF, 0x9F},
                                           UpperCase{"capital_s_caron", 0x8A, 0x8A}, UpperCase{"bracket", '[', '['}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CodePage, EveryByteSurvivesUnicodeAndBack) {
    // An int counter reaches 256 and stops, where an unsigned char counter would wrap. Unassigned
    // bytes map to themselves, so they must come back too.
    for (int b = 0; b < 256; ++b) {
        const char16_t u = Cp1252ToUnicode(static_cast<unsigned char>(b));
        ASSERT_EQ(UnicodeToCp1252(u), std::optional<unsigned char>(static_cast<unsigned char>(b))) << "byte " << b;
    }
}

TEST(CodePage, MapsTheHighControlsToTheirLetters) {
    EXPECT_EQ(Cp1252ToUnicode(0x80), u'\u20AC');          // €
    EXPECT_EQ(Cp1252ToUnicode(0x8A), u'\u0160');          // Š
    EXPECT_EQ(Cp1252ToUnicode(0x9F), u'\u0178');          // Ÿ
    EXPECT_EQ(Cp1252ToUnicode(0x81), u'\u0081');          // unassigned: itself
    EXPECT_EQ(Cp1252ToUnicode(0xE4), u'\u00E4');          // ä as in Latin-1
    EXPECT_EQ(UnicodeToCp1252(U'\u0080'), std::nullopt);  // the C1 control whose byte holds €
    EXPECT_EQ(UnicodeToCp1252(U'\u4E00'), std::nullopt);
}

TEST(CodePage, Utf8ForTerminals) {
    // Bytes above 0x7F become multi-byte UTF-8: 0xFC becomes two bytes for ü, 0x80 three bytes for
    // €. ASCII passes through unchanged.
    EXPECT_EQ(Cp1252ToUtf8("Ung\xFCltig \x80 \x9A"), "Ung\u00FCltig \u20AC \u0161");
    EXPECT_EQ(Cp1252ToUtf8("plain"), "plain");
}

}  // namespace
}  // namespace tessaly
