// InstructionFinder: the instruction search of the window (Ctrl+Shift+F),
// beside the keyword search. A pattern of instruction texts, word masks,
// alternatives and sequences (rkp/instruction_search) is matched against
// the game the editor's text compiles to; the hits fill the message list as
// "Li:" entries after a line with their count, and F3 / Shift+F3 step
// through them. The text is read for searching once per state of the text.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

#include "asm/listing_search.h"
#include "shell/widgets/platform.h"

class QWidget;

namespace tessaly {

class MessageList;
class SourceEditor;

class InstructionFinder : public QObject {
    Q_OBJECT

public:
    InstructionFinder(QWidget* window, SourceEditor* editor, MessageList* messages, Platform platform);

    // Asks for a pattern (the last one offered) and searches.
    void Ask();
    // The number of hits, or nothing when the pattern was refused (said in a
    // box with the character where the fault lies) or the text does not compile.
    std::optional<std::size_t> Search(const QString& pattern);
    const QString& LastPattern() const { return lastPattern_; }

signals:
    // A pattern was searched: the chart shows the words it covers.
    void searched(const QString& pattern);

private:
    const SearchableListing& Listing();

    QWidget* window_;
    SourceEditor* editor_;
    MessageList* messages_;
    Platform platform_;
    QString lastPattern_;
    SearchableListing listing_;
    std::uint64_t generation_ = 0;
    std::uint64_t listingGeneration_ = UINT64_MAX;
};

// "Instruction search CALL*: 2 hits", the entry above the hits (code page text).
std::string InstructionSearchCountEntry(const std::string& patternCp, std::size_t hits);

}  // namespace tessaly
