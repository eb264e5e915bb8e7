// SearchField: the one-line field for the search query. The key filter's
// editing modes apply to it as to the editor, so it reports and takes its
// selection in the same terms; its caret is as wide as the mode says.
#pragma once

#include <QLineEdit>

#include "shell/editor_rules.h"

class QProxyStyle;

namespace tessaly {

class SearchField : public QLineEdit {
    Q_OBJECT

public:
    explicit SearchField(QWidget* parent = nullptr);
    ~SearchField() override;

    std::int64_t SelectionEndPosition() const;
    FieldSnapshot Snapshot(bool lineBreakAhead) const;
    void SelectRange(std::int64_t start, std::int64_t end);
    void PlaceCaret(std::int64_t position);
    void InsertBlanks(int count);
    void ShowCaretShape(EditingMode mode);
    EditingMode CaretShape() const { return caretShape_; }

signals:
    void focusReceived();

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    QProxyStyle* caretStyle_;
    EditingMode caretShape_ = EditingMode::Overwrite;
};

}  // namespace tessaly
