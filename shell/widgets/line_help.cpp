/*
 * Shows a line's help as a tooltip. After 500 ms of dwell the editor reports a hover, and the tip
 * goes 12 pixels below the pointer unless a popup or the choice list is open. F1 goes through
 * ShowHelpAtCaret, which places the tip 4 pixels below the caret's character. ToolTipAt joins the
 * line's problems, notes and facts, and an empty result hides any tip already shown.
 */
#include "shell/widgets/line_help.h"

#include <QApplication>
#include <QToolTip>

#include "editor/hover_facts.h"
#include "shell/widgets/code_page_text.h"
#include "shell/widgets/note_keeper.h"
#include "shell/widgets/source_editor.h"
#include "shell/widgets/source_map_keeper.h"

namespace tessaly {

namespace {

constexpr int kDwellMs = 500;

}  // namespace

LineHelp::LineHelp(SourceEditor* editor, SourceMapKeeper* keeper, NoteKeeper* notes, QObject* parent)
    : QObject(parent), editor_(editor), keeper_(keeper), notes_(notes) {
    editor_->SetHoverDelay(kDwellMs);
    connect(editor_, &SourceEditor::hoverStarted, this, [this](std::int64_t position, const QPoint& global) {
        // Nothing over an open menu or list.
        if (QApplication::activePopupWidget() || editor_->ChoicesShown()) return;
        ShowHelp(position, global + QPoint(0, 12));
    });
    connect(editor_, &SourceEditor::hoverEnded, this, [] { QToolTip::hideText(); });
}

QString LineHelp::ToolTipAt(std::size_t line, std::int64_t position) {
    const ListingNotes& notes = notes_->Notes();
    const SourceMap& map = keeper_->Map();
    // The fault is told where its squiggle is, or when help is asked for by key.
    const bool withProblem = position < 0 || editor_->HasMark(MarkKind::LiveError, position) ||
                             editor_->HasMark(MarkKind::CompileError, position);
    // The context is built anew on each call from the current text and map.
    ListingContext context = MakeListingContext(editor_->SourceText(), map);
    context.notes = &notes;
    const std::string lineText = editor_->LineText(line);
    // The notes are UTF-8, the rest single-byte.
    return (FromCodePage(HelpProblems(context, line, lineText, withProblem)) +
            QString::fromUtf8(NoteFacts(notes, line)) + FromCodePage(HoverFacts(context, line, lineText)))
        .trimmed();
}

void LineHelp::ShowHelp(std::int64_t position, const QPoint& global) {
    // The line is worked out from the character position, so hover and caret share one path.
    const QString tip = ToolTipAt(editor_->LineAt(position), position);
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(global, tip, editor_);
}

void LineHelp::ShowHelpAtCaret() {
    const std::int64_t at = editor_->CaretPosition();
    const QRect caret = editor_->CharacterRect(at);
    ShowHelp(at, caret.bottomLeft() + QPoint(0, 4));
}

}  // namespace tessaly
