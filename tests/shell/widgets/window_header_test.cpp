// The header panel: the header of the text's game field by field, a value
// typed into a field's cell written into its header line as one undo step,
// refusals said, and the fields compile works out read-only.
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QTest>

#include "asm/assembler.h"
#include "rkp/game_diff.h"
#include "shell/widgets/header_panel.h"
#include "support/game_fixtures.h"
#include "window_harness.h"

using namespace tessaly;
namespace fs = std::filesystem;

namespace {

// Turns a filesystem path into the QString that OpenFile takes.
QString Path(const fs::path& p) { return QString::fromStdString(p.string()); }

// Looks through the shown fields in order, because table row r holds Shown().fields[r]; it returns
// -1 when the field is not shown.
int RowOf(HeaderPanel* panel, int field) {
    for (std::size_t r = 0; r < panel->Shown().fields.size(); ++r)
        if (panel->Shown().fields[r].field == field) return static_cast<int>(r);
    return -1;
}

}  // namespace

// Each slot opens a fresh game built by init, so a rename in one test cannot reach the next.
class WindowHeaderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempFolder> temp_;
    fs::path game_;
    Bytes bytes_;

private slots:
    void init() {
        temp_ = std::make_unique<test::TempFolder>("header");
        game_ = temp_->path / "GAME.RKP";
        bytes_ = test::GameWith(test::FilledIcon(0x001F), 4, 2, test::FiveImages(4, 2));
        test::WriteFile(game_, bytes_);
    }
    void cleanup() { temp_.reset(); }

    void aNameTypedIntoItsCellRenamesTheGameAsOneUndoStep() {
        test::WindowHarness h;
        h.window->OpenFile(Path(game_));
        // The listing before the edit is kept so the undo at the end can be checked against it.
        const QString listing = h.text();
        QTest::keyClick(h.editor(), Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
        HeaderPanel* panel = h.window->Header();
        QTableWidget* table = panel->Table();
        QVERIFY(panel->Box()->isVisible());
        QCOMPARE(table->rowCount(), kHeaderFieldCount);
        const int nameRow = RowOf(panel, kFieldProgramName);
        QCOMPARE(table->item(nameRow, 1)->text(), QStringLiteral("TEST"));
        QCOMPARE(panel->Status()->text(), QStringLiteral("No warnings."));

        // Typed as a person types it: the cell, its editor, Enter.
        table->setFocus();
        table->setCurrentCell(nameRow, 1);
        // F2 opens the cell's own editor, which takes focus; the check below makes sure the typing
        // goes there and not into the table.
        QTest::keyClick(table, Qt::Key_F2);
        QWidget* cellEditor = QApplication::focusWidget();
        QVERIFY(cellEditor && cellEditor != table);
        // Ctrl+A selects the old name so that the typed text replaces it instead of being added to
        // it.
        QTest::keyClick(cellEditor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(cellEditor, QStringLiteral("RENAMED"));
        QTest::keyClick(cellEditor, Qt::Key_Return);
        // Lets the committed cell value reach the source text before it is compiled.
        QCoreApplication::processEvents();

        // The edited text is compiled and diffed with the original bytes: one header change at the
        // program name's offset and no region changes show that only the name was written.
        const Bytes renamed = CompileSource(h.editor()->SourceText()).image;
        const GameDiff diff = DiffGames(bytes_, renamed);
        QCOMPARE(diff.header.size(), std::size_t{1});
        QCOMPARE(diff.header.front().offset, HeaderFields()[kFieldProgramName].offset);
        QVERIFY(diff.regions.empty());
        QCOMPARE(panel->Table()->item(nameRow, 1)->text(), QStringLiteral("RENAMED"));
        h.editor()->setFocus();
        // A single Ctrl+Z must bring back the whole listing, which is what makes the rename one
        // undo step.
        QTest::keyClick(h.editor(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(h.text(), listing);
    }

    void refusalsAreSaidAndComputedFieldsCannotBeEdited() {
        test::WindowHarness h;
        h.window->OpenFile(Path(game_));
        const QString listing = h.text();
        HeaderPanel* panel = h.window->Header();
        // Shows the panel without a key press, since only SetField is driven here.
        panel->Toggle();
        struct Refused {
            int field;
            QString value;
            QString because;
        };
        // Each entry gives a field, a value to refuse, and text the message must contain; the
        // 40-character name must be refused with a message that names 32.
        const Refused refusals[] = {
            {kFieldScreenWidth, QStringLiteral("70000"), QStringLiteral("70000")},
            {kFieldProgramName, QString(40, u'X'), QStringLiteral("32")},
            {kFieldScreenWidth, QStringLiteral("wide"), QStringLiteral("wide")},
        };
        for (const Refused& r : refusals) {
            // A refusal returns false, shows a message box, and leaves the text unchanged.
            QVERIFY(!panel->SetField(r.field, r.value));
            QVERIFY2(h.messageBoxes.last().text.contains(r.because), qPrintable(h.messageBoxes.last().text));
            QCOMPARE(h.text(), listing);
        }
        // CODE-SIZE is compile's: its cell takes no typing and says why.
        QTableWidgetItem* codeSize = panel->Table()->item(RowOf(panel, kFieldFirstPointer), 1);
        // The first-pointer row is checked to be read-only both by its item flags and by its
        // tooltip.
        QVERIFY(!(codeSize->flags() & Qt::ItemIsEditable));
        QVERIFY(codeSize->toolTip().contains(QStringLiteral("Read-only")));
        // Calling SetField directly is refused as well, so the read-only rule does not depend on
        // the table's flags alone.
        QVERIFY(!panel->SetField(kFieldFirstPointer, QStringLiteral("5")));
        QCOMPARE(h.text(), listing);
    }
};

QTEST_MAIN(WindowHeaderTest)
#include "window_header_test.moc"
