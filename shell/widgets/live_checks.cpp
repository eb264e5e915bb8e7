/*
 * Keeps three kinds of fault marks in the editor up to date. Each batch read by the source map
 * keeper rechecks only the lines the batch names and restarts a single-shot timer. When the timer
 * fires, the undefined-label marks are rebuilt over the whole map. ShowCompileErrors rebuilds the
 * compile marks from the message list's rows and stores each marker's row line number and text.
 * NextError uses those stored values to find the row of the marker it lands on.
 */
#include "shell/widgets/live_checks.h"

#include <QTimer>

#include "editor/line_marks.h"
#include "shell/widgets/message_list.h"
#include "shell/widgets/source_editor.h"
#include "shell/widgets/source_map_keeper.h"

namespace tessaly {

namespace {

constexpr int kUndefinedPauseMs = 400;

}  // namespace

LiveChecks::LiveChecks(SourceEditor* editor, SourceMapKeeper* keeper, MessageList* messages, QObject* parent)
    : QObject(parent), editor_(editor), keeper_(keeper), messages_(messages) {
    undefinedTimer_ = new QTimer(this);
    undefinedTimer_->setSingleShot(true);
    undefinedTimer_->setInterval(kUndefinedPauseMs);
    connect(undefinedTimer_, &QTimer::timeout, this, &LiveChecks::MarkUndefinedNow);
    connect(keeper_, &SourceMapKeeper::batchRead, this, &LiveChecks::OnBatchRead);
    // The timer is started at once, so text present from the start also gets its undefined-label
    // pass after the first pause.
    undefinedTimer_->start();
}

void LiveChecks::OnBatchRead(const BatchOutcome& outcome) {
    // The whole text went (a new file, the command list): so do the marks of its compile.
    if (outcome.textReplaced) ClearCompileMarks();
    if (outcome.check) CheckLines(*outcome.check);
    // Every batch restarts the pause, so the undefined-label pass runs only once edits stop for
    // kUndefinedPauseMs.
    undefinedTimer_->start();
}

void LiveChecks::CheckLines(LineRange lines) {
    const std::size_t count = editor_->LineCount();
    // Each line is cleared and then marked afresh. Line numbers at or past the editor's line count
    // are skipped, even when the range reaches further.
    for (std::size_t line = lines.first; line <= lines.last && line < count; ++line) {
        editor_->ClearMarks(MarkKind::LiveError, line);
        if (const std::optional<MarkSpan> span = LiveErrorSpan(editor_->LineText(line)))
            editor_->Mark(MarkKind::LiveError, line, *span);
    }
}

void LiveChecks::MarkUndefinedNow() {
    const SourceMap& map = keeper_->Map();
    editor_->ClearMarks(MarkKind::UndefinedLabel);
    // With no undefined label, no line can refer to one; the marks were already cleared above.
    if (UndefinedLabels(map).empty()) return;
    for (std::size_t line = 0; line < map.lines.size(); ++line) {
        // Only lines whose reference is nonzero and that point at an undefined label get marks,
        // one on each branch name in the line's text.
        if (map.lines[line].reference == 0 || !RefersToUndefinedLabel(map, line)) continue;
        for (const MarkSpan& span : BranchNameSpans(editor_->LineText(line)))
            editor_->Mark(MarkKind::UndefinedLabel, line, span);
    }
}

void LiveChecks::ClearCompileMarks() {
    editor_->ClearErrorMarkers();
    editor_->ClearMarks(MarkKind::CompileError);
    compileMarks_.clear();
}

void LiveChecks::ShowCompileErrors() {
    keeper_->Flush();
    ClearCompileMarks();
    const std::size_t lines = editor_->LineCount();
    for (int row = 0; row < messages_->Count(); ++row) {
        const std::uint64_t number = messages_->LineNumber(row);
        if (number == 0 || number > lines) continue;
        const auto line = static_cast<std::size_t>(number - 1);
        compileMarks_.push_back({editor_->AddErrorMarker(line), number, messages_->Entry(row)});
        if (const std::optional<MarkSpan> span = CompileErrorSpan(editor_->LineText(line)))
            editor_->Mark(MarkKind::CompileError, line, *span);
    }
}

void LiveChecks::NextError(bool forward) {
    if (compileMarks_.empty()) {
        editor_->ShowNotice(QStringLiteral("No compile errors marked"));
        return;
    }
    const std::optional<std::size_t> line = editor_->NextErrorMarker(editor_->CaretLine(), forward);
    // No marker in that direction: nothing is jumped to or selected.
    if (!line) return;
    emit jumpWanted(*line);
    // The marker moved with its line; its message is the row it came from.
    for (const CompileMark& mark : compileMarks_) {
        // Markers move with edits, so a marker is found by its current line. Its row is then found
        // by the line number and text recorded when the marker was placed, since the row still
        // holds the original number.
        if (editor_->ErrorMarkerLine(mark.handle) != line) continue;
        for (int row = 0; row < messages_->Count(); ++row) {
            if (messages_->LineNumber(row) != mark.lineNumber || messages_->Entry(row) != mark.entry) continue;
            messages_->SelectRow(row);
            return;
        }
    }
}

}  // namespace tessaly
