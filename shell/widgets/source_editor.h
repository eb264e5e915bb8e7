// SourceEditor: the multi-line field of the main window. It owns every
// editor policy: single-byte text with CR LF line breaks, the look, the caret
// shapes of the editing modes, typing without the editor's own overtype,
// vertical movement that keeps no column of its own (the key filter's
// remembered column does that) and Home to column 1. It is also the only
// door to the editor component: the squiggles, the margin's error markers,
// the hover, the list of choices and the view are asked of it by intent;
// besides the lexer, which styles the lines the component asks it to, no
// other part sends the component a message.
//
// The text is single-byte Windows-1252 to everyone outside. The editor
// component draws single-byte text as Latin-1 only, so it holds the text as
// UTF-8; every position this class takes or reports counts characters, which
// are the bytes of the single-byte text, and columns count the characters of
// a line. While the text is plain ASCII (the usual listing) both are the same
// and nothing is converted.
#pragma once

#include <Qsci/qsciscintilla.h>

#include <QPoint>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/edit_batch.h"
#include "editor/line_marks.h"
#include "editor/paper_colours.h"
#include "shell/editor_rules.h"

namespace tessaly {

// The squiggles the editor draws under part of a line: a line's own fault
// while it is typed, a branch to a label that no line defines, an error of
// the last compile.
enum class MarkKind { LiveError, UndefinedLabel, CompileError };

class SourceEditor : public QsciScintilla {
    Q_OBJECT

public:
    explicit SourceEditor(QWidget* parent = nullptr);

    void ApplyFont(const QFont& font);
    // The paper, caret, selection, notes and marks of a colour table; the
    // listing's own colours are the lexer's.
    void ApplyPaper(const PaperColours& colours);
    const PaperColours& Colours() const { return *colours_; }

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
    // Several replacements, in text order and none overlapping another, as
    // one undoable step; the caret and the view stay where they were.
    struct Replacement {
        std::int64_t start = 0, end = 0;
        std::string_view text;
    };
    void ReplaceRanges(const std::vector<Replacement>& replacements);
    // Replaces the selection with blanks, as typing them would.
    void InsertBlanks(int count);
    // The caret for an editing mode: a block for overwrite, a thin line otherwise.
    void ShowCaretShape(EditingMode mode);
    EditingMode CaretShape() const { return caretShape_; }

    // Lines, counted from 0. A line's text is single-byte, without its break.
    std::size_t LineCount() const;
    std::size_t CaretLine() const;
    std::size_t LineAt(std::int64_t position) const;
    std::int64_t PositionOfLine(std::size_t line) const;  // the text's end past the last line
    std::string LineText(std::size_t line) const;
    // Replaces a line's text as one undoable step, the caret at column of it.
    void ReplaceLine(std::size_t line, std::string_view text, std::int64_t caretColumn);
    // The caret to the start of a line, which stands a third down the view
    // with the lines leading to it above.
    void ShowLine(std::size_t line);
    bool LineInView(std::size_t line) const;
    // The text's lines from the first shown to the last, whole or in part.
    LineRange LinesInView() const;

    // Squiggles under a span of a line, in the line's characters.
    void Mark(MarkKind kind, std::size_t line, MarkSpan span);
    void ClearMarks(MarkKind kind);
    void ClearMarks(MarkKind kind, std::size_t line);
    bool HasMark(MarkKind kind, std::int64_t position) const;

    // Error markers in the margin, which shows while one stands. A marker
    // moves with its line as the text changes; the handle finds it.
    int AddErrorMarker(std::size_t line);
    void ClearErrorMarkers();
    std::optional<std::size_t> ErrorMarkerLine(int handle) const;
    bool HasErrorMarker(std::size_t line) const;
    // The nearest marked line after from (or before it), round the end of
    // the text; none without markers.
    std::optional<std::size_t> NextErrorMarker(std::size_t from, bool forward) const;

    // Notes drawn outside the text, so that no byte of it changes: a text
    // margin beside a line (names) and lines under it (comments), both UTF-8.
    // The margin shows while it has text; its width follows the widest.
    void SetMarginNote(std::size_t line, std::string_view utf8);
    void SetNotesMarginWidth(int characters);                    // 0 hides the margin
    void SetLineNotes(std::size_t line, std::string_view utf8);  // lines separated by LF; empty: none
    // (The component clears a line's notes one notice at a time, which on a
    // large text takes seconds: lines are cleared one by one where they were set.)
    void ClearNotesMargin();
    std::string MarginNote(std::size_t line) const;
    std::string LineNotes(std::size_t line) const;
    // A step outside the text in the undo history: Ctrl+Z and redo reach it
    // in its turn (undoStepReached), and it counts as a change of the text.
    void AddUndoStep(int token);

    // hoverStarted is told when the pointer has rested this long on a character.
    void SetHoverDelay(int milliseconds);

    // A list of choices at the caret; choiceMade tells which one was taken.
    void ShowChoices(const QStringList& texts);
    bool ChoicesShown() const;
    void CloseChoices();

    // A short notice under the caret, as a tooltip.
    void ShowNotice(const QString& text);
    QString LastNotice() const { return lastNotice_; }

signals:
    void focusReceived();
    void changedStateChanged(bool changed);
    // Before each change of the text, in lines of the text as it stands.
    void linesAboutToChange(const tessaly::LineChange& change);
    // The pointer rests on the character at position; global is where it is.
    void hoverStarted(std::int64_t position, const QPoint& global);
    void hoverEnded();
    void choiceMade(const QString& text);
    // An AddUndoStep step is undone (undo true) or done again.
    void undoStepReached(int token, bool undo);
    // Other lines came into view (a scroll, a jump, a new size).
    void viewMoved();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    QByteArray fromMimeData(const QMimeData* source, bool& rectangular) const override;

private:
    void TypeText(const QString& text);
    void SetUpMarks();
    void ColourNoteStyles();
    void TellChange(int position, int type, const char* text, int length);
    long BytePosition(std::int64_t index) const;
    std::int64_t CharacterIndex(long bytePosition) const;
    // The byte position of a column of a line; columns past the line's text
    // count the characters of its break and then stop at the text's end.
    long ByteInLine(std::size_t line, std::size_t column) const;

    EditingMode caretShape_ = EditingMode::Overwrite;
    const PaperColours* colours_ = &ColoursOf(PaperKind::Yellow);
    mutable bool asciiOnly_ = true;  // fromMimeData, const in the component, learns of pasted text
    mutable bool characterIndexKept_ = false;
    std::string singleByteCopy_;
    QString lastNotice_;
};

}  // namespace tessaly
