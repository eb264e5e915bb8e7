/*
 * Keeps the editing mode, the remembered column and the last caret position in an EditorState that
 * the window passes to each call. OnKeyDown runs before a key reaches the field, OnCharacter
 * before a typed character lands, and AfterMessage after every message. AfterMessage also stores
 * the message's key as PreviousKeyCode, which the next OnCharacter and AfterMessage then test. The
 * label texts are formatted apart from the numbers that AfterMessage reports.
 */
#include "shell/editor_rules.h"

#include <cstdio>

namespace tessaly {

int CaretPixelWidth(EditingMode mode) {
    switch (mode) {
        case EditingMode::Overwrite: return 10;
        case EditingMode::Insert: return 0;
        case EditingMode::InsertOnce: return 1;
    }
    return 0;
}

KeyCode MakeKeyCode(int virtualKey, bool ctrl, bool shift) { return KeyCode{virtualKey, ctrl, shift}; }

bool IsPlainKey(const KeyCode& key, int virtualKey) {
    // A zero code never matches, so a KeyCode left at its defaults matches no key, not even when
    // asked about code 0.
    return key.virtualKey != 0 && key.virtualKey == virtualKey && !key.ctrl && !key.shift;
}

KeyDownEffects OnKeyDown(EditorState& state, const KeyCode& keyCode) {
    KeyDownEffects effects;
    if (IsPlainKey(keyCode, kVkTab)) {
        // Tab switches to insert so the blanks do not overwrite, and keeps the mode it replaces in
        // SavedCaretWidth.
        state.SavedCaretWidth = state.CaretWidth;
        state.CaretWidth = kInsertMode;
        effects.insertBlanks = true;
        effects.swallow = true;
    }
    if (IsPlainKey(keyCode, kVkInsert)) {
        // Insert toggles between insert and overwrite only: from insert once it goes to insert.
        state.CaretWidth = state.CaretWidth == kInsertMode ? kOverwriteMode : kInsertMode;
        effects.refreshCaret = true;
        effects.swallow = true;
    }
    // Return is not swallowed: it reaches the field, and the next character after it is inserted
    // before overwrite resumes.
    if (IsPlainKey(keyCode, kVkReturn)) state.CaretWidth = kInsertOnceMode;
    return effects;
}

std::optional<Range> OnCharacter(EditorState& state, std::int64_t selectionEnd) {
    // No overwrite before CR LF, so typing at a line's end extends the line instead of eating the
    // break. Right after Backspace the character is inserted. This early return also leaves insert
    // once in force.
    if (state.LineBreakAhead || IsPlainKey(state.PreviousKeyCode, kVkBack)) return std::nullopt;
    std::optional<Range> overwrite;
    if (state.CaretWidth == kOverwriteMode) {
        state.LastCaretPos = selectionEnd;
        // Selecting one character past the selection's end makes the typed character replace it;
        // for example, an end of 5 gives the range 5 to 6.
        overwrite = Range{selectionEnd, selectionEnd + 1};
    }
    // Insert once lasts one character: this one went in as an insert, and the following ones
    // overwrite.
    if (state.CaretWidth == kInsertOnceMode) state.CaretWidth = kOverwriteMode;
    return overwrite;
}

CaretReport AfterMessage(EditorState& state, const KeyCode& keyCode, const FieldSnapshot& field) {
    CaretReport report;
    state.LineBreakAhead = field.lineBreakAhead;
    const std::int64_t c = field.selectionEnd;
    // Only a moved caret updates the labels and the remembered column; a message that leaves the
    // selection end in place reports nothing.
    if (c != state.LastCaretPos) {
        state.LastCaretPos = c;
        report.labelsChanged = true;
        report.line = field.startLine + 1;
        // Columns are 1-based: a caret at 17 on a line starting at 12 is column 6.
        report.column = field.selectionEnd - field.caretLineStart + 1;
        const std::int64_t column = report.column;
        const KeyCode& previous = state.PreviousKeyCode;
        if (IsPlainKey(previous, kVkEnd) || IsPlainKey(previous, kVkHome)) {
            state.WantedColumn = column;
        } else if (IsPlainKey(previous, kVkLeft) || IsPlainKey(previous, kVkUp) || IsPlainKey(previous, kVkRight) ||
                   IsPlainKey(previous, kVkDown)) {
            const bool vertical = IsPlainKey(previous, kVkUp) || IsPlainKey(previous, kVkDown);
            // Left and Right always remember the column. Up and Down only raise it, so passing
            // through short lines does not lose a wider column.
            if ((column > 1 && column > state.WantedColumn) || !vertical) state.WantedColumn = column;
            // Before any column has been remembered there is nothing to restore:
            // the caret stays in column 1 rather than landing in the line break.
            if (column == 1 && state.WantedColumn >= 1 && field.startLineLength - state.WantedColumn > 0) {
                // Worked example: remembered column 6, with the caret arriving at column 1 of a
                // line that starts at 40 and is longer than 6, puts the caret at 45, which is
                // column 6.
                const std::int64_t target = state.WantedColumn + field.selectionStart - 1;
                report.moveCaretTo = target;
                // Recording the target as the last position means the next message, finding the
                // caret there, does not count this move as a new one.
                state.LastCaretPos = target;
                report.column = state.WantedColumn;
            }
        }
    }
    // Stored last, so the tests above looked at the key before this one, the key that moved the
    // caret.
    state.PreviousKeyCode = keyCode;
    return report;
}

namespace {
std::string Labelled(const char* prefix, std::int64_t value) {
    char text[40];
    std::snprintf(text, sizeof text, "%s%08lld", prefix, static_cast<long long>(value));
    return text;
}
}  // namespace

std::string LineLabelText(std::int64_t line) { return Labelled("Lin: ", line); }
std::string ColumnLabelText(std::int64_t column) { return Labelled("Col: ", column); }

}  // namespace tessaly
