// LineHelp: what a line means, as a tooltip where the pointer rests over the
// text and at the caret on F1: the word's make-up, the header field, the
// place in the file, the branches that reach a label, the line's name and
// comments and the name of a branch's target, and the line's fault when the
// pointer or the caret is on its squiggle.
#pragma once

#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>

class QPoint;

namespace tessaly {

class NoteKeeper;
class SourceEditor;
class SourceMapKeeper;

class LineHelp : public QObject {
    Q_OBJECT

public:
    LineHelp(SourceEditor* editor, SourceMapKeeper* keeper, NoteKeeper* notes, QObject* parent = nullptr);

    void ShowHelpAtCaret();
    // The tooltip for a line, as the pointer at character position would
    // show it; empty when there is nothing to say.
    QString ToolTipAt(std::size_t line, std::int64_t position);

private:
    void ShowHelp(std::int64_t position, const QPoint& global);

    SourceEditor* editor_;
    SourceMapKeeper* keeper_;
    NoteKeeper* notes_;
};

}  // namespace tessaly
