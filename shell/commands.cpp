#include "shell/commands.h"

#include "shell/editor_rules.h"
#include "shell/window_layout.h"

namespace tessaly {

std::vector<ShellAction> HandleCommand(ShellState& state, int id, Notification notification) {
    std::vector<ShellAction> actions;
    if (notification == kNotifyUpdate && id == kSourceEditorId) actions.push_back(ShellAction::RefreshSourceText);
    if (notification == kNotifySetFocus) {
        // Focus that reaches any other field (the focus sink) goes back to the field used last.
        if (id == kSearchFieldId) state.FocusFieldId = TextFieldId::SearchField;
        if (id == kSourceEditorId) state.FocusFieldId = TextFieldId::SourceEditor;
        actions.push_back(ShellAction::TakeFocus);
        return actions;
    }
    auto command = [&](ShellAction action, bool commonEnding) {
        state.FocusFieldId = TextFieldId::SourceEditor;
        actions.push_back(action);
        if (commonEnding) actions.push_back(ShellAction::CommonEnding);
    };
    if (id == kLoadButtonId) command(ShellAction::Open, true);
    if (id == kSaveButtonId) command(ShellAction::Save, true);
    if (id == kCompileButtonId) command(ShellAction::Compile, true);
    // F12 counts only while its own key-down is being handled, without Ctrl and Shift.
    if (id == kQuitButtonId || IsPlainKey(state.KeyCode, kVkF12) || id == kCancelId) {
        state.QuitRequested = true;
        actions.push_back(ShellAction::Quit);
    }
    if (id == kSearchButtonId) command(ShellAction::Search, false);
    if (id == kCommandListButtonId) command(ShellAction::CommandList, true);
    return actions;
}

}  // namespace tessaly
