#include "editor/paper_colours.h"

#include <cmath>

namespace tessaly {

namespace {

// Dark, saturated colours on the yellow paper; light ones of the same hues on the dark.
constexpr PaperColours kYellow{
    "yellow",
    {255, 255, 160},
    {0, 0, 0},
    {{
        {0, 0, 0},        // Default
        {110, 110, 110},  // Offset
        {160, 0, 120},    // LabelDefinition
        {0, 0, 170},      // Mnemonic
        {0, 110, 0},      // Register
        {170, 60, 0},     // Immediate
        {150, 0, 150},    // BranchReference
        {90, 90, 90},     // WordColumn
        {0, 100, 130},    // DataMarker
        {70, 70, 70},     // DataBytes
        {140, 80, 0},     // Address
        {0, 80, 160},     // FieldName
        {105, 105, 105},  // Ignored
    }},
    {0, 0, 0},
    {230, 230, 150},
    {236, 236, 228},
    {0, 90, 30},
    {220, 0, 0},
    {230, 110, 0},
    {220, 0, 0},
};

constexpr PaperColours kDark{
    "dark",
    {30, 32, 40},
    {220, 220, 205},
    {{
        {220, 220, 205},  // Default
        {150, 150, 150},  // Offset
        {240, 130, 210},  // LabelDefinition
        {130, 170, 255},  // Mnemonic
        {120, 210, 120},  // Register
        {240, 160, 90},   // Immediate
        {215, 140, 240},  // BranchReference
        {165, 165, 165},  // WordColumn
        {90, 200, 220},   // DataMarker
        {185, 185, 185},  // DataBytes
        {225, 180, 90},   // Address
        {120, 175, 240},  // FieldName
        {145, 145, 145},  // Ignored
    }},
    {255, 255, 255},
    {45, 52, 75},
    {50, 56, 60},
    {150, 220, 160},
    {255, 90, 90},
    {255, 170, 60},
    {255, 90, 90},
};

double Linear(std::uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(Rgb c) { return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b); }

}  // namespace

const PaperColours& ColoursOf(PaperKind kind) { return kind == PaperKind::Dark ? kDark : kYellow; }

std::optional<PaperKind> PaperNamed(std::string_view name) {
    for (const PaperKind kind : {PaperKind::Yellow, PaperKind::Dark})
        if (ColoursOf(kind).name == name) return kind;
    return std::nullopt;
}

double ContrastRatio(Rgb a, Rgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace tessaly
