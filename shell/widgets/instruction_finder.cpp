/*
 * Runs instruction-pattern searches and fills the message list with the hits. Every
 * linesAboutToChange bumps generation_, and Listing reads the text again only when its saved
 * generation differs. listingGeneration_ starts at UINT64_MAX, so the first search always reads.
 * Search parses the pattern, refuses a bad pattern or a text that does not compile with a box, and
 * otherwise lists a count row followed by one row per hit.
 */
#include "shell/widgets/instruction_finder.h"

#include "shell/message_rows.h"
#include "shell/search.h"
#include "shell/widgets/code_page_text.h"
#include "shell/widgets/message_list.h"
#include "shell/widgets/source_editor.h"

namespace tessaly {

namespace {
constexpr char kFinderTitle[] = "Instruction search";
}  // namespace

std::string InstructionSearchCountEntry(const std::string& patternCp, std::size_t hits) {
    // Sorted before the "Li:" entries, as the list sorts by text.
    return "Instruction search " + patternCp + ": " + std::to_string(hits) + (hits == 1 ? " hit" : " hits");
}

InstructionFinder::InstructionFinder(QWidget* window, SourceEditor* editor, MessageList* messages, Platform platform)
    : QObject(window), window_(window), editor_(editor), messages_(messages), platform_(std::move(platform)) {
    connect(editor_, &SourceEditor::linesAboutToChange, this, [this] { ++generation_; });
}

const SearchableListing& InstructionFinder::Listing() {
    if (listingGeneration_ != generation_) {
        listing_ = ReadSearchableListing(editor_->SourceText());
        listingGeneration_ = generation_;
    }
    return listing_;
}

void InstructionFinder::Ask() {
    // Without askText on the platform, Ask does nothing.
    if (!platform_.askText) return;
    const std::optional<QString> pattern =
        platform_.askText(QString::fromLatin1(kFinderTitle),
                          QStringLiteral("Pattern (MOVL r12,* | w:2C?? | CALL* ; RET):"), lastPattern_);
    // A cancelled or blank answer searches nothing.
    if (!pattern || pattern->trimmed().isEmpty()) return;
    Search(*pattern);
}

std::optional<std::size_t> InstructionFinder::Search(const QString& pattern) {
    // Kept before parsing, so even a refused pattern is what Ask offers next time.
    lastPattern_ = pattern;
    const PatternReading reading = ReadInstructionPattern(pattern.toStdString());
    if (!reading.pattern) {
        platform_.showMessageBox(QStringLiteral("%1\ncharacter %2: %3")
                                     .arg(pattern)
                                     .arg(reading.faultAt)
                                     .arg(QString::fromStdString(reading.fault)),
                                 QString::fromLatin1(kFinderTitle));
        return std::nullopt;
    }
    const SearchableListing& listing = Listing();
    if (!listing.compiled) {
        platform_.showMessageBox(
            QStringLiteral(
                "The text does not compile: Compile RKP lists why. The search reads the game it compiles to."),
            QString::fromLatin1(kFinderTitle));
        return std::nullopt;
    }
    const std::vector<InstructionHit> hits = FindInListing(*reading.pattern, listing);
    std::vector<MessageRow> rows;
    rows.reserve(hits.size() + 1);
    rows.push_back({InstructionSearchCountEntry(Utf8ToCodePage(pattern.toStdString()), hits.size()), 0});
    for (const InstructionHit& hit : hits)
        rows.push_back(
            {ListedLineEntry(hit.line, editor_->LineText(static_cast<std::size_t>(hit.line - 1))), hit.line});
    messages_->SetRows(std::move(rows));
    // Emitted only after a search that ran, including one with no hits.
    emit searched(pattern);
    return hits.size();
}

}  // namespace tessaly
