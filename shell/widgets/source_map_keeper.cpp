/*
 * Keeps the assembler's source map in step with the editor's text. Each linesAboutToChange notice
 * is noted into the open batch, and when NoteChange reports it, a Flush is queued for the next
 * turn of the event loop. Flush patches only the touched lines; a map that cannot be patched is
 * rebuilt when Map is next called.
 */
#include "shell/widgets/source_map_keeper.h"

#include <QTimer>

#include "shell/widgets/source_editor.h"

namespace tessaly {

SourceMapKeeper::SourceMapKeeper(SourceEditor* editor, QObject* parent) : QObject(parent), editor_(editor) {
    connect(editor_, &SourceEditor::linesAboutToChange, this, [this](const LineChange& change) {
        if (NoteChange(batch_, change, map_.lines.size(), editor_->LineCount()))
            QTimer::singleShot(0, this, &SourceMapKeeper::Flush);
    });
    Rebuild();
}

void SourceMapKeeper::Rebuild() {
    map_ = BuildSourceMap(editor_->SourceText());
    mapValid_ = true;
}

void SourceMapKeeper::Flush() {
    // Flush runs from the queued timer and from Map; once a batch is closed, a second call does
    // nothing.
    if (!batch_.open) return;
    const std::size_t lines = editor_->LineCount();
    const BatchOutcome outcome = CloseBatch(batch_, lines, mapValid_);
    // PatchMap reads changed lines back through LineText. A false result leaves the map due for
    // the rebuild in Map.
    mapValid_ = PatchMap(map_, outcome, lines, [this](std::size_t line) { return editor_->LineText(line); });
    emit batchRead(outcome);
}

const SourceMap& SourceMapKeeper::Map() {
    Flush();
    if (!mapValid_) Rebuild();
    return map_;
}

}  // namespace tessaly
