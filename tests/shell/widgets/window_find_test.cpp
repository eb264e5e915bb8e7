// The instruction search in the window: hits in the message list after their
// count, F3 and Shift+F3 through them, faulty patterns refused with their
// place, and the instruction chart showing the words a pattern covers.
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include "rkp/instruction_search.h"
#include "shell/widgets/instruction_finder.h"
#include "shell/widgets/side_panels.h"
#include "support/listing_edits.h"
#include "window_harness.h"

using namespace tessaly;
namespace fs = std::filesystem;

// Each slot gets a fresh temp folder and game file from init, so a search in one test never sees
// the state of another.
class WindowFindTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempFolder> temp_;
    fs::path game_;
    Bytes bytes_;

private slots:
    void init() {
        temp_ = std::make_unique<test::TempFolder>("find");
        game_ = temp_->path / "GAME.RKP";
        // The bytes are kept so expected hits can be worked out from exactly what the window
        // opened, with no line numbers written into the test.
        bytes_ = test::ChangesBaseGame();  // BZ, ADD, ADD, ADD, BR, ADD
        test::WriteFile(game_, bytes_);
    }
    void cleanup() { temp_.reset(); }

    void hitsFollowTheirCountAndF3StepsThroughThem() {
        test::WindowHarness h;
        h.window->OpenFile(QString::fromStdString(game_.string()));
        // The queued answer is taken by the text question that Ctrl+Shift+F raises; with no answer
        // left the harness would cancel it and nothing would be searched.
        h.textAnswers << QStringLiteral("add r0,*");
        QTest::keyClick(h.editor(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(h.textQuestions.size(), 1);
        MessageList* list = h.window->Messages();
        const PatternReading reading = ReadInstructionPattern("add r0,*");
        // The library search runs on the same bytes to give the expected hits, so the window is
        // checked against it rather than against fixed lines.
        const std::vector<InstructionHit> hits = FindInGame(*reading.pattern, bytes_);
        QCOMPARE(hits.size(), std::size_t{2});
        // One count entry plus one row per hit: 1 + 2 = 3.
        QCOMPARE(list->Count(), 3);
        QCOMPARE(list->Entry(0), InstructionSearchCountEntry("add r0,*", 2));
        for (int row = 1; row < 3; ++row) {
            // Row 1 holds hits[0] and row 2 holds hits[1], so row - 1 skips the count entry at row
            // 0.
            QCOMPARE(list->LineNumber(row), hits[static_cast<std::size_t>(row - 1)].line);
            QVERIFY(list->Entry(row).starts_with("Li:"));
        }
        // Focus goes back to the editor so that F3 reaches the editor and not the message list.
        h.editor()->setFocus();
        QTest::keyClick(h.editor(), Qt::Key_F3);
        // CaretLine counts from zero while hit lines count from one, hence the + 1.
        QCOMPARE(h.editor()->CaretLine() + 1, hits[0].line);
        QTest::keyClick(h.editor(), Qt::Key_F3);
        QCOMPARE(h.editor()->CaretLine() + 1, hits[1].line);
        // Shift+F3 goes back from the second hit to the first.
        QTest::keyClick(h.editor(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(h.editor()->CaretLine() + 1, hits[0].line);
    }

    void aFaultyPatternIsRefusedWithItsPlace() {
        test::WindowHarness h;
        h.window->OpenFile(QString::fromStdString(game_.string()));
        // An empty optional means the pattern was refused, and the one message box must name the
        // character where reading failed.
        QVERIFY(!h.window->Finder()->Search(QStringLiteral("ADD* ;; BR*")));
        QCOMPARE(h.messageBoxes.size(), 1);
        QVERIFY2(h.messageBoxes.first().text.contains(QStringLiteral("character 7")),
                 qPrintable(h.messageBoxes.first().text));
        // After a refusal the finder still accepts a word pattern, and Search returns 2 for this
        // one on this game.
        QCOMPARE(h.window->Finder()->Search(QStringLiteral("w:8012")), std::optional<std::size_t>(2));
    }

    void theChartShowsTheWordsAPatternCovers() {
        test::WindowHarness h;
        h.window->OpenFile(QString::fromStdString(game_.string()));
        QTest::keyClick(h.editor(), Qt::Key_I, Qt::ControlModifier);
        QVERIFY(h.window->Finder()->Search(QStringLiteral("w:2C??")));
        QCOMPARE(h.window->Panels()->ChartFilter()->text(), QStringLiteral("w:2C??"));
        const int rows = h.window->Panels()->ChartList()->model()->rowCount();
        // CoveredWords gives the upper bound on chart rows for the same pattern text the filter
        // shows.
        const std::size_t covered = CoveredWords(*ReadInstructionPattern("w:2C??").pattern).count();
        QVERIFY(rows > 0);
        QVERIFY(static_cast<std::size_t>(rows) <= covered);  // shared texts are one row of the chart
    }
};

QTEST_MAIN(WindowFindTest)
#include "window_find_test.moc"
