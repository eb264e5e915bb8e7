/*
 * Carries the go-to bar, the jump history, branch following and the reference list for the source
 * editor. The bar is built hidden in the constructor, shown by ShowGoTo, placed by PlaceGoToBar,
 * and hidden again on a successful query, on Escape or when focus leaves it. Every jump goes
 * through JumpTo, which records the caret's line in history_ first unless told not to. Back and
 * Forward pass false, so walking the history adds no entries. Queries are resolved against the
 * keeper's source map and the notes, and failures show either in the bar's message label or as an
 * editor notice.
 */
#include "shell/widgets/editor_navigation.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "editor/name_lookup.h"
#include "shell/message_rows.h"
#include "shell/widgets/code_page_text.h"
#include "shell/widgets/message_list.h"
#include "shell/widgets/note_keeper.h"
#include "shell/widgets/source_editor.h"
#include "shell/widgets/source_map_keeper.h"

namespace tessaly {

EditorNavigation::EditorNavigation(QWidget* window, SourceEditor* editor, SourceMapKeeper* keeper, NoteKeeper* notes,
                                   MessageList* messages)
    : QObject(window), editor_(editor), keeper_(keeper), notes_(notes), messages_(messages) {
    goToBar_ = new QWidget(window);
    goToBar_->setAutoFillBackground(true);
    auto* goToLayout = new QVBoxLayout(goToBar_);
    goToLayout->setContentsMargins(4, 2, 4, 2);
    goToLayout->setSpacing(2);
    auto* goToRow = new QHBoxLayout;
    goToRow->addWidget(new QLabel(QStringLiteral("Go to:"), goToBar_));
    goToField_ = new QLineEdit(goToBar_);
    goToField_->setObjectName(QStringLiteral("goToField"));
    goToField_->setPlaceholderText(QStringLiteral("12345  =01A0  L:01A0  0x0001A0  a name"));
    goToField_->setToolTip(QString::fromLatin1(kGoToHelp));
    goToRow->addWidget(goToField_, 1);
    goToLayout->addLayout(goToRow);
    goToMessage_ = new QLabel(goToBar_);
    goToMessage_->setStyleSheet(QStringLiteral("color: rgb(180, 0, 0);"));
    goToMessage_->setWordWrap(true);
    goToMessage_->hide();
    goToLayout->addWidget(goToMessage_);
    goToBar_->hide();
    goToField_->installEventFilter(this);
    // Return runs GoTo on the typed text; a failing query leaves the bar open with its message.
    connect(goToField_, &QLineEdit::returnPressed, this, [this] { GoTo(goToField_->text()); });
}

// Lets callers that move the caret by other means put the current line into the history first.
void EditorNavigation::NoteJumpFrom() { RecordJump(history_, editor_->CaretLine()); }

void EditorNavigation::JumpTo(std::size_t line) { JumpTo(line, true); }

void EditorNavigation::JumpTo(std::size_t line, bool record) {
    if (record) RecordJump(history_, editor_->CaretLine());
    editor_->setFocus(Qt::OtherFocusReason);
    editor_->ShowLine(line);
}

void EditorNavigation::ShowGoTo() {
    // An old error message is cleared before showing, which shrinks the bar; layoutChanged lets
    // the window place it again.
    goToMessage_->clear();
    goToMessage_->hide();
    emit layoutChanged();
    goToBar_->show();
    goToBar_->raise();
    goToField_->setFocus(Qt::ShortcutFocusReason);
    goToField_->selectAll();
}

bool EditorNavigation::GoTo(const QString& query) {
    const ListingNotes& notes = notes_->Notes();
    // Text that cannot be converted to the code page is looked up as an empty string.
    const GoToResult result = GoToLineOrName(ToCodePage(query).value_or(std::string()), keeper_->Map(), notes);
    // No line means the message says why; the bar stays open, and layoutChanged is emitted because
    // the shown message makes the bar taller.
    if (!result.line) {
        goToMessage_->setText(FromCodePage(result.message));
        goToMessage_->show();
        emit layoutChanged();
        return false;
    }
    goToBar_->hide();
    JumpTo(*result.line, true);
    return true;
}

void EditorNavigation::FollowBranch() {
    const std::size_t line = editor_->CaretLine();
    const SourceMap& map = keeper_->Map();
    const std::optional<std::size_t> target = tessaly::FollowBranch(map, line);
    if (!target) {
        // The size check guards the index. When the caret's line carries a label reference that
        // leads nowhere, the notice names that label; otherwise, including a caret beyond the map,
        // it says there is no branch.
        editor_->ShowNotice(map.lines.size() > line && map.lines[line].reference
                                ? QStringLiteral("LB:%1 leads to no line")
                                      .arg(QString::fromStdString(LabelKeyName(map.lines[line].reference)))
                                : QStringLiteral("No branch on this line"));
        return;
    }
    JumpTo(*target, true);
}

void EditorNavigation::Back() {
    // The history receives the current caret line and the jump is not recorded, so stepping
    // through the history does not itself add entries.
    if (const std::optional<std::size_t> to = GoBack(history_, editor_->CaretLine())) JumpTo(*to, false);
}

void EditorNavigation::Forward() {
    if (const std::optional<std::size_t> to = GoForward(history_, editor_->CaretLine())) JumpTo(*to, false);
}

void EditorNavigation::ListReferences() {
    const std::size_t line = editor_->CaretLine();
    const ListingNotes& notes = notes_->Notes();
    const LineReferences references = ReferencesTo(keeper_->Map(), notes, line);
    // asked is false when the caret's line defines no label.
    if (!references.asked) {
        editor_->ShowNotice(QStringLiteral("This line defines no label"));
        return;
    }
    // The branches go to the message list as rows; the notice pluralises by count, for example 1
    // gives "1 branch" and 3 gives "3 branches".
    messages_->SetRows(ReferenceRows(editor_->SourceText(), references.branches));
    editor_->ShowNotice(QStringLiteral("%1: reached by %2 branch%3")
                            .arg(FromCodePage(references.target))
                            .arg(references.branches.size())
                            .arg(references.branches.size() == 1 ? QString() : QStringLiteral("es")));
}

// Only the go-to field is claimed, so the window's key rules leave its keys alone.
bool EditorNavigation::OwnsKey(const QWidget* widget) const { return widget == goToField_; }

void EditorNavigation::PlaceGoToBar(const QRect& editorArea) {
    const QSize bar = goToBar_->sizeHint();
    // The width is the larger of half the editor area and the bar's preferred width, capped at the
    // area. With an area of 800 and a hint of 300 the width is 400; with 500 it is 300; with 200
    // it is 200.
    const int barWidth = std::min(editorArea.width(), std::max(bar.width(), editorArea.width() / 2));
    // The word-wrapped message makes the height depend on the width, so the layout's
    // height-for-width is used when it offers one.
    const int barHeight =
        goToBar_->layout()->hasHeightForWidth() ? goToBar_->layout()->totalHeightForWidth(barWidth) : bar.height();
    // QRect::right() is left + width - 1, so right() + 1 - barWidth sets the bar flush with the
    // area's top right corner.
    goToBar_->setGeometry(editorArea.right() + 1 - barWidth, editorArea.y(), barWidth, barHeight);
    goToBar_->raise();
}

bool EditorNavigation::eventFilter(QObject* watched, QEvent* event) {
    if (watched != goToField_) return false;
    // The go-to field is a passing question: it goes when the user turns elsewhere.
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Losing focus to a popup or to another window keeps the bar, so a half-typed query
        // survives; any other focus loss closes it.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) goToBar_->hide();
        return false;
    }
    // Escape hides the bar, hands focus back to the editor and is consumed so it goes no further.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        goToBar_->hide();
        editor_->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

}  // namespace tessaly
