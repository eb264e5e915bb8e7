// SourceEditor: the multi-line field of the main window. It owns every
// editor policy: single-byte text with CR LF line breaks, the look, the caret
// shapes of the editing modes, typing without the editor's own overtype and
// vertical movement that keeps no column of its own (the key filter's
// remembered column does that).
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

    // The editor's whole text straight from its buffer, one byte per
    // character: valid until the text changes.
    std::string_view SourceText();
    // Replaces the whole text; the caret goes to the start and the undo
    // history is cleared.
    void SetSourceText(std::string_view text);

    std::int64_t Length() const;
    bool LineBreakAt(std::int64_t position) const;  // CR LF at position, position + 1
    FieldSnapshot Snapshot() const;
    void SelectRange(std::int64_t start, std::int64_t end);  // clamped to the text
    void PlaceCaret(std::int64_t position);                   // clamped to the text
    void ScrollCaretIntoView();
    // Replaces the selection with blanks, as typing them would.
    void InsertBlanks(int count);
    // The caret for a CaretWidth: a block for overwrite, a thin line otherwise.
    void ShowCaretShape(int caretWidth);
    int CaretShape() const { return caretShape_; }

signals:
    void focusReceived();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    QByteArray fromMimeData(const QMimeData* source, bool& rectangular) const override;

private:
    void TypeText(const QString& text);
    int caretShape_ = kOverwriteMode;
};

}  // namespace tessaly
