// Keeping the source map in step with the editor's text. The editor tells of
// every change before it happens, in lines of the text as it then stands; the
// notices of one batch (a key, a paste, an undo of several steps) are
// gathered, and when the batch is over the map's lines it touched are read
// again at once. A batch too large to patch, or one the map cannot follow,
// has the map built afresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "editor/source_map.h"

namespace tessaly {

// Past this many changed lines at once (a new text, a large paste) the map is
// built afresh, and a text longer than this is not checked whole.
inline constexpr std::size_t kMostLinesPatched = 20000;

// One change, told before it happens.
struct LineChange {
    bool insertion = false;      // else a removal
    std::size_t firstLine = 0;   // the line where the change starts
    std::size_t lastLine = 0;    // a removal: the line where it ends; an insertion: firstLine
    std::size_t lineBreaks = 0;  // an insertion: the line breaks it brings
    bool wholeText = false;      // a removal of the whole text (a new file, the command list)
};

// The lines a batch touched, counted in the text as it was when the batch began.
struct EditBatch {
    bool open = false;
    bool textReplaced = false;
    bool linesAgree = true;    // the map had a line for each of the text's when the batch began
    std::size_t oldCount = 0;  // the map's lines when the batch began
    std::int64_t first = 0;
    std::int64_t lastOld = 0;
    std::int64_t shift = 0;  // lines the batch's changes so far have added (removed: negative)
};

// Widens the batch to the change; true when the change opened the batch.
// textLineCount: the text's lines before the change.
bool NoteChange(EditBatch& batch, const LineChange& change, std::size_t mapLineCount, std::size_t textLineCount);

struct LineRange {
    std::size_t first = 0;
    std::size_t last = 0;  // inclusive
    bool operator==(const LineRange&) const = default;
};

// What the end of a batch does with the map and the line checks.
struct BatchOutcome {
    bool textReplaced = false;
    bool rebuild = false;  // else map lines first .. first + removed - 1 become text lines first .. first + added - 1
    std::size_t first = 0;
    std::size_t removed = 0;
    std::size_t added = 0;
    std::optional<LineRange> check;  // the lines whose checks are run again
};

// Closes the batch; newCount is the number of lines of the text now.
BatchOutcome CloseBatch(EditBatch& batch, std::size_t newCount, bool mapValid);

// Carries the outcome's patch into the map, reading the text's lines through
// lineText. False when only a new map would agree with the text.
bool PatchMap(SourceMap& map, const BatchOutcome& outcome, std::size_t newCount,
              const std::function<std::string(std::size_t line)>& lineText);

}  // namespace tessaly
