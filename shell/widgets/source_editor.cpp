/*
 * Wraps the Scintilla-based QsciScintilla component as a listing editor that holds single-byte
 * code-page text while the component itself stores UTF-8. Callers speak in character indexes,
 * which BytePosition and CharacterIndex turn into the component's byte positions; while asciiOnly_
 * holds, both are the same number, and typing, pasting, dropping, input-method text and
 * replacements clear it once non-ASCII text comes in. SetSourceText loads a listing, emptying the
 * undo history, setting the save point and dropping the character index. The component's
 * notifications come out as the editor's own signals: line changes before they happen, container
 * undo steps, hover, vertical scrolling and list choices. Notes sit in a text margin and boxed
 * annotations, and marks in squiggle indicators and a margin marker, all coloured through the
 * palette that colours_ points at.
 */
#include "shell/widgets/source_editor.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <algorithm>
#include <QKeyEvent>
#include <QMimeData>
#include <QToolTip>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include "io/text_lines.h"
#include "shell/widgets/code_page_text.h"

namespace tessaly {

namespace {

// The component's indicators from 8 on are free for its user.
constexpr int kLiveErrorIndicator = 8;
constexpr int kUndefinedIndicator = 9;
constexpr int kCompileErrorIndicator = 10;
// Marker number 1, shown in margin 1; that margin's mask lets through this marker alone.
constexpr int kErrorMarker = 1;
constexpr int kMarkerMargin = 1;
// In pixels; the marker margin has this width only while at least one error marker exists.
constexpr int kMarkerMarginWidth = 14;
// The id given to showUserList; userListActivated passes it back, so a choice from a list with any
// other id is not emitted.
constexpr int kChoiceListId = 1;
// A text margin that holds the names; it stays at zero width until SetNotesMarginWidth gives it
// room.
constexpr int kNotesMargin = 2;
// Styles past the listing lexer's own, for the notes.
constexpr int kMarginNoteStyle = 60;
constexpr int kLineNoteStyle = 61;
// Rows of the choice list shown before it scrolls.
constexpr int kMostChoicesShown = 12;

// Each mark kind has its own indicator, so clearing one kind leaves the others in place; the
// return after the switch only covers a value outside the enum.
int IndicatorOf(MarkKind kind) {
    switch (kind) {
        case MarkKind::LiveError: return kLiveErrorIndicator;
        case MarkKind::UndefinedLabel: return kUndefinedIndicator;
        case MarkKind::CompileError: return kCompileErrorIndicator;
    }
    return kLiveErrorIndicator;
}

// True for empty text. The cast matters where char is signed: a byte such as 0xE9 would otherwise
// read as negative and pass the test.
bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Tests UTF-16 code units, so any character outside ASCII fails, surrogate pairs included.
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

    // Hands out the text interface so assistive tools reach the methods below; every other
    // interface comes from the widget base.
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

    // Only selection 0 exists; any other index, or an empty selection, gives 0 for both ends. The
    // ends are character indexes.
    void selection(int index, int* start, int* end) const override {
        const FieldSnapshot field = editor_->Snapshot();
        const bool any = index == 0 && field.selectionStart != field.selectionEnd;
        *start = any ? static_cast<int>(field.selectionStart) : 0;
        *end = any ? static_cast<int>(field.selectionEnd) : 0;
    }
    // The component keeps one selection here, so the count is 0 or 1.
    int selectionCount() const override {
        const FieldSnapshot field = editor_->Snapshot();
        return field.selectionStart != field.selectionEnd ? 1 : 0;
    }
    // Replaces the current selection rather than adding a second one.
    void addSelection(int start, int end) override { editor_->SelectRange(start, end); }
    // Collapses the selection to an empty one at the caret, which stays where it was.
    void removeSelection(int) override { editor_->PlaceCaret(editor_->CaretPosition()); }
    void setSelection(int, int start, int end) override { editor_->SelectRange(start, end); }
    int cursorPosition() const override { return static_cast<int>(editor_->CaretPosition()); }
    // A screen reader's caret move is the user's: the caret comes into view,
    // as the editor's own keys bring it.
    void setCursorPosition(int position) override {
        editor_->PlaceCaret(position);
        editor_->ScrollCaretIntoView();
    }
    QString text(int start, int end) const override { return editor_->TextBetween(start, end); }
    int characterCount() const override { return static_cast<int>(editor_->Length()); }
    QRect characterRect(int offset) const override { return editor_->CharacterRect(offset); }
    // -1 when the point is not close to any text.
    int offsetAtPoint(const QPoint& point) const override { return static_cast<int>(editor_->PositionAtPoint(point)); }
    // Moves the caret to the start of the range, so the end is not used and the user's caret moves
    // with it.
    void scrollToSubstring(int start, int) override {
        editor_->PlaceCaret(start);
        editor_->ScrollCaretIntoView();
    }
    // No text attributes are reported; -1 for both ends marks the range as unknown.
    QString attributes(int, int* start, int* end) const override {
        *start = *end = -1;
        return {};
    }
    // Lines and characters are answered from the index; other boundaries
    // take the general way, which reads the whole text.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
        // -1 asks for the end of the text.
        if (offset == -1) offset = characterCount();
        // The offset may equal the length, for a caret at the very end. LineEndAt gives the next
        // line's start, so the line's break is part of the answer: in "AB\r\nCD", offset 1 gives 0
        // to 4, "AB\r\n".
        if (type == QAccessible::LineBoundary && offset >= 0 && offset <= characterCount()) {
            *start = static_cast<int>(editor_->LineStartAt(offset));
            *end = static_cast<int>(editor_->LineEndAt(offset));
            return text(*start, *end);
        }
        // A character needs one after the offset, so the length itself is excluded here.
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

// Called for each widget given an accessible interface; the meta-object class name picks out this
// editor and nullptr lets the other factories answer for everything else.
QAccessibleInterface* SourceEditorAccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("tessaly::SourceEditor")) return nullptr;
    return new SourceEditorAccessible(static_cast<SourceEditor*>(object));
}

}  // namespace

namespace {
QColor Colour(Rgb c) { return QColor(c.r, c.g, c.b); }
}  // namespace

// The component stores UTF-8, and new lines end in CR LF, which LineBreakAt looks for. ApplyPaper
// reads colours_ before any caller sets a palette, so it must already point at one here.
SourceEditor::SourceEditor(QWidget* parent) : QsciScintilla(parent) {
    setUtf8(true);
    setEolMode(EolWindows);
    setEolVisibility(false);
    setWrapMode(WrapNone);
    setAutoIndent(false);
    setIndentationsUseTabs(false);
    setFrameStyle(QFrame::NoFrame);
    // All five margins start hidden; the marker and notes margins get their widths only when they
    // have something to show.
    for (int margin = 0; margin < 5; ++margin) setMarginWidth(margin, 0);
    ApplyPaper(*colours_);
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
        // Key 0 unbinds both the main and the alternate key of each command found.
        if (QsciCommand* bound = standardCommands()->find(command)) {
            bound->setKey(0);
            bound->setAlternateKey(0);
        }
    }
    // Home goes to column 1, not to the first non-blank.
    for (const auto& [from, to] : {std::pair{QsciCommand::VCHome, QsciCommand::Home},
                                   std::pair{QsciCommand::VCHomeExtend, QsciCommand::HomeExtend}}) {
        // Only the main key moves from the first-non-blank command to the column-1 one; if either
        // command is missing the binding stays as it was.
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
    SendScintilla(SCI_SETMODEVENTMASK, SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE | SC_MOD_CONTAINER);
    // CaretPosition has a cost outside ASCII, so it is only asked for while an assistive tool is
    // listening.
    connect(this, &QsciScintilla::cursorPositionChanged, this, [this] {
        if (!QAccessible::isActive()) return;
        QAccessibleTextCursorEvent moved(this, static_cast<int>(CaretPosition()));
        QAccessible::updateAccessibility(&moved);
    });
    // AddUndoStep emits the same signal itself, for the container steps that this one does not
    // report.
    connect(this, &QsciScintilla::modificationChanged, this, &SourceEditor::changedStateChanged);
    // The cast picks the SCN_MODIFIED overload with these parameter types.
    connect(this,
            static_cast<void (QsciScintillaBase::*)(int, int, const char*, int, int, int, int, int, int, int)>(
                &QsciScintillaBase::SCN_MODIFIED),
            this, [this](int position, int type, const char* text, int length, int, int, int, int, int token, int) {
                // Container actions are the ones added by AddUndoStep; on undo or redo the token
                // comes back, with true for undo. The adding itself carries neither flag and is
                // dropped, and no container action reaches TellChange.
                if (type & SC_MOD_CONTAINER) {
                    if (type & (SC_PERFORMED_UNDO | SC_PERFORMED_REDO))
                        emit undoStepReached(token, (type & SC_PERFORMED_UNDO) != 0);
                    return;
                }
                // Only the before-insert and before-delete kinds are left in the event mask, so
                // line changes are reported before the text moves.
                TellChange(position, type, text, length);
            });
    connect(this, &QsciScintillaBase::SCN_DWELLSTART, this, [this](int position, int x, int y) {
        // The component gives a byte position, or -1 when the pointer is not over text; the signal
        // carries a character index and a screen point.
        if (position >= 0) emit hoverStarted(CharacterIndex(position), viewport()->mapToGlobal(QPoint(x, y)));
    });
    connect(this, &QsciScintillaBase::SCN_DWELLEND, this, [this](int, int, int) { emit hoverEnded(); });
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        // Horizontal scrolling and other display updates do not count as a move of the view.
        if (updated & SC_UPDATE_V_SCROLL) emit viewMoved();
    });
    connect(this, &QsciScintilla::userListActivated, this, [this](int id, const QString& text) {
        if (id == kChoiceListId) emit choiceMade(text);
    });
    // The scroll width starts at one pixel and grows to the widest line shown, so the horizontal
    // bar follows the text instead of a fixed width.
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    SendScintilla(SCI_AUTOCSETMAXHEIGHT, static_cast<unsigned long>(kMostChoicesShown));
    // Must follow ApplyPaper, since the marks take their colours from colours_.
    SetUpMarks();
    ShowCaretShape(kOverwriteMode);
}

// Reading the note back and comparing bytes costs less than the redraw it spares. Empty text
// clears the line's note with a null pointer; the string copy gives the component a NUL-terminated
// text.
void SourceEditor::SetMarginNote(std::size_t line, std::string_view utf8) {
    // Every change of a line's notes has the component redraw: none when nothing changes.
    if (MarginNote(line) == utf8) return;
    if (utf8.empty()) {
        SendScintilla(SCI_MARGINSETTEXT, static_cast<unsigned long>(line), static_cast<const char*>(nullptr));
        return;
    }
    const std::string text(utf8);
    SendScintilla(SCI_MARGINSETTEXT, static_cast<unsigned long>(line), text.c_str());
    SendScintilla(SCI_MARGINSETSTYLE, static_cast<unsigned long>(line), static_cast<long>(kMarginNoteStyle));
}

// The width is that of characters + 1 letters M in the margin font, one spare beyond the widest
// note: 10 characters measure "MMMMMMMMMMM". Zero or less hides the margin.
void SourceEditor::SetNotesMarginWidth(int characters) {
    ColourNoteStyles();
    if (characters <= 0) {
        setMarginWidth(kNotesMargin, 0);
        return;
    }
    setMarginWidth(kNotesMargin, QString(characters + 1, QLatin1Char('M')));
}

// The boxed note under the line follows the same rules as the margin note: no redraw when
// unchanged, a null pointer to clear, and its own style.
void SourceEditor::SetLineNotes(std::size_t line, std::string_view utf8) {
    if (LineNotes(line) == utf8) return;
    if (utf8.empty()) {
        SendScintilla(SCI_ANNOTATIONSETTEXT, static_cast<unsigned long>(line), static_cast<const char*>(nullptr));
        return;
    }
    const std::string text(utf8);
    SendScintilla(SCI_ANNOTATIONSETTEXT, static_cast<unsigned long>(line), text.c_str());
    SendScintilla(SCI_ANNOTATIONSETSTYLE, static_cast<unsigned long>(line), static_cast<long>(kLineNoteStyle));
}

void SourceEditor::ClearNotesMargin() { setMarginWidth(kNotesMargin, 0); }

// A first call with no buffer gets the length; a second fills the buffer. A line without a note,
// or a negative answer, gives an empty string.
std::string SourceEditor::MarginNote(std::size_t line) const {
    const long length = SendScintilla(SCI_MARGINGETTEXT, static_cast<unsigned long>(line), static_cast<void*>(nullptr));
    std::string text(static_cast<std::size_t>(std::max(0L, length)), '\0');
    if (length > 0) SendScintilla(SCI_MARGINGETTEXT, static_cast<unsigned long>(line), text.data());
    return text;
}

std::string SourceEditor::LineNotes(std::size_t line) const {
    const long length =
        SendScintilla(SCI_ANNOTATIONGETTEXT, static_cast<unsigned long>(line), static_cast<void*>(nullptr));
    std::string text(static_cast<std::size_t>(std::max(0L, length)), '\0');
    if (length > 0) SendScintilla(SCI_ANNOTATIONGETTEXT, static_cast<unsigned long>(line), text.data());
    return text;
}

// The token is what undoStepReached hands back when this step is undone or redone.
void SourceEditor::AddUndoStep(int token) {
    const bool wasChanged = IsChanged();
    // Flags 0: never merged with the step before, so each note is its own undo.
    SendScintilla(SCI_ADDUNDOACTION, static_cast<unsigned long>(token), 0L);
    // The component tells of leaving the save point only for changes of the text.
    if (IsChanged() != wasChanged) emit changedStateChanged(IsChanged());
}

// All three indicators draw as squiggles under the marked text. The marker margin shows only the
// error marker and starts hidden; AddErrorMarker widens it.
void SourceEditor::SetUpMarks() {
    // A fault of the line and a compile error in red, a label nobody defines in orange.
    setIndicatorForegroundColor(Colour(colours_->liveError), kLiveErrorIndicator);
    setIndicatorForegroundColor(Colour(colours_->undefinedLabel), kUndefinedIndicator);
    setIndicatorForegroundColor(Colour(colours_->compileError), kCompileErrorIndicator);
    for (const int indicator : {kLiveErrorIndicator, kUndefinedIndicator, kCompileErrorIndicator})
        SendScintilla(SCI_INDICSETSTYLE, static_cast<unsigned long>(indicator), static_cast<long>(INDIC_SQUIGGLE));
    markerDefine(QsciScintilla::Circle, kErrorMarker);
    setMarkerBackgroundColor(Colour(colours_->compileError), kErrorMarker);
    setMarkerForegroundColor(QColor(120, 0, 0), kErrorMarker);
    setMarginType(kMarkerMargin, QsciScintilla::SymbolMargin);
    setMarginMarkerMask(kMarkerMargin, 1 << kErrorMarker);
    setMarginWidth(kMarkerMargin, 0);
    // Names in a text margin beside the line, comments boxed under it: dark
    // green on pale grey reads apart from the listing's own colours.
    setMarginType(kNotesMargin, QsciScintilla::TextMargin);
    setMarginWidth(kNotesMargin, 0);
    SendScintilla(SCI_ANNOTATIONSETVISIBLE, static_cast<unsigned long>(ANNOTATION_BOXED));
    ColourNoteStyles();
}

// Both note styles share the note colours; only the line notes are italic, as the comparison gives
// 1 for that style alone.
void SourceEditor::ColourNoteStyles() {
    for (const int style : {kMarginNoteStyle, kLineNoteStyle}) {
        SendScintilla(SCI_STYLESETFORE, static_cast<unsigned long>(style), Colour(colours_->noteText));
        SendScintilla(SCI_STYLESETBACK, static_cast<unsigned long>(style), Colour(colours_->notePaper));
        SendScintilla(SCI_STYLESETITALIC, static_cast<unsigned long>(style),
                      static_cast<long>(style == kLineNoteStyle));
    }
}

// Runs before the change lands, so the line numbers describe the text as it still is. A removal
// spans from the line of its start to the line of its end; an insertion reports one line and the
// line feeds it brings.
void SourceEditor::TellChange(int position, int type, const char* text, int length) {
    const bool insertion = type & SC_MOD_BEFOREINSERT;
    const bool removal = type & SC_MOD_BEFOREDELETE;
    if (!insertion && !removal) return;
    LineChange change;
    change.insertion = insertion;
    change.firstLine =
        static_cast<std::size_t>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
    change.lastLine = removal ? static_cast<std::size_t>(
                                    SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position + length)))
                              : change.firstLine;
    // Line breaks are the same bytes in UTF-8 as in the single-byte text.
    if (insertion && text && length > 0)
        change.lineBreaks = CountLineFeeds(std::string_view(text, static_cast<std::size_t>(length)));
    // True only for a removal of every byte, as SetSourceText's clear does: removing 6 bytes at 0
    // from a 6-byte text.
    change.wholeText = removal && position == 0 && length == SendScintilla(SCI_GETLENGTH);
    emit linesAboutToChange(change);
}

// The family goes to the component as Latin-1 bytes. Clearing all styles copies the default over
// every style, note styles included, so their colours are put back afterwards.
void SourceEditor::ApplyFont(const QFont& font) {
    setFont(font);
    SendScintilla(SCI_STYLESETFONT, STYLE_DEFAULT, font.family().toLatin1().constData());
    SendScintilla(SCI_STYLESETSIZE, STYLE_DEFAULT, font.pointSize());
    SendScintilla(SCI_STYLESETFORE, STYLE_DEFAULT, Colour(colours_->text));
    SendScintilla(SCI_STYLESETBACK, STYLE_DEFAULT, Colour(colours_->paper));
    SendScintilla(SCI_STYLECLEARALL);
    ColourNoteStyles();
}

// Keeps a pointer, not a copy: the palette must live as long as the editor uses it, because later
// calls read colours through colours_.
void SourceEditor::ApplyPaper(const PaperColours& colours) {
    colours_ = &colours;
    setColor(Colour(colours.text));
    setPaper(Colour(colours.paper));
    setCaretForegroundColor(Colour(colours.caret));
    setSelectionBackgroundColor(Colour(colours.selection));
    setMarginsBackgroundColor(Colour(colours.notePaper));
    setMarginsForegroundColor(Colour(colours.noteText));
    SendScintilla(SCI_STYLESETFORE, STYLE_DEFAULT, Colour(colours.text));
    SendScintilla(SCI_STYLESETBACK, STYLE_DEFAULT, Colour(colours.paper));
    setIndicatorForegroundColor(Colour(colours.liveError), kLiveErrorIndicator);
    setIndicatorForegroundColor(Colour(colours.undefinedLabel), kUndefinedIndicator);
    setIndicatorForegroundColor(Colour(colours.compileError), kCompileErrorIndicator);
    setMarkerBackgroundColor(Colour(colours.compileError), kErrorMarker);
    ColourNoteStyles();
}

// Finds the character's line in the UTF-32 line index, built on first use and kept until
// SetSourceText, then steps from the line's first byte: a line starting at byte 40 and character
// 36 turns index 38 into two characters past byte 40.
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

// The inverse of BytePosition: the line's first character index plus the characters between the
// line's start and the byte. With one two-byte character in the line, byte 43 of a line at byte 40
// and index 36 gives 38.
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

// In ASCII the view points into the component's own buffer and holds only until the next change;
// otherwise it views singleByteCopy_, rebuilt from UTF-8 on every call.
std::string_view SourceEditor::SourceText() {
    const auto length = static_cast<std::size_t>(SendScintilla(SCI_GETLENGTH));
    const auto* data = reinterpret_cast<const char*>(SendScintilla(SCI_GETCHARACTERPOINTER));
    const std::string_view utf8 = data ? std::string_view(data, length) : std::string_view();
    if (asciiOnly_) return utf8;
    singleByteCopy_ = Utf8ToCodePage(utf8);
    return singleByteCopy_;
}

// Undo collection is off while the old text is cleared and the new one appended, so neither can be
// undone; the clear reaches TellChange as a whole-text removal.
void SourceEditor::SetSourceText(std::string_view text) {
    SendScintilla(SCI_SETUNDOCOLLECTION, 0);
    SendScintilla(SCI_CLEARALL);
    // The index is dropped and rebuilt on the next BytePosition or CharacterIndex that needs it.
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
        // Non-ASCII text holds at least one byte, so the append never gets an empty buffer.
        const QByteArray utf8 = CodePageToUtf8(text);
        SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), utf8.constData());
    }
    // After the load the history is empty, the text counts as unchanged, and the caret is at 0
    // with its remembered column there too.
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1);
    SendScintilla(SCI_SETSAVEPOINT);
    SendScintilla(SCI_GOTOPOS, 0);
    SendScintilla(SCI_CHOOSECARETX);
}

void SourceEditor::ReplaceRange(std::int64_t start, std::int64_t end, std::string_view text) {
    ReplaceRanges({{start, end, text}});
}

// One undo action holds every replacement, so a single undo reverts them all. The caret goes back
// to the same character index, not the same character: a caret at 10 stays at 10 after 3
// characters go in at 2. The top line shown is restored as well.
void SourceEditor::ReplaceRanges(const std::vector<Replacement>& replacements) {
    const std::int64_t caret = CaretPosition();
    const long firstVisible = SendScintilla(SCI_GETFIRSTVISIBLELINE);
    SendScintilla(SCI_BEGINUNDOACTION);
    // From the last to the first, so that each range is still where the caller saw it.
    for (auto r = replacements.rbegin(); r != replacements.rend(); ++r) {
        // An end before its start is raised to the start, which turns the range into a plain
        // insertion.
        const long from = BytePosition(std::clamp<std::int64_t>(r->start, 0, Length()));
        const long to = BytePosition(std::clamp<std::int64_t>(r->end, r->start, Length()));
        QByteArray utf8;
        if (!IsAscii(r->text)) {
            // Cleared only after this range's positions are worked out, which stays right because
            // the text before the range is unchanged.
            asciiOnly_ = false;
            utf8 = CodePageToUtf8(r->text);
        } else {
            // ASCII is the same bytes in UTF-8, so the text is used in place without a copy; it
            // lives in replacements for the whole call.
            utf8 = QByteArray::fromRawData(r->text.data(), static_cast<qsizetype>(r->text.size()));
        }
        SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(from), to);
        SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(utf8.size()), utf8.constData());
    }
    SendScintilla(SCI_ENDUNDOACTION);
    PlaceCaret(caret);
    SendScintilla(SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(firstVisible));
}

bool SourceEditor::IsChanged() const { return SendScintilla(SCI_GETMODIFY) != 0; }

// Setting the save point makes the component report the text as unchanged again.
void SourceEditor::MarkSaved() { SendScintilla(SCI_SETSAVEPOINT); }

// In characters, not bytes.
std::int64_t SourceEditor::Length() const { return CharacterIndex(SendScintilla(SCI_GETLENGTH)); }

// Needs two characters from the position on: in a 5-character text, position 3 checks 3 and 4, and
// position 4 gives false. CR is one byte, so the LF sits at the next byte.
bool SourceEditor::LineBreakAt(std::int64_t position) const {
    if (position < 0 || position + 1 >= Length()) return false;
    const long at = BytePosition(position);
    return SendScintilla(SCI_GETCHARAT, static_cast<unsigned long>(at)) == '\r' &&
           SendScintilla(SCI_GETCHARAT, static_cast<unsigned long>(at + 1)) == '\n';
}

// The selection ends are character indexes; startLineLength leaves out the line break, and
// caretLineStart is the start of the caret's line, which can differ from the selection's start
// line.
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

// Both ends are clamped to the text; a start after the end is kept, giving a selection whose
// anchor lies after the caret.
void SourceEditor::SelectRange(std::int64_t start, std::int64_t end) {
    const std::int64_t length = Length();
    start = std::clamp<std::int64_t>(start, 0, length);
    end = std::clamp<std::int64_t>(end, 0, length);
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(BytePosition(start)), BytePosition(end));
}

// Choosing the caret's column here makes the next Up or Down start from the new place.
void SourceEditor::PlaceCaret(std::int64_t position) {
    const std::int64_t p = std::clamp<std::int64_t>(position, 0, Length());
    SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(BytePosition(p)));
    SendScintilla(SCI_CHOOSECARETX);
}

void SourceEditor::ScrollCaretIntoView() { SendScintilla(SCI_SCROLLCARET); }

std::int64_t SourceEditor::CaretPosition() const { return CharacterIndex(SendScintilla(SCI_GETCURRENTPOS)); }

// The end is raised to the start, so a reversed range gives empty text. The range call writes a
// closing NUL, hence one byte more and the chop. The result comes from the component's UTF-8.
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

// The next line's start, so the break is included; on the last line, the text's length.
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

// -1 when the point is not close to any character.
std::int64_t SourceEditor::PositionAtPoint(const QPoint& global) const {
    const QPoint p = viewport()->mapFromGlobal(global);
    const long at =
        SendScintilla(SCI_POSITIONFROMPOINTCLOSE, static_cast<unsigned long>(p.x()), static_cast<long>(p.y()));
    return at < 0 ? -1 : CharacterIndex(at);
}

// Replaces the selection, so a selected range goes and count 0 only deletes it.
void SourceEditor::InsertBlanks(int count) {
    const std::string blanks(static_cast<std::size_t>(count), ' ');
    SendScintilla(SCI_REPLACESEL, 0UL, blanks.c_str());
    SendScintilla(SCI_CHOOSECARETX);
}

// Only the caret's look: a block for overwrite, a one-pixel line otherwise. The component's own
// overtype command stays unbound.
void SourceEditor::ShowCaretShape(EditingMode mode) {
    caretShape_ = mode;
    if (mode == EditingMode::Overwrite) {
        SendScintilla(SCI_SETCARETSTYLE, CARETSTYLE_BLOCK);
    } else {
        SendScintilla(SCI_SETCARETSTYLE, CARETSTYLE_LINE);
        SendScintilla(SCI_SETCARETWIDTH, 1UL);
    }
}

std::size_t SourceEditor::LineCount() const { return static_cast<std::size_t>(SendScintilla(SCI_GETLINECOUNT)); }

std::size_t SourceEditor::CaretLine() const {
    return static_cast<std::size_t>(
        SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(SendScintilla(SCI_GETCURRENTPOS))));
}

std::size_t SourceEditor::LineAt(std::int64_t position) const {
    const long at = BytePosition(std::clamp<std::int64_t>(position, 0, Length()));
    return static_cast<std::size_t>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(at)));
}

// A line past the last one gives the text's length.
std::int64_t SourceEditor::PositionOfLine(std::size_t line) const {
    const long at = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    return at < 0 ? Length() : CharacterIndex(at);
}

// The line without its break, in code-page bytes; an ASCII line skips the conversion even after
// the text as a whole has stopped being ASCII. A line that does not exist gives empty text.
std::string SourceEditor::LineText(std::size_t line) const {
    const long from = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long to = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    if (from < 0 || to < from) return {};
    std::string utf8(static_cast<std::size_t>(to - from) + 1, '\0');
    SendScintilla(SCI_GETTEXTRANGE, static_cast<unsigned long>(from), to, utf8.data());
    utf8.pop_back();
    if (asciiOnly_ || IsAscii(utf8)) return utf8;
    return Utf8ToCodePage(utf8);
}

// The line's text without its break is replaced as one undo step, and the caret is put caretColumn
// characters into the new line. A line that does not exist is left alone.
void SourceEditor::ReplaceLine(std::size_t line, std::string_view text, std::int64_t caretColumn) {
    const long from = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long to = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    if (from < 0) return;
    if (!IsAscii(text)) asciiOnly_ = false;
    const QByteArray utf8 = CodePageToUtf8(text);
    SendScintilla(SCI_BEGINUNDOACTION);
    SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(from), to);
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(utf8.size()), utf8.constData());
    SendScintilla(SCI_ENDUNDOACTION);
    PlaceCaret(PositionOfLine(line) + caretColumn);
}

void SourceEditor::ShowLine(std::size_t line) {
    line = std::min(line, std::max<std::size_t>(LineCount(), 1) - 1);
    const long at = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(at));
    SendScintilla(SCI_CHOOSECARETX);
    const long onScreen = SendScintilla(SCI_LINESONSCREEN);
    SendScintilla(SCI_SETFIRSTVISIBLELINE,
                  static_cast<unsigned long>(std::max(0L, static_cast<long>(line) - onScreen / 3)));
    SendScintilla(SCI_SCROLLCARET);
}

// Display lines become document lines, both clamped to the text: with 10 lines of text and 40 on
// screen the range is 0 to 9. The end is the display line just past the last whole one shown.
LineRange SourceEditor::LinesInView() const {
    const long first = SendScintilla(SCI_GETFIRSTVISIBLELINE);
    const long last = first + SendScintilla(SCI_LINESONSCREEN);
    const long lastLine = std::max(0L, static_cast<long>(LineCount()) - 1);
    const auto docLine = [&](long shown) {
        return std::clamp(SendScintilla(SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(shown)), 0L, lastLine);
    };
    return {static_cast<std::size_t>(docLine(first)), static_cast<std::size_t>(docLine(last))};
}

// True only for lines wholly on screen.
bool SourceEditor::LineInView(std::size_t line) const {
    const long shown = SendScintilla(SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(line));
    const long first = SendScintilla(SCI_GETFIRSTVISIBLELINE);
    return shown >= first && shown < first + SendScintilla(SCI_LINESONSCREEN);
}

// A column past the line's end counts one byte per column on from the end, into the break and
// capped at the text's length: on line "AB" at byte 0, column 4 gives byte 4, covering CR LF, so a
// mark can sit on the break.
long SourceEditor::ByteInLine(std::size_t line, std::size_t column) const {
    const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    const long length = SendScintilla(SCI_GETLENGTH);
    const auto wanted = static_cast<long>(column);
    if (asciiOnly_) return std::min(start + wanted, length);
    const long characters = SendScintilla(SCI_COUNTCHARACTERS, static_cast<unsigned long>(start), end);
    if (wanted <= characters) return SendScintilla(SCI_POSITIONRELATIVE, static_cast<unsigned long>(start), wanted);
    return std::min(end + (wanted - characters), length);
}

void SourceEditor::Mark(MarkKind kind, std::size_t line, MarkSpan span) {
    // Zero-length spans and lines past the end are ignored; the byte check after catches spans
    // that both land capped at the text's end.
    if (span.length == 0 || line >= LineCount()) return;
    const long from = ByteInLine(line, span.start);
    const long to = ByteInLine(line, span.start + span.length);
    if (to <= from) return;
    SendScintilla(SCI_SETINDICATORCURRENT, static_cast<unsigned long>(IndicatorOf(kind)));
    SendScintilla(SCI_INDICATORFILLRANGE, static_cast<unsigned long>(from), to - from);
}

void SourceEditor::ClearMarks(MarkKind kind) {
    SendScintilla(SCI_SETINDICATORCURRENT, static_cast<unsigned long>(IndicatorOf(kind)));
    SendScintilla(SCI_INDICATORCLEARRANGE, 0UL, SendScintilla(SCI_GETLENGTH));
}

// Clears only this kind on this line; other kinds and lines keep their marks.
void SourceEditor::ClearMarks(MarkKind kind, std::size_t line) {
    const long from = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    if (from < 0) return;
    // The line's break too: a fault at the very end of the line is marked there.
    const long next = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1));
    const long to = next < 0 ? SendScintilla(SCI_GETLENGTH) : next;
    SendScintilla(SCI_SETINDICATORCURRENT, static_cast<unsigned long>(IndicatorOf(kind)));
    SendScintilla(SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(from), to - from);
}

bool SourceEditor::HasMark(MarkKind kind, std::int64_t position) const {
    if (position < 0 || position >= Length()) return false;
    return SendScintilla(SCI_INDICATORVALUEAT, static_cast<unsigned long>(IndicatorOf(kind)), BytePosition(position)) !=
           0;
}

// The handle follows its line as text is edited above it; ErrorMarkerLine gives the line now, or
// nothing once the marker is gone.
int SourceEditor::AddErrorMarker(std::size_t line) {
    setMarginWidth(kMarkerMargin, kMarkerMarginWidth);
    return static_cast<int>(
        SendScintilla(SCI_MARKERADD, static_cast<unsigned long>(line), static_cast<long>(kErrorMarker)));
}

void SourceEditor::ClearErrorMarkers() {
    SendScintilla(SCI_MARKERDELETEALL, static_cast<unsigned long>(kErrorMarker));
    setMarginWidth(kMarkerMargin, 0);
}

std::optional<std::size_t> SourceEditor::ErrorMarkerLine(int handle) const {
    const long line = SendScintilla(SCI_MARKERLINEFROMHANDLE, static_cast<unsigned long>(handle));
    if (line < 0) return std::nullopt;
    return static_cast<std::size_t>(line);
}

bool SourceEditor::HasErrorMarker(std::size_t line) const {
    return (SendScintilla(SCI_MARKERGET, static_cast<unsigned long>(line)) & (1 << kErrorMarker)) != 0;
}

std::optional<std::size_t> SourceEditor::NextErrorMarker(std::size_t from, bool forward) const {
    const auto mask = static_cast<long>(1UL << kErrorMarker);
    const auto lines = static_cast<long>(LineCount());
    const auto current = static_cast<long>(from);
    long line = -1;
    if (forward) {
        line = SendScintilla(SCI_MARKERNEXT, static_cast<unsigned long>(current + 1), mask);
        if (line < 0) line = SendScintilla(SCI_MARKERNEXT, 0UL, mask);  // round the end
    } else {
        if (current > 0) line = SendScintilla(SCI_MARKERPREVIOUS, static_cast<unsigned long>(current - 1), mask);
        if (line < 0) line = SendScintilla(SCI_MARKERPREVIOUS, static_cast<unsigned long>(lines - 1), mask);
    }
    if (line < 0) return std::nullopt;
    return static_cast<std::size_t>(line);
}

// How long the pointer must rest before hoverStarted is emitted.
void SourceEditor::SetHoverDelay(int milliseconds) {
    SendScintilla(SCI_SETMOUSEDWELLTIME, static_cast<unsigned long>(milliseconds));
}

// The chosen text comes back through choiceMade.
void SourceEditor::ShowChoices(const QStringList& texts) { showUserList(kChoiceListId, texts); }

bool SourceEditor::ChoicesShown() const { return isListActive(); }

void SourceEditor::CloseChoices() { cancelList(); }

// The tooltip sits 4 pixels below the caret's character; the text is kept in lastNotice_.
void SourceEditor::ShowNotice(const QString& text) {
    lastNotice_ = text;
    const QRect caret = CharacterRect(CaretPosition());
    QToolTip::showText(caret.bottomLeft() + QPoint(0, 4), text, this);
}

// Typing, the input method and nothing else come through here, so the code-page check covers every
// typed character.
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
    // Replaces the selection, so a character selected for overwrite is replaced by the typed one.
    SendScintilla(SCI_REPLACESEL, 0UL, text.toUtf8().constData());
    SendScintilla(SCI_CHOOSECARETX);
}

void SourceEditor::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is dropped so keypad digits count as plain typing.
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
    // Shift alone still counts as typing; with Control, Alt or Meta the key goes to the
    // component's commands.
    const bool printable =
        !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
    if (printable && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        TypeText(text);
        event->accept();
        return;
    }
    QsciScintilla::keyPressEvent(event);
    // After any other key, such as Left, the caret's column is taken from where it now stands.
    SendScintilla(SCI_CHOOSECARETX);
}

void SourceEditor::inputMethodEvent(QInputMethodEvent* event) {
    // A plain commit with nothing being composed goes through TypeText, where the code-page check
    // applies; composition is left to the component, after noting any non-ASCII text it carries.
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
    // Emitted after the base handler has taken the focus.
    emit focusReceived();
}

// Paste and drop come in as one plain stream, never rectangular. Non-text data and text outside
// the code page give empty bytes, so nothing is inserted, the latter with a beep.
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
