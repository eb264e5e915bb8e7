// The changes panel: it lists what the editor's text changes in its base game
// as rkptool changes does, takes each change back alone as one step that
// Ctrl+Z brings back, exports changes as a patch, counts them under a
// successful compile, and asks for a listing's base game once.
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include "asm/assembler.h"
#include "asm/listing_changes.h"
#include "asm/messages.h"
#include "io/file_io.h"
#include "rkp/listing.h"
#include "rkp/notes_file.h"
#include "rkp/patch.h"
#include "shell/widgets/changes_panel.h"
#include "shell/widgets/message_list.h"
#include "support/listing_edits.h"
#include "window_harness.h"

using namespace tessaly;
namespace fs = std::filesystem;

namespace {

// The path is converted through its narrow std::string form.
QString Path(const fs::path& p) { return QString::fromStdString(p.string()); }

// The text is copied so it stays valid after later edits change the editor.
std::string EditorText(test::WindowHarness& h) { return std::string(h.editor()->SourceText()); }

// Makes the text `wanted` by replacing only the part that differs, as a
// person's edit would: one step of the undo history.
void EditTo(test::WindowHarness& h, const std::string& wanted) {
    // A snapshot of the text before the edit.
    const std::string now = EditorText(h);
    // head becomes the length of the shared prefix.
    std::size_t head = 0;
    while (head < now.size() && head < wanted.size() && now[head] == wanted[head]) ++head;
    // tail becomes the length of the shared suffix. It is capped by the lengths left after head,
    // so the prefix and the suffix never overlap. For example, "abcXdef" turned into "abcYYdef"
    // gives head 3 and tail 3, and [3, 4) is replaced by "YY".
    std::size_t tail = 0;
    while (tail < now.size() - head && tail < wanted.size() - head &&
           now[now.size() - 1 - tail] == wanted[wanted.size() - 1 - tail])
        ++tail;
    // When the texts are equal, this replaces the empty range at the end of the text with an empty
    // string.
    h.editor()->ReplaceRange(static_cast<std::int64_t>(head), static_cast<std::int64_t>(now.size() - tail),
                             std::string_view(wanted).substr(head, wanted.size() - tail - head));
    // processEvents lets the editor's change notifications reach the window before the next edit
    // or check runs.
    QCoreApplication::processEvents();
}

// The text is split into lines, one fixture edit is applied to them, and the result is joined
// again. EditTo then writes only the difference back into the editor.
void Edit(test::WindowHarness& h, void (*edit)(ListingLines&)) {
    ListingLines lines = test::SplitLines(EditorText(h));
    edit(lines);
    EditTo(h, test::JoinLines(lines));
}

// Each call goes through EditTo, so the four edits become four separate undo steps.
void MakeTheFourEdits(test::WindowHarness& h) {
    Edit(h, test::ChangeInstruction);
    Edit(h, test::InsertLine);
    Edit(h, test::RenameGame);
    Edit(h, test::ChangePixel);
}

ChangesPanel* Panel(test::WindowHarness& h) { return h.window->Changes(); }

// Waits for the panel to show the text as it is now.
bool WaitForList(test::WindowHarness& h) {
    // The spy is created before RefreshSoon, so a refreshed signal emitted during the wait is
    // still caught. wait returns false after 20 seconds without one.
    QSignalSpy shown(Panel(h), &ChangesPanel::refreshed);
    Panel(h)->RefreshSoon();
    return shown.wait(20000);
}

// The ids are returned in the order of the shown changes. The first test checks that this order is
// also the order of the list rows.
std::vector<std::string> ShownIds(test::WindowHarness& h) {
    std::vector<std::string> ids;
    for (const ListingChange& c : Panel(h)->Shown()->changes) ids.push_back(c.id);
    return ids;
}

// If the id is not shown, the result is the number of ids, which is one past the last row.
int RowOf(test::WindowHarness& h, const std::string& id) {
    const std::vector<std::string> ids = ShownIds(h);
    return static_cast<int>(std::find(ids.begin(), ids.end(), id) - ids.begin());
}

// The id is "D" followed by six upper-case hex digits of kChangedScreen2 + 10.
const std::string kPixelId = Format("D%06llX", (unsigned long long)(test::kChangedScreen2 + 10));

}  // namespace

// Before each slot, a new temporary folder gets GAME.RKP written from base_, and the current
// directory is set to that folder. base_ keeps the original bytes for the comparisons.
class WindowChangesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempFolder> temp_;
    fs::path game_;
    Bytes base_;

private slots:
    void init() {
        temp_ = std::make_unique<test::TempFolder>("changes");
        game_ = temp_->path / "GAME.RKP";
        base_ = test::ChangesBaseGame();
        test::WriteFile(game_, base_);
        // Relative names resolve inside the temporary folder. This is why the remembered base name
        // later reads just "GAME.RKP".
        QDir::setCurrent(Path(temp_->path));
    }
    void cleanup() {
        // The current directory is moved out of the temporary folder before the folder is deleted.
        QDir::setCurrent(QDir::tempPath());
        temp_.reset();
    }

    void theFourEditsAreListedAsTheCommandLineListsThem() {
        test::WindowHarness h;
        h.window->OpenFile(Path(game_));
        MakeTheFourEdits(h);
        // The spy is created before the shortcut, so a refresh started by the key itself is not
        // missed.
        QSignalSpy shown(Panel(h), &ChangesPanel::refreshed);
        QTest::keyClick(h.editor(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(Panel(h)->Box()->isVisible());
        QVERIFY(shown.wait(20000));

        // The expected list comes from CompareListing on the same base and text, which is the
        // comparison the command-line listing uses.
        const ListingChanges expected = CompareListing(base_, EditorText(h));
        // After the four edits, the list shows six ids: four changes and two entries whose ids
        // start with F. The status line below counts these as "folded entries".
        QCOMPARE(ShownIds(h), (std::vector<std::string>{"H08", "C0001", "I0004", kPixelId, "FH", "FB"}));
        QCOMPARE(Panel(h)->List()->count(), static_cast<int>(expected.changes.size()));
        for (int row = 0; row < Panel(h)->List()->count(); ++row)
            QCOMPARE(Panel(h)->List()->item(row)->text().toStdString(),
                     ChangeLineText(expected.changes[static_cast<std::size_t>(row)]));
        QVERIFY(
            Panel(h)->Status()->text().startsWith(QStringLiteral("4 changes and 2 folded entries against GAME.RKP")));

        // Enter on a row goes to its line.
        Panel(h)->List()->setFocus();
        // Enter on the row of I0004 moves the caret to that change's first line. The caret line
        // counts from 0, hence the + 1. Index 2 is the position of I0004 in the order checked
        // above.
        Panel(h)->List()->setCurrentRow(RowOf(h, "I0004"));
        QTest::keyClick(Panel(h)->List(), Qt::Key_Return);
        QCOMPARE(h.editor()->CaretLine() + 1, expected.changes[2].lines.front());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h.editor()));
    }

    // Each edit is removed alone and then restored with Ctrl+Z, and the text must come back byte
    // for byte.
    void eachChangeIsTakenBackAloneAndCtrlZBringsItBack() {
        test::WindowHarness h;
        h.window->OpenFile(Path(game_));
        MakeTheFourEdits(h);
        QTest::keyClick(h.editor(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(WaitForList(h));
        const std::string edited = EditorText(h);
        const std::vector<std::string> userChanges = {"H08", "C0001", "I0004", kPixelId};
        for (const std::string& id : userChanges) {
            QListWidget* list = Panel(h)->List();
            list->setFocus();
            // The selection is cleared so that Delete acts only on the current row and not on rows
            // left selected by an earlier pass.
            list->clearSelection();
            list->setCurrentRow(RowOf(h, id));
            QTest::keyClick(list, Qt::Key_Delete);
            QVERIFY2(WaitForList(h), id.c_str());
            std::vector<std::string> left;
            for (const std::string& other : ShownIds(h))
                if (other[0] != 'F') left.push_back(other);
            std::vector<std::string> others;
            for (const std::string& other : userChanges)
                if (other != id) others.push_back(other);
            QCOMPARE(left, others);

            // The undo is compared again at the pause after it, without being asked.
            QSignalSpy shown(Panel(h), &ChangesPanel::refreshed);
            h.editor()->setFocus();
            QTest::keyClick(h.editor(), Qt::Key_Z, Qt::ControlModifier);
            // processEvents lets the undo finish before the text is compared.
            QCoreApplication::processEvents();
            QVERIFY2(EditorText(h) == edited, id.c_str());
            QVERIFY(shown.wait(20000));
            QCOMPARE(ShownIds(h).size(), std::size_t{6});
        }

        // All at once: the text compiles to the game of the base's own listing; one Ctrl+Z undoes it all.
        Panel(h)->List()->selectAll();
        QVERIFY(Panel(h)->RevertSelected());
        QCOMPARE(CompileSource(EditorText(h)).image, CompileSource(BuildListing(base_)).image);
        QTest::keyClick(h.editor(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(EditorText(h) == edited);
    }

    void aRegionIsTakenBackWholeAndChangesExportAsAPatch() {
        test::WindowHarness h;
        h.window->OpenFile(Path(game_));
        Edit(h, test::ChangeInstruction);
        Edit(h, test::ChangePixel);
        // This changes the byte at kChangedScreen2 + 14, which is a second pixel on the same
        // screen as ChangePixel.
        Edit(h, [](ListingLines& l) { test::SetByte(l, test::kChangedScreen2 + 2 * 7, "CD"); });  // pixel (3, 1)
        Edit(h, test::RenameGame);
        Panel(h)->Toggle();
        QVERIFY(WaitForList(h));
        const std::string edited = EditorText(h);

        // The patch of the selected change alone: the base with just the instruction changed.
        ListingLines onlyInstruction = test::SplitLines(BuildListing(base_));
        test::ChangeInstruction(onlyInstruction);
        Panel(h)->List()->clearSelection();
        Panel(h)->List()->item(RowOf(h, "C0001"))->setSelected(true);
        const fs::path patchPath = temp_->path / "one.bps";
        // dialogAnswers queues the file name that the scripted save dialog will return.
        h.dialogAnswers << Path(patchPath);
        QVERIFY(Panel(h)->ExportPatch());
        int errorNumber = 0;
        const auto patch = ReadWholeFile(patchPath.string(), errorNumber);
        QVERIFY(patch);
        // Applying the exported patch to base_ must produce exactly that image, with no error.
        const PatchResult patched = ApplyPatch(base_, patch->view());
        QVERIFY2(patched.error.empty(), patched.error.c_str());
        QCOMPARE(patched.target, CompileSource(test::JoinLines(onlyInstruction)).image);
        QVERIFY(EditorText(h) == edited);  // exporting changes nothing in the text

        // Both pixels of screen 2 are one change; with the current row in it, its region goes back whole.
        Panel(h)->List()->setCurrentRow(RowOf(h, kPixelId));
        QVERIFY(Panel(h)->RevertRegionOfCurrent());
        QVERIFY(WaitForList(h));
        QCOMPARE(ShownIds(h), (std::vector<std::string>{"H08", "C0001"}));
    }

    void compileCountsTheChangesBelowTheUnchangedSuccessMessage() {
        test::WindowHarness h;
        h.window->OpenFile(Path(game_));
        Edit(h, test::ChangeInstruction);
        h.click(kCompileButtonId);
        QCoreApplication::processEvents();
        MessageList* messages = h.window->Messages();
        // A compile after one edit adds two messages: the unchanged success message, then a line
        // counting the changes in the singular, "1 change".
        QCOMPARE(messages->Count(), 2);
        QCOMPARE(messages->Entry(0), std::string(kCompileSuccessMessage));
        QCOMPARE(messages->Entry(1),
                 std::string("The result has 1 change against the base game GAME.RKP (Ctrl+Shift+D lists them)"));
    }

    // A listing saved from the game opened, in another folder, keeps the game as its base: no question later.
    void aListingSavedFromAGameNamesItAsItsBase() {
        // The listing is saved one folder below the game, so the base name stored in the notes has
        // to be relative.
        const fs::path listing = temp_->path / "work" / "MINE.TXT";
        fs::create_directories(listing.parent_path());
        {
            test::WindowHarness h;
            h.window->OpenFile(Path(game_));
            // "Start" is queued as the answer to the text prompt that Ctrl+N raises.
            h.textAnswers << QStringLiteral("Start");
            // The caret is placed 40 characters into the line that WordLine picks, where the note
            // is added.
            h.placeCaret(h.editor()->PositionOfLine(test::WordLine(test::SplitLines(EditorText(h)), 0)) + 40);
            QTest::keyClick(h.editor(), Qt::Key_N, Qt::ControlModifier);  // a note, so that the notes are written
            Edit(h, test::ChangeInstruction);
            h.dialogAnswers << Path(listing);
            h.click(kSaveButtonId);
            const NotesReading notes = ReadNotesFile(NotesPathFor(listing.string()));
            QVERIFY(notes.notes && notes.notes->base);
            // The expected base is the base game with its name given relative to the work folder.
            NotesBase expected = BaseOf({}, base_);
            expected.name = "../GAME.RKP";  // from the listing's folder
            QCOMPARE(*notes.notes->base, expected);
        }
        test::WindowHarness h;
        h.window->OpenFile(Path(listing));
        // Reopening the listing raises no box, and the changes panel asks for no base game.
        QVERIFY(h.messageBoxes.isEmpty());
        QTest::keyClick(h.editor(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(h.dialogRequests.isEmpty());
        QVERIFY(WaitForList(h));
        QCOMPARE(ShownIds(h), std::vector<std::string>{"C0001"});
    }

    void aListingsBaseIsChosenOnceAndRememberedInItsNotes() {
        // The listing is the base game's own listing, written as a text with no notes, so no base
        // is known when it is opened.
        const fs::path listing = temp_->path / "LISTING.TXT";
        const std::string baseListing = BuildListing(base_);
        test::WriteFile(listing, Bytes(baseListing.begin(), baseListing.end()));
        {
            test::WindowHarness h;
            h.window->OpenFile(Path(listing));
            h.click(kCompileButtonId);
            QCoreApplication::processEvents();
            QCOMPARE(h.window->Messages()->Entry(1),
                     std::string("The result has no base game to count its changes against (Ctrl+Shift+D "
                                 "chooses one)"));
            // The answer is queued before the shortcut, because the shortcut opens exactly one
            // file dialog to pick the base game.
            h.dialogAnswers << Path(game_);
            QTest::keyClick(h.editor(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(h.dialogRequests.size(), 1);
            QVERIFY(WaitForList(h));
            // The text equals the base's listing, so no changes are listed.
            QVERIFY(Panel(h)->Shown()->changes.empty());
            const NotesReading notes = ReadNotesFile(NotesPathFor(listing.string()));
            QVERIFY(notes.notes && notes.notes->base);
            // The listing lies in the same folder as the game, so the name is stored bare.
            QCOMPARE(*notes.notes->base, BaseOf("GAME.RKP", base_));
        }
        {
            // The next session knows the base without asking, and the notes say nothing about it.
            test::WindowHarness h;
            h.window->OpenFile(Path(listing));
            QVERIFY(h.messageBoxes.isEmpty());
            Edit(h, test::ChangeInstruction);
            QTest::keyClick(h.editor(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
            QVERIFY(h.dialogRequests.isEmpty());
            QVERIFY(WaitForList(h));
            QCOMPARE(ShownIds(h), std::vector<std::string>{"C0001"});
        }
        {
            // A base game that changed on disk is not taken for the one remembered.
            Bytes other = base_;
            // Flipping one bit keeps the file's size but changes its CRC32.
            other[0x40] ^= 1;
            test::WriteFile(game_, other);
            test::WindowHarness h;
            h.window->OpenFile(Path(listing));
            QTest::keyClick(h.editor(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(h.messageBoxes.size(), 1);
            QVERIFY(h.messageBoxes.first().text.contains(QStringLiteral("size or CRC32 differs")));
            // No answer is queued, so the dialog after the box is cancelled and the panel is left
            // without a base.
            QCOMPARE(h.dialogRequests.size(), 1);  // cancelled
            QVERIFY(!Panel(h)->HasBase());
        }
    }
};

// QTEST_MAIN builds the main function that runs the slots, with init and cleanup around each one.
QTEST_MAIN(WindowChangesTest)
#include "window_changes_test.moc"
