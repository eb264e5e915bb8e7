// The instruction-aware editor in the real window, as a user works with it:
// marks while typing and after compile, help, the go-to field,
// following branches and coming back, the chart, completion, references and
// regions, and the names of the notes in them. Keys go through the window's
// key filter like real ones.
#include <QListView>
#include <QListWidget>
#include <QToolTip>
#include <QTest>

#include "editor/instruction_chart.h"
#include "editor/line_style.h"
#include "editor/source_map.h"
#include "rkp/listing.h"
#include "rkp/listing_columns.h"
#include "shell/search.h"
#include "shell/widgets/editor_navigation.h"
#include "shell/widgets/line_help.h"
#include "shell/widgets/live_checks.h"
#include "shell/widgets/side_panels.h"
#include "support/game_fixtures.h"
#include "window_harness.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// Maps each byte to one character with the same code point, so bytes above 7Fh compare equal to
// the window's text read back the same way.
QString Latin1(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

// A code line's instruction field without the blanks that pad it.
std::string_view TrimmedField(std::string_view line) {
    // substr shortens the width at the line's end. A line shorter than kInstructionFieldStart
    // makes std::string_view::substr throw std::out_of_range.
    std::string_view field = line.substr(kInstructionFieldStart, kInstructionFieldWidth);
    while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
    return field;
}

// The fixture listing and views of its lines. text is declared first so it exists before
// SplitLines views it. The views point into this object's own text, so a copy's lines would still
// refer to the original.
struct Listed {
    std::string text = test::BranchingListing();
    std::vector<std::string_view> lines = SplitLines(text);

    // The first line holding part, 0-based.
    std::size_t LineHolding(std::string_view part, std::size_t from = 0) const {
        // Linear scan starting at from, so passing the previous hit + 1 finds the next line
        // holding part. A miss ends the run through qFatal.
        for (std::size_t i = from; i < lines.size(); ++i)
            if (lines[i].find(part) != std::string_view::npos) return i;
        qFatal("no line holds %s", std::string(part).c_str());
    }
    std::int64_t LineStart(std::size_t line) const {
        // Pointer difference between the line's view and the text's start, which holds only
        // because each view points into text.
        return static_cast<std::int64_t>(lines[line].data() - text.data());
    }
};

// The listing with one code line's label field holding "L:" and four letters
// above 7Fh (the editor holds each as two bytes) and its second operand
// spoiled: every position past the label lies a byte further on per letter
// in the editor than in the single-byte text.
struct LabelAboveAscii {
    // The whole listing with the changed line in place.
    std::string text;
    std::size_t line = 0;
    // Byte offset of the changed line in text, which is also the editor's character offset of its
    // first column.
    std::int64_t lineStart = 0;
    // The changed line on its own, handed to CheckLine and used for per-column checks.
    std::string lineText;

    LabelAboveAscii() {
        const Listed listed;
        line = listed.LineHolding("ADD ");
        lineText = std::string(listed.lines[line]);
        // Writes the label, including four bytes above 7Fh, into the label field's columns. These
        // letters are what put the editor's bytes ahead of the character columns.
        lineText.replace(kLabelFieldColumn.at, kLabelFieldColumn.width, " L:\xFF\x9A\x9C\x9E ");
        // Overwrites the two characters after "r0," with "zz", the same faulty operand that the
        // typing test produces.
        lineText.replace(lineText.find("r0,r0") + 3, 2, "zz");
        lineStart = listed.LineStart(line);
        text = listed.text;
        // Swaps the original line's bytes for lineText. lineStart stays right because nothing
        // before the line changes.
        text.replace(static_cast<std::size_t>(lineStart), listed.lines[line].size(), lineText);
    }
};

std::size_t CaretLine(WindowHarness& h) { return h.editor()->CaretLine(); }

void Settle() {
    // Three passes deliver events posted while earlier ones were handled before the caller checks
    // any state.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

void Key(WindowHarness& h, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Sends the key to the focused widget, as a real keyboard would, and falls back to the window
    // when nothing has focus.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : h.window.get();
    QTest::keyClick(target, key, mods);
    Settle();
}

}  // namespace

// Each slot builds its own WindowHarness and text. The only state carried between slots is the
// current directory that the compiling slots set.
class EditorAssistTest : public QObject {
    Q_OBJECT

private slots:
    void typingAFaultyInstructionIsMarkedAndHoverGivesCompilesMessage() {
        WindowHarness h;
        const Listed listed;
        h.setText(QByteArray::fromStdString(listed.text));
        const std::size_t add = listed.LineHolding("ADD ");
        // Absolute offsets: the line's start plus the column of "ADD", and plus the column just
        // after "r0,".
        const std::int64_t mnemonic = listed.LineStart(add) + static_cast<std::int64_t>(listed.lines[add].find("ADD"));
        const std::int64_t operand =
            listed.LineStart(add) + static_cast<std::int64_t>(listed.lines[add].find("r0,r0") + 3);
        h.placeCaret(operand);
        TypeText(h.editor(), QStringLiteral("zz"));  // overwrite: "r0,zz"
        Settle();
        // The squiggle lies under the faulty operand only.
        QVERIFY(h.editor()->HasMark(MarkKind::LiveError, operand));
        QVERIFY(!h.editor()->HasMark(MarkKind::LiveError, mnemonic));
        // ToolTipAt takes the 0-based line, while the message shows add + 1 padded to six digits,
        // like search entries.
        const QString tip = h.window->Help()->ToolTipAt(add, operand);
        QVERIFY2(
            tip.startsWith(QStringLiteral("Li:%1 Fehler: Ung\u00FCltiger Befehl").arg(add + 1, 6, 10, QChar(u'0'))),
            qPrintable(tip));
        // The mark is no text: one character changed, the rest as it was.
        QCOMPARE(h.text().size(), static_cast<qsizetype>(listed.text.size()));

        // Typing "r0" back over "zz" restores the line, so the live check must drop its mark.
        h.placeCaret(operand);
        TypeText(h.editor(), QStringLiteral("r0"));
        Settle();
        QVERIFY(!h.editor()->HasMark(MarkKind::LiveError, operand));
    }

    // Squiggles, hover, compile marks, F8 and completion all count the
    // characters of the single-byte line, also behind letters above 7Fh.
    void aLineWithLettersAboveAsciiIsMarkedAtItsCharacters() {
        // Makes a temporary folder the working directory before the window is built, as the other
        // compiling slot does.
        TempFolder folder("assist-above-ascii");
        QDir::setCurrent(QString::fromStdString(folder.path.string()));
        WindowHarness h;
        const LabelAboveAscii listed;
        h.setText(QByteArray::fromStdString(listed.text));
        Settle();
        // CheckLine on the single-byte line gives the fault's start column and length. These must
        // cover exactly "zz" and are the reference for every editor check below.
        const std::optional<LineProblem> problem = CheckLine(listed.lineText);
        QVERIFY(problem);
        QCOMPARE(Latin1(listed.lineText.substr(problem->start, problem->length)), QStringLiteral("zz"));
        // Half-open range: columns start to start + length - 1 are on the fault.
        auto onFault = [&](std::size_t column) {
            return column >= problem->start && column < problem->start + problem->length;
        };
        // HasMark takes character offsets. Every column must be marked exactly when it lies on the
        // fault, so a shift caused by the two-byte letters fails at the columns where the shift
        // shows.
        for (std::size_t column = 0; column < listed.lineText.size(); ++column)
            QVERIFY2(h.editor()->HasMark(MarkKind::LiveError, listed.lineStart + static_cast<std::int64_t>(column)) ==
                         onFault(column),
                     qPrintable(QStringLiteral("column %1").arg(column)));

        // The pointer resting on the squiggle shows the fault; before it, not.
        const auto fault = listed.lineStart + static_cast<std::int64_t>(problem->start);
        const QString faultText =
            QStringLiteral("Li:%1 Fehler: Ung\u00FCltiger Befehl").arg(listed.line + 1, 6, 10, QChar(u'0'));
        QVERIFY2(h.window->Help()->ToolTipAt(listed.line, fault).startsWith(faultText),
                 qPrintable(h.window->Help()->ToolTipAt(listed.line, fault)));
        // Two characters before the fault is off the squiggle, so the tip there must not carry the
        // message.
        QVERIFY(!h.window->Help()->ToolTipAt(listed.line, fault - 2).contains(faultText));
        // Scrolls the line into view so that CharacterRect, mapped from global to viewport
        // coordinates, gives a point on screen.
        h.editor()->ShowLine(listed.line);
        QWidget* viewport = h.editor()->viewport();
        const QPoint at = viewport->mapFromGlobal(h.editor()->CharacterRect(fault).center());
        // The pointer comes from beside the character and rests on it.
        QTest::mouseMove(viewport, at - QPoint(3, 0));
        QTest::qWait(50);
        QTest::mouseMove(viewport, at);
        // The tooltip appears after a hover delay, so the check retries for up to three seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 3000);
        QVERIFY2(QToolTip::text().startsWith(faultText), qPrintable(QToolTip::text()));

        // A compile marks the same characters and the line, where F8 goes.
        h.click(kCompileButtonId);
        Settle();
        MessageList* list = h.window->Messages();
        // Only one line is faulty, so the compile gives exactly one message.
        QCOMPARE(list->Count(), 1);
        QVERIFY(h.editor()->HasErrorMarker(listed.line));
        for (std::size_t column = 0; column < listed.lineText.size(); ++column)
            QVERIFY2(h.editor()->HasMark(MarkKind::CompileError,
                                         listed.lineStart + static_cast<std::int64_t>(column)) == onFault(column),
                     qPrintable(QStringLiteral("column %1").arg(column)));
        h.placeCaret(0);
        h.editor()->setFocus();
        // F8 from offset 0 reaches the marked line and selects its message. The list's number is
        // 1-based, hence line + 1.
        Key(h, Qt::Key_F8);
        QCOMPARE(CaretLine(h), listed.line);
        QCOMPARE(list->SelectedLineNumber(), listed.line + 1);

        // Completion writes into the instruction field's columns, the label kept.
        h.placeCaret(listed.lineStart + static_cast<std::int64_t>(kInstructionFieldStart) + 3);
        Key(h, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(h.editor()->ChoicesShown());
        Key(h, Qt::Key_Return);
        const std::string written = h.editor()->LineText(listed.line);
        // The line keeps its length, and its bytes before and after the field are unchanged, so
        // completion wrote only inside the field's columns.
        QCOMPARE(written.size(), listed.lineText.size());
        QCOMPARE(Latin1(written.substr(0, kInstructionFieldStart)),
                 Latin1(listed.lineText.substr(0, kInstructionFieldStart)));
        QCOMPARE(Latin1(written.substr(kInstructionFieldStart, 4)), QStringLiteral("ADD "));
        QCOMPARE(Latin1(written.substr(kInstructionFieldStart + kInstructionFieldWidth)),
                 Latin1(listed.lineText.substr(kInstructionFieldStart + kInstructionFieldWidth)));
        const std::string chosen(TrimmedField(written));
        // The caret ends right after the chosen text: the field's start plus the trimmed length of
        // what was written.
        QCOMPARE(h.caret() - listed.lineStart, static_cast<std::int64_t>(kInstructionFieldStart + chosen.size()));
    }

    void aReferenceToAnUndefinedLabelIsMarkedAfterAPause() {
        WindowHarness h;
        const Listed listed;
        h.setText(QByteArray::fromStdString(listed.text));
        const std::size_t branch = listed.LineHolding("LB:");
        const std::int64_t name =
            listed.LineStart(branch) + static_cast<std::int64_t>(listed.lines[branch].find("LB:") + 3);
        h.placeCaret(name);
        // Overwrites the name with one that no line defines.
        TypeText(h.editor(), QStringLiteral("ZZZZ"));
        Settle();
        h.window->Checks()->MarkUndefinedNow();  // what the pause after typing does
        QVERIFY(h.editor()->HasMark(MarkKind::UndefinedLabel, name));
        // The tip at the name must report the undefined label by name.
        QVERIFY(h.window->Help()->ToolTipAt(branch, name).contains(QStringLiteral("Label:ZZZZ NICHT DEFINIERT!")));
    }

    void compileMarksEveryFaultyLineAndF8WalksThemRoundTheEnd() {
        TempFolder folder("assist-compile");
        QDir::setCurrent(QString::fromStdString(folder.path.string()));
        WindowHarness h;
        Listed listed;
        const std::size_t first = listed.LineHolding("ADD ");
        const std::size_t second = listed.LineHolding("ADD ", first + 1);
        std::string text = listed.text;
        // Spoils the operand of the first two ADD lines, so the compile reports exactly two
        // faults.
        for (const std::size_t line : {first, second})
            text.replace(static_cast<std::size_t>(listed.LineStart(line)) + listed.lines[line].find("r0,r0") + 3, 2,
                         "zz");
        h.setText(QByteArray::fromStdString(text));
        h.click(kCompileButtonId);
        Settle();
        MessageList* list = h.window->Messages();
        QCOMPARE(list->Count(), 2);
        for (const std::size_t line : {first, second}) QVERIFY(h.editor()->HasErrorMarker(line));

        h.placeCaret(0);
        h.editor()->setFocus();
        struct Step {
            Qt::KeyboardModifiers mods;
            std::size_t line;
        };
        // F8 goes forward and wraps from the last fault to the first. Shift+F8 goes back and wraps
        // the other way, so from first it reaches second.
        const Step steps[] = {{Qt::NoModifier, first},
                              {Qt::NoModifier, second},
                              {Qt::NoModifier, first},
                              {Qt::ShiftModifier, second},
                              {Qt::ShiftModifier, first}};
        for (const Step& step : steps) {
            Key(h, Qt::Key_F8, step.mods);
            QCOMPARE(CaretLine(h), step.line);
            // The selected message follows the caret, with its 1-based number padded to six
            // digits.
            QCOMPARE(Latin1(list->SelectedEntry()).left(9),
                     QStringLiteral("Li:%1").arg(step.line + 1, 6, 10, QChar(u'0')));
        }
        // Error navigation is a jump: Alt+Left goes back along it.
        Key(h, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(CaretLine(h), second);

        // A new text brings none of the old marks.
        h.setText(QByteArray::fromStdString(listed.text));
        Settle();
        QVERIFY(!h.editor()->NextErrorMarker(0, true));
        QVERIFY(!h.editor()->HasMark(MarkKind::CompileError, listed.LineStart(first) + 40));
        h.placeCaret(0);
        Key(h, Qt::Key_F8);
        QCOMPARE(CaretLine(h), std::size_t{0});
    }

    void hoveringALabelDefinitionCountsTheBranchesReachingIt() {
        WindowHarness h;
        const Listed listed;
        h.setText(QByteArray::fromStdString(listed.text));
        const SourceMap map = BuildSourceMap(listed.text);
        // FollowBranch gives the BZ line's target. The tip there must state the count that
        // BranchCountTo takes from the same map.
        const std::size_t target = *FollowBranch(map, listed.LineHolding("BZ "));
        const QString tip = h.window->Help()->ToolTipAt(target, listed.LineStart(target));
        QVERIFY2(tip.contains(QStringLiteral("reached by %1 branch").arg(BranchCountTo(map, target))), qPrintable(tip));
    }

    void f1ShowsTheWordsFactsAsATooltip() {
        WindowHarness h;
        const Listed listed;
        h.setText(QByteArray::fromStdString(listed.text));
        const std::size_t add = listed.LineHolding("ADD ");
        // F1 at the start of the ADD line shows the facts for the word at the caret.
        h.placeCaret(listed.LineStart(add));
        Key(h, Qt::Key_F1);
        QVERIFY(QToolTip::isVisible());
        QVERIFY2(QToolTip::text().contains(QStringLiteral("8000")), qPrintable(QToolTip::text()));
    }

    void goToTakesEveryFormAndSaysWhatItAccepts() {
        WindowHarness h;
        const Listed listed;
        h.setText(QByteArray::fromStdString(listed.text));
        const std::size_t code = listed.LineHolding("=0000]");
        struct Row {
            QString query;
            std::size_t line;
        };
        const Row rows[] = {{QStringLiteral("3"), 2},
                            {QStringLiteral("=0001"), code + 1},
                            {QStringLiteral("0x0000A2"), code + 1},
                            {QStringLiteral("L:0000"), code}};
        EditorNavigation* navigation = h.window->Navigation();
        for (const Row& row : rows) {
            Key(h, Qt::Key_G, Qt::ControlModifier);
            // Ctrl+G moves focus to the go-to field, and Return hands it back to the editor.
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(navigation->GoToField()));
            TypeText(navigation->GoToField(), row.query);
            Key(h, Qt::Key_Return);
            QCOMPARE(CaretLine(h), row.line);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h.editor()));
        }
        // Unreadable input leaves the caret where the last row put it and shows a non-empty
        // message.
        Key(h, Qt::Key_G, Qt::ControlModifier);
        TypeText(navigation->GoToField(), QStringLiteral("somewhere"));
        Key(h, Qt::Key_Return);
        QVERIFY(navigation->GoToMessage()->isVisible());
        QVERIFY(!navigation->GoToMessage()->text().isEmpty());
        QCOMPARE(CaretLine(h), code);
        // Escape leaves the field for the editor; the program stays.
        Key(h, Qt::Key_Escape);
        QVERIFY(h.window->isVisible());
        // Escape hides the field as well as returning focus.
        QVERIFY(!navigation->GoToField()->isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h.editor()));
    }

    void f2FollowsABranchAndAltArrowsGoBackAndForward() {
        WindowHarness h;
        const Listed listed;
        h.setText(QByteArray::fromStdString(listed.text));
        const std::size_t branch = listed.LineHolding("BZ ");
        const SourceMap map = BuildSourceMap(listed.text);
        const std::optional<std::size_t> target = FollowBranch(map, branch);
        QVERIFY(target && *target != branch);
        h.placeCaret(listed.LineStart(branch));
        h.editor()->setFocus();
        Key(h, Qt::Key_F2);
        QCOMPARE(CaretLine(h), *target);
        // The line label shows the 1-based number padded to eight digits after "Lin: ".
        QCOMPARE(h.lineLabel(), QStringLiteral("Lin: %1").arg(*target + 1, 8, 10, QChar(u'0')));
        // F2 records a jump, so Alt+Left returns to the branch and Alt+Right goes forward to the
        // target again.
        Key(h, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(CaretLine(h), branch);
        Key(h, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(CaretLine(h), *target);
        // A line without a branch stays where it is.
        const std::size_t add = listed.LineHolding("ADD ");
        h.placeCaret(listed.LineStart(add));
        Key(h, Qt::Key_F2);
        QCOMPARE(CaretLine(h), add);
    }

    void referencesListEveryBranchAndADoubleClickJumps() {
        WindowHarness h;
        const Listed listed;
        h.setText(QByteArray::fromStdString(listed.text));
        const SourceMap map = BuildSourceMap(listed.text);
        const std::size_t branch = listed.LineHolding("BZ ");
        const std::size_t target = *FollowBranch(map, branch);
        h.placeCaret(listed.LineStart(target));
        h.editor()->setFocus();
        // Ctrl+Shift+U lists the branches reaching the caret's line, one message per branch, as
        // many as BranchCountTo counts.
        Key(h, Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
        MessageList* list = h.window->Messages();
        QCOMPARE(static_cast<std::size_t>(list->Count()), BranchCountTo(map, target));
        int row = -1;
        // Finds the branch's row by the number read back from its entry, which is 1-based.
        for (int i = 0; i < list->Count(); ++i)
            if (ListedLineNumber(list->Entry(i)) == branch + 1) row = i;
        QVERIFY(row >= 0);
        // The entry is "Li:", the number padded to six digits, a blank and the line's full text,
        // the same form ListedLineEntry gives.
        QCOMPARE(Latin1(list->Entry(row)),
                 Latin1("Li:" + std::string(6 - std::to_string(branch + 1).size(), '0') + std::to_string(branch + 1) +
                        " " + std::string(listed.lines[branch])));
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        // The single click selects the row. The double click makes the jump.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        Settle();
        QCOMPARE(CaretLine(h), branch);
        // The jump from the list is recorded, so Alt+Left returns to the target.
        Key(h, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(CaretLine(h), target);
    }

    void theChartFiltersAndWritesIntoTheCaretsCodeLineAsOneUndo() {
        WindowHarness h;
        const Listed listed;
        h.setText(QByteArray::fromStdString(listed.text));
        const std::size_t add = listed.LineHolding("ADD ");
        h.placeCaret(listed.LineStart(add));
        h.editor()->setFocus();
        SidePanels* panels = h.window->Panels();
        Key(h, Qt::Key_I, Qt::ControlModifier);
        QVERIFY(panels->ChartPanel()->isVisible());
        QCOMPARE(panels->ChartList()->model()->rowCount(), ChartEntryCount());
        // The editor gives the panel its room.
        QVERIFY(h.editor()->geometry().right() < panels->ChartPanel()->mapTo(h.window.get(), QPoint(0, 0)).x());
        // The filter "8001" leaves exactly one row.
        TypeText(panels->ChartFilter(), QStringLiteral("8001"));
        Settle();
        QCOMPARE(panels->ChartList()->model()->rowCount(), 1);
        QCOMPARE(h.text(), Latin1(listed.text));  // the chart never touches the text
        // Return writes the one remaining entry's text into the field of the caret's line. The
        // expected line is built the same way with WithInstructionField.
        Key(h, Qt::Key_Return);
        const std::string written =
            WithInstructionField(listed.lines[add], ChartEntryAt(FilterChart("8001").front()).text);
        QCOMPARE(h.text().mid(listed.LineStart(add), static_cast<qsizetype>(written.size())), Latin1(written));
        QVERIFY(h.editor()->IsChanged());
        // One undo restores the whole text, so the write was a single undo step.
        h.editor()->undo();
        QCOMPARE(h.text(), Latin1(listed.text));

        // Escape in the chart goes back to the editor; the program stays.
        panels->ChartFilter()->setFocus();
        Key(h, Qt::Key_Escape);
        QVERIFY(h.window->isVisible());
        QVERIFY(!h.window->Shell().QuitRequested);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h.editor()));

        // A data line is no place for an instruction.
        h.placeCaret(0);
        QVERIFY(!panels->WriteInstruction(0));
        QCOMPARE(h.text(), Latin1(listed.text));
        Key(h, Qt::Key_I, Qt::ControlModifier);
        QVERIFY(!panels->ChartPanel()->isVisible());
    }

    void completionListsWhatBeginsSoAndEscapeOnlyClosesIt() {
        WindowHarness h;
        const Listed listed;
        h.setText(QByteArray::fromStdString(listed.text));
        const std::size_t add = listed.LineHolding("ADD ");
        const auto field = static_cast<std::int64_t>(kInstructionFieldStart);
        h.placeCaret(listed.LineStart(add) + field + 3);
        h.editor()->setFocus();
        Key(h, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(h.editor()->ChoicesShown());
        // Escape closes only the choices: the window stays, no quit is asked for, and the text is
        // unchanged.
        Key(h, Qt::Key_Escape);
        QVERIFY(!h.editor()->ChoicesShown());
        QVERIFY(h.window->isVisible());
        QVERIFY(!h.window->Shell().QuitRequested);
        QCOMPARE(h.text(), Latin1(listed.text));

        // Choosing writes the text padded into the field.
        Key(h, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(h.editor()->ChoicesShown());
        Key(h, Qt::Key_Return);
        QVERIFY(!h.editor()->ChoicesShown());
        // Reads back as many characters as the line had, from the same offset. This is valid
        // because completion keeps the line's length.
        const std::string line =
            h.text().mid(listed.LineStart(add), static_cast<qsizetype>(listed.lines[add].size())).toStdString();
        QCOMPARE(Latin1(line.substr(kInstructionFieldStart, 3)), QStringLiteral("ADD"));
        QCOMPARE(line.size(), listed.lines[add].size());
    }

    // A name given with Ctrl+N is a place to go to in any letter case; the
    // branch to it names it in its help, and "Who branches here" names it.
    void aNamedLineIsGoneToByItsName() {
        WindowHarness h;
        const Listed listed;
        h.setText(QByteArray::fromStdString(listed.text));
        const SourceMap map = BuildSourceMap(listed.text);
        const std::size_t branch = listed.LineHolding("BZ ");
        const std::size_t target = *FollowBranch(map, branch);
        h.placeCaret(listed.LineStart(target));
        h.editor()->setFocus();
        // textAnswers queues the answer to the name prompt. Ctrl+N must ask exactly once.
        h.textAnswers << QStringLiteral("DrawSprite");
        Key(h, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(h.textQuestions.size(), 1);
        QCOMPARE(QString::fromStdString(h.editor()->MarginNote(target)), QStringLiteral("DrawSprite"));
        // The branch to it names it in the margin too; renaming renames it there.
        QCOMPARE(QString::fromStdString(h.editor()->MarginNote(branch)), QStringLiteral("\u2192 DrawSprite"));
        // Renaming updates the branch's margin note, and Ctrl+Z brings back the previous name.
        h.textAnswers << QStringLiteral("Draw_2");
        Key(h, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(QString::fromStdString(h.editor()->MarginNote(branch)), QStringLiteral("\u2192 Draw_2"));
        Key(h, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(QString::fromStdString(h.editor()->MarginNote(branch)), QStringLiteral("\u2192 DrawSprite"));

        h.placeCaret(0);
        EditorNavigation* navigation = h.window->Navigation();
        Key(h, Qt::Key_G, Qt::ControlModifier);
        // The name is matched in any letter case.
        TypeText(navigation->GoToField(), QStringLiteral("drawsprite"));
        Key(h, Qt::Key_Return);
        QCOMPARE(CaretLine(h), target);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h.editor()));
        // A name no line has keeps the field and says so.
        Key(h, Qt::Key_G, Qt::ControlModifier);
        TypeText(navigation->GoToField(), QStringLiteral("Nowhere"));
        Key(h, Qt::Key_Return);
        QVERIFY(navigation->GoToMessage()->isVisible());
        QCOMPARE(navigation->GoToMessage()->text(), QStringLiteral("No line has the name Nowhere"));
        QCOMPARE(CaretLine(h), target);
        Key(h, Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h.editor()));

        // The branch's tip names its target together with the target's word address.
        const QString branchTip = h.window->Help()->ToolTipAt(branch, listed.LineStart(branch));
        QVERIFY2(branchTip.contains(QStringLiteral("Branch target: DrawSprite, word address 0002")),
                 qPrintable(branchTip));
        const QString targetTip = h.window->Help()->ToolTipAt(target, listed.LineStart(target));
        QVERIFY2(targetTip.contains(QStringLiteral("Name: DrawSprite")), qPrintable(targetTip));

        // The caret is still on the named line, so the notice carries the name, the label and the
        // count, and the list holds the one branch.
        Key(h, Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(h.editor()->LastNotice(), QStringLiteral("DrawSprite (L:0002): reached by 1 branch"));
        QCOMPARE(h.window->Messages()->Count(), 1);
        QCOMPARE(ListedLineNumber(h.window->Messages()->Entry(0)), branch + 1);
    }

    // After "LB:" part of a name and Ctrl+Space offer the named line; what
    // is written is the label that leads there, in the field's own columns.
    void completionWritesTheLabelOfTheChosenName() {
        WindowHarness h;
        const Listed listed;
        h.setText(QByteArray::fromStdString(listed.text));
        const std::size_t branch = listed.LineHolding("BZ ");
        const std::size_t last = listed.LineHolding("=0004]");  // no label: reached by its word address
        h.placeCaret(listed.LineStart(last));
        h.editor()->setFocus();
        h.textAnswers << QStringLiteral("Finish");
        Key(h, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(QString::fromStdString(h.editor()->MarginNote(last)), QStringLiteral("Finish"));

        // "LB:" must lie inside the instruction field for completion to apply there.
        const std::size_t lb = listed.lines[branch].find("LB:");
        QVERIFY(lb >= kInstructionFieldStart && lb < kInstructionFieldStart + kInstructionFieldWidth);
        h.placeCaret(listed.LineStart(branch) + static_cast<std::int64_t>(lb + 3));
        TypeText(h.editor(), QStringLiteral("fi"));  // overwrite: "LB:fi02"
        Settle();
        // Ctrl+Space after "LB:" and part of a name offers the named line, and Return writes the
        // label leading to it.
        Key(h, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(h.editor()->ChoicesShown());
        Key(h, Qt::Key_Return);
        QVERIFY(!h.editor()->ChoicesShown());

        const std::string written = h.editor()->LineText(branch);
        const std::string_view before = listed.lines[branch];
        QCOMPARE(written.size(), before.size());
        QCOMPARE(Latin1(std::string(TrimmedField(written))), QStringLiteral("BZ      LB:0004 (+0002)"));
        QCOMPARE(Latin1(written.substr(0, kInstructionFieldStart)),
                 Latin1(std::string(before.substr(0, kInstructionFieldStart))));
        QCOMPARE(Latin1(written.substr(kInstructionFieldStart + kInstructionFieldWidth)),
                 Latin1(std::string(before.substr(kInstructionFieldStart + kInstructionFieldWidth))));
        // Only the label is written, never the name itself.
        QVERIFY(!h.text().contains(QStringLiteral("Finish")));
        // The caret ends after "LB:" and four characters: lb + 3 + 4 = lb + 7.
        QCOMPARE(h.caret() - listed.LineStart(branch), static_cast<std::int64_t>(lb + 7));
        // Compile reads the branch as leading to the named word.
        QCOMPARE(FollowBranch(BuildSourceMap(h.text().toStdString()), branch), std::optional<std::size_t>(last));
    }

    void regionsListTheFilesBlocksAndFollowTheCaret() {
        WindowHarness h;
        const Listed listed;
        h.setText(QByteArray::fromStdString(listed.text));
        SidePanels* panels = h.window->Panels();
        Key(h, Qt::Key_R, Qt::ControlModifier);
        QVERIFY(panels->RegionPanel()->isVisible());
        // The panel lists one row per region that ListRegions finds for the same text and map.
        const std::vector<Region> regions = ListRegions(listed.text, BuildSourceMap(listed.text));
        QListWidget* list = panels->RegionList();
        QCOMPARE(static_cast<std::size_t>(list->count()), regions.size());
        // Index of the first code region. Clicking its row moves the caret to that region's first
        // line.
        const int code = static_cast<int>(
            std::find_if(regions.begin(), regions.end(), [](const Region& r) { return r.kind == RegionKind::Code; }) -
            regions.begin());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(code)).center());
        Settle();
        QCOMPARE(CaretLine(h), regions[static_cast<std::size_t>(code)].firstLine);
        h.placeCaret(0);
        Settle();
        QCOMPARE(list->currentRow(), 0);
    }
};

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(EditorAssistTest)
#include "editor_assist_test.moc"
