// EditorAssist: what the editor knows of the instruction set, laid over the
// main window without touching its key rules. It keeps the assembler's view
// of every line (SourceMap) up to date as the text changes, marks faulty
// lines, shows help on hover and F1, and carries the navigation keys, the go-to
// field, the instruction chart and the region list. Every key it adds uses
// Ctrl, Alt or a function key other than F12.
#pragma once

#include <QObject>
#include <QString>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "editor/jump_history.h"
#include "editor/source_map.h"

class QMenu;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QTimer;
class QWidget;

namespace tessaly {

class ChartModel;
class ListingLexer;
class MessageList;
class SourceEditor;

class EditorAssist : public QObject {
    Q_OBJECT

public:
    EditorAssist(QWidget* window, SourceEditor* editor, MessageList* messages);

    // Hooks for the window.
    // The key belongs to the assist's own fields or to the open completion
    // list; the key rules leave it alone.
    bool OwnsKey(QWidget* widget, const QKeyEvent* key) const;
    // Other commands add their items to the editor's context menu here.
    std::function<void(QMenu* menu)> extendContextMenu;
    // The editor's new geometry with the side panel beside it, when shown.
    void PlaceBeside(QWidget* editor);
    // The message list holds a compile's messages: marks on their lines.
    void ShowCompileErrors();
    // A jump is about to leave the caret's line.
    void NoteJumpFrom();

    // What the user does, by key or menu.
    void SetColours(bool on);
    bool Colours() const;
    void ShowHelpAtCaret();
    void ShowGoTo();
    bool GoTo(const QString& query);  // false: the field says why
    void FollowBranch();
    void Back();
    void Forward();
    void NextError(bool forward);
    void ListReferences();
    void ToggleChart();
    void ToggleRegions();
    void Complete();
    // Writes chart entry `index` into the caret's code line; false when the line
    // is none.
    bool WriteInstruction(int index);

    // For tests and benchmarks.
    const SourceMap& Map();  // brought up to date first
    void Flush();            // pending changes read now, marks set
    void MarkUndefinedNow();
    QString ToolTipAt(std::size_t line, long bytePosition);
    QLineEdit* GoToField() const { return goToField_; }
    QLabel* GoToMessage() const { return goToMessage_; }
    QWidget* ChartPanel() const { return chartBox_; }
    QLineEdit* ChartFilter() const { return chartFilter_; }
    QListView* ChartList() const { return chartList_; }
    QWidget* RegionPanel() const { return regionBox_; }
    QListWidget* RegionList() const { return regionList_; }
    ListingLexer* Lexer() const { return lexer_; }
    QString LastNotice() const { return lastNotice_; }
    std::size_t CaretLine() const;

    static constexpr int kLiveErrorIndicator = 8;
    static constexpr int kUndefinedIndicator = 9;
    static constexpr int kCompileErrorIndicator = 10;
    static constexpr int kErrorMarker = 1;
    static constexpr int kMarkerMargin = 1;

signals:
    void layoutChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnModified(int position, int type, const char* text, int length);
    void ClearCompileMarks();
    void RebuildMap();
    void EnsureMap();
    void CheckLines(std::size_t first, std::size_t last);
    std::string LineText(std::size_t line) const;
    void ReplaceLine(std::size_t line, const std::string& text, long caretColumn);
    void JumpTo(std::size_t line, bool record);
    void Notice(const QString& text);
    void ShowHelp(long bytePosition, const QPoint& global);
    void FilterChart();
    void RefreshRegions();
    void FollowCaretRegion();
    void ContextMenu(const QPoint& at);

    QWidget* window_;
    SourceEditor* editor_;
    MessageList* messages_;
    ListingLexer* lexer_;

    SourceMap map_;
    bool mapValid_ = false;
    bool pending_ = false;
    bool textReplaced_ = false;
    long pendFirst_ = 0, pendLastOld_ = 0, pendShift_ = 0;
    std::size_t oldCount_ = 0;
    QTimer* undefinedTimer_;
    QTimer* regionTimer_;

    JumpHistory history_;
    struct CompileMark {
        int handle;
        std::uint64_t lineNumber;
        std::string entry;
    };
    std::vector<CompileMark> compileMarks_;

    QWidget* goToBar_;
    QLineEdit* goToField_;
    QLabel* goToMessage_;
    QWidget* panel_;
    QWidget* chartBox_;
    QLineEdit* chartFilter_;
    QListView* chartList_;
    ChartModel* chartModel_;
    QWidget* regionBox_;
    QListWidget* regionList_;
    std::vector<Region> regions_;
    bool regionsStale_ = true;
    QString lastNotice_;
};

// The assist's keys on the window: F1 help, F2 follow, F8 and Shift+F8 errors,
// Alt+Left and Alt+Right back and forward, Ctrl+G go to, Ctrl+I chart, Ctrl+R
// regions, Ctrl+Shift+U references, Ctrl+Space completion.
void AddAssistShortcuts(QWidget* window, EditorAssist* assist);

}  // namespace tessaly
