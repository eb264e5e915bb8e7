/*
 * Offers completions at the caret and writes the chosen one into the line. Complete reads the
 * caret's line and column and fills nameChoices_ with named lines when the caret stands in a
 * branch target. It then adds the chart entries that fit the typed instruction and gives both to
 * the editor's list, names first. The editor's choiceMade signal brings the chosen text back to
 * Write, which tells a name from an instruction by looking it up in nameChoices_. That vector must
 * still hold what Complete listed; Write clears it afterwards.
 */
#include "shell/widgets/instruction_completion.h"

#include <QKeyEvent>
#include <QStringList>
#include <algorithm>

#include "editor/instruction_chart.h"
#include "editor/name_lookup.h"
#include "shell/widgets/code_page_text.h"
#include "shell/widgets/note_keeper.h"
#include "shell/widgets/source_editor.h"
#include "shell/widgets/source_map_keeper.h"

namespace tessaly {

InstructionCompletion::InstructionCompletion(SourceEditor* editor, SourceMapKeeper* keeper, NoteKeeper* notes,
                                             QObject* parent)
    : QObject(parent), editor_(editor), keeper_(keeper), notes_(notes) {
    connect(editor_, &SourceEditor::choiceMade, this, &InstructionCompletion::Write);
}

void InstructionCompletion::Write(const QString& chosen) {
    const std::size_t line = editor_->CaretLine();
    const std::string text = editor_->LineText(line);
    // A chosen text equal to a listed name is taken as that name, even if an instruction reads the
    // same.
    const auto named = std::find_if(nameChoices_.begin(), nameChoices_.end(),
                                    [&](const auto& choice) { return choice.first == chosen; });
    if (named != nameChoices_.end()) {
        const auto column = static_cast<std::size_t>(editor_->CaretPosition() - editor_->PositionOfLine(line));
        // The target is looked for again on the line as it is now; if the caret no longer stands
        // in one, nothing is written.
        if (const std::optional<TargetAtCaret> at = BranchTargetAt(text, column)) {
            // The caret goes to the target's begin plus 3 plus the label's length: a target at
            // column 40 with a four-character label puts it at 47.
            editor_->ReplaceLine(line, WithBranchTarget(text, *at, named->second),
                                 static_cast<std::int64_t>(at->begin + 3 + named->second.size()));
        }
    } else {
        const std::string instruction = ToCodePage(chosen).value_or(std::string());
        editor_->ReplaceLine(line, WithInstructionField(text, instruction),
                             static_cast<std::int64_t>(kInstructionFieldStart + instruction.size()));
    }
    nameChoices_.clear();
    editor_->setFocus(Qt::OtherFocusReason);
}

void InstructionCompletion::Complete() {
    const std::size_t line = editor_->CaretLine();
    const std::string text = editor_->LineText(line);
    const auto column = static_cast<std::size_t>(editor_->CaretPosition() - editor_->PositionOfLine(line));
    // Both ends count, so a caret right after the field's last column still completes.
    if (column < kInstructionFieldStart || column > kInstructionFieldStart + kInstructionFieldWidth) {
        editor_->ShowNotice(QStringLiteral("Completion works in the instruction field (columns 34 to 63)"));
        return;
    }
    // Cleared first, so names from an earlier list never decide what a later choice writes.
    nameChoices_.clear();
    const std::optional<TargetAtCaret> target = BranchTargetAt(text, column);
    if (target) {
        for (const NamedTarget& named : MatchingTargets(NamedTargets(notes_->Notes(), keeper_->Map()), target->typed))
            nameChoices_.emplace_back(FromCodePage(TargetChoiceText(named)), named.label);
    }
    const std::vector<int> candidates = CompletionCandidates(TypedInstruction(text, column));
    if (candidates.empty() && nameChoices_.empty()) {
        editor_->ShowNotice(target ? QStringLiteral("No name or instruction fits what is typed")
                                   : QStringLiteral("No instruction begins so"));
        return;
    }
    QStringList list;
    list.reserve(static_cast<qsizetype>(nameChoices_.size() + candidates.size()));
    for (const auto& choice : nameChoices_) list << choice.first;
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
        // Any other key closes the list here, even in this const method, and is then handled as if
        // no list were open.
        default: editor_->CloseChoices(); return false;
    }
}

}  // namespace tessaly
