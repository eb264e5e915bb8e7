// The main window's fixed content: its texts, the control table with ids and
// geometry in dialog units, the preview places, and the font rule.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace tessaly {

// WindowTexts, column 1: caption and button captions.
inline constexpr std::string_view kProgramCaption = "Tessaly-Disassembler/Assembler Version 0.1";
inline constexpr std::string_view kLoadText = "Load RKP/Src";
inline constexpr std::string_view kSaveText = "Save Src";
inline constexpr std::string_view kCompileText = "Compile RKP";
inline constexpr std::string_view kQuitText = "Quit";
inline constexpr std::string_view kSearchText = "Search Keywords";
inline constexpr std::string_view kCommandListText = "ASM-Commands-List";
// Asked before a command would throw away an edited text.
inline constexpr std::string_view kDiscardChangesQuestion = "Ungespeicherte \xC4nderungen verwerfen?";

// Control ids.
inline constexpr int kCancelId = 2;  // the cancel command: Escape and the close box
inline constexpr int kFocusSinkId = 1999;
inline constexpr int kSourceEditorId = 5000;
inline constexpr int kLoadButtonId = 3000;
inline constexpr int kSaveButtonId = 3001;
inline constexpr int kCompileButtonId = 3002;
inline constexpr int kQuitButtonId = 3003;
inline constexpr int kSearchButtonId = 3005;
inline constexpr int kSearchFieldId = 3006;
inline constexpr int kCommandListButtonId = 3007;
inline constexpr int kLineLabelId = 3050;
inline constexpr int kColumnLabelId = 3051;
inline constexpr int kMessageListId = 4000;
inline constexpr int kIconPreviewId = 110;
inline constexpr int kFirstScreenPreviewId = 112;  // screen image i has id 111 + i
inline constexpr int kScreenPreviewCount = 5;

enum class ControlKind { LineField, MultiLineField, PushButton, StaticText, List };

// Geometry in dialog units of the window font.
struct DialogRect {
    int x, y, width, height;
};

struct ControlRow {
    int id;
    std::string_view name;
    ControlKind kind;
    std::string_view text;
    DialogRect rect;
    bool tabStop;
};

inline constexpr int kControlCount = 12;

// The controls in creation order, which is also their tab order.
const std::array<ControlRow, kControlCount>& ControlTable();
const ControlRow* FindControlSpec(int id);

inline constexpr DialogRect kClientArea{0, 0, 508, 375};
inline constexpr DialogRect kIconPreviewRect{330, 0, 22, 22};
DialogRect ScreenPreviewRect(int index);  // index 1..5

// The font's base units in pixels: average character width and character height.
struct DialogBaseUnits {
    int x;
    int y;
};

struct PixelRect {
    int x, y, width, height;
    bool operator==(const PixelRect&) const = default;
};

// A horizontal unit is a quarter of the average character width, a vertical
// unit an eighth of the character height; each value is rounded on its own.
PixelRect MapDialogRect(DialogRect rect, DialogBaseUnits units);

// 12 points on a screen exactly 1280 pixels wide, 11 points otherwise.
int FontPointSizeForScreenWidth(int screenWidth);
inline constexpr std::string_view kWindowFontFamily = "Lucida Console";
inline constexpr int kSmallestFontPointSize = 6;

// The largest point size from preferred down to the smallest at which the
// laid-out window, its frame included, fits the available area; the smallest
// when none does (the window is then clipped to the area).
int FittingFontPointSize(int preferred, const std::function<DialogBaseUnits(int pointSize)>& unitsAt,
                         int availableWidth, int availableHeight, int frameWidth, int frameHeight);

// The window can be resized: the editor takes every pixel the client area
// gains or loses, the message list follows the width and the bottom edge
// (and ends there), everything else keeps its place and size.
PixelRect ControlRectForClientSize(const ControlRow& row, DialogBaseUnits units, int clientWidth, int clientHeight);
// Keeps the buttons, labels and previews whole and leaves the editor a few lines.
inline constexpr DialogRect kMinimumClientArea{0, 0, 500, 160};

// The caption after a file has been opened.
std::string CaptionForFile(std::string_view fullPath);

}  // namespace tessaly
