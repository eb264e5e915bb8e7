/*
 * The program's main window. It sizes its font and itself to the screen, builds the controls from
 * the control table, wires the editor parts together, and routes commands, keys and drops through
 * one place. An application-wide event filter sees input events first. Key presses at the focused
 * control pass the editor parts' own keys, then the key rules' OnKeyDown and FinishMessage. Other
 * input and a zero-delay tick keep the line and column labels in step with the caret. Clicks and
 * notifications go to HandleCommand, and its actions open, save, compile, search or quit.
 */
#include "shell/widgets/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "asm/assembler.h"
#include "io/file_io.h"
#include "isa/opcode_table.h"
#include "rkp/game_map.h"
#include "shell/command_list.h"
#include "shell/file_commands.h"
#include "shell/recent_files.h"
#include "shell/search.h"
#include "shell/widgets/changes_panel.h"
#include "shell/widgets/code_page_text.h"
#include "shell/widgets/editor_context_menu.h"
#include "shell/widgets/editor_navigation.h"
#include "shell/widgets/header_panel.h"
#include "shell/widgets/instruction_completion.h"
#include "shell/widgets/instruction_finder.h"
#include "shell/widgets/key_map.h"
#include "shell/widgets/line_help.h"
#include "shell/widgets/listing_commands.h"
#include "shell/widgets/listing_lexer.h"
#include "shell/widgets/live_checks.h"
#include "shell/widgets/message_list.h"
#include "shell/widgets/note_keeper.h"
#include "shell/widgets/pixel_view_panel.h"
#include "shell/widgets/preview_picture.h"
#include "shell/widgets/search_field.h"
#include "shell/widgets/side_panels.h"
#include "shell/widgets/source_editor.h"
#include "shell/widgets/source_map_keeper.h"

// The icon lives in a resource of this static library; it has to be
// registered by name before use.
static void InitShellResources() { Q_INIT_RESOURCE(tessaly); }

namespace tessaly {

namespace {

// Uses the layout's font family when it is installed, else the system's fixed-width font, in both
// cases at the given size with a typewriter hint.
QFont WindowFont(int pointSize) {
    const QString family = QString::fromLatin1(kWindowFontFamily);
    QFont font = QFontDatabase::families().contains(family) ? QFont(family)
                                                            : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(pointSize);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

// The horizontal unit is the average letter width: alphabet/26 is twice the average over 52
// letters, and (x+1)/2 halves it, rounding up. A 364 px alphabet gives 14, then 7. The vertical
// unit is the font's line height.
DialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int alphabet =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(alphabet / 26 + 1) / 2, metrics.height()};
}

// Table texts are in the program's code page; this turns them into Qt text.
QString Latin1(std::string_view text) { return FromCodePage(text); }

// What a window manager's frame adds around the client area; it is only
// known once the window is shown, so the fit reckons with a usual one.
constexpr int kFrameAllowanceWidth = 16;
constexpr int kFrameAllowanceHeight = 40;

// The name goes through Qt's local 8-bit file-name encoding, so std::filesystem gets the bytes the
// system expects for non-ASCII names.
std::filesystem::path FilePath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

}  // namespace

MainWindow::MainWindow(Platform platform, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      platform_(std::move(platform)) {
    InitShellResources();
    shell_.FocusFieldId = TextFieldId::SourceEditor;
    // Starts from the size the screen width suggests; with a known work area, the fit below may
    // shrink it further.
    fontPointSize_ = FontPointSizeForScreenWidth(platform_.screenWidth);
    const QRect area = platform_.availableArea;
    if (!area.isEmpty()) {
        // A fallback font can be taller than the layout assumes: shrink it until the window fits.
        fontPointSize_ = FittingFontPointSize(
            fontPointSize_, [](int points) { return BaseUnitsOf(WindowFont(points)); }, area.width(), area.height(),
            kFrameAllowanceWidth, kFrameAllowanceHeight);
    }
    const QFont font = WindowFont(fontPointSize_);
    setFont(font);
    units_ = BaseUnitsOf(font);

    SetCaption(Latin1(kProgramCaption));
    QIcon icon;
    // The icon holds the resource picture plus a smooth 16×16 copy for small title bars.
    const QPixmap picture(QStringLiteral(":/icons/ROCKCHIP"));
    icon.addPixmap(picture);
    icon.addPixmap(picture.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    setWindowIcon(icon);

    // The client size and minimum size are table sizes in dialog units, scaled by the chosen
    // font's units.
    const PixelRect client = MapDialogRect(kClientArea, units_);
    const PixelRect smallest = MapDialogRect(kMinimumClientArea, units_);
    QSize size(client.width, client.height);
    if (!area.isEmpty()) {
        // Only when even the smallest font does not fit is the window clipped.
        size = size.boundedTo(QSize(area.width() - kFrameAllowanceWidth, area.height() - kFrameAllowanceHeight));
        // The minimum never exceeds the clipped size, else a window clipped to the area could not
        // be resized to fit.
        const QSize least = QSize(smallest.width, smallest.height).boundedTo(size);
        setMinimumSize(least);
        resize(size);
        // A window's position is its frame's.
        const QPoint topLeft = area.center() - QPoint((size.width() + kFrameAllowanceWidth) / 2,
                                                      (size.height() + kFrameAllowanceHeight) / 2);
        // Clamped so that the frame never starts left of or above the area.
        move(std::max(topLeft.x(), area.left()), std::max(topLeft.y(), area.top()));
    } else {
        setMinimumSize(smallest.width, smallest.height);
        resize(size);
        // With no known area, the window is centred on the primary screen's available area, if
        // there is one, without frame allowance.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    }

    // Controls come first: editorAccess_ and searchAccess_ store editor_ and searchField_ as their
    // widgets, and ListingCommands takes editor_ and messageList_.
    CreateControls();
    editorAccess_ = {editor_,
                     [this] { return editor_->Snapshot(); },
                     [this](std::int64_t start, std::int64_t end) { editor_->SelectRange(start, end); },
                     [this](std::int64_t position) { editor_->PlaceCaret(position); },
                     [this](int count) { editor_->InsertBlanks(count); },
                     [this](EditingMode mode) { editor_->ShowCaretShape(mode); }};
    // The line break test reads the editor's text, whichever field has the caret.
    searchAccess_ = {
        searchField_,
        [this] { return searchField_->Snapshot(editor_->LineBreakAt(searchField_->SelectionEndPosition())); },
        [this](std::int64_t start, std::int64_t end) { searchField_->SelectRange(start, end); },
        [this](std::int64_t position) { searchField_->PlaceCaret(position); },
        [this](int count) { searchField_->InsertBlanks(count); },
        [this](EditingMode mode) { searchField_->ShowCaretShape(mode); }};
    // Previews created later are attached to these commands by EnsurePreview, and a picture import
    // redraws every preview through RedrawPreviews.
    listingCommands_ =
        new ListingCommands(this, platform_, editor_, messageList_, [this](ByteView game) { RedrawPreviews(game); });
    // The editor parts need editor_ and messageList_. LayoutControls can place the side panels
    // only after panels_ exists.
    CreateEditorParts();
    CreateShortcuts();
    LayoutControls();
    messageList_->Clear();
    // Settings need lexer_ from CreateEditorParts. A stored size resizes the window, which lays
    // the controls out again through resizeEvent.
    LoadSettings();
    setAcceptDrops(true);
    connect(editor_, &SourceEditor::changedStateChanged, this, &MainWindow::ShowChangedState);
    // An application-wide filter, so eventFilter sees the focus sink's focus and drags over any
    // child widget; the destructor removes it.
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow() { qApp->removeEventFilter(this); }

// What the editor knows of the instruction set, laid over the window without
// touching its key rules: each part does one job and only SourceEditor
// speaks to the editor component.
void MainWindow::CreateEditorParts() {
    lexer_ = new ListingLexer(this);
    lexer_->SetWindowFont(font());
    lexer_->SetPaper(PaperKind::Yellow);
    // The yellow paper and colours set here are replaced by the stored ones in LoadSettings.
    editor_->setLexer(lexer_);
    lexer_->SetPlainBlack(false);

    mapKeeper_ = new SourceMapKeeper(editor_, this);
    checks_ = new LiveChecks(editor_, mapKeeper_, messageList_, this);
    // Help, go to, references and completion take lines by their names too.
    NoteDialogs noteDialogs;
    noteDialogs.askText = [this](const QString& title, const QString& label, const QString& text) {
        // Without a platform text prompt, the note dialogs get an empty optional back.
        return platform_.askText ? platform_.askText(title, label, text) : std::optional<QString>();
    };
    noteDialogs.tell = [this](const QString& text, const QString& title) { platform_.showMessageBox(text, title); };
    notes_ = new NoteKeeper(editor_, mapKeeper_, std::move(noteDialogs), this);
    help_ = new LineHelp(editor_, mapKeeper_, notes_, this);
    completion_ = new InstructionCompletion(editor_, mapKeeper_, notes_, this);
    navigation_ = new EditorNavigation(this, editor_, mapKeeper_, notes_, messageList_);
    panels_ = new SidePanels(this, editor_, mapKeeper_, notes_);
    changes_ = new ChangesPanel(this, panels_, editor_, notes_, platform_);
    // The jump requests of the changes panel, pixel view, live checks and side panels all go to
    // the navigation's JumpTo overload taking a line.
    connect(changes_, &ChangesPanel::jumpWanted, navigation_, qOverload<std::size_t>(&EditorNavigation::JumpTo));
    pixelView_ = new PixelViewPanel(this, panels_, editor_, mapKeeper_, notes_, platform_);
    header_ = new HeaderPanel(this, panels_, editor_, mapKeeper_, platform_);
    finder_ = new InstructionFinder(this, editor_, messageList_, platform_);
    connect(finder_, &InstructionFinder::searched, panels_, &SidePanels::ShowChartFilter);
    connect(pixelView_, &PixelViewPanel::jumpWanted, navigation_, qOverload<std::size_t>(&EditorNavigation::JumpTo));
    // A game changed in the pixel view redraws the previews the same way an import does.
    connect(pixelView_, &PixelViewPanel::gameChanged, this, [this](ByteView game) { RedrawPreviews(game); });
    connect(checks_, &LiveChecks::jumpWanted, navigation_, qOverload<std::size_t>(&EditorNavigation::JumpTo));
    connect(panels_, &SidePanels::jumpWanted, navigation_, qOverload<std::size_t>(&EditorNavigation::JumpTo));
    connect(navigation_, &EditorNavigation::layoutChanged, this, &MainWindow::LayoutControls);
    connect(panels_, &SidePanels::layoutChanged, this, &MainWindow::LayoutControls);

    // The context menu runs the same actions as the shortcuts in CreateEditorShortcuts. Plain text
    // and paper go through the window so that the choice is saved in the settings.
    EditorMenuCommands commands;
    commands.help = [this] { help_->ShowHelpAtCaret(); };
    commands.followBranch = [this] { navigation_->FollowBranch(); };
    commands.references = [this] { navigation_->ListReferences(); };
    commands.goTo = [this] { navigation_->ShowGoTo(); };
    commands.chart = [this] { panels_->ToggleChart(); };
    commands.regions = [this] { panels_->ToggleRegions(); };
    commands.comment = [this] { notes_->EditComment(); };
    commands.name = [this] { notes_->EditName(); };
    commands.notes = [this] { panels_->ToggleNotes(); };
    commands.changes = [this] { changes_->Toggle(); };
    commands.pictureView = [this] { pixelView_->OpenAtCaret(); };
    commands.header = [this] { header_->Toggle(); };
    commands.findInstructions = [this] { finder_->Ask(); };
    commands.setPlainText = [this](bool plain) { SetPlainText(plain); };
    commands.setDarkPaper = [this](bool dark) { SetPaper(dark ? PaperKind::Dark : PaperKind::Yellow); };
    commands.extend = [this](QMenu* menu) { listingCommands_->AddEditorActions(menu); };
    InstallEditorContextMenu(editor_, lexer_, std::move(commands));
}

void MainWindow::CreateControls() {
    QWidget* previous = nullptr;
    // One control per table row, in table order; rows with tabStop are chained into the tab order
    // in that same order.
    for (const ControlRow& row : ControlTable()) {
        QWidget* control = nullptr;
        const QString text = Latin1(row.text);
        switch (row.kind) {
            case ControlKind::LineField:
                // Any line field other than the search field becomes focusSink_, recognised by its
                // focus event in eventFilter.
                if (row.id == kSearchFieldId) {
                    searchField_ = new SearchField(this);
                    control = searchField_;
                    connect(searchField_, &SearchField::focusReceived, this,
                            [this] { OnCommand(kSearchFieldId, kNotifySetFocus); });
                    connect(searchField_, &QLineEdit::textChanged, this,
                            [this] { OnCommand(kSearchFieldId, kNotifyUpdate); });
                    // Caret and selection changes schedule a tick, so the labels follow mouse and
                    // programmatic moves as well as keys.
                    connect(searchField_, &QLineEdit::cursorPositionChanged, this, [this] { ScheduleTick(); });
                    connect(searchField_, &QLineEdit::selectionChanged, this, [this] { ScheduleTick(); });
                } else {
                    focusSink_ = new QLineEdit(text, this);
                    control = focusSink_;
                }
                break;
            case ControlKind::MultiLineField:
                editor_ = new SourceEditor(this);
                editor_->ApplyFont(font());
                control = editor_;
                connect(editor_, &SourceEditor::focusReceived, this,
                        [this] { OnCommand(kSourceEditorId, kNotifySetFocus); });
                connect(editor_, &SourceEditor::textChanged, this,
                        [this] { OnCommand(kSourceEditorId, kNotifyUpdate); });
                connect(editor_, &SourceEditor::cursorPositionChanged, this, [this] { ScheduleTick(); });
                connect(editor_, &SourceEditor::selectionChanged, this, [this] { ScheduleTick(); });
                break;
            case ControlKind::PushButton: {
                auto* button = new QPushButton(text, this);
                button->setAutoDefault(false);
                const int id = row.id;
                connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id, kNotifyClicked); });
                control = button;
                break;
            }
            case ControlKind::StaticText: {
                auto* label = new QLabel(text, this);
                label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                (row.id == kLineLabelId ? lineLabel_ : columnLabel_) = label;
                control = label;
                break;
            }
            case ControlKind::List:
                messageList_ = new MessageList(this);
                control = messageList_;
                connect(messageList_, &MessageList::entryDoubleClicked, this, [this] {
                    JumpToListedLine();
                    OnCommand(kMessageListId, kNotifyDoubleClicked);
                });
                break;
        }
        control->setObjectName(QString::number(row.id));
        control->setProperty("id", row.id);
        control->setProperty("controlName", Latin1(row.name));
        const PixelRect r = MapDialogRect(row.rect, units_);
        control->setGeometry(r.x, r.y, r.width, r.height);
        control->setFocusPolicy(row.tabStop ? Qt::StrongFocus : Qt::NoFocus);
        if (row.tabStop) {
            if (previous) QWidget::setTabOrder(previous, control);
            previous = control;
        }
        // Control() looks here first and falls back to the previews for ids not found.
        controls_[row.id] = control;
    }
    // Controls stack as on the platform the layout comes from: the first
    // created lies on top. The editor's lower edge thus covers the top of the
    // message list, whose entries start below that edge so that none is hidden.
    for (auto it = ControlTable().rbegin(); it != ControlTable().rend(); ++it) controls_[it->id]->raise();
    const PixelRect editorRect = MapDialogRect(FindControlSpec(kSourceEditorId)->rect, units_);
    const PixelRect listRect = MapDialogRect(FindControlSpec(kMessageListId)->rect, units_);
    // Example: an editor whose lower edge is at 300 px and a list whose top is at 290 px give an
    // inset of 10 px.
    const int overlap = editorRect.y + editorRect.height - listRect.y;
    if (overlap > 0) messageList_->SetTopInset(overlap);
}

void MainWindow::LayoutControls() {
    for (const ControlRow& row : ControlTable()) {
        // Each row's rect is recomputed from its table entry for the current client size.
        const PixelRect r = ControlRectForClientSize(row, units_, width(), height());
        controls_[row.id]->setGeometry(r.x, r.y, r.width, r.height);
    }
    // Until CreateEditorParts has run there are no panels, and only the table geometry applies.
    if (!panels_) return;
    // The side panel takes the editor's right part; the go-to field lies over what is left.
    const QRect area = panels_->PlaceBeside(editor_->geometry());
    editor_->setGeometry(area);
    navigation_->PlaceGoToBar(area);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize can arrive while controls are still being built; until editor_ exists there is
    // nothing to lay out.
    if (editor_) LayoutControls();
}

// Ctrl keys only: the key rules act on unprefixed keys and never see these.
void MainWindow::CreateShortcuts() {
    struct ButtonShortcut {
        int id;
        QKeySequence keys;
    };
    // Each button key runs the same OnCommand as a click. Its keys are added to the button's
    // tooltip in the platform's native key text, for example the Save button's text followed by "
    // (Ctrl+S)".
    const ButtonShortcut shortcuts[] = {{kLoadButtonId, QKeySequence(Qt::CTRL | Qt::Key_O)},
                                        {kSaveButtonId, QKeySequence(Qt::CTRL | Qt::Key_S)},
                                        {kCompileButtonId, QKeySequence(Qt::CTRL | Qt::Key_B)},
                                        {kQuitButtonId, QKeySequence(Qt::CTRL | Qt::Key_Q)}};
    for (const ButtonShortcut& shortcut : shortcuts) {
        auto* action = new QShortcut(shortcut.keys, this);
        action->setContext(Qt::WindowShortcut);
        const int id = shortcut.id;
        connect(action, &QShortcut::activated, this, [this, id] { OnCommand(id, kNotifyClicked); });
        auto* button = static_cast<QPushButton*>(controls_[id]);
        button->setToolTip(button->text() + QStringLiteral(" (") + shortcut.keys.toString(QKeySequence::NativeText) +
                           u')');
    }
    const QKeySequence findKeys(Qt::CTRL | Qt::Key_F);
    auto* find = new QShortcut(findKeys, this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        searchField_->setFocus(Qt::ShortcutFocusReason);
        searchField_->selectAll();
    });
    const QString findText = findKeys.toString(QKeySequence::NativeText);
    searchField_->setToolTip(QStringLiteral("Search words (") + findText + u')');
    controls_[kSearchButtonId]->setToolTip(QStringLiteral("Search Keywords (") + findText +
                                           QStringLiteral(" goes to the search field)"));
    controls_[kCommandListButtonId]->setToolTip(QStringLiteral("Every legal instruction text"));
    // The files opened last: a menu on the Load button, by a right-click or Ctrl+Shift+O.
    QWidget* load = controls_[kLoadButtonId];
    // Replaces the tooltip set in the loop above with one that also names the recent-files keys.
    load->setToolTip(QStringLiteral("Load RKP/Src (Ctrl+O; recent files: Ctrl+Shift+O or a right-click)"));
    load->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(load, &QWidget::customContextMenuRequested, this,
            [this, load](const QPoint& at) { ShowRecentFiles(load->mapToGlobal(at)); });
    CreateEditorShortcuts();
}

// The editor parts' keys use Ctrl, Alt or a function key other than F12: the
// key rules never act on them.
void MainWindow::CreateEditorShortcuts() {
    struct EditorShortcut {
        QKeySequence keys;
        std::function<void()> act;
    };
    // Window shortcuts fire whichever control of the window has focus.
    const EditorShortcut shortcuts[] = {
        {QKeySequence(Qt::Key_F1), [this] { help_->ShowHelpAtCaret(); }},
        {QKeySequence(Qt::Key_F2), [this] { navigation_->FollowBranch(); }},
        {QKeySequence(Qt::ALT | Qt::Key_Left), [this] { navigation_->Back(); }},
        {QKeySequence(Qt::ALT | Qt::Key_Right), [this] { navigation_->Forward(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_G), [this] { navigation_->ShowGoTo(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_I), [this] { panels_->ToggleChart(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_R), [this] { panels_->ToggleRegions(); }},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U), [this] { navigation_->ListReferences(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Space), [this] { completion_->Complete(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Semicolon), [this] { notes_->EditComment(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_N), [this] { notes_->EditName(); }},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), [this] { panels_->ToggleNotes(); }},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), [this] { changes_->Toggle(); }},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), [this] { pixelView_->Toggle(); }},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H), [this] { header_->Toggle(); }},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), [this] { finder_->Ask(); }},
        {QKeySequence(Qt::Key_F3), [this] { StepListedLines(true); }},
        {QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { StepListedLines(false); }},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O),
         [this] {
             QWidget* load = Control(kLoadButtonId);
             // The menu drops from the Load button's lower-left corner.
             ShowRecentFiles(load->mapToGlobal(QPoint(0, load->height())));
         }},
        {QKeySequence(Qt::Key_F8), [this] { checks_->NextError(true); }},
        {QKeySequence(Qt::SHIFT | Qt::Key_F8), [this] { checks_->NextError(false); }},
    };
    for (const EditorShortcut& shortcut : shortcuts) {
        auto* key = new QShortcut(shortcut.keys, this);
        key->setContext(Qt::WindowShortcut);
        connect(key, &QShortcut::activated, this, shortcut.act);
    }
}

// ---- Changes and captions -----------------------------------------------------

void MainWindow::SetCaption(const QString& caption) {
    caption_ = caption;
    // When the constructor sets the first caption, editor_ is still null, and the title is shown
    // as unchanged.
    ShowChangedState(editor_ && editor_->IsChanged());
}

void MainWindow::ShowChangedState(bool changed) {
    // Qt's marker replaces "[*]" while the window is modified and drops it otherwise.
    setWindowTitle(changed ? caption_ + QStringLiteral(" [*]") : caption_);
    setWindowModified(changed);
}

bool MainWindow::MayDiscardChanges() {
    // An unchanged text may always go. With no yes/no prompt available, a changed text is kept.
    if (!editor_->IsChanged()) return true;
    if (!platform_.askYesNo) return false;
    return platform_.askYesNo(Latin1(kDiscardChangesQuestion), Latin1(kProgramCaption));
}

QWidget* MainWindow::Control(int id) const {
    if (const auto it = controls_.find(id); it != controls_.end()) return it->second;
    // Ids outside the control table are looked up among the previews; an unknown id gives null.
    return Preview(id);
}

PreviewPicture* MainWindow::Preview(int id) const {
    const auto it = previews_.find(id);
    return it == previews_.end() ? nullptr : it->second;
}

void MainWindow::Start() {
    // The key rules' state goes back to its defaults and the caret into the editor.
    editing_ = EditorState{};
    shell_.FocusFieldId = TextFieldId::SourceEditor;
    RefreshCaret();
    editor_->setFocus(Qt::OtherFocusReason);
}

// ---- The key filter ------------------------------------------------------

const CaretFieldAccess& MainWindow::CaretField() const {
    // The key rules act on whichever text field holds the focus: the search field or the editor.
    return shell_.FocusFieldId == TextFieldId::SearchField ? searchAccess_ : editorAccess_;
}

void MainWindow::ShowLabels(std::int64_t line, std::int64_t column) {
    lineLabel_->setText(Latin1(LineLabelText(line)));
    columnLabel_->setText(Latin1(ColumnLabelText(column)));
}

void MainWindow::FinishMessage(const KeyCode& key) {
    // AfterMessage compares the rules' state with the field's snapshot. It may give a caret
    // position to restore, and it reports new label values only when they changed.
    const CaretReport report = AfterMessage(editing_, key, CaretField().snapshot());
    if (report.moveCaretTo) CaretField().placeCaret(*report.moveCaretTo);
    if (report.labelsChanged) ShowLabels(report.line, report.column);
}

// Every event is followed by the next one; this stands for it when the user
// does nothing more, so that the display catches up with the caret.
void MainWindow::ScheduleTick() {
    // Events arriving before the event loop comes round give a single tick.
    if (tickPending_) return;
    tickPending_ = true;
    // A zero-delay timer runs after the pending events. The key code is cleared because the tick
    // stands for no key.
    QTimer::singleShot(0, this, [this] {
        tickPending_ = false;
        shell_.KeyCode = {};
        FinishMessage({});
    });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The window's filter sees every event of the program, the sink's focus included.
    if (watched == focusSink_ && event->type() == QEvent::FocusIn) {
        OnCommand(kFocusSinkId, kNotifySetFocus);
        // False lets the focus reach the sink as usual after the command has run.
        return false;
    }
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // A PNG dropped on a preview is its picture, taken by the preview itself.
        if (ListingCommands::IsPictureDrop(watched, event)) return false;
        // Drags at any widget of this window may open a file; drags elsewhere pass on.
        if (widget && widget->window() == this) return DropOpensFile(event);
        return false;
    }
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel: break;
        default: return false;
    }
    // Only events from the window system reach the key rules; events the program sends itself pass
    // untouched.
    if (!event->spontaneous()) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this) return false;
    if (event->type() == QEvent::KeyPress) {
        // A key goes to the window's focused control and, when ignored there,
        // climbs to its parents: take it once, at the control.
        QWidget* target = focusWidget() ? focusWidget() : this;
        if (widget != target) return false;
        return FilterKeyPress(widget, static_cast<QKeyEvent*>(event));
    }
    // Mouse, wheel and key-release events carry no key code. The state is finished as after an
    // empty message, and a tick catches up afterwards.
    shell_.KeyCode = {};
    FinishMessage({});
    ScheduleTick();
    return false;
}

bool MainWindow::FilterKeyPress(QWidget* widget, QKeyEvent* key) {
    // Keys of the editor parts' own fields and of the open list of choices.
    if (navigation_->OwnsKey(widget) || panels_->OwnsKey(widget) || changes_->OwnsKey(widget) ||
        pixelView_->OwnsKey(widget) || header_->OwnsKey(widget) || completion_->OwnsKey(widget, key))
        return false;
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    const KeyCode keyCode = KeyCodeOf(key);
    // Stored for the tick. A key's effects are finished here and again when the tick runs.
    shell_.KeyCode = keyCode;
    ScheduleTick();

    // Escape runs the cancel command and is consumed, whatever field has the focus.
    if (key->key() == Qt::Key_Escape) {
        FinishMessage(keyCode);
        OnCommand(kCancelId, kNotifyClicked);
        return true;
    }
    // OnKeyDown decides from the key rules whether the caret shape changes, whether blanks go in
    // and whether the key is swallowed.
    const KeyDownEffects effects = OnKeyDown(editing_, keyCode);
    if (effects.refreshCaret) RefreshCaret();
    FinishMessage(keyCode);
    const CaretFieldAccess& field = CaretField();
    if (effects.insertBlanks) {
        // The blanks go to the focused field and never overwrite.
        if (widget == editor_) editorAccess_.insertBlanks(kTabBlanks);
        else if (widget == searchField_) searchAccess_.insertBlanks(kTabBlanks);
        FinishMessage({});
    }
    // Ctrl+Tab moves focus forward; Shift+Tab, reported as Backtab, and Ctrl+Shift+Tab move
    // backward.
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (ctrl || shift)) {
        focusNextPrevChild(!shift);
        return true;
    }
    // A key at the window itself restores the saved caret width.
    if (widget == this) editing_.CaretWidth = editing_.SavedCaretWidth;
    // A typed character may overwrite. OnCharacter can return a range starting at the selection
    // end, which is selected so that the character replaces it.
    if (!effects.swallow && TypesCharacter(key) && widget == field.widget) {
        if (const std::optional<Range> overwrite = OnCharacter(editing_, field.snapshot().selectionEnd))
            field.selectRange(overwrite->start, overwrite->end);
        FinishMessage({});
    }
    // Keys not swallowed go on to the widget's own handling.
    return effects.swallow;
}

void MainWindow::RefreshCaret() { CaretField().showCaretShape(editing_.CaretWidth); }

// ---- Commands --------------------------------------------------------------

void MainWindow::OnCommand(int id, Notification notification) {
    // HandleCommand updates the shell state and returns actions in order, and each is carried out
    // here.
    for (const ShellAction action : HandleCommand(shell_, id, notification)) {
        switch (action) {
            case ShellAction::RefreshSourceText: break;  // the source text is read from the editor's own buffer
            case ShellAction::TakeFocus: TakeFocus(); break;
            case ShellAction::Open: OpenCommand(); break;
            case ShellAction::Save: SaveSource(); break;
            case ShellAction::Compile: CompileSource(); break;
            case ShellAction::Quit:
                // A Quit while the window is already closing does nothing, so close is not entered
                // twice.
                if (closing_) break;
                if (MayDiscardChanges()) {
                    // Set so that closeEvent does not ask a second time.
                    discardConfirmed_ = true;
                    close();
                } else {
                    // Back to the editor as it was: text, caret, selection and mode.
                    shell_.QuitRequested = false;
                    CommonEnding();
                }
                break;
            case ShellAction::Search: SearchKeywords(); break;
            case ShellAction::CommandList: ShowCommandList(); break;
            case ShellAction::CommonEnding: CommonEnding(); break;
        }
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The close box is the cancel command; a changed text is not thrown away unasked.
    if (!discardConfirmed_ && !MayDiscardChanges()) {
        event->ignore();
        shell_.QuitRequested = false;
        CommonEnding();
        return;
    }
    closing_ = true;
    // The client size is stored and written with the other settings.
    settings_.size = size();
    SaveSettings();
    // When closing did not come from Quit, for example from the close box, the cancel command
    // updates the shell state; its actions are not carried out.
    if (!shell_.QuitRequested) HandleCommand(shell_, kCancelId, kNotifyClicked);
    event->accept();
}

void MainWindow::TakeFocus() {
    RefreshCaret();
    QWidget* field = CaretField().widget;
    // Focus is set only when the field does not already hold it.
    if (focusWidget() != field || !field->hasFocus()) field->setFocus(Qt::OtherFocusReason);
}

void MainWindow::CommonEnding() {
    RefreshCaret();
    editor_->setFocus(Qt::OtherFocusReason);
    FinishMessage({});
}

QString MainWindow::PathFromDialog(const QString& chosen) {
    // The platform's dialog makes the chosen file's folder the current
    // directory; the compile command writes its output there.
    const std::string folder = FolderOfPath(chosen.toStdString());
    if (!folder.empty()) QDir::setCurrent(QString::fromStdString(folder));
    // The folder becomes the initial folder of the next dialog. For a path with no folder it is
    // empty, and the current directory stays as it was.
    return QString::fromStdString(folder);
}

void MainWindow::OpenCommand() {
    if (!MayDiscardChanges()) return;
    // The first open starts in StartFolder's folder; later ones start in the last opened file's
    // folder.
    if (loadDirectory_.isEmpty()) loadDirectory_ = QString::fromStdString(StartFolder({}));
    chosenFileName_ = Latin1(kOpenInitialName);
    FileDialogRequest request;
    request.kind = FileDialogKind::Open;
    request.fileName = chosenFileName_;
    request.initialFolder = loadDirectory_;
    request.filter = Latin1(kOpenFilter);
    request.defaultExtension = Latin1(kDefaultExtension);
    // A cancelled dialog leaves the text and file as they were.
    if (!platform_.showFileDialog(this, request)) return;
    OpenFile(request.fileName);
}

void MainWindow::OpenFile(const QString& path) {
    chosenFileName_ = path;
    loadDirectory_ = PathFromDialog(chosenFileName_);
    SetCaption(Latin1(kProgramCaption) + QStringLiteral(" - ") + chosenFileName_);

    // iconBegin in the observer sets this during the read, so afterwards it tells whether this
    // game had an icon.
    iconSeen_ = false;
    const ListingObserver observer = PreviewObserver();
    OpenedFile opened = OpenForEditor(FilePath(chosenFileName_), &observer);
    switch (opened.status) {
        // A missing or unreadable file leaves the editor text and opened_ as they were, though the
        // caption already names the new file.
        case OpenStatus::Missing: platform_.showMessageBox(Latin1(kMissingFileText), Latin1(kMissingFileTitle)); return;
        case OpenStatus::Unreadable:
            platform_.showMessageBox(QString::fromLocal8Bit(opened.error), Latin1(kFailureTitle));
            return;
        case OpenStatus::Game:
            // A game without an icon shows none, not the icon of the game before.
            if (PreviewPicture* icon = Preview(kIconPreviewId); icon && !iconSeen_) icon->hide();
            break;
        case OpenStatus::Text: break;
    }
    editor_->SetSourceText(opened.text);
    // Only an open that brought a text in replaces what the window keeps of the last one.
    opened_ = {FilePath(chosenFileName_), opened.status == OpenStatus::Game ? DocumentKind::Game : DocumentKind::Text,
               std::move(opened.game)};
    // The recent list gets the file as a normalised absolute path and is written at once.
    RememberRecentFile(settings_.recentFiles, std::filesystem::absolute(opened_.path).lexically_normal().string());
    SaveSettings();
    const QString notesReport = notes_->OpenBeside(opened_.path.string(), opened_.game);
    // After the notes: a listing's base game is named in them.
    pixelView_->SetDocumentPath(opened_.path.string());
    if (opened_.kind == DocumentKind::Game) changes_->OpenedGame(opened_.game, opened_.path.string());
    else changes_->OpenedText(opened_.path.string());
    if (!notesReport.isEmpty()) platform_.showMessageBox(notesReport, QString::fromLatin1(kNotesTitle));
}

void MainWindow::SaveSource() {
    if (saveDirectory_.isEmpty()) saveDirectory_ = QString::fromStdString(StartFolder({}));
    chosenFileName_ = Latin1(kSaveInitialName);
    FileDialogRequest request;
    request.kind = FileDialogKind::Save;
    request.fileName = chosenFileName_;
    request.initialFolder = saveDirectory_;
    request.filter = Latin1(kSaveFilter);
    request.defaultExtension = Latin1(kDefaultExtension);
    if (!platform_.showFileDialog(this, request)) return;
    chosenFileName_ = request.fileName;
    saveDirectory_ = PathFromDialog(chosenFileName_);
    std::string error;
    const std::filesystem::path path = FilePath(chosenFileName_);
    // Unlike a silent failure, the user learns that the text is not on disk.
    if (!SaveSourceText(path, editor_->SourceText(), &error)) {
        platform_.showMessageBox(chosenFileName_ + QStringLiteral(": ") + QString::fromLocal8Bit(error),
                                 Latin1(kFailureTitle));
        return;
    }
    // The notes beside a listing describe the game it compiles to.
    const Bytes image = notes_->HasNotesToWrite() ? tessaly::CompileSource(editor_->SourceText()).image : Bytes();
    // The changes panel and the pixel view take the new path before the notes are written beside
    // it.
    changes_->SavedAs(path.string());
    pixelView_->SetDocumentPath(path.string());
    if (!notes_->SaveBeside(path.string(), path.filename().string(), image, &error,
                            changes_->BaseRecordFor(path.string()))) {
        platform_.showMessageBox(QString::fromLocal8Bit(error), Latin1(kFailureTitle));
        return;  // the notes are not on disk: the text still counts as changed
    }
    // Only a text and its notes both on disk mark the editor saved.
    editor_->MarkSaved();
}

void MainWindow::CompileSource() {
    const std::filesystem::path output = CompileOutputPath();
    const std::vector<std::string> messages = CompileAndWrite(editor_->SourceText(), output.string());
    messageList_->SetRows(CompileRows(messages));
    // Success is recognised by the success message among the compiler's messages.
    const bool compiled = std::find(messages.begin(), messages.end(), kCompileSuccessMessage) != messages.end();
    // Below the success message, which stays as it is: what the result changes in its base.
    if (compiled) messageList_->Add(changes_->CompileEntry());
    if (compiled && notes_->HasNotesToWrite()) {
        // The notes of the game just written, at the addresses as compiled.
        int errorNumber = 0;
        std::string error;
        const auto game = ReadWholeFile(output.string(), errorNumber);
        // A failed read of the written game is reported with the system's error text for its
        // errno.
        if (!game) error = output.string() + ": " + std::strerror(errorNumber);
        else notes_->SaveBeside(output.string(), output.filename().string(), game->view(), &error);
        if (!error.empty()) platform_.showMessageBox(QString::fromLocal8Bit(error), Latin1(kFailureTitle));
    }
    // Where the game went, for the success entry's tooltip.
    messageList_->SetToolTip(std::string(kCompileSuccessMessage),
                             QFileInfo(QString::fromStdString(output.string())).absoluteFilePath());
    // The compile marks are rebuilt from the rows just set.
    checks_->ShowCompileErrors();
}

void MainWindow::SearchKeywords() {
    // Text that cannot be put into the code page is searched as an empty query.
    const std::string query = ToCodePage(searchField_->text()).value_or(std::string());
    const std::string_view words(query);
    if (IsBlankQuery(words)) return;
    messageList_->SetRows(SearchKeywordRows(words, editor_->SourceText()));
    RefreshCaret();
    editor_->setFocus(Qt::OtherFocusReason);
    FinishMessage({});
}

void MainWindow::ShowCommandList() {
    if (!MayDiscardChanges()) return;
    editor_->SetSourceText(CommandListText(Opcodes()));
    // The command list is no file: opened_, the notes, the changes panel and the pixel view's path
    // are all reset.
    opened_ = {};
    notes_->Clear();
    changes_->OpenedNothing();
    pixelView_->SetDocumentPath({});
}

void MainWindow::StepListedLines(bool forward) {
    const int count = messageList_->Count();
    int row = messageList_->currentIndex().isValid() ? messageList_->currentIndex().row() : (forward ? -1 : count);
    for (row += forward ? 1 : -1; row >= 0 && row < count; row += forward ? 1 : -1) {
        if (messageList_->LineNumber(row) == 0) continue;
        messageList_->SelectRow(row);
        JumpToListedLine();
        return;
    }
}

void MainWindow::JumpToListedLine() {
    // The caret's place before the jump is noted with the navigation before the caret moves.
    navigation_->NoteJumpFrom();
    const std::uint64_t position = LineStartPosition(editor_->SourceText(), messageList_->SelectedLineNumber());
    shell_.FocusFieldId = TextFieldId::SourceEditor;
    editor_->setFocus(Qt::OtherFocusReason);
    // Line positions beyond INT64_MAX are clamped for the editor's signed positions.
    editor_->PlaceCaret(position > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX
                                                                         : static_cast<std::int64_t>(position));
    editor_->ScrollCaretIntoView();
    RefreshCaret();
    editor_->setFocus(Qt::OtherFocusReason);
    // The display follows the jump: the line and column reached are shown.
    const FieldSnapshot field = editor_->Snapshot();
    // The rules' last caret position and the labels are set here directly. Labels are one-based:
    // column = selection end − line start + 1.
    editing_.LastCaretPos = field.selectionEnd;
    ShowLabels(field.startLine + 1, field.selectionEnd - field.caretLineStart + 1);
}

// ---- Settings ---------------------------------------------------------------

void MainWindow::LoadSettings() {
    const SettingsReading reading = ReadWindowSettings(platform_.settingsFile);
    settings_ = reading.settings;
    // After an unreadable settings file, SaveSettings writes nothing, so that file is never
    // overwritten.
    settingsWritable_ = !reading.unreadable;
    if (!reading.note.isEmpty()) messageList_->Add(Utf8ToCodePage(reading.note.toStdString()));
    lexer_->SetPlainBlack(settings_.plainBlack);
    SetPaper(settings_.paper);
    if (settings_.size.isValid()) {
        // The stored size is at least the minimum and, with a known area, at most the area less
        // the frame allowance.
        QSize wanted = settings_.size.expandedTo(minimumSize());
        if (!platform_.availableArea.isEmpty())
            wanted = wanted.boundedTo(QSize(platform_.availableArea.width() - kFrameAllowanceWidth,
                                            platform_.availableArea.height() - kFrameAllowanceHeight));
        resize(wanted);
    }
}

void MainWindow::SaveSettings() {
    if (!settingsWritable_) return;
    WriteWindowSettings(platform_.settingsFile, settings_);
}

void MainWindow::SetPlainText(bool plain) {
    lexer_->SetPlainBlack(plain);
    settings_.plainBlack = plain;
    SaveSettings();
}

void MainWindow::SetPaper(PaperKind paper) {
    lexer_->SetPaper(paper);
    editor_->ApplyPaper(ColoursOf(paper));
    // The lexer and the editor are recoloured every time; settings are written only when the paper
    // actually changes.
    if (settings_.paper == paper) return;
    settings_.paper = paper;
    SaveSettings();
}

void MainWindow::ShowRecentFiles(const QPoint& global) {
    auto* menu = new QMenu(this);
    menu->setTitle(QStringLiteral("Recent files"));
    // An empty list shows one disabled entry, so the menu is not blank.
    if (settings_.recentFiles.empty()) menu->addAction(QStringLiteral("No recent files"))->setEnabled(false);
    for (std::size_t i = 0; i < settings_.recentFiles.size(); ++i) {
        const std::string path = settings_.recentFiles[i];
        // Each entry captures its path by value, so the action stays valid whatever happens to the
        // list afterwards.
        menu->addAction(QString::fromStdString(RecentFileMenuText(i, path)), this,
                        [this, path] { OpenRecentFile(path); });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(global);
    // The first entry starts highlighted for the keyboard; the menu deletes itself once closed.
    if (!menu->actions().isEmpty()) menu->setActiveAction(menu->actions().first());
}

void MainWindow::OpenRecentFile(const std::string& path) {
    std::error_code ec;
    // The error-code overload keeps a failing check from throwing. A vanished file is taken off
    // the list and the list saved before the user is told, and the current text is not asked
    // about.
    if (!std::filesystem::exists(path, ec)) {
        ForgetRecentFile(settings_.recentFiles, path);
        SaveSettings();
        platform_.showMessageBox(
            QStringLiteral("%1 is gone; it is taken off the recent files.").arg(QString::fromStdString(path)),
            Latin1(kMissingFileTitle));
        return;
    }
    if (!MayDiscardChanges()) return;
    OpenFile(QString::fromStdString(path));
    CommonEnding();
}

// A file dropped anywhere on the window opens as if chosen in the open
// dialog; the editor would otherwise paste its name as text.
bool MainWindow::DropOpensFile(QEvent* event) {
    auto* drop = static_cast<QDropEvent*>(event);
    const QString path = DraggedFile(drop->mimeData());
    // Anything but a single local file is left to the widget under the drag.
    if (path.isEmpty()) return false;
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    // DragEnter and DragMove only accept. The file opens on Drop, after the discard question, and
    // a refused discard still consumes the drop.
    if (event->type() != QEvent::Drop) return true;
    if (!MayDiscardChanges()) return true;
    OpenFile(path);
    CommonEnding();
    return true;
}

// ---- Previews ----------------------------------------------------------------

Rgb MainWindow::Background() const {
    // The window's palette colour, so the picture backgrounds match the window.
    const QColor c = palette().color(QPalette::Window);
    return {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
            static_cast<std::uint8_t>(c.blue())};
}

PreviewPicture* MainWindow::EnsurePreview(int id, DialogRect rect) {
    // Later listings reuse the controls of the first.
    if (PreviewPicture* existing = Preview(id)) return existing;
    auto* picture = new PreviewPicture(this);
    picture->setObjectName(QString::number(id));
    picture->setProperty("id", id);
    const PixelRect r = MapDialogRect(rect, units_);
    picture->setGeometry(r.x, r.y, r.width, r.height);
    previews_[id] = picture;
    // Slot 0 is the icon. Screen previews count from 1: kFirstScreenPreviewId gives slot 1, the
    // next id slot 2.
    const PictureSlot slot{id == kIconPreviewId ? 0 : id - kFirstScreenPreviewId + 1};
    // A screen reader names the picture as every output names its bytes.
    picture->setAccessibleName(QString::fromStdString(
        slot.screen == 0 ? RegionName(RegionKind::Icon) : RegionName(RegionKind::ScreenImage, slot.screen)));
    listingCommands_->AttachPreview(picture, slot);
    return picture;
}

// After an import: the previews as a listing of game would draw them.
void MainWindow::RedrawPreviews(ByteView game) { FeedPreviews(game, PreviewObserver()); }

ListingObserver MainWindow::PreviewObserver() {
    ListingObserver observer;
    observer.iconBegin = [this] {
        // Tells OpenFile, after the read, that this game had an icon.
        iconSeen_ = true;
        EnsurePreview(kIconPreviewId, kIconPreviewRect);
        // Each icon starts on a fresh canvas of the window colour; rows are drawn into it as they
        // arrive, and iconEnd shows it.
        iconCanvas_ = ClearedPicture(kIconWorldWidth, kIconWorldHeight, Background());
    };
    observer.iconRow = [this](int row, ByteView bytes) { DrawIconRow(iconCanvas_, row, bytes, Background()); };
    observer.iconEnd = [this] {
        PreviewPicture* icon = EnsurePreview(kIconPreviewId, kIconPreviewRect);
        icon->ShowPicture(iconCanvas_);
        icon->show();
    };
    observer.screens = [this](ByteView file, std::uint16_t width, std::uint16_t height, std::uint32_t first) {
        const Rgb background = Background();
        // Every screen preview, 1 to kScreenImageCount, is created if needed and redrawn from the
        // same file each time.
        for (int i = 1; i <= kScreenImageCount; ++i) {
            PreviewPicture* screen = EnsurePreview(kFirstScreenPreviewId + i - 1, ScreenPreviewRect(i));
            screen->ShowPicture(ScreenPreview(file, width, height, first, i, background));
            screen->show();
        }
    };
    return observer;
}

}  // namespace tessaly
