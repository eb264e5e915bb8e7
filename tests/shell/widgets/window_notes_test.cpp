// Names and comments in the window: written with their keys, undone with
// Ctrl+Z, kept beside a saved listing and a compiled game at the addresses as
// compiled, read back on the next open, and never lost to a damaged file.
#include <QTest>
#include <fstream>
#include <sstream>

#include "asm/messages.h"
#include "editor/source_map.h"
#include "io/file_io.h"
#include "rkp/notes_file.h"
#include "shell/widgets/note_keeper.h"
#include "shell/widgets/side_panels.h"
#include "shell/widgets/source_map_keeper.h"
#include "shell/window_layout.h"
#include "support/game_fixtures.h"
#include "window_harness.h"

#include <QListWidget>

using namespace tessaly;
namespace fs = std::filesystem;

namespace {

// Converts through std::string, so the QString is built from the path's narrow form read as UTF-8.
QString Path(const fs::path& p) { return QString::fromStdString(p.string()); }

// Binary mode keeps each "\r\n" as written. A file that cannot be opened yields an empty string,
// so the find checks on it fail instead of crashing.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The editor line of a word address in the window's text.
std::size_t LineOfWord(test::WindowHarness& h, std::uint32_t address) {
    // Dereferences the map's answer unchecked, so the address must be one that the current map
    // places on a line. The result is a zero-based editor line, as MarginNote, LineNotes and
    // PositionOfLine take it.
    return *WordLine(h.window->MapKeeper()->Map(), address);
}

// Puts the caret 40 characters past the start of line. The note keys then act on the line the
// caret is on.
void CaretToLine(test::WindowHarness& h, std::size_t line) { h.placeCaret(h.editor()->PositionOfLine(line) + 40); }

}  // namespace

// Each test gets its own temporary folder with a fresh GAME.RKP from init, so a notes file written
// by one test never reaches the next.
class WindowNotesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempFolder> temp_;
    // The game written by init. Its notes file is this path with ".notes" appended, as
    // GAME.RKP.notes in the damaged-file test shows.
    fs::path game_;

private slots:
    // The working directory moves into the folder because compiling writes its output there,
    // PROG_TEST_00.RKP with its notes.
    void init() {
        temp_ = std::make_unique<test::TempFolder>("notes");
        game_ = temp_->path / "GAME.RKP";
        test::WriteFile(game_, test::GameWith(test::FilledIcon(0x001F), 4, 2, test::FiveImages(4, 2)));
        QDir::setCurrent(Path(temp_->path));
    }
    // The working directory leaves the folder before temp_ is reset, so the folder being removed
    // is not the current directory.
    void cleanup() {
        QDir::setCurrent(QDir::tempPath());
        temp_.reset();
    }

    // Answers queued in textAnswers are used one per prompt, textQuestions records every prompt
    // asked, and messageBoxes collects the boxes the window raised.
    void nameAndCommentAreOneUndoStepEachAndLeaveTheTextAlone() {
        test::WindowHarness h;
        h.window->OpenFile(Path(game_));
        const QString listing = h.text();
        const std::size_t line = LineOfWord(h, 1);
        CaretToLine(h, line);

        // The first answer goes to Ctrl+N's name prompt and the second to Ctrl+;'s comment prompt,
        // so the two keys must be pressed in that order.
        h.textAnswers << QStringLiteral("Main_Loop") << QStringLiteral("counts the frames");
        QTest::keyClick(h.editor(), Qt::Key_N, Qt::ControlModifier);
        QTest::keyClick(h.editor(), Qt::Key_Semicolon, Qt::ControlModifier);
        QCOMPARE(h.textQuestions.size(), 2);
        QCOMPARE(QString::fromStdString(h.editor()->MarginNote(line)), QStringLiteral("Main_Loop"));
        QCOMPARE(QString::fromStdString(h.editor()->LineNotes(line)), QStringLiteral("counts the frames"));
        QCOMPARE(h.text(), listing);
        QVERIFY(h.editor()->IsChanged());
        QVERIFY(h.window->windowTitle().endsWith(QStringLiteral(" [*]")));

        // Refused names say why and change nothing.
        for (const QString bad : {QStringLiteral("01a0"), QStringLiteral("a b"), QStringLiteral("9lives")}) {
            // Each bad name costs one Ctrl+N and one queued answer. takeFirst empties
            // messageBoxes, so every pass again expects exactly one new box, and the earlier name
            // stays.
            h.textAnswers << bad;
            QTest::keyClick(h.editor(), Qt::Key_N, Qt::ControlModifier);
            QCOMPARE(h.messageBoxes.size(), 1);
            QCOMPARE(h.messageBoxes.takeFirst().title, QStringLiteral("Notes"));
            QCOMPARE(QString::fromStdString(h.editor()->MarginNote(line)), QStringLiteral("Main_Loop"));
        }
        // A name may belong to only one line. Moving to word 2 and asking for Main_Loop again is
        // refused, and word 2's line stays unnamed.
        h.textAnswers << QStringLiteral("Main_Loop");  // already the name of another line
        CaretToLine(h, LineOfWord(h, 2));
        QTest::keyClick(h.editor(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(h.messageBoxes.size(), 1);
        QVERIFY(h.messageBoxes.first().text.contains(QStringLiteral("already used")));
        QCOMPARE(h.editor()->MarginNote(LineOfWord(h, 2)), std::string());

        // Undo takes steps back newest first: the comment, then the name. The refused attempts
        // added no steps, which is why two Ctrl+Z return the editor to unchanged and drop " [*]"
        // from the title.
        QTest::keyClick(h.editor(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(h.editor()->LineNotes(line), std::string());
        QCOMPARE(QString::fromStdString(h.editor()->MarginNote(line)), QStringLiteral("Main_Loop"));
        QTest::keyClick(h.editor(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(h.editor()->MarginNote(line), std::string());
        QVERIFY(!h.editor()->IsChanged());
        QVERIFY(!h.window->windowTitle().endsWith(QStringLiteral(" [*]")));
        // Redo brings back only the name. The newer step, the comment, stays undone, and neither
        // step ever touched the listing text.
        h.editor()->redo();
        QCOMPARE(QString::fromStdString(h.editor()->MarginNote(line)), QStringLiteral("Main_Loop"));
        QCOMPARE(h.text(), listing);

        // The named line deleted: the name is unplaced, not lost; Ctrl+Z brings line and name back.
        h.editor()->ReplaceRange(h.editor()->PositionOfLine(line), h.editor()->PositionOfLine(line + 1), "");
        QCoreApplication::processEvents();
        QCOMPARE(h.window->Notes()->Notes().unplaced.size(), std::size_t{1});
        QTest::keyClick(h.editor(), Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QCOMPARE(h.text(), listing);
        QVERIFY(h.window->Notes()->Notes().unplaced.empty());
        QCOMPARE(QString::fromStdString(h.editor()->MarginNote(line)), QStringLiteral("Main_Loop"));
    }

    // The first window lives in its own block, so it is destroyed before the second window opens
    // the saved listing.
    void notesComeBackAfterSaveAndFollowAnInsertedLineIntoTheCompiledGame() {
        const fs::path listing = temp_->path / "LISTING.TXT";
        // Kept outside the block, because the reopened listing must show the notes on the same
        // line numbers the first window used.
        std::size_t line = 0;
        {
            test::WindowHarness h;
            h.window->OpenFile(Path(game_));
            line = LineOfWord(h, 2);
            CaretToLine(h, line);
            h.textAnswers << QStringLiteral("Draw") << QStringLiteral("draws, für alle");
            QTest::keyClick(h.editor(), Qt::Key_N, Qt::ControlModifier);
            QTest::keyClick(h.editor(), Qt::Key_Semicolon, Qt::ControlModifier);
            // Save asks for its path through the dialog, and the notes go to that path plus
            // ".notes", with the comment's non-ASCII text kept as entered.
            h.dialogAnswers << Path(listing);
            h.click(kSaveButtonId);
            QVERIFY(h.messageBoxes.isEmpty());
            QVERIFY(!h.editor()->IsChanged());
        }
        const std::string written = ReadText(temp_->path / "LISTING.TXT.notes");
        QVERIFY(written.find("name 0002 ") != std::string::npos);
        QVERIFY(written.find(" draws, für alle\n") != std::string::npos);

        test::WindowHarness h;
        h.window->OpenFile(Path(listing));
        QVERIFY(h.messageBoxes.isEmpty());
        QTest::qWait(500);  // comments come under their lines at the first pause
        QCOMPARE(QString::fromStdString(h.editor()->MarginNote(line)), QStringLiteral("Draw"));
        QCOMPARE(QString::fromStdString(h.editor()->LineNotes(line)), QStringLiteral("draws, für alle"));

        // A NOP above the first word: the noted word moves to 0003.
        const std::int64_t at = h.editor()->PositionOfLine(LineOfWord(h, 0));
        // One NOP line before word 0 shifts every later word by one address. Word 2's comment
        // therefore belongs to address 0003 and to editor line line + 1.
        h.editor()->ReplaceRange(at, at, "                          NOP\r\n");
        QCoreApplication::processEvents();
        QCOMPARE(QString::fromStdString(h.editor()->LineNotes(line + 1)), QStringLiteral("draws, für alle"));
        // Compiling writes the game and its notes into the working directory set by init. The
        // notes carry the moved address and a base line naming the compiled file.
        h.click(kCompileButtonId);
        QCOMPARE(h.window->Messages()->Entry(0), std::string(kCompileSuccessMessage));
        const std::string compiled = ReadText(temp_->path / "PROG_TEST_00.RKP.notes");
        QVERIFY2(compiled.find("comment 0003 ") != std::string::npos, compiled.c_str());
        QVERIFY(compiled.find("base ") != std::string::npos && compiled.find("PROG_TEST_00.RKP") != std::string::npos);
    }

    void damagedNotesOpenWithAReportAndLoseNothing() {
        // Besides the header and a name for word 1, the file holds a name line for 0abc and a line
        // of another kind. Opening must report once and still keep the good name, and saving must
        // write the other two lines back unchanged.
        const std::string damaged =
            "tessaly-notes 1\nname 0001 ---- 8000 8000 Fine\nname 0002 8000 8000 8000 0abc\n"
            "future-kind whatever it says\n";
        {
            // Written before opening, so the window finds it beside GAME.RKP. The inner block
            // closes the stream so the bytes are on disk first.
            std::ofstream out(temp_->path / "GAME.RKP.notes", std::ios::binary);
            out << damaged;
        }
        test::WindowHarness h;
        h.window->OpenFile(Path(game_));
        QCOMPARE(h.messageBoxes.size(), 1);
        QCOMPARE(h.messageBoxes.first().title, QStringLiteral("Notes"));
        QVERIFY(h.messageBoxes.first().text.contains(QStringLiteral("could not be read")));
        QCOMPARE(QString::fromStdString(h.editor()->MarginNote(LineOfWord(h, 1))), QStringLiteral("Fine"));

        // Ctrl+Shift+N shows the notes list. The loop only asks that some item mentions 0abc,
        // whatever its position.
        QTest::keyClick(h.editor(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QListWidget* list = h.window->Panels()->NotesList();
        QVERIFY(list->isVisible());
        bool listed = false;
        for (int i = 0; i < list->count(); ++i) listed |= list->item(i)->text().contains(QStringLiteral("0abc"));
        QVERIFY(listed);

        // Saving to a new listing must carry the unread lines byte for byte into SAVED.TXT.notes,
        // next to the good name.
        h.dialogAnswers << Path(temp_->path / "SAVED.TXT");
        h.click(kSaveButtonId);
        const std::string saved = ReadText(temp_->path / "SAVED.TXT.notes");
        QVERIFY(saved.find("name 0002 8000 8000 8000 0abc\n") != std::string::npos);
        QVERIFY(saved.find("future-kind whatever it says\n") != std::string::npos);
        QVERIFY(saved.find(" Fine\n") != std::string::npos);
    }
};

QTEST_MAIN(WindowNotesTest)
#include "window_notes_test.moc"
