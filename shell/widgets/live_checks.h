// LiveChecks: the marks of faults in the editor. A line's own fault is
// squiggled as soon as the batch of changes that made it is read; a branch
// to a label that no line defines, once the user pauses; the errors of a
// compile get a marker in the margin and a squiggle, and F8 and Shift+F8
// walk them round the end of the text, selecting each one's message.
#pragma once

#include <QObject>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/edit_batch.h"

class QTimer;

namespace tessaly {

class MessageList;
class SourceEditor;
class SourceMapKeeper;

class LiveChecks : public QObject {
    Q_OBJECT

public:
    LiveChecks(SourceEditor* editor, SourceMapKeeper* keeper, MessageList* messages, QObject* parent = nullptr);

    // The message list holds a compile's messages: marks on their lines.
    void ShowCompileErrors();
    void NextError(bool forward);
    // What the pause after typing does.
    void MarkUndefinedNow();

signals:
    // An error's line is to be gone to, as a jump that can be gone back along.
    void jumpWanted(std::size_t line);

private:
    void OnBatchRead(const BatchOutcome& outcome);
    void CheckLines(LineRange lines);
    void ClearCompileMarks();

    SourceEditor* editor_;
    SourceMapKeeper* keeper_;
    MessageList* messages_;
    QTimer* undefinedTimer_;
    // A compile error's marker and the message row it came from.
    struct CompileMark {
        int handle;
        std::uint64_t lineNumber;
        std::string entry;
    };
    std::vector<CompileMark> compileMarks_;
};

}  // namespace tessaly
