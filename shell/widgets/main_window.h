// MainWindow: the program's one window with its twelve controls and the
// previews. It carries the key filter that lays the editing rules over the
// editor and the search field, and runs the commands of its buttons.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <string>

#include "rkp/listing.h"
#include "rkp/preview.h"
#include "shell/commands.h"
#include "shell/editor_rules.h"
#include "shell/file_commands.h"
#include "shell/widgets/platform.h"
#include "shell/widgets/window_settings.h"
#include "shell/window_layout.h"

class QLabel;
class QLineEdit;
class QKeyEvent;

namespace tessaly {

class ChangesPanel;
class EditorNavigation;
class HeaderPanel;
class InstructionCompletion;
class InstructionFinder;
class LineHelp;
class ListingCommands;
class ListingLexer;
class LiveChecks;
class MessageList;
class NoteKeeper;
class PixelViewPanel;
class PreviewPicture;
class SearchField;
class SidePanels;
class SourceEditor;
class SourceMapKeeper;

// What the key rules need of a text field: the editor and the search field
// both answer through it, so that the window asks for "the field with the
// caret" once.
struct CaretFieldAccess {
    QWidget* widget = nullptr;
    std::function<FieldSnapshot()> snapshot;
    std::function<void(std::int64_t start, std::int64_t end)> selectRange;
    std::function<void(std::int64_t position)> placeCaret;
    std::function<void(int count)> insertBlanks;
    std::function<void(EditingMode mode)> showCaretShape;
};

class MainWindow : public QWidget {
    Q_OBJECT

public:
    explicit MainWindow(Platform platform, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Once the window is shown: the caret goes to the editor.
    void Start();

    // Opens a game or a text as "Load RKP/Src" does once its dialog has
    // chosen path: caption, remembered folder, previews, message boxes.
    void OpenFile(const QString& path);

    // A command notification from control id; id 2 is the cancel command
    // (Escape, the close box).
    void OnCommand(int id, Notification notification);

    // The twelve controls and the previews, by id; nullptr when absent.
    QWidget* Control(int id) const;
    SourceEditor* Editor() const { return editor_; }
    SearchField* Search() const { return searchField_; }
    MessageList* Messages() const { return messageList_; }
    // The parts that assist the editor, each with its own job.
    ListingLexer* Lexer() const { return lexer_; }
    SourceMapKeeper* MapKeeper() const { return mapKeeper_; }
    LiveChecks* Checks() const { return checks_; }
    LineHelp* Help() const { return help_; }
    EditorNavigation* Navigation() const { return navigation_; }
    SidePanels* Panels() const { return panels_; }
    InstructionCompletion* Completion() const { return completion_; }
    QLabel* LineLabel() const { return lineLabel_; }
    QLabel* ColumnLabel() const { return columnLabel_; }
    PreviewPicture* Preview(int id) const;
    ListingCommands* Commands() const { return listingCommands_; }
    NoteKeeper* Notes() const { return notes_; }
    ChangesPanel* Changes() const { return changes_; }
    PixelViewPanel* PixelView() const { return pixelView_; }
    HeaderPanel* Header() const { return header_; }
    InstructionFinder* Finder() const { return finder_; }

    const ShellState& Shell() const { return shell_; }
    const EditorState& Editing() const { return editing_; }
    int FontPointSize() const { return fontPointSize_; }
    DialogBaseUnits BaseUnits() const { return units_; }
    const QString& LoadDirectory() const { return loadDirectory_; }
    // What the editor's text was opened from; kind None after the command list.
    const OpenedDocument& Opened() const { return opened_; }
    const WindowSettings& Settings() const { return settings_; }
    const QString& SaveDirectory() const { return saveDirectory_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    void CreateEditorParts();
    void CreateShortcuts();
    void CreateEditorShortcuts();
    void LayoutControls();
    void FitToScreen();
    // With a changed text: asks whether to throw the changes away.
    bool MayDiscardChanges();
    void SetCaption(const QString& caption);
    void ShowChangedState(bool changed);
    bool DropOpensFile(QEvent* event);
    const CaretFieldAccess& CaretField() const;
    bool FilterKeyPress(QWidget* widget, QKeyEvent* key);
    void FinishMessage(const KeyCode& key);
    void ScheduleTick();
    void ShowLabels(std::int64_t line, std::int64_t column);
    void RefreshCaret();
    void TakeFocus();
    void CommonEnding();

    void OpenCommand();
    // What is remembered between runs: read once at the start, written when it changes.
    void LoadSettings();
    void SaveSettings();
    void SetPlainText(bool plain);
    void SetPaper(PaperKind paper);
    void ShowRecentFiles(const QPoint& global);
    void OpenRecentFile(const std::string& path);
    void SaveSource();
    void CompileSource();
    void SearchKeywords();
    void ShowCommandList();
    void JumpToListedLine();
    // F3 and Shift+F3: the next or the previous entry of the message list that names a line.
    void StepListedLines(bool forward);

    ListingObserver PreviewObserver();
    PreviewPicture* EnsurePreview(int id, DialogRect rect);
    void RedrawPreviews(ByteView game);
    Rgb Background() const;
    QString PathFromDialog(const QString& chosen);

    Platform platform_;
    int fontPointSize_ = 11;
    DialogBaseUnits units_{};
    ShellState shell_;
    EditorState editing_;
    QString loadDirectory_;
    QString saveDirectory_;
    QString chosenFileName_;
    QString caption_;
    OpenedDocument opened_;
    bool tickPending_ = false;
    bool closing_ = false;
    bool discardConfirmed_ = false;

    std::map<int, QWidget*> controls_;
    CaretFieldAccess editorAccess_;
    CaretFieldAccess searchAccess_;
    QLineEdit* focusSink_ = nullptr;
    SourceEditor* editor_ = nullptr;
    ListingLexer* lexer_ = nullptr;
    SourceMapKeeper* mapKeeper_ = nullptr;
    LiveChecks* checks_ = nullptr;
    LineHelp* help_ = nullptr;
    EditorNavigation* navigation_ = nullptr;
    SidePanels* panels_ = nullptr;
    NoteKeeper* notes_ = nullptr;
    ChangesPanel* changes_ = nullptr;
    PixelViewPanel* pixelView_ = nullptr;
    HeaderPanel* header_ = nullptr;
    InstructionFinder* finder_ = nullptr;
    InstructionCompletion* completion_ = nullptr;
    SearchField* searchField_ = nullptr;
    MessageList* messageList_ = nullptr;
    QLabel* lineLabel_ = nullptr;
    QLabel* columnLabel_ = nullptr;
    std::map<int, PreviewPicture*> previews_;
    ListingCommands* listingCommands_ = nullptr;
    Picture iconCanvas_;
    WindowSettings settings_;
    bool settingsWritable_ = true;
    bool iconSeen_ = false;
};

}  // namespace tessaly
