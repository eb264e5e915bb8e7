// What the main window does for a command notification of one of its
// controls: the order of the tests, the focus bookkeeping and the quit rule.
#pragma once

#include <string>
#include <vector>

#include "shell/editor_rules.h"

namespace tessaly {

// What a control reports with a command.
enum class Notification {
    Clicked,
    SelectionChanged,  // list
    DoubleClicked,     // list
    SetFocus,          // text field received the focus
    Update,            // text field's text has changed
};
inline constexpr Notification kNotifyClicked = Notification::Clicked;
inline constexpr Notification kNotifySelectionChanged = Notification::SelectionChanged;
inline constexpr Notification kNotifyDoubleClicked = Notification::DoubleClicked;
inline constexpr Notification kNotifySetFocus = Notification::SetFocus;
inline constexpr Notification kNotifyUpdate = Notification::Update;

// The two text fields that can own the caret.
enum class TextFieldId { SourceEditor, SearchField };

enum class ShellAction {
    RefreshSourceText,  // the editor's text changed
    TakeFocus,          // give the caret to field FocusFieldId and the focus to it; nothing else follows
    Open,
    Save,
    Compile,
    Quit,
    Search,  // ends with the caret handling itself, and only for a query that is not blank
    CommandList,
    CommonEnding,  // caret to field FocusFieldId, focus to the editor
};

struct ShellState {
    TextFieldId FocusFieldId = TextFieldId::SourceEditor;
    bool QuitRequested = false;
    tessaly::KeyCode KeyCode;  // the key-down being handled, if any
};

// The steps for one command notification, in the order they are to be run.
// Updates FocusFieldId as the command asks.
std::vector<ShellAction> HandleCommand(ShellState& state, int id, Notification notification);

}  // namespace tessaly
