// EditorNavigation: the jumps through the listing and the way back. The
// go-to field (Ctrl+G) lies over the editor's top right corner while it is
// wanted and takes the names of the notes too; F2 follows the caret line's
// branch; Alt+Left and Alt+Right go back and forward through the jumps;
// Ctrl+Shift+U lists the branches that reach the caret line's label or named
// word in the message list.
#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <cstddef>

#include "editor/jump_history.h"

class QLabel;
class QLineEdit;

namespace tessaly {

class MessageList;
class NoteKeeper;
class SourceEditor;
class SourceMapKeeper;

class EditorNavigation : public QObject {
    Q_OBJECT

public:
    EditorNavigation(QWidget* window, SourceEditor* editor, SourceMapKeeper* keeper, NoteKeeper* notes,
                     MessageList* messages);

    void ShowGoTo();
    bool GoTo(const QString& query);  // false: the field says why
    void FollowBranch();
    void Back();
    void Forward();
    void ListReferences();
    // To a line, as a jump that can be gone back along.
    void JumpTo(std::size_t line);
    // A jump made elsewhere is about to leave the caret's line.
    void NoteJumpFrom();

    // The key belongs to the go-to field; the key rules leave it alone.
    bool OwnsKey(const QWidget* widget) const;
    // The go-to field over the top right corner of the editor's area.
    void PlaceGoToBar(const QRect& editorArea);

    QLineEdit* GoToField() const { return goToField_; }
    QLabel* GoToMessage() const { return goToMessage_; }

signals:
    void layoutChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void JumpTo(std::size_t line, bool record);

    SourceEditor* editor_;
    SourceMapKeeper* keeper_;
    NoteKeeper* notes_;
    MessageList* messages_;
    JumpHistory history_;
    QWidget* goToBar_;
    QLineEdit* goToField_;
    QLabel* goToMessage_;
};

}  // namespace tessaly
