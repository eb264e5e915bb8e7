#include "shell/widgets/instruction_completion.h"

#include <QKeyEvent>
#include <QStringList>

#include "editor/instruction_chart.h"
#include "shell/widgets/code_page_text.h"
#include "shell/widgets/source_editor.h"

namespace tessaly {

InstructionCompletion::InstructionCompletion(SourceEditor* editor, QObject* parent) : QObject(parent), editor_(editor) {
    connect(editor_, &SourceEditor::choiceMade, this, [this](const QString& text) {
        const std::string chosen = ToCodePage(text).value_or(std::string());
        const std::size_t line = editor_->CaretLine();
        editor_->ReplaceLine(line, WithInstructionField(editor_->LineText(line), chosen),
                             static_cast<std::int64_t>(kInstructionFieldStart + chosen.size()));
        editor_->setFocus(Qt::OtherFocusReason);
    });
}

void InstructionCompletion::Complete() {
    const std::size_t line = editor_->CaretLine();
    const std::string text = editor_->LineText(line);
    const auto column = static_cast<std::size_t>(editor_->CaretPosition() - editor_->PositionOfLine(line));
    if (column < kInstructionFieldStart || column > kInstructionFieldStart + kInstructionFieldWidth) {
        editor_->ShowNotice(QStringLiteral("Completion works in the instruction field (columns 34 to 63)"));
        return;
    }
    const std::vector<int> candidates = CompletionCandidates(TypedInstruction(text, column));
    if (candidates.empty()) {
        editor_->ShowNotice(QStringLiteral("No instruction begins so"));
        return;
    }
    QStringList list;
    list.reserve(static_cast<qsizetype>(candidates.size()));
    for (const int index : candidates) list << QString::fromLatin1(ChartEntryAt(index).text);
    editor_->ShowChoices(list);
}

bool InstructionCompletion::OwnsKey(const QWidget* widget, const QKeyEvent* key) const {
    if (widget != editor_ || !editor_->ChoicesShown()) return false;
    switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Escape: return true;
        default: editor_->CloseChoices(); return false;
    }
}

}  // namespace tessaly
