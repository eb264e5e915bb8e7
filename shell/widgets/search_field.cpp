/*
 * A one-line query field whose text is held to the single-byte code page by a validator, and whose
 * caret width comes from a proxy style that answers only the text cursor metric. The selection
 * calls translate between the field and the editing rules' FieldSnapshot by treating the field as
 * a single line that starts at position zero.
 */
#include "shell/widgets/search_field.h"

#include <QProxyStyle>
#include <QValidator>
#include <algorithm>

#include "shell/widgets/code_page_text.h"

namespace tessaly {

namespace {

// The query is single-byte text: characters outside it cannot be typed or pasted.
class CodePageValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Invalid, rather than Intermediate, makes QLineEdit refuse the keystroke or paste outright.
    State validate(QString& input, int&) const override { return FitsCodePage(input) ? Acceptable : Invalid; }
};

// Gives the field a caret of the mode's width.
class CaretWidthStyle : public QProxyStyle {
public:
    int width = 1;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_TextCursorWidth) return width;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

}  // namespace

SearchField::SearchField(QWidget* parent) : QLineEdit(parent), caretStyle_(new CaretWidthStyle) {
    // setStyle does not take ownership, so parenting the style to the field deletes it along with
    // the field.
    caretStyle_->setParent(this);
    setStyle(caretStyle_);
    setValidator(new CodePageValidator(this));
    ShowCaretShape(kOverwriteMode);
}

SearchField::~SearchField() = default;

std::int64_t SearchField::SelectionEndPosition() const { return hasSelectedText() ? selectionEnd() : cursorPosition(); }

FieldSnapshot SearchField::Snapshot(bool lineBreakAhead) const {
    FieldSnapshot field;
    field.selectionStart = hasSelectedText() ? selectionStart() : cursorPosition();
    field.selectionEnd = SelectionEndPosition();
    field.startLine = 0;
    field.caretLineStart = 0;
    field.startLineLength = text().size();
    field.lineBreakAhead = lineBreakAhead;
    return field;
}

void SearchField::SelectRange(std::int64_t start, std::int64_t end) {
    const auto length = static_cast<std::int64_t>(text().size());
    start = std::clamp<std::int64_t>(start, 0, length);
    end = std::clamp<std::int64_t>(end, 0, length);
    // Both ends are clamped into the text. An end before the start gives a negative length, which
    // QLineEdit treats as selecting backwards from the start.
    setSelection(static_cast<int>(start), static_cast<int>(end - start));
}

void SearchField::PlaceCaret(std::int64_t position) {
    setCursorPosition(static_cast<int>(std::clamp<std::int64_t>(position, 0, text().size())));
}

void SearchField::InsertBlanks(int count) { insert(QString(count, u' ')); }

void SearchField::ShowCaretShape(EditingMode mode) {
    caretShape_ = mode;
    // Only Overwrite mode takes the mode's width; every other mode gets a one-pixel caret.
    static_cast<CaretWidthStyle*>(caretStyle_)->width = mode == EditingMode::Overwrite ? CaretPixelWidth(mode) : 1;
    update();
}

void SearchField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    emit focusReceived();
}

}  // namespace tessaly
