/*
 * Wraps a QScintilla editor as a single-byte, CR LF text field for the source listing. Margins,
 * wrapping, indentation, overtype and the line and case commands are turned off. Typed,
 * input-method and pasted text must fit Latin-1 and is refused with a beep otherwise. The window
 * works through raw positions: SourceText and Snapshot read the text and selection, and the select
 * and caret calls move them. Insert and Tab are left to the key filter, and focusReceived is
 * emitted when the field gains the focus.
 */
#include "shell/platform/source_editor.h"

#include <QApplication>
#include <algorithm>
#include <QKeyEvent>
#include <QMimeData>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

namespace tessaly {

namespace {

// Text that fits the single-byte character set; otherwise empty.
QByteArray Latin1Bytes(const QString& text, bool* ok) {
    // One character above 0xFF rejects the whole text, so a paste or typed string goes in whole or
    // not at all.
    for (QChar c : text) {
        if (c.unicode() > 0xFF) {
            *ok = false;
            return {};
        }
    }
    *ok = true;
    return text.toLatin1();
}

}  // namespace

SourceEditor::SourceEditor(QWidget* parent) : QsciScintilla(parent) {
    // Without UTF-8 the document holds one byte per character, which the Latin-1 conversions and
    // the raw positions below rely on.
    setUtf8(false);
    // CR LF line ends match the pair that LineBreakAt tests for.
    setEolMode(EolWindows);
    setEolVisibility(false);
    setWrapMode(WrapNone);
    setAutoIndent(false);
    setIndentationsUseTabs(false);
    setFrameStyle(QFrame::NoFrame);
    // Margins 0 through 4 are hidden, so no line numbers or symbols are shown.
    for (int margin = 0; margin < 5; ++margin) setMarginWidth(margin, 0);
    setColor(Qt::black);
    setPaper(QColor(255, 255, 160));
    setCaretForegroundColor(Qt::black);
    setCaretLineVisible(false);
    setBraceMatching(NoBraceMatch);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The keys of a plain text field only: the editor's own line and case
    // commands would change the listing behind the user's back, and Insert
    // belongs to the key filter.
    for (const QsciCommand::Command command :
         {QsciCommand::LineCut, QsciCommand::LineDelete, QsciCommand::LineCopy, QsciCommand::LineTranspose,
          QsciCommand::SelectionDuplicate, QsciCommand::SelectionLowerCase, QsciCommand::SelectionUpperCase,
          QsciCommand::EditToggleOvertype}) {
        // find gives null for a command that is not in the set, and that command is skipped.
        if (QsciCommand* bound = standardCommands()->find(command)) {
            // Clearing both the key and the alternate key leaves the command with no binding at
            // all.
            bound->setKey(0);
            bound->setAlternateKey(0);
        }
    }
    // Width tracking from a starting width of 1 lets the horizontal scroll range grow with the
    // longest line shown, instead of starting wide.
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    ShowCaretShape(kOverwriteMode);
}

void SourceEditor::ApplyFont(const QFont& font) {
    setFont(font);
    // The default style is set here and STYLECLEARALL copies it to every style, so all text uses
    // this font and the same black on pale yellow as the constructor.
    SendScintilla(SCI_STYLESETFONT, STYLE_DEFAULT, font.family().toLatin1().constData());
    SendScintilla(SCI_STYLESETSIZE, STYLE_DEFAULT, font.pointSize());
    SendScintilla(SCI_STYLESETFORE, STYLE_DEFAULT, QColor(Qt::black));
    SendScintilla(SCI_STYLESETBACK, STYLE_DEFAULT, QColor(255, 255, 160));
    SendScintilla(SCI_STYLECLEARALL);
}

std::string_view SourceEditor::SourceText() {
    const auto length = static_cast<std::size_t>(SendScintilla(SCI_GETLENGTH));
    // The view points into Scintilla's own buffer and is valid only until the text next changes.
    const auto* data = reinterpret_cast<const char*>(SendScintilla(SCI_GETCHARACTERPOINTER));
    return data ? std::string_view(data, length) : std::string_view();
}

void SourceEditor::SetSourceText(std::string_view text) {
    // Undo collection is off while loading and the undo buffer is emptied afterwards, so loading
    // cannot be undone back to the previous text.
    SendScintilla(SCI_SETUNDOCOLLECTION, 0);
    SendScintilla(SCI_CLEARALL);
    // Appending with a length keeps every byte, NUL included.
    if (!text.empty()) SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(text.size()), text.data());
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1);
    // The save point marks the loaded text as unmodified. The caret then goes to the start, and
    // CHOOSECARETX makes that column the one vertical moves keep.
    SendScintilla(SCI_SETSAVEPOINT);
    SendScintilla(SCI_GOTOPOS, 0);
    SendScintilla(SCI_CHOOSECARETX);
}

std::int64_t SourceEditor::Length() const { return SendScintilla(SCI_GETLENGTH); }

bool SourceEditor::LineBreakAt(std::int64_t position) const {
    // Both bytes must exist: a CR as the last byte does not count, and neither does a negative
    // position.
    if (position < 0 || position + 1 >= Length()) return false;
    return SendScintilla(SCI_GETCHARAT, static_cast<unsigned long>(position)) == '\r' &&
           SendScintilla(SCI_GETCHARAT, static_cast<unsigned long>(position + 1)) == '\n';
}

FieldSnapshot SourceEditor::Snapshot() const {
    FieldSnapshot field;
    field.selectionStart = SendScintilla(SCI_GETSELECTIONSTART);
    field.selectionEnd = SendScintilla(SCI_GETSELECTIONEND);
    field.startLine = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(field.selectionStart));
    // When the selection spans lines, the caret's line can differ from startLine, since the
    // current position may be either end.
    const long caretLine = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(SendScintilla(SCI_GETCURRENTPOS)));
    field.caretLineStart = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(caretLine));
    // The line end position stops before CR LF, so a line holding "ab" has length 2.
    field.startLineLength = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(field.startLine)) -
                            SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(field.startLine));
    field.lineBreakAhead = LineBreakAt(field.selectionEnd);
    return field;
}

void SourceEditor::SelectRange(std::int64_t start, std::int64_t end) {
    const std::int64_t length = Length();
    // Both ends are clamped into the text, so a range reaching past the end, such as an overwrite
    // range at the last character, stops at the length.
    start = std::clamp<std::int64_t>(start, 0, length);
    end = std::clamp<std::int64_t>(end, 0, length);
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(start), static_cast<long>(end));
}

void SourceEditor::PlaceCaret(std::int64_t position) {
    const std::int64_t p = std::clamp<std::int64_t>(position, 0, Length());
    // The selection is made empty at the clamped position, and CHOOSECARETX makes Up and Down keep
    // this column.
    SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(p));
    SendScintilla(SCI_CHOOSECARETX);
}

void SourceEditor::ScrollCaretIntoView() { SendScintilla(SCI_SCROLLCARET); }

void SourceEditor::InsertBlanks(int count) {
    // The blanks replace the selection, so Tab over a selected range replaces that range.
    const std::string blanks(static_cast<std::size_t>(count), ' ');
    SendScintilla(SCI_REPLACESEL, 0UL, blanks.c_str());
    SendScintilla(SCI_CHOOSECARETX);
}

void SourceEditor::ShowCaretShape(int caretWidth) {
    caretShape_ = caretWidth;
    // Overwrite shows a block caret; insert and insert once share a one-pixel line.
    if (caretWidth == kOverwriteMode) {
        SendScintilla(SCI_SETCARETSTYLE, CARETSTYLE_BLOCK);
    } else {
        SendScintilla(SCI_SETCARETSTYLE, CARETSTYLE_LINE);
        SendScintilla(SCI_SETCARETWIDTH, 1UL);
    }
}

void SourceEditor::TypeText(const QString& text) {
    bool ok = false;
    const QByteArray bytes = Latin1Bytes(text, &ok);
    if (!ok) {
        // The text is single-byte; a character outside it is refused, not replaced.
        QApplication::beep();
        return;
    }
    // The typed text replaces the selection, which is how a one-character overwrite range that is
    // selected beforehand gets replaced.
    SendScintilla(SCI_REPLACESEL, 0UL, bytes.constData());
    SendScintilla(SCI_CHOOSECARETX);
}

void SourceEditor::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Insert:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Mode switching and Tab belong to the key filter; the editor's own
        // overtype and indentation stay off.
        event->accept();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Vertical movement starts from where the caret is, not from a column
        // remembered by the editor.
        SendScintilla(SCI_CHOOSECARETX);
        QsciScintilla::keyPressEvent(event);
        SendScintilla(SCI_CHOOSECARETX);
        return;
    default:
        break;
    }
    const QString text = event->text();
    // Text made only of printable characters goes through TypeText, so the Latin-1 check applies;
    // Ctrl, Alt or Meta chords go to the base class as commands.
    const bool printable = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
    if (printable && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        TypeText(text);
        event->accept();
        return;
    }
    QsciScintilla::keyPressEvent(event);
    // Other keys may move the caret, so its column is chosen again afterwards.
    SendScintilla(SCI_CHOOSECARETX);
}

void SourceEditor::inputMethodEvent(QInputMethodEvent* event) {
    // Only a plain commit, with no preedit and nothing replaced, goes through TypeText;
    // composition still in progress is left to the base class.
    if (event->preeditString().isEmpty() && !event->commitString().isEmpty() && event->replacementLength() == 0) {
        TypeText(event->commitString());
        event->accept();
        return;
    }
    QsciScintilla::inputMethodEvent(event);
}

void SourceEditor::focusInEvent(QFocusEvent* event) {
    QsciScintilla::focusInEvent(event);
    // Emitted after the base class has handled the focus change.
    emit focusReceived();
}

QByteArray SourceEditor::fromMimeData(const QMimeData* source, bool& rectangular) const {
    // Dropped or pasted text is never a rectangular block. Text outside Latin-1 comes back as
    // empty bytes, with a beep.
    rectangular = false;
    if (!source->hasText()) return {};
    bool ok = false;
    QByteArray bytes = Latin1Bytes(source->text(), &ok);
    if (!ok) QApplication::beep();
    return bytes;
}

}  // namespace tessaly
