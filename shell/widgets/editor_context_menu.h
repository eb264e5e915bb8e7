// The editor's context menu: the component's editing commands, then plain
// black text, dark paper and the assisting commands with their keys; other commands
// (the listing's "Compare with…") add theirs at the end.
#pragma once

#include <functional>

class QMenu;

namespace tessaly {

class ListingLexer;
class SourceEditor;

struct EditorMenuCommands {
    std::function<void()> help;
    std::function<void()> followBranch;
    std::function<void()> references;
    std::function<void()> goTo;
    std::function<void()> chart;
    std::function<void()> regions;
    std::function<void()> comment;
    std::function<void()> name;
    std::function<void()> notes;
    std::function<void()> changes;
    std::function<void()> pictureView;
    std::function<void()> header;
    std::function<void()> findInstructions;
    // The two colour choices, remembered by the window.
    std::function<void(bool plain)> setPlainText;
    std::function<void(bool dark)> setDarkPaper;
    std::function<void(QMenu* menu)> extend;
};

// The menu opens where the editor asks for it, by mouse or by the menu key.
void InstallEditorContextMenu(SourceEditor* editor, ListingLexer* lexer, EditorMenuCommands commands);

}  // namespace tessaly
