#include "editor/edit_batch.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace tessaly {

bool NoteChange(EditBatch& batch, const LineChange& change, std::size_t mapLineCount, std::size_t textLineCount) {
    const auto first = static_cast<std::int64_t>(change.firstLine);
    const auto last = static_cast<std::int64_t>(change.insertion ? change.firstLine : change.lastLine);
    if (change.wholeText && !change.insertion) batch.textReplaced = true;
    const bool opened = !batch.open;
    if (opened) {
        batch.open = true;
        // A lone CR or LF ends a line of the editor's but not of the map's:
        // then the batch's lines cannot be found in the map.
        batch.linesAgree = mapLineCount == textLineCount;
        batch.oldCount = mapLineCount;
        batch.first = first;
        batch.lastOld = last;
        batch.shift = 0;
    }
    // Back in the lines as they were before the batch: bounds wide enough
    // whatever the changes before this one did.
    batch.first = std::min(batch.first, std::max<std::int64_t>(0, first - std::max<std::int64_t>(0, batch.shift)));
    batch.lastOld = std::max(batch.lastOld, last + std::max<std::int64_t>(0, -batch.shift));
    batch.shift += change.insertion ? static_cast<std::int64_t>(change.lineBreaks) : -(last - first);
    return opened;
}

BatchOutcome CloseBatch(EditBatch& batch, std::size_t newCount, bool mapValid) {
    BatchOutcome outcome;
    outcome.textReplaced = batch.textReplaced;
    const auto oldCount = static_cast<std::int64_t>(batch.oldCount);
    const auto count = static_cast<std::int64_t>(newCount);
    const std::int64_t delta = count - oldCount;
    const std::int64_t oldFirst = std::clamp<std::int64_t>(batch.first, 0, std::max<std::int64_t>(0, oldCount - 1));
    const std::int64_t oldLast =
        std::clamp<std::int64_t>(batch.lastOld, oldFirst, std::max<std::int64_t>(0, oldCount - 1));
    const std::int64_t newLast = std::min(oldLast + delta, count - 1);
    const auto most = static_cast<std::int64_t>(kMostLinesPatched);
    const bool large = newLast - oldFirst > most || oldLast - oldFirst > most;

    // A new text or a large change: the map is built afresh once the user
    // pauses or something asks for it, not within the key or the opening.
    outcome.rebuild = !mapValid || !batch.linesAgree || large || oldCount == 0 || newLast < oldFirst - 1;
    if (!outcome.rebuild) {
        outcome.first = static_cast<std::size_t>(oldFirst);
        outcome.removed = static_cast<std::size_t>(oldLast - oldFirst + 1);
        outcome.added = static_cast<std::size_t>(newLast - oldFirst + 1);
    }
    // A new small text is checked whole; in a large one the lines are checked
    // as they are edited and "Compile RKP" marks the rest.
    if (large && newCount <= kMostLinesPatched && newCount > 0) outcome.check = LineRange{0, newCount - 1};
    else if (!large && newLast >= oldFirst)
        outcome.check = LineRange{static_cast<std::size_t>(oldFirst), static_cast<std::size_t>(newLast)};
    batch = EditBatch{};
    return outcome;
}

bool PatchMap(SourceMap& map, const BatchOutcome& outcome, std::size_t newCount,
              const std::function<std::string(std::size_t line)>& lineText) {
    if (outcome.rebuild) return false;
    std::vector<std::string> texts;
    texts.reserve(outcome.added);
    for (std::size_t line = outcome.first; line < outcome.first + outcome.added; ++line)
        texts.push_back(lineText(line));
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    ReplaceLines(map, outcome.first, outcome.removed, views);
    return map.lines.size() == newCount;
}

}  // namespace tessaly
