#include "shell/widgets/source_editor.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <algorithm>
#include <QKeyEvent>
#include <QMimeData>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include "shell/widgets/code_page_text.h"

namespace tessaly {

namespace {

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsAscii(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The editor component's own accessibility counts the characters from the
// start of the text on every caret move, which takes a tenth of a second in
// a large listing; this one works from the line index instead.
class SourceEditorAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit SourceEditorAccessible(SourceEditor* editor)
        : QAccessibleWidget(editor, QAccessible::EditableText), editor_(editor) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.multiLine = true;
        state.editable = true;
        state.selectableText = true;
        return state;
    }

    void selection(int index, int* start, int* end) const override {
        const FieldSnapshot field = editor_->Snapshot();
        const bool any = index == 0 && field.selectionStart != field.selectionEnd;
        *start = any ? static_cast<int>(field.selectionStart) : 0;
        *end = any ? static_cast<int>(field.selectionEnd) : 0;
    }
    int selectionCount() const override {
        const FieldSnapshot field = editor_->Snapshot();
        return field.selectionStart != field.selectionEnd ? 1 : 0;
    }
    void addSelection(int start, int end) override { editor_->SelectRange(start, end); }
    void removeSelection(int) override { editor_->PlaceCaret(editor_->CaretPosition()); }
    void setSelection(int, int start, int end) override { editor_->SelectRange(start, end); }
    int cursorPosition() const override { return static_cast<int>(editor_->CaretPosition()); }
    void setCursorPosition(int position) override { editor_->PlaceCaret(position); }
    QString text(int start, int end) const override { return editor_->TextBetween(start, end); }
    int characterCount() const override { return static_cast<int>(editor_->Length()); }
    QRect characterRect(int offset) const override { return editor_->CharacterRect(offset); }
    int offsetAtPoint(const QPoint& point) const override { return static_cast<int>(editor_->PositionAtPoint(point)); }
    void scrollToSubstring(int start, int) override {
        editor_->PlaceCaret(start);
        editor_->ScrollCaretIntoView();
    }
    QString attributes(int, int* start, int* end) const override {
        *start = *end = -1;
        return {};
    }
    // Lines and characters are answered from the index; other boundaries
    // take the general way, which reads the whole text.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
        if (offset == -1) offset = characterCount();
        if (type == QAccessible::LineBoundary && offset >= 0 && offset <= characterCount()) {
            *start = static_cast<int>(editor_->LineStartAt(offset));
            *end = static_cast<int>(editor_->LineEndAt(offset));
            return text(*start, *end);
        }
        if (type == QAccessible::CharBoundary && offset >= 0 && offset < characterCount()) {
            *start = offset;
            *end = offset + 1;
            return text(*start, *end);
        }
        return QAccessibleTextInterface::textAtOffset(offset, type, start, end);
    }

private:
    SourceEditor* editor_;
};

QAccessibleInterface* SourceEditorAccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("tessaly::SourceEditor")) return nullptr;
    return new SourceEditorAccessible(static_cast<SourceEditor*>(object));
}

}  // namespace

SourceEditor::SourceEditor(QWidget* parent) : QsciScintilla(parent) {
    setUtf8(true);
    setEolMode(EolWindows);
    setEolVisibility(false);
    setWrapMode(WrapNone);
    setAutoIndent(false);
    setIndentationsUseTabs(false);
    setFrameStyle(QFrame::NoFrame);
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
        if (QsciCommand* bound = standardCommands()->find(command)) {
            bound->setKey(0);
            bound->setAlternateKey(0);
        }
    }
    // Home goes to column 1, not to the first non-blank.
    for (const auto& [from, to] : {std::pair{QsciCommand::VCHome, QsciCommand::Home},
                                   std::pair{QsciCommand::VCHomeExtend, QsciCommand::HomeExtend}}) {
        QsciCommand* vcHome = standardCommands()->find(from);
        QsciCommand* home = standardCommands()->find(to);
        if (vcHome && home) {
            const int key = vcHome->key();
            vcHome->setKey(0);
            home->setKey(key);
        }
    }
    // Factories are asked newest first, so this one comes before the component's.
    static const bool accessibleFactoryInstalled = [] {
        QAccessible::installFactory(SourceEditorAccessibleFactory);
        return true;
    }();
    (void)accessibleFactoryInstalled;
    // The component's handler of insert and delete notifications also counts
    // characters from the start of the text; nothing here needs them. The
    // notifications before a change still mark the text as changed.
    SendScintilla(SCI_SETMODEVENTMASK, SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE);
    connect(this, &QsciScintilla::cursorPositionChanged, this, [this] {
        if (!QAccessible::isActive()) return;
        QAccessibleTextCursorEvent moved(this, static_cast<int>(CaretPosition()));
        QAccessible::updateAccessibility(&moved);
    });
    connect(this, &QsciScintilla::modificationChanged, this, &SourceEditor::changedStateChanged);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    ShowCaretShape(kOverwriteMode);
}

void SourceEditor::ApplyFont(const QFont& font) {
    setFont(font);
    SendScintilla(SCI_STYLESETFONT, STYLE_DEFAULT, font.family().toLatin1().constData());
    SendScintilla(SCI_STYLESETSIZE, STYLE_DEFAULT, font.pointSize());
    SendScintilla(SCI_STYLESETFORE, STYLE_DEFAULT, QColor(Qt::black));
    SendScintilla(SCI_STYLESETBACK, STYLE_DEFAULT, QColor(255, 255, 160));
    SendScintilla(SCI_STYLECLEARALL);
}

long SourceEditor::BytePosition(std::int64_t index) const {
    if (asciiOnly_) return static_cast<long>(index);
    if (!characterIndexKept_) {
        SendScintilla(SCI_ALLOCATELINECHARACTERINDEX, SC_LINECHARACTERINDEX_UTF32);
        characterIndexKept_ = true;
    }
    const long line = SendScintilla(SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(index),
                                    static_cast<long>(SC_LINECHARACTERINDEX_UTF32));
    const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long lineIndex = SendScintilla(SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line),
                                         static_cast<long>(SC_LINECHARACTERINDEX_UTF32));
    return SendScintilla(SCI_POSITIONRELATIVE, static_cast<unsigned long>(lineStart),
                         static_cast<long>(index - lineIndex));
}

std::int64_t SourceEditor::CharacterIndex(long bytePosition) const {
    if (asciiOnly_) return bytePosition;
    if (!characterIndexKept_) {
        SendScintilla(SCI_ALLOCATELINECHARACTERINDEX, SC_LINECHARACTERINDEX_UTF32);
        characterIndexKept_ = true;
    }
    const long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(bytePosition));
    const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    return SendScintilla(SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line),
                         static_cast<long>(SC_LINECHARACTERINDEX_UTF32)) +
           SendScintilla(SCI_COUNTCHARACTERS, static_cast<unsigned long>(lineStart), bytePosition);
}

std::string_view SourceEditor::SourceText() {
    const auto length = static_cast<std::size_t>(SendScintilla(SCI_GETLENGTH));
    const auto* data = reinterpret_cast<const char*>(SendScintilla(SCI_GETCHARACTERPOINTER));
    const std::string_view utf8 = data ? std::string_view(data, length) : std::string_view();
    if (asciiOnly_) return utf8;
    singleByteCopy_ = Utf8ToCodePage(utf8);
    return singleByteCopy_;
}

void SourceEditor::SetSourceText(std::string_view text) {
    SendScintilla(SCI_SETUNDOCOLLECTION, 0);
    SendScintilla(SCI_CLEARALL);
    if (characterIndexKept_) {
        SendScintilla(SCI_RELEASELINECHARACTERINDEX, SC_LINECHARACTERINDEX_UTF32);
        characterIndexKept_ = false;
    }
    singleByteCopy_.clear();
    // Appending with a length keeps every byte, NUL included.
    asciiOnly_ = IsAscii(text);
    if (asciiOnly_) {
        if (!text.empty()) SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(text.size()), text.data());
    } else {
        const QByteArray utf8 = CodePageToUtf8(text);
        SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), utf8.constData());
    }
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1);
    SendScintilla(SCI_SETSAVEPOINT);
    SendScintilla(SCI_GOTOPOS, 0);
    SendScintilla(SCI_CHOOSECARETX);
}

void SourceEditor::ReplaceRange(std::int64_t start, std::int64_t end, std::string_view text) {
    const long from = BytePosition(std::clamp<std::int64_t>(start, 0, Length()));
    const long to = BytePosition(std::clamp<std::int64_t>(end, start, Length()));
    const std::int64_t caret = CaretPosition();
    const long firstVisible = SendScintilla(SCI_GETFIRSTVISIBLELINE);
    QByteArray utf8;
    if (!IsAscii(text)) {
        asciiOnly_ = false;
        utf8 = CodePageToUtf8(text);
    } else {
        utf8 = QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size()));
    }
    SendScintilla(SCI_BEGINUNDOACTION);
    SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(from), to);
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(utf8.size()), utf8.constData());
    SendScintilla(SCI_ENDUNDOACTION);
    PlaceCaret(caret);
    SendScintilla(SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(firstVisible));
}

bool SourceEditor::IsChanged() const { return SendScintilla(SCI_GETMODIFY) != 0; }

void SourceEditor::MarkSaved() { SendScintilla(SCI_SETSAVEPOINT); }

std::int64_t SourceEditor::Length() const { return CharacterIndex(SendScintilla(SCI_GETLENGTH)); }

bool SourceEditor::LineBreakAt(std::int64_t position) const {
    if (position < 0 || position + 1 >= Length()) return false;
    const long at = BytePosition(position);
    return SendScintilla(SCI_GETCHARAT, static_cast<unsigned long>(at)) == '\r' &&
           SendScintilla(SCI_GETCHARAT, static_cast<unsigned long>(at + 1)) == '\n';
}

FieldSnapshot SourceEditor::Snapshot() const {
    FieldSnapshot field;
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const long end = SendScintilla(SCI_GETSELECTIONEND);
    field.selectionStart = CharacterIndex(start);
    field.selectionEnd = CharacterIndex(end);
    field.startLine = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
    const long caretLine =
        SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(SendScintilla(SCI_GETCURRENTPOS)));
    field.caretLineStart = CharacterIndex(SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(caretLine)));
    field.startLineLength =
        CharacterIndex(SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(field.startLine))) -
        CharacterIndex(SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(field.startLine)));
    field.lineBreakAhead = LineBreakAt(field.selectionEnd);
    return field;
}

void SourceEditor::SelectRange(std::int64_t start, std::int64_t end) {
    const std::int64_t length = Length();
    start = std::clamp<std::int64_t>(start, 0, length);
    end = std::clamp<std::int64_t>(end, 0, length);
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(BytePosition(start)), BytePosition(end));
}

void SourceEditor::PlaceCaret(std::int64_t position) {
    const std::int64_t p = std::clamp<std::int64_t>(position, 0, Length());
    SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(BytePosition(p)));
    SendScintilla(SCI_CHOOSECARETX);
}

void SourceEditor::ScrollCaretIntoView() { SendScintilla(SCI_SCROLLCARET); }

std::int64_t SourceEditor::CaretPosition() const { return CharacterIndex(SendScintilla(SCI_GETCURRENTPOS)); }

QString SourceEditor::TextBetween(std::int64_t start, std::int64_t end) const {
    const std::int64_t length = Length();
    start = std::clamp<std::int64_t>(start, 0, length);
    end = std::clamp<std::int64_t>(end, start, length);
    const long from = BytePosition(start), to = BytePosition(end);
    QByteArray bytes(static_cast<qsizetype>(to - from) + 1, '\0');
    SendScintilla(SCI_GETTEXTRANGE, static_cast<unsigned long>(from), to, bytes.data());
    bytes.chop(1);
    return QString::fromUtf8(bytes);
}

std::int64_t SourceEditor::LineStartAt(std::int64_t position) const {
    const long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(BytePosition(position)));
    return CharacterIndex(SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
}

std::int64_t SourceEditor::LineEndAt(std::int64_t position) const {
    const long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(BytePosition(position)));
    const long next = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1));
    return next < 0 ? Length() : CharacterIndex(next);
}

QRect SourceEditor::CharacterRect(std::int64_t position) const {
    const long at = BytePosition(std::clamp<std::int64_t>(position, 0, Length()));
    const int x = static_cast<int>(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, at));
    const int y = static_cast<int>(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, at));
    const int height = static_cast<int>(SendScintilla(SCI_TEXTHEIGHT, 0UL));
    const int width = static_cast<int>(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, at + 1)) - x;
    return QRect(viewport()->mapToGlobal(QPoint(x, y)), QSize(std::max(width, 1), height));
}

std::int64_t SourceEditor::PositionAtPoint(const QPoint& global) const {
    const QPoint p = viewport()->mapFromGlobal(global);
    const long at =
        SendScintilla(SCI_POSITIONFROMPOINTCLOSE, static_cast<unsigned long>(p.x()), static_cast<long>(p.y()));
    return at < 0 ? -1 : CharacterIndex(at);
}

void SourceEditor::InsertBlanks(int count) {
    const std::string blanks(static_cast<std::size_t>(count), ' ');
    SendScintilla(SCI_REPLACESEL, 0UL, blanks.c_str());
    SendScintilla(SCI_CHOOSECARETX);
}

void SourceEditor::ShowCaretShape(EditingMode mode) {
    caretShape_ = mode;
    if (mode == EditingMode::Overwrite) {
        SendScintilla(SCI_SETCARETSTYLE, CARETSTYLE_BLOCK);
    } else {
        SendScintilla(SCI_SETCARETSTYLE, CARETSTYLE_LINE);
        SendScintilla(SCI_SETCARETWIDTH, 1UL);
    }
}

void SourceEditor::TypeText(const QString& text) {
    if (!FitsCodePage(text)) {
        // The text is single-byte; a character outside it is refused, not
        // replaced, and the character overwrite had selected stays unselected.
        QApplication::beep();
        SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(SendScintilla(SCI_GETSELECTIONSTART)));
        return;
    }
    // Only typing, pasting and dropping bring new text in; undo and redo bring
    // back what one of them brought.
    if (!IsAscii(text)) asciiOnly_ = false;
    SendScintilla(SCI_REPLACESEL, 0UL, text.toUtf8().constData());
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
        default: break;
    }
    const QString text = event->text();
    const bool printable =
        !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
    if (printable && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        TypeText(text);
        event->accept();
        return;
    }
    QsciScintilla::keyPressEvent(event);
    SendScintilla(SCI_CHOOSECARETX);
}

void SourceEditor::inputMethodEvent(QInputMethodEvent* event) {
    if (event->preeditString().isEmpty() && !event->commitString().isEmpty() && event->replacementLength() == 0) {
        TypeText(event->commitString());
        event->accept();
        return;
    }
    if (!IsAscii(event->commitString()) || !IsAscii(event->preeditString())) asciiOnly_ = false;
    QsciScintilla::inputMethodEvent(event);
}

void SourceEditor::focusInEvent(QFocusEvent* event) {
    QsciScintilla::focusInEvent(event);
    emit focusReceived();
}

QByteArray SourceEditor::fromMimeData(const QMimeData* source, bool& rectangular) const {
    rectangular = false;
    if (!source->hasText()) return {};
    const QString text = source->text();
    if (!FitsCodePage(text)) {
        QApplication::beep();
        return {};
    }
    if (!IsAscii(text)) asciiOnly_ = false;
    return text.toUtf8();
}

}  // namespace tessaly
