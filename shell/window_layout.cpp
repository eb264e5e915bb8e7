/*
 * Holds the main window's layout rules as plain arithmetic. A fixed control table gives each
 * control a rectangle in dialog units. MapDialogRect turns those units into pixels from the font's
 * base units. FittingFontPointSize tries smaller fonts until the mapped client area and frame fit
 * the screen. ControlRectForClientSize then spreads any growth or shrinkage of the client area
 * over the editor and the message list.
 */
#include "shell/window_layout.h"

#include <algorithm>

namespace tessaly {

// The array is static, so FindControlSpec and every caller share one table for the program's life.
const std::array<ControlRow, kControlCount>& ControlTable() {
    using K = ControlKind;
    // FocusSink lies right of the client area: never visible, only passes focus on.
    static constexpr std::array<ControlRow, kControlCount> table{{
        {kFocusSinkId, "FocusSink", K::LineField, " ", {820, 0, 5, 10}, true},
        {kSourceEditorId, "SourceEditor", K::MultiLineField, "", {0, 30, 498, 297}, true},
        {kLoadButtonId, "LoadButton", K::PushButton, kLoadText, {0, 0, 80, 10}, true},
        {kSaveButtonId, "SaveButton", K::PushButton, kSaveText, {0, 10, 80, 10}, true},
        {kSearchButtonId, "SearchButton", K::PushButton, kSearchText, {80, 0, 80, 10}, true},
        {kCompileButtonId, "CompileButton", K::PushButton, kCompileText, {80, 10, 80, 10}, true},
        {kSearchFieldId, "SearchField", K::LineField, "", {160, 0, 160, 10}, true},
        {kCommandListButtonId, "CommandListButton", K::PushButton, kCommandListText, {160, 10, 80, 10}, true},
        {kQuitButtonId, "QuitButton", K::PushButton, kQuitText, {240, 10, 80, 10}, true},
        {kLineLabelId, "LineLabel", K::StaticText, "Lin: 00000001", {0, 22, 80, 8}, false},
        {kColumnLabelId, "ColumnLabel", K::StaticText, "Col: 00000001", {80, 22, 80, 8}, false},
        {kMessageListId, "MessageList", K::List, "", {0, 318, 508, 62}, true},
    }};
    return table;
}

const ControlRow* FindControlSpec(int id) {
    for (const ControlRow& row : ControlTable())
        if (row.id == id) return &row;
    return nullptr;
}

// Previews sit side by side 28 units apart: index 1 starts at x 360, index 5 at x 472.
DialogRect ScreenPreviewRect(int index) { return {360 + 28 * (index - 1), 0, 28, 21}; }

namespace {
// a * b / c rounded half away from zero, as the platform's MulDiv does.
int MulDiv(int a, int b, int c) {
    // The product is taken in 64 bits so large rectangles times base units cannot overflow int.
    const long long p = static_cast<long long>(a) * b;
    // Halves round away from zero: MulDiv(5, 7, 4) is (35 + 2) / 4 = 9, and MulDiv(-5, 7, 4) is
    // (-35 - 2) / 4 = -9.
    return static_cast<int>(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
}
}  // namespace

PixelRect MapDialogRect(DialogRect r, DialogBaseUnits u) {
    // With base units 8 by 16, the editor's 498 by 297 units become 996 by 594 pixels.
    return {MulDiv(r.x, u.x, 4), MulDiv(r.y, u.y, 8), MulDiv(r.width, u.x, 4), MulDiv(r.height, u.y, 8)};
}

int FontPointSizeForScreenWidth(int screenWidth) { return screenWidth == 1280 ? 12 : 11; }

int FittingFontPointSize(int preferred, const std::function<DialogBaseUnits(int pointSize)>& unitsAt,
                         int availableWidth, int availableHeight, int frameWidth, int frameHeight) {
    // The loop never tests the smallest size itself; a preferred size at or below the smallest is
    // returned unchecked.
    for (int points = preferred; points > kSmallestFontPointSize; --points) {
        const PixelRect client = MapDialogRect(kClientArea, unitsAt(points));
        if (client.width + frameWidth <= availableWidth && client.height + frameHeight <= availableHeight)
            return points;
    }
    return std::min(preferred, kSmallestFontPointSize);
}

PixelRect ControlRectForClientSize(const ControlRow& row, DialogBaseUnits units, int clientWidth, int clientHeight) {
    PixelRect r = MapDialogRect(row.rect, units);
    const PixelRect designed = MapDialogRect(kClientArea, units);
    // Both growths are negative when the client area is smaller than designed, so the editor then
    // shrinks.
    const int grownWidth = clientWidth - designed.width;
    const int grownHeight = clientHeight - designed.height;
    if (row.id == kSourceEditorId) {
        r.width += grownWidth;
        r.height += grownHeight;
    } else if (row.id == kMessageListId) {
        r.y += grownHeight;
        r.width += grownWidth;
        // Its fixed place runs 5 units past the client area's bottom edge
        // (318 + 62 > 375): the list ends at that edge instead.
        r.height = std::max(0, std::min(r.height, clientHeight - r.y));
    }
    return r;
}

std::string CaptionForFile(std::string_view fullPath) {
    // Gives the program caption, " - ", then the full path, exactly as passed.
    std::string caption(kProgramCaption);
    caption += " - ";
    caption += fullPath;
    return caption;
}

}  // namespace tessaly
