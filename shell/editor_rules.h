// The rules the key filter lays over the editor and the search field: the
// editing mode (overwrite, insert, insert once), Tab as eight blanks, the line
// breaks that typing never overwrites, the line and column display and the
// column remembered for Up and Down. Toolkit-free: the window feeds it key
// codes and what the caret's field reports, and carries out what it returns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessaly {

// Virtual-key codes that the rules react to.
inline constexpr int kVkBack = 8;
inline constexpr int kVkTab = 9;
inline constexpr int kVkReturn = 13;
inline constexpr int kVkEscape = 27;
inline constexpr int kVkEnd = 35;
inline constexpr int kVkHome = 36;
inline constexpr int kVkLeft = 37;
inline constexpr int kVkUp = 38;
inline constexpr int kVkRight = 39;
inline constexpr int kVkDown = 40;
inline constexpr int kVkInsert = 45;
inline constexpr int kVkF12 = 123;

// The editing mode. The caret shows it by its width: a block for overwrite,
// a thin line otherwise.
enum class EditingMode {
    Overwrite,
    Insert,
    InsertOnce,  // the next character is inserted, then overwrite
};
inline constexpr EditingMode kOverwriteMode = EditingMode::Overwrite;
inline constexpr EditingMode kInsertMode = EditingMode::Insert;
inline constexpr EditingMode kInsertOnceMode = EditingMode::InsertOnce;
// The caret's width in pixels for a mode.
int CaretPixelWidth(EditingMode mode);

inline constexpr int kTabBlanks = 8;

// The key-down being handled: its virtual-key code (0 for none, or a key the
// rules have no use for) and whether Ctrl or Shift was held.
struct KeyCode {
    int virtualKey = 0;
    bool ctrl = false;
    bool shift = false;
};
KeyCode MakeKeyCode(int virtualKey, bool ctrl, bool shift);
// The key itself, without Ctrl or Shift: the only form the rules act on.
bool IsPlainKey(const KeyCode& key, int virtualKey);

struct EditorState {
    EditingMode CaretWidth = EditingMode::Overwrite;
    EditingMode SavedCaretWidth = EditingMode::Insert;
    bool LineBreakAhead = false;
    std::int64_t LastCaretPos = 0;
    std::int64_t WantedColumn = 0;
    KeyCode PreviousKeyCode;
};

struct KeyDownEffects {
    bool refreshCaret = false;  // Insert changed the mode: redraw the caret
    bool insertBlanks = false;  // Tab: eight blanks into the focused field, and the key goes no further
    bool swallow = false;       // the key must not reach the control
};

// The steps for a key-down before it reaches the focused control.
KeyDownEffects OnKeyDown(EditorState& state, const KeyCode& key);

struct Range {
    std::int64_t start;
    std::int64_t end;
};

// A character about to be typed into the field: in overwrite mode the range
// to select so that it replaces the character after the selection's end.
// Nothing is selected before a line break or right after Backspace.
std::optional<Range> OnCharacter(EditorState& state, std::int64_t selectionEnd);

// What the field that owns the caret reports after a message.
struct FieldSnapshot {
    std::int64_t selectionStart = 0;
    std::int64_t selectionEnd = 0;
    std::int64_t startLine = 0;        // 0-based line of selectionStart
    std::int64_t caretLineStart = 0;   // first position of the caret's line
    std::int64_t startLineLength = 0;  // length of selectionStart's line, line break excluded
    bool lineBreakAhead = false;       // the editor's text holds CR LF at selectionEnd
};

struct CaretReport {
    bool labelsChanged = false;
    std::int64_t line = 1;
    std::int64_t column = 1;
    std::optional<std::int64_t> moveCaretTo;  // the remembered column puts the caret here
};

// The steps run after every message: line break ahead, the labels when the
// caret has moved, the remembered column; key is this message's key-down, if any.
CaretReport AfterMessage(EditorState& state, const KeyCode& key, const FieldSnapshot& field);

// "Lin: 00000001" and "Col: 00000001".
std::string LineLabelText(std::int64_t line);
std::string ColumnLabelText(std::int64_t column);

}  // namespace tessaly
