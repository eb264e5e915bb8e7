// InstructionCompletion: Ctrl+Space in a code line's instruction field lists
// the legal instruction texts that begin as typed; the one chosen is written
// into the field, padded, as one undoable step. In a branch's target (after
// "LB:", or as a branch's first operand) the list begins with the named
// lines whose names hold what is typed; choosing one writes the label that
// leads there, never the name, for the text stays what compile reads.
#pragma once

#include <QObject>
#include <QString>
#include <string>
#include <utility>
#include <vector>

class QKeyEvent;
class QWidget;

namespace tessaly {

class NoteKeeper;
class SourceEditor;
class SourceMapKeeper;

class InstructionCompletion : public QObject {
    Q_OBJECT

public:
    InstructionCompletion(SourceEditor* editor, SourceMapKeeper* keeper, NoteKeeper* notes, QObject* parent = nullptr);

    void Complete();
    // The key belongs to the open list; the key rules leave it alone. Any
    // other key closes the list and goes on as usual.
    bool OwnsKey(const QWidget* widget, const QKeyEvent* key) const;

private:
    void Write(const QString& chosen);

    SourceEditor* editor_;
    SourceMapKeeper* keeper_;
    NoteKeeper* notes_;
    // The names in the open list, as shown, with the label each writes.
    std::vector<std::pair<QString, std::string>> nameChoices_;
};

}  // namespace tessaly
