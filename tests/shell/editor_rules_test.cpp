/*
 * Tests the editor's key and caret rules, the shell's command dispatch and the window layout as
 * plain functions on state structs, with no window involved. OnKeyDown and OnCharacter change the
 * mode fields of EditorState. AfterMessage judges each FieldSnapshot against what the previous
 * call left in the state, so the calls inside a test form one sequence: the key passed with one
 * snapshot decides how the next snapshot is read. HandleCommand turns a control id and a
 * notification into a list of ShellAction and updates ShellState on the way. The layout tests map
 * dialog units to pixels for several font sizes and check that every control fits the client area.
 */
#include <gtest/gtest.h>

#include "shell/commands.h"
#include "shell/editor_rules.h"
#include "shell/window_layout.h"

namespace tessaly {
namespace {

// These keys carry neither modifier. In MakeKeyCode the second flag is Ctrl and the third is
// Shift, as the Ctrl+Insert and Shift+Backspace cases below show.
const KeyCode kTab = MakeKeyCode(kVkTab, false, false);
const KeyCode kInsert = MakeKeyCode(kVkInsert, false, false);
const KeyCode kEnter = MakeKeyCode(kVkReturn, false, false);
const KeyCode kBack = MakeKeyCode(kVkBack, false, false);
const KeyCode kDown = MakeKeyCode(kVkDown, false, false);
const KeyCode kRight = MakeKeyCode(kVkRight, false, false);
const KeyCode kEnd = MakeKeyCode(kVkEnd, false, false);

// The answer is true only for the exact virtual key with both modifiers off. A default KeyCode
// matches nothing, not even key 0.
TEST(KeyCode, OnlyTheKeyWithoutCtrlOrShiftIsPlain) {
    EXPECT_TRUE(IsPlainKey(kTab, kVkTab));
    EXPECT_FALSE(IsPlainKey(kTab, kVkReturn));
    EXPECT_FALSE(IsPlainKey(MakeKeyCode(kVkTab, false, true), kVkTab));
    EXPECT_FALSE(IsPlainKey(MakeKeyCode(kVkTab, true, false), kVkTab));
    EXPECT_FALSE(IsPlainKey(MakeKeyCode(kVkTab, true, true), kVkTab));
    EXPECT_FALSE(IsPlainKey(KeyCode{}, kVkTab));
    EXPECT_FALSE(IsPlainKey(KeyCode{}, 0));  // no key is no key, whatever it is compared with
}

// CaretWidth holds the editing mode. Each row gives the mode before, the key, the mode expected
// after, and whether the caret must be redrawn.
struct ModeStep {
    const char* name;
    EditingMode before;
    KeyCode key;
    EditingMode after;
    bool refresh;
};

void PrintTo(const ModeStep& c, std::ostream* os) { *os << c.name; }

class ModeTable : public ::testing::TestWithParam<ModeStep> {};

// Only CaretWidth is set, and every other EditorState field keeps its default.
TEST_P(ModeTable, KeyDownChangesTheMode) {
    EditorState state;
    state.CaretWidth = GetParam().before;
    const KeyDownEffects effects = OnKeyDown(state, GetParam().key);
    EXPECT_EQ(state.CaretWidth, GetParam().after);
    EXPECT_EQ(effects.refreshCaret, GetParam().refresh);
}

// Insert toggles between overwrite and insert, and from insert-once it goes to insert. All three
// Insert rows ask for a caret refresh, while Tab and Enter change the mode without one.
// Shift+Enter and Ctrl+Insert leave the mode untouched.
INSTANTIATE_TEST_SUITE_P(
    Modes, ModeTable,
    ::testing::Values(ModeStep{"insert_from_overwrite", kOverwriteMode, kInsert, kInsertMode, true},
                      ModeStep{"insert_from_insert", kInsertMode, kInsert, kOverwriteMode, true},
                      ModeStep{"insert_from_insert_once", kInsertOnceMode, kInsert, kInsertMode, true},
                      ModeStep{"tab", kOverwriteMode, kTab, kInsertMode, false},
                      ModeStep{"enter", kInsertMode, kEnter, kInsertOnceMode, false},
                      ModeStep{"shift_enter_is_not_enter", kOverwriteMode, MakeKeyCode(kVkReturn, false, true),
                               kOverwriteMode, false},
                      ModeStep{"ctrl_insert_is_not_insert", kOverwriteMode, MakeKeyCode(kVkInsert, true, false),
                               kOverwriteMode, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A default EditorState is in overwrite mode. Tab stores that mode in SavedCaretWidth, asks for
// blanks to be inserted and swallows the key.
TEST(Mode, TabSavesTheModeItReplaces) {
    EditorState state;
    const KeyDownEffects effects = OnKeyDown(state, kTab);
    EXPECT_TRUE(effects.insertBlanks);
    EXPECT_TRUE(effects.swallow);
    EXPECT_EQ(state.SavedCaretWidth, kOverwriteMode);
}

// In the default overwrite mode, a character typed at selection 4 gives the range 4 to 5 to
// replace, and 4 is kept in LastCaretPos.
TEST(Overwrite, TypedCharacterReplacesTheOneAfterTheSelection) {
    EditorState state;
    const std::optional<Range> range = OnCharacter(state, 4);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->start, 4);
    EXPECT_EQ(range->end, 5);
    EXPECT_EQ(state.LastCaretPos, 4);
}

// No range comes back while a line break lies ahead, or when the previous key was a plain
// Backspace. Shift+Backspace does not count as Backspace.
TEST(Overwrite, NeverBeforeALineBreakNorAfterBackspace) {
    EditorState state;
    state.LineBreakAhead = true;
    EXPECT_FALSE(OnCharacter(state, 4));
    state.LineBreakAhead = false;
    state.PreviousKeyCode = kBack;
    EXPECT_FALSE(OnCharacter(state, 4));
    state.PreviousKeyCode = MakeKeyCode(kVkBack, false, true);  // Shift+Backspace is not Backspace
    EXPECT_TRUE(OnCharacter(state, 4));
}

// In insert-once mode the first character gets no range, so it is inserted, and the mode then
// falls to overwrite. Insert mode gives no range and keeps its mode.
TEST(Overwrite, InsertOnceInsertsThenOverwrites) {
    EditorState state;
    state.CaretWidth = kInsertOnceMode;
    EXPECT_FALSE(OnCharacter(state, 4));
    EXPECT_EQ(state.CaretWidth, kOverwriteMode);
    // Before a line break the mode waits for a character that is not.
    state.CaretWidth = kInsertOnceMode;
    state.LineBreakAhead = true;
    EXPECT_FALSE(OnCharacter(state, 4));
    EXPECT_EQ(state.CaretWidth, kInsertOnceMode);
    state.CaretWidth = kInsertMode;
    state.LineBreakAhead = false;
    EXPECT_FALSE(OnCharacter(state, 4));
    EXPECT_EQ(state.CaretWidth, kInsertMode);
}

// The caret at position pos of a line starting at lineStart, lineLength long.
FieldSnapshot At(std::int64_t pos, std::int64_t line, std::int64_t lineStart, std::int64_t lineLength) {
    FieldSnapshot f;
    f.selectionStart = f.selectionEnd = pos;
    f.startLine = line;
    f.caretLineStart = lineStart;
    f.startLineLength = lineLength;
    return f;
}

TEST(Labels, ChangeOnlyWhenTheCaretHasMoved) {
    EditorState state;
    EXPECT_FALSE(AfterMessage(state, KeyCode{}, At(0, 0, 0, 5)).labelsChanged);
    const CaretReport moved = AfterMessage(state, KeyCode{}, At(3, 0, 0, 5));
    EXPECT_TRUE(moved.labelsChanged);
    EXPECT_EQ(moved.line, 1);
    EXPECT_EQ(moved.column, 4);
    EXPECT_EQ(LineLabelText(moved.line), "Lin: 00000001");
    EXPECT_EQ(ColumnLabelText(moved.column), "Col: 00000004");
    EXPECT_FALSE(AfterMessage(state, KeyCode{}, At(3, 0, 0, 5)).labelsChanged);
}

TEST(RememberedColumn, RestoredAfterAnEmptyLineOnlyOnLongerLines) {
    // Line 1: 20 characters at 0; line 2 empty at 22; line 3: 20 characters at 24;
    // line 4: 12 characters at 46.
    EditorState state;
    // The key passed with a snapshot is the one about to act, and the next call, made with an
    // empty key, sees where it landed. Right landed at pos 11, so the column is 12 and
    // WantedColumn becomes 12.
    AfterMessage(state, kRight, At(0, 0, 0, 20));
    AfterMessage(state, KeyCode{}, At(11, 0, 0, 20));  // Right ended in column 12
    EXPECT_EQ(state.WantedColumn, 12);
    AfterMessage(state, kDown, At(11, 0, 0, 20));
    // Landing on an empty line keeps WantedColumn, reports column 1 and moves nothing.
    CaretReport r = AfterMessage(state, KeyCode{}, At(22, 1, 22, 0));  // the field put the caret on the empty line
    EXPECT_FALSE(r.moveCaretTo);
    EXPECT_EQ(r.column, 1);
    AfterMessage(state, kDown, At(22, 1, 22, 0));
    // The caret lands in column 1 of a 20-character line with 12 wanted, so the report asks to
    // move it to lineStart + 12 - 1 = 35 and shows column 12.
    r = AfterMessage(state, KeyCode{}, At(24, 2, 24, 20));  // column 1 of a 20-character line
    ASSERT_TRUE(r.moveCaretTo);
    EXPECT_EQ(*r.moveCaretTo, 24 + 11);
    EXPECT_EQ(r.column, 12);

    // A line exactly as long as the wanted column gets no move and keeps column 1.
    EditorState shorter;
    shorter.WantedColumn = 12;
    AfterMessage(shorter, kDown, At(22, 1, 22, 0));
    r = AfterMessage(shorter, KeyCode{}, At(46, 3, 46, 12));  // a line of exactly 12 characters
    EXPECT_FALSE(r.moveCaretTo);
    EXPECT_EQ(r.column, 1);
}

// Down landing in column 6 (35 - 30 + 1) keeps 12. Landing in column 20 (79 - 60 + 1) is beyond it
// and replaces it. After End, column 4 (63 - 60 + 1) is taken even though it is smaller.
TEST(RememberedColumn, VerticalMovesKeepItUnlessTheyLandBeyond) {
    EditorState state;
    state.WantedColumn = 12;
    AfterMessage(state, kDown, At(0, 0, 0, 30));
    AfterMessage(state, KeyCode{}, At(35, 1, 30, 30));  // Down landed in column 6
    EXPECT_EQ(state.WantedColumn, 12);
    AfterMessage(state, kDown, At(35, 1, 30, 30));
    AfterMessage(state, KeyCode{}, At(79, 2, 60, 30));  // Down landed in column 20
    EXPECT_EQ(state.WantedColumn, 20);
    AfterMessage(state, kEnd, At(79, 2, 60, 30));
    AfterMessage(state, KeyCode{}, At(63, 2, 60, 30));
    EXPECT_EQ(state.WantedColumn, 4);
}

// A default state remembers no column, so after Down the caret stays where the field put it.
TEST(RememberedColumn, NothingRememberedLeavesTheCaretInColumnOne) {
    EditorState state;
    AfterMessage(state, kDown, At(0, 0, 0, 10));
    const CaretReport r = AfterMessage(state, KeyCode{}, At(12, 1, 12, 10));
    EXPECT_FALSE(r.moveCaretTo);
}

// Load and CommandList end in CommonEnding and Search does not. All three clicks set FocusFieldId
// back to SourceEditor. An update from the editor only refreshes its text.
TEST(Commands, ButtonsSetTheFocusFieldAndEndInCommonEnding) {
    using A = ShellAction;
    ShellState state;
    state.FocusFieldId = TextFieldId::SearchField;
    EXPECT_EQ(HandleCommand(state, kLoadButtonId, kNotifyClicked), (std::vector<A>{A::Open, A::CommonEnding}));
    EXPECT_EQ(state.FocusFieldId, TextFieldId::SourceEditor);
    state.FocusFieldId = TextFieldId::SearchField;
    EXPECT_EQ(HandleCommand(state, kSearchButtonId, kNotifyClicked), (std::vector<A>{A::Search}));
    EXPECT_EQ(state.FocusFieldId, TextFieldId::SourceEditor);
    EXPECT_EQ(HandleCommand(state, kCommandListButtonId, kNotifyClicked),
              (std::vector<A>{A::CommandList, A::CommonEnding}));
    EXPECT_EQ(HandleCommand(state, kSourceEditorId, kNotifyUpdate), (std::vector<A>{A::RefreshSourceText}));
    EXPECT_FALSE(state.QuitRequested);
}

// Focus on the search field records it in FocusFieldId, and focus reaching the sink leaves that
// record at SearchField.
TEST(Commands, FocusThatReachesTheSinkGoesToTheFieldUsedLast) {
    ShellState state;
    state.FocusFieldId = TextFieldId::SourceEditor;
    EXPECT_EQ(HandleCommand(state, kSearchFieldId, kNotifySetFocus), std::vector<ShellAction>{ShellAction::TakeFocus});
    EXPECT_EQ(state.FocusFieldId, TextFieldId::SearchField);
    HandleCommand(state, kFocusSinkId, kNotifySetFocus);
    EXPECT_EQ(state.FocusFieldId, TextFieldId::SearchField);
    // A focus notification ends the handling: not even F12 quits then.
    state.KeyCode = MakeKeyCode(kVkF12, false, false);
    HandleCommand(state, kSourceEditorId, kNotifySetFocus);
    EXPECT_FALSE(state.QuitRequested);
}

// Clicking Quit or Cancel quits. After an editor update, a plain F12 as the last key adds Quit
// behind the refresh, while Shift+F12 does not quit.
TEST(Commands, QuitPaths) {
    for (const int id : {kQuitButtonId, kCancelId}) {
        ShellState state;
        EXPECT_EQ(HandleCommand(state, id, kNotifyClicked), std::vector<ShellAction>{ShellAction::Quit});
        EXPECT_TRUE(state.QuitRequested);
    }
    ShellState f12;
    f12.KeyCode = MakeKeyCode(kVkF12, false, false);
    EXPECT_EQ(HandleCommand(f12, kSourceEditorId, kNotifyUpdate),
              (std::vector<ShellAction>{ShellAction::RefreshSourceText, ShellAction::Quit}));
    ShellState shiftF12;
    shiftF12.KeyCode = MakeKeyCode(kVkF12, false, true);
    HandleCommand(shiftF12, kSourceEditorId, kNotifyUpdate);
    EXPECT_FALSE(shiftF12.QuitRequested);
}

TEST(Layout, DialogUnitsFollowTheFont) {
    // Average character width 8, height 16: a horizontal unit is 2 pixels, a vertical one 2.
    EXPECT_EQ(MapDialogRect({0, 30, 498, 297}, {8, 16}), (PixelRect{0, 60, 996, 594}));
    // Each value is rounded on its own: 7 / 4 and 15 / 8 per unit.
    EXPECT_EQ(MapDialogRect({80, 10, 80, 10}, {7, 15}), (PixelRect{140, 19, 140, 19}));
    // A width of 1280 gives 12 points, while both 1279 and 1920 give 11. The caption is fixed
    // title text, a dash, then the path.
    EXPECT_EQ(FontPointSizeForScreenWidth(1280), 12);
    EXPECT_EQ(FontPointSizeForScreenWidth(1279), 11);
    EXPECT_EQ(FontPointSizeForScreenWidth(1920), 11);
    EXPECT_EQ(CaptionForFile("/x/GAME.RKP"), "Tessaly-Disassembler/Assembler Version 0.1 - /x/GAME.RKP");
}

// Every control but the focus sink (right of the client area by design)
// lies inside the client area at the designed size, larger, and at the
// smallest the window allows, for fonts from small to large.
struct LayoutCase {
    const char* name;
    DialogBaseUnits units;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name << " (" << c.units.x << " x " << c.units.y << ")"; }

class ControlsInside : public ::testing::TestWithParam<LayoutCase> {};

// For each font the test checks three client sizes: the designed size, that size plus 333 by 222
// pixels, and the smallest allowed. Every control must start at zero or more, have a positive
// size, and end within the width and height.
TEST_P(ControlsInside, TheClientAreaAtEverySize) {
    const DialogBaseUnits units = GetParam().units;
    const PixelRect designed = MapDialogRect(kClientArea, units);
    const PixelRect smallest = MapDialogRect(kMinimumClientArea, units);
    for (const auto& [width, height] : {std::pair{designed.width, designed.height},
                                        {designed.width + 333, designed.height + 222},
                                        {smallest.width, smallest.height}}) {
        for (const ControlRow& row : ControlTable()) {
            if (row.id == kFocusSinkId) continue;
            const PixelRect r = ControlRectForClientSize(row, units, width, height);
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x + r.width <= width &&
                        r.y + r.height <= height)
                << row.name << " at " << r.x << "," << r.y << " " << r.width << "x" << r.height << " in " << width
                << " x " << height;
        }
        // The list keeps its top and ends at the bottom edge.
        const PixelRect list = ControlRectForClientSize(*FindControlSpec(kMessageListId), units, width, height);
        // The list's top is its designed 318 dialog units shifted by exactly the height gained
        // over the designed client height.
        EXPECT_EQ(list.y, MapDialogRect({0, 318, 0, 0}, units).y + height - designed.height);
        EXPECT_EQ(list.y + list.height, height);
    }
}

// The unit pairs run from 5 x 10 up to 11 x 23, and each row's test name is its name field.
INSTANTIATE_TEST_SUITE_P(Fonts, ControlsInside,
                         ::testing::Values(LayoutCase{"six_points", {5, 10}}, LayoutCase{"eleven_points", {7, 15}},
                                           LayoutCase{"twelve_points", {9, 18}}, LayoutCase{"odd_units", {11, 23}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaly
