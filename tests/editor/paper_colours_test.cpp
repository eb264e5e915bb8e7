// Both colour tables keep every listing style readable on their paper: at
// least 4.5 : 1, the usual accessibility rule, computed for each style.
#include <gtest/gtest.h>

#include "editor/paper_colours.h"

namespace paper_colours_test {

using namespace tessaly;

// The ratio does not depend on argument order, and equal colours give exactly 1. Black on white
// gives the top value of 21. Grey 118 on white comes to about 4.54, just above the 4.5 floor, so a
// change in the luminance formula shows up here first.
TEST(PaperColours, ContrastIsTheRatioOfRelativeLuminances) {
    EXPECT_NEAR(ContrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio({255, 255, 255}, {0, 0, 0}), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio({90, 90, 90}, {90, 90, 90}), 1.0, 1e-9);
    EXPECT_NEAR(ContrastRatio({118, 118, 118}, {255, 255, 255}), 4.54, 0.01);  // the grey that just passes on white
}

// Each check below runs once for every paper kind named in the instantiation, so a new kind is
// only checked once it is added there.
class PaperTable : public ::testing::TestWithParam<PaperKind> {};

TEST_P(PaperTable, EveryStyleAndTheNotesStandOutFromTheirPaper) {
    const PaperColours& c = ColoursOf(GetParam());
    for (int style = 0; style < kLineStyleCount; ++style) {
        const Rgb colour = c.styles[static_cast<std::size_t>(style)];
        EXPECT_GE(ContrastRatio(colour, c.paper), kLeastTextContrast)
            << c.name << " paper, style " << LineStyleName(static_cast<LineStyle>(style));
        // Selected text is held to a lower bar, 3 : 1 against the selection colour, than text on
        // the paper itself.
        EXPECT_GE(ContrastRatio(colour, c.selection), 3.0)
            << c.name << " paper, style " << LineStyleName(static_cast<LineStyle>(style)) << " when selected";
    }
    EXPECT_GE(ContrastRatio(c.text, c.paper), kLeastTextContrast) << c.name << ": plain text";
    EXPECT_GE(ContrastRatio(c.noteText, c.notePaper), kLeastTextContrast) << c.name << ": notes";
    EXPECT_GE(ContrastRatio(c.caret, c.paper), kLeastTextContrast) << c.name << ": caret";
    // The table's own name must lead back to its kind; the same name also names each test
    // instance.
    EXPECT_EQ(PaperNamed(c.name), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Papers, PaperTable, ::testing::Values(PaperKind::Yellow, PaperKind::Dark),
                         [](const auto& info) { return std::string(ColoursOf(info.param).name); });

TEST(PaperColours, TheProgramsOwnYellowStaysTheDefault) {
    // Yellow paper with black text is pinned to exact values, and a name that no table carries
    // yields no kind.
    EXPECT_EQ(ColoursOf(PaperKind::Yellow).paper, (Rgb{255, 255, 160}));
    EXPECT_EQ(ColoursOf(PaperKind::Yellow).text, (Rgb{0, 0, 0}));
    EXPECT_EQ(PaperNamed("purple"), std::nullopt);
}

}  // namespace paper_colours_test
