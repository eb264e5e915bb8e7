// SourceEditor: the multi-line field of the main window. It owns every
// editor policy: single-byte text with CR LF line breaks, the look, the caret
// shapes of the editing modes, typing without the editor's own overtype,
// vertical movement that keeps no column of its own (the key filter's
// remembered column does that) and Home to column 1.
//
// The text is single-byte Windows-1252 to everyone outside. The editor
// component draws single-byte text as Latin-1 only, so it holds the text as
// UTF-8; every position this class takes or reports counts characters, which
// are the bytes of the single-byte text. While the text is plain ASCII (the
// usual listing) both are the same and nothing is converted.
#pragma once

#include <Qsci/qsciscintilla.h>

#include <cstdint>
#include <string_view>

#include "shell/editor_rules.h"

namespace tessaly {

class SourceEditor : public QsciScintilla {
    Q_OBJECT

public:
    explicit SourceEditor(QWidget* parent = nullptr);

    void ApplyFont(const QFont& font);

    // The editor's whole text, one byte per character: straight from the
    // editor's buffer while it is ASCII; valid until the text changes.
    std::string_view SourceText();
    // Replaces the whole text; the caret goes to the start, the undo history
    // is cleared and the text counts as unchanged.
    void SetSourceText(std::string_view text);
    // Changed since it was last put there or saved.
    bool IsChanged() const;
    void MarkSaved();

    std::int64_t Length() const;
    bool LineBreakAt(std::int64_t position) const;  // CR LF at position, position + 1
    FieldSnapshot Snapshot() const;
    void SelectRange(std::int64_t start, std::int64_t end);  // clamped to the text
    void PlaceCaret(std::int64_t position);                  // clamped to the text
    void ScrollCaretIntoView();
    // For assistive tools, in the same character positions.
    std::int64_t CaretPosition() const;
    QString TextBetween(std::int64_t start, std::int64_t end) const;
    std::int64_t LineStartAt(std::int64_t position) const;     // first position of the line holding position
    std::int64_t LineEndAt(std::int64_t position) const;       // after the line's break, or the text's end
    QRect CharacterRect(std::int64_t position) const;          // in global coordinates
    std::int64_t PositionAtPoint(const QPoint& global) const;  // -1 outside the text
    // Replaces start .. end with text (single-byte) as one undoable edit; the
    // caret and the view stay where they were.
    void ReplaceRange(std::int64_t start, std::int64_t end, std::string_view text);
    // Replaces the selection with blanks, as typing them would.
    void InsertBlanks(int count);
    // The caret for an editing mode: a block for overwrite, a thin line otherwise.
    void ShowCaretShape(EditingMode mode);
    EditingMode CaretShape() const { return caretShape_; }

signals:
    void focusReceived();
    void changedStateChanged(bool changed);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    QByteArray fromMimeData(const QMimeData* source, bool& rectangular) const override;

private:
    void TypeText(const QString& text);
    long BytePosition(std::int64_t index) const;
    std::int64_t CharacterIndex(long bytePosition) const;

    EditingMode caretShape_ = EditingMode::Overwrite;
    mutable bool asciiOnly_ = true;  // fromMimeData, const in the component, learns of pasted text
    mutable bool characterIndexKept_ = false;
    std::string singleByteCopy_;
};

}  // namespace tessaly
