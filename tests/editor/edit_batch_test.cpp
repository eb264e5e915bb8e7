// Batches of changes as the editor tells them, one notice before each change,
// carried into the source map by patching the lines the batch touched: the
// patched map must be the one a new build from the changed text gives, and
// the lines checked again must cover what changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "editor/edit_batch.h"
#include "editor/source_map.h"
#include "rkp/listing.h"
#include "support/game_builder.h"
#include "support/table_rows.h"

namespace {

using namespace tessaly;
using namespace tessaly::test;

// The editor's reading of a text: a line ends at CR LF, at a CR alone and at
// a LF alone, where the map splits at CR LF only.
struct EditorLines {
    std::string text;

    std::vector<std::size_t> LineStarts() const {
        std::vector<std::size_t> starts{0};
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            if (text[i] == '\r' || text[i] == '\n') starts.push_back(i + 1);
        }
        return starts;
    }
    std::size_t LineCount() const { return LineStarts().size(); }
    std::size_t LineOf(std::size_t offset) const {
        const std::vector<std::size_t> starts = LineStarts();
        return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
    }
    std::size_t LineStart(std::size_t line) const {
        const std::vector<std::size_t> starts = LineStarts();
        return line < starts.size() ? starts[line] : text.size();
    }
    std::string Line(std::size_t line) const {
        const std::vector<std::size_t> starts = LineStarts();
        const std::size_t from = starts[line];
        std::size_t to = line + 1 < starts.size() ? starts[line + 1] : text.size();
        while (to > from && (text[to - 1] == '\n' || text[to - 1] == '\r')) --to;
        return text.substr(from, to - from);
    }
};

// One change at a line and column: characters or whole lines removed, then text put in.
constexpr std::size_t kAtEndOfLine = SIZE_MAX;
struct BatchEdit {
    std::size_t line;
    std::size_t column = 0;
    std::size_t removeChars = 0;
    std::size_t removeLines = 0;
    std::string insert;
};

// Applies an edit as the editor does, telling the batch of a removal and an
// insertion before each happens.
void ApplyBatchEdit(EditorLines& doc, const BatchEdit& edit, EditBatch& batch, const SourceMap& map) {
    const std::size_t at =
        doc.LineStart(edit.line) + (edit.column == kAtEndOfLine ? doc.Line(edit.line).size() : edit.column);
    const std::size_t length =
        edit.removeLines > 0 ? doc.LineStart(edit.line + edit.removeLines) - at : edit.removeChars;
    if (length > 0) {
        LineChange removal;
        removal.firstLine = doc.LineOf(at);
        removal.lastLine = doc.LineOf(at + length);
        removal.wholeText = at == 0 && length == doc.text.size();
        NoteChange(batch, removal, map.lines.size(), doc.LineCount());
        doc.text.erase(at, length);
    }
    if (!edit.insert.empty()) {
        LineChange insertion;
        insertion.insertion = true;
        insertion.firstLine = insertion.lastLine = doc.LineOf(at);
        insertion.lineBreaks = static_cast<std::size_t>(std::count(edit.insert.begin(), edit.insert.end(), '\n'));
        NoteChange(batch, insertion, map.lines.size(), doc.LineCount());
        doc.text.insert(at, edit.insert);
    }
}

void ExpectSameSourceMap(const SourceMap& patched, const SourceMap& built) {
    ASSERT_EQ(patched.lines.size(), built.lines.size());
    for (std::size_t i = 0; i < built.lines.size(); ++i) {
        const LineFacts& a = patched.lines[i];
        const LineFacts& b = built.lines[i];
        EXPECT_TRUE(a.definition == b.definition && a.reference == b.reference && a.bytes == b.bytes &&
                    a.word == b.word && a.adrField == b.adrField && a.kind == b.kind)
            << "line " << i;
    }
    EXPECT_EQ(patched.definitions, built.definitions);
    EXPECT_EQ(patched.references, built.references);
}

// A listing with branches, labels and data segments: its code runs from line
// 32 to line 151.
std::string BatchListing() {
    GameSpec g;
    g.name = "BATCH";
    g.screenWidth = 4;
    g.screenHeight = 2;
    for (int i = 0; i < 120; ++i)
        g.code.push_back(i % 10 == 0 ? 0x4002 : i % 10 == 5 ? 0x1FFE : static_cast<std::uint16_t>(0x8000 + i % 4));
    g.segments = {Bytes(64, 7), Bytes(16, 9)};
    return BuildListing(BuildGame(g));
}

// Lines of a listing's code, for pasting.
const std::string kPastedCodeLines = "L:ZZZZ  ADD     r0,r1\r\nBZ      LB:ZZZZ\r\n        NOP\r\n";

std::string ManyAddLines(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += "        ADD     r0,r1\r\n";
    return text;
}

struct BatchCase {
    std::string name;
    std::function<std::string()> text;
    std::vector<BatchEdit> edits;
    bool patched;                    // the map follows without a new build
    std::optional<LineRange> check;  // the lines checked again
    bool textReplaced = false;
};
void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class EditBatches : public ::testing::TestWithParam<BatchCase> {};

TEST_P(EditBatches, PatchedMapIsTheRebuiltOne) {
    const BatchCase& row = GetParam();
    EditorLines doc{row.text()};
    SourceMap map = BuildSourceMap(doc.text);
    EditBatch batch;
    for (const BatchEdit& edit : row.edits) ApplyBatchEdit(doc, edit, batch, map);
    ASSERT_TRUE(batch.open);

    const BatchOutcome outcome = CloseBatch(batch, doc.LineCount(), true);
    EXPECT_FALSE(batch.open);
    EXPECT_EQ(outcome.textReplaced, row.textReplaced);
    EXPECT_EQ(outcome.check, row.check);
    const bool patched = PatchMap(map, outcome, doc.LineCount(), [&](std::size_t line) { return doc.Line(line); });
    EXPECT_EQ(patched, row.patched);
    if (patched) ExpectSameSourceMap(map, BuildSourceMap(doc.text));
}

TEST_P(EditBatches, AnInvalidMapIsAlwaysRebuilt) {
    const BatchCase& row = GetParam();
    EditorLines doc{row.text()};
    SourceMap map = BuildSourceMap(doc.text);
    EditBatch batch;
    for (const BatchEdit& edit : row.edits) ApplyBatchEdit(doc, edit, batch, map);
    const BatchOutcome outcome = CloseBatch(batch, doc.LineCount(), false);
    EXPECT_TRUE(outcome.rebuild);
    // The lines are checked all the same: the marks do not wait for the map.
    EXPECT_EQ(outcome.check, row.check);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, EditBatches,
    ::testing::Values(BatchCase{"OverwriteOneCharacter", BatchListing, {{40, 36, 1, 0, "Z"}}, true, LineRange{40, 40}},
                      BatchCase{"BreakALine", BatchListing, {{40, 33, 0, 0, "\r\n"}}, true, LineRange{40, 41}},
                      BatchCase{"JoinTwoLines", BatchListing, {{39, kAtEndOfLine, 2, 0, ""}}, true, LineRange{39, 39}},
                      BatchCase{
                          "PasteThreeLines", BatchListing, {{42, 0, 0, 0, kPastedCodeLines}}, true, LineRange{42, 45}},
                      BatchCase{"DeleteLinesWithALabel", BatchListing, {{38, 0, 0, 3, ""}}, true, LineRange{38, 38}},
                      // An undo of several steps: each notice counts lines of the text as
                      // the steps before left it.
                      BatchCase{"StepsBelowThenAbove",
                                BatchListing,
                                {{50, 0, 0, 0, kPastedCodeLines}, {20, 0, 0, 2, ""}, {5, 10, 3, 0, "abc\r\n"}},
                                true,
                                LineRange{4, 52}},
                      BatchCase{"StepsAboveThenBelow",
                                BatchListing,
                                {{5, 0, 0, 0, kPastedCodeLines}, {40, 0, 0, 4, ""}, {60, 3, 0, 0, "\r\n\r\n"}},
                                true,
                                LineRange{5, 62}},
                      BatchCase{"ALineRemovedAndPutBack",
                                BatchListing,
                                {{30, 0, 0, 1, ""}, {30, 0, 0, 0, "        NOP\r\n"}},
                                true,
                                LineRange{30, 31}},
                      BatchCase{"WholeTextReplaced",
                                BatchListing,
                                {{0, 0, 0, 100000, kPastedCodeLines + kPastedCodeLines}},
                                true,
                                LineRange{0, 6},
                                true},
                      // A lone line feed splits the editor's line but not the map's: the
                      // counts disagree, and only a new map follows the text. (The counts
                      // alone would let the patch take the extra line for an added one.)
                      BatchCase{"TextWithALoneLineFeed",
                                [] {
                                    std::string text = BatchListing();
                                    return text.insert(text.find("\r\n", 2000) - 3, "\n");
                                },
                                {{10, 36, 1, 0, "Z"}},
                                false,
                                LineRange{10, 11}},
                      BatchCase{"LargePaste",
                                [] { return std::string("        NOP\r\n"); },
                                {{0, 0, 0, 0, ManyAddLines(kMostLinesPatched + 5)}},
                                false,
                                std::nullopt},
                      // Little left after a large removal: it is checked whole.
                      BatchCase{"LargeRemoval",
                                [] { return ManyAddLines(kMostLinesPatched + 10); },
                                {{2, 0, 0, kMostLinesPatched + 5, ""}},
                                false,
                                LineRange{0, 5}}),
    NameOfRow());

TEST(EditBatches, ABatchOnAnEmptyMapIsRebuilt) {
    EditBatch batch;
    LineChange insertion;
    insertion.insertion = true;
    insertion.lineBreaks = 3;
    EXPECT_TRUE(NoteChange(batch, insertion, 0, 1));
    EXPECT_FALSE(NoteChange(batch, insertion, 0, 4));  // the same batch
    const BatchOutcome outcome = CloseBatch(batch, 7, true);
    EXPECT_TRUE(outcome.rebuild);
    EXPECT_EQ(outcome.check, (LineRange{0, 6}));
}

}  // namespace
