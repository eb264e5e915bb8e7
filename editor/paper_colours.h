// The editor's two colour tables: black on yellow paper, the program's own
// look, and light text on dark paper for dark desktops. Every colour that
// carries text stands out from what it is drawn on by at least 4.5 : 1
// (the usual accessibility rule), which a table test computes for each.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "editor/line_style.h"
#include "rkp/rkp_format.h"

namespace tessaly {

enum class PaperKind : std::uint8_t { Yellow, Dark };

struct PaperColours {
    std::string_view name;  // the settings' word: "yellow", "dark"
    Rgb paper;
    Rgb text;                                 // plain text, and every style when plain text is chosen
    std::array<Rgb, kLineStyleCount> styles;  // by LineStyle
    Rgb caret;
    Rgb selection;            // the selection's paper; text keeps its colour on it, at least 3 : 1 while it is selected
    Rgb notePaper, noteText;  // the comment boxes and the names margin
    Rgb liveError, undefinedLabel, compileError;  // squiggles and the error marker
};

inline constexpr double kLeastTextContrast = 4.5;

const PaperColours& ColoursOf(PaperKind kind);
std::optional<PaperKind> PaperNamed(std::string_view name);

// The contrast ratio of two colours, 1 to 21, from their relative luminance
// in sRGB, the same in either order.
double ContrastRatio(Rgb a, Rgb b);

}  // namespace tessaly
