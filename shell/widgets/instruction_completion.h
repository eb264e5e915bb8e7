// InstructionCompletion: Ctrl+Space in a code line's instruction field lists
// the legal instruction texts that begin as typed; the one chosen is written
// into the field, padded, as one undoable step.
#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

namespace tessaly {

class SourceEditor;

class InstructionCompletion : public QObject {
    Q_OBJECT

public:
    explicit InstructionCompletion(SourceEditor* editor, QObject* parent = nullptr);

    void Complete();
    // The key belongs to the open list; the key rules leave it alone. Any
    // other key closes the list and goes on as usual.
    bool OwnsKey(const QWidget* widget, const QKeyEvent* key) const;

private:
    SourceEditor* editor_;
};

}  // namespace tessaly
