// What the main window does for a command notification of one of its
// controls: the order of the tests, the focus bookkeeping and the quit rule.
#pragma once

#include <string>
#include <vector>

namespace tessaly {

// Notification codes carried with a command.
inline constexpr int kNotifyClicked = 0;
inline constexpr int kNotifySelectionChanged = 1;  // list
inline constexpr int kNotifyDoubleClicked = 2;     // list
inline constexpr int kNotifySetFocus = 256;        // text field received the focus
inline constexpr int kNotifyUpdate = 1024;         // text field's text has changed

enum class ShellAction {
    RefreshSourceText,  // the editor's text changed
    TakeFocus,          // give the caret to field FocusFieldId and the focus to it; nothing else follows
    Open,
    Save,
    Compile,
    Quit,
    Search,             // ends with the caret handling itself, and only for a query that is not blank
    CommandList,
    CommonEnding,       // caret to field FocusFieldId, focus to the editor
};

struct ShellState {
    int FocusFieldId = 0;
    bool QuitRequested = false;
    std::string KeyCode;  // key text of the event being handled (see MakeKeyCode)
};

// The steps for one command notification, in the order they are to be run.
// Updates FocusFieldId as the command asks.
std::vector<ShellAction> HandleCommand(ShellState& state, int id, int notification);

}  // namespace tessaly
