// What keeps a person's work safe and the window usable: the question before
// a changed text is thrown away, the changed marker in the caption, Home to
// column 1, the Ctrl shortcuts, files from the command line and by dropping,
// and single-byte text shown and copied as Windows-1252.
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "asm/assembler.h"
#include "rkp/listing.h"
#include "shell/window_layout.h"
#include "support/game_fixtures.h"
#include "window_harness.h"

using namespace tessaly;
namespace fs = std::filesystem;

namespace {

// Gives a filesystem path as Qt text for the window's calls and for comparing captions.
QString Path(const fs::path& p) { return QString::fromStdString(p.string()); }

// Caption with no file open and no change; a file's path or the change marker is added after it.
const QString kCaption = QStringLiteral("Tessaly-Disassembler/Assembler Version 0.1");

// Order matters: the first five end the program, which the test checks with trigger <=
// Trigger::F12; the last three replace the text.
enum class Trigger { Escape, CloseBox, QuitButton, CtrlQ, F12, Load, CommandList, Drop };

// Sends a drag-enter and then a drop straight to target, carrying path as a local file URL, with
// no real drag.
void DropFile(QWidget* target, const QString& path) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    // Both events land at the middle of target.
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// F12 ends the program when a control reports a change during its key-down.
struct F12Notifier : QObject {
    // Must be set before the filter is installed; it is used on each F12 press.
    MainWindow* window = nullptr;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F12)
            window->OnCommand(kSourceEditorId, kNotifyUpdate);
        // Returning false lets the F12 key reach the editor as well, after the window has been
        // told of the change.
        return false;
    }
};

}  // namespace

// Lets Trigger be stored in a test data column and read back with QFETCH.
Q_DECLARE_METATYPE(Trigger)

class WindowTrustTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempFolder> temp_;

private slots:
    void init() {
        temp_ = std::make_unique<test::TempFolder>("trust");
        // The current folder is the temporary one, so a compile writes its output there.
        QDir::setCurrent(Path(temp_->path));
    }
    void cleanup() {
        // Moves out of the temporary folder before temp_ removes it.
        QDir::setCurrent(QDir::tempPath());
        temp_.reset();
    }

    void changedTextIsNeverLostUnasked_data() {
        QTest::addColumn<Trigger>("trigger");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("yes");
        // Each trigger makes three rows, 24 in all: unchanged, changed and answered Yes, changed
        // and answered No.
        const std::pair<const char*, Trigger> triggers[] = {{"Escape", Trigger::Escape},
                                                            {"close box", Trigger::CloseBox},
                                                            {"Quit", Trigger::QuitButton},
                                                            {"Ctrl+Q", Trigger::CtrlQ},
                                                            {"F12", Trigger::F12},
                                                            {"Load", Trigger::Load},
                                                            {"command list", Trigger::CommandList},
                                                            {"drop", Trigger::Drop}};
        for (const auto& [name, trigger] : triggers) {
            // In an unchanged row the answer is never asked for.
            QTest::addRow("%s, unchanged", name) << trigger << false << false;
            QTest::addRow("%s, changed, Yes", name) << trigger << true << true;
            QTest::addRow("%s, changed, No", name) << trigger << true << false;
        }
    }

    void changedTextIsNeverLostUnasked() {
        QFETCH(Trigger, trigger);
        QFETCH(bool, changed);
        QFETCH(bool, yes);
        // The file Load is answered with and Drop drops.
        const fs::path other = temp_->path / "OTHER.TXT";
        test::WriteFile(other, Bytes{'o', 't', 'h', 'e', 'r'});

        test::WindowHarness h;
        // Text set through the harness does not count as a change; only the typing below does.
        h.setText("abcdef\r\nghij");
        if (changed) {
            QTest::keyClick(h.editor(), Qt::Key_Insert);  // insert mode, which No must keep
            h.placeCaret(2);
            QTest::keyClicks(h.editor(), QStringLiteral("XY"));
        }
        const QString textBefore = h.text();
        // A selection of 1..3 that a No must leave in place.
        h.editor()->SelectRange(1, 3);
        QCoreApplication::processEvents();
        // Taken after the Insert key, so in a changed row it is insert mode.
        const EditingMode modeBefore = h.window->Editing().CaretWidth;
        QCOMPARE(h.window->isWindowModified(), changed);
        // One queued answer for the question and one path for a file dialog; a trigger that needs
        // neither leaves them unused.
        h.questionAnswers << yes;
        h.dialogAnswers << Path(other);

        // Installed only for the F12 row, and removed again right after the key.
        F12Notifier notifier;
        notifier.window = h.window.get();
        switch (trigger) {
            case Trigger::Escape: QTest::keyClick(h.editor(), Qt::Key_Escape); break;
            case Trigger::CloseBox: h.window->close(); break;
            case Trigger::QuitButton: h.click(kQuitButtonId); break;
            case Trigger::CtrlQ: QTest::keyClick(h.editor(), Qt::Key_Q, Qt::ControlModifier); break;
            case Trigger::F12:
                h.editor()->installEventFilter(&notifier);
                QTest::keyClick(h.editor(), Qt::Key_F12);
                h.editor()->removeEventFilter(&notifier);
                break;
            case Trigger::Load: h.click(kLoadButtonId); break;
            case Trigger::CommandList: h.click(kCommandListButtonId); break;
            case Trigger::Drop: DropFile(h.editor()->viewport(), Path(other)); break;
        }

        if (changed) {
            QCOMPARE(h.questions.size(), 1);
            QCOMPARE(h.questions[0].text, QString::fromUtf8("Ungespeicherte \u00C4nderungen verwerfen?"));
            QCOMPARE(h.questions[0].title, kCaption);
        } else {
            QVERIFY(h.questions.isEmpty());
        }
        const bool goesOn = !changed || yes;
        // Escape, close box, Quit, Ctrl+Q and F12 are the triggers that end the program.
        const bool quits = trigger <= Trigger::F12;
        if (quits) {
            // A quitting trigger that goes on hides the window and sets QuitRequested; after a No
            // the window stays shown and the flag stays clear.
            QCOMPARE(h.window->isVisible(), !goesOn);
            QCOMPARE(h.window->Shell().QuitRequested, goesOn);
        } else {
            QVERIFY(h.window->isVisible());
            // Only Load, when it goes on, opens a file dialog; Drop takes its path from the drop.
            QCOMPARE(h.dialogRequests.size(), trigger == Trigger::Load && goesOn ? 1 : 0);
        }
        // For example changed and answered No: goesOn is false, and text, selection, mode and
        // focus must all be as before.
        if (!goesOn) {
            QCOMPARE(h.text(), textBefore);
            const FieldSnapshot field = h.editor()->Snapshot();
            QCOMPARE(field.selectionStart, 1);
            QCOMPARE(field.selectionEnd, 3);
            QCOMPARE(h.window->Editing().CaretWidth, modeBefore);
            QCOMPARE(h.editor()->CaretShape(), modeBefore);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h.editor()));
            // The text is still marked changed after a No.
            QVERIFY(h.window->isWindowModified());
        } else if (trigger == Trigger::Load || trigger == Trigger::Drop) {
            // Load takes the queued path and Drop the dropped one; both load OTHER.TXT and name it
            // in the caption.
            QCOMPARE(h.text(), QStringLiteral("other"));
            QCOMPARE(h.window->windowTitle(), kCaption + QStringLiteral(" - ") + Path(other));
        } else if (trigger == Trigger::CommandList) {
            // The command list replaces the text with its own, checked by its length in bytes.
            QCOMPARE(h.editor()->SourceText().size(), std::size_t{1'732'544});
        }
    }

    void compileAndSearchNeverAsk() {
        test::WindowHarness h;
        // "x" is set and "NOP" typed after it, so the text counts as changed.
        h.setText("x");
        QTest::keyClicks(h.editor(), QStringLiteral("NOP"));
        // Compiling and searching keep the text, so neither asks, and the change marker stays.
        h.click(kCompileButtonId);
        h.window->Search()->setText(QStringLiteral("NOP"));
        h.click(kSearchButtonId);
        QVERIFY(h.questions.isEmpty());
        QVERIFY(h.window->isWindowModified());
    }

    void captionMarksAChangedText() {
        test::WindowHarness h;
        QCOMPARE(h.window->windowTitle(), kCaption);
        QVERIFY(!h.window->isWindowModified());
        QTest::keyClicks(h.editor(), QStringLiteral("NOP"));
        QVERIFY(h.window->isWindowModified());
        QCOMPARE(h.window->windowTitle(), kCaption + QStringLiteral(" [*]"));  // Qt shows "[*]" as "*"

        const fs::path path = temp_->path / "SAVED.TXT";
        // The path the Save dialog is answered with.
        h.dialogAnswers << Path(path);
        h.click(kSaveButtonId);
        // Saving clears the change marker, and the caption returns to the plain one.
        QVERIFY(!h.window->isWindowModified());
        QCOMPARE(h.window->windowTitle(), kCaption);

        QTest::keyClicks(h.editor(), QStringLiteral("X"));
        QVERIFY(h.window->isWindowModified());
        // Yes to throwing the typed X away, then the saved file is loaded back.
        h.questionAnswers << true;
        h.dialogAnswers << Path(path);
        h.click(kLoadButtonId);
        QVERIFY(!h.window->isWindowModified());
        QCOMPARE(h.window->windowTitle(), kCaption + QStringLiteral(" - ") + Path(path));
    }

    void homeGoesToColumnOne_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("caretAfter");
        QTest::newRow("indented line") << QByteArray("x\r\n        NOP") << 13 << false << 3 << 3;
        // With the caret already on the first non-blank at 8, Home still goes to 0.
        QTest::newRow("first non-blank") << QByteArray("        NOP") << 8 << false << 0 << 0;
        // Shift keeps the anchor at 13 and moves the caret to 3, selecting 3..13.
        QTest::newRow("Shift selects to column 1") << QByteArray("x\r\n        NOP") << 13 << true << 13 << 3;
    }

    void homeGoesToColumnOne() {
        QFETCH(QByteArray, text);
        QFETCH(int, caret);
        QFETCH(bool, shift);
        QFETCH(int, anchor);
        QFETCH(int, caretAfter);
        test::WindowHarness h;
        h.setText(text);
        h.placeCaret(caret);
        QTest::keyClick(h.editor(), Qt::Key_Home, shift ? Qt::ShiftModifier : Qt::NoModifier);
        const FieldSnapshot field = h.editor()->Snapshot();
        // Snapshot gives the selection as start and end, so anchor and caret are ordered before
        // comparing.
        QCOMPARE(field.selectionStart, std::min(anchor, caretAfter));
        QCOMPARE(field.selectionEnd, std::max(anchor, caretAfter));
        if (!shift) QCOMPARE(h.columnLabel(), QStringLiteral("Col: 00000001"));
    }

    void ctrlShortcutsRunTheButtons() {
        test::WindowHarness h;
        h.setText("abc");
        // Each shortcut is checked by what it leaves behind: a recorded dialog request, messages,
        // or focus.
        QTest::keyClick(h.editor(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(h.dialogRequests.size(), 1);
        QCOMPARE(h.dialogRequests.last().kind, FileDialogKind::Open);
        QTest::keyClick(h.editor(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(h.dialogRequests.size(), 2);
        QCOMPARE(h.dialogRequests.last().kind, FileDialogKind::Save);
        QTest::keyClick(h.editor(), Qt::Key_B, Qt::ControlModifier);
        QVERIFY(h.window->Messages()->Count() > 0);  // compile listed its messages
        QTest::keyClick(h.editor(), Qt::Key_F, Qt::ControlModifier);
        // Ctrl+F moves focus to the search field.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h.window->Search()));
        QCOMPARE(h.text(), QStringLiteral("abc"));  // none of them typed into the text
        // Each button's tooltip names its shortcut.
        for (const auto& [id, keys] : {std::pair{kLoadButtonId, "Ctrl+O"}, std::pair{kSaveButtonId, "Ctrl+S"},
                                       std::pair{kCompileButtonId, "Ctrl+B"}, std::pair{kQuitButtonId, "Ctrl+Q"},
                                       std::pair{kSearchButtonId, "Ctrl+F"}})
            QVERIFY2(h.control(id)->toolTip().contains(QLatin1String(keys)), qPrintable(h.control(id)->toolTip()));
        // Ctrl+Q also works while the search field has focus, and closes the window.
        QTest::keyClick(h.window->Search(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!h.window->isVisible());
    }

    void compileSuccessNamesTheWrittenFile() {
        test::WindowHarness h;
        // A game with no icon, turned into a listing and set as the text, so the compile has no
        // loaded file behind it.
        const Bytes game = test::GameWith(std::nullopt, 4, 2, test::FiveImages(4, 2));
        const std::string listing = BuildListing(game);
        h.setText(QByteArray(listing.data(), static_cast<qsizetype>(listing.size())));
        h.click(kCompileButtonId);
        MessageList* list = h.window->Messages();
        QCOMPARE(list->Count(), 2);  // and the count of changes, which a text without a base cannot give
        QCOMPARE(list->Entry(0), std::string(kCompileSuccessMessage));
        // The success entry's tooltip gives the full path of the written file in the current
        // folder; canonical resolves any links in the temporary path so the strings match.
        QCOMPARE(list->model()->index(0, 0).data(Qt::ToolTipRole).toString(),
                 Path(fs::canonical(temp_->path) / "PROG_TEST_00.RKP"));
    }

    void fileFromTheCommandLineOpensAsLoadWould() {
        test::WindowHarness h;
        // A subfolder, so the load directory must follow the file and not the current folder.
        const fs::path folder = temp_->path / "games";
        fs::create_directories(folder);
        const fs::path path = folder / "GAME.RKP";
        const Bytes game = test::GameWith(test::FilledIcon(0x07E0), 4, 2, test::FiveImages(4, 2));
        test::WriteFile(path, game);
        // Opened directly, as a file named on the command line is.
        h.window->OpenFile(Path(path));
        const std::string listing = BuildListing(game);
        // The text shown is the listing built from the game, each byte taken as one character.
        QCOMPARE(h.text(), QString::fromLatin1(listing.data(), static_cast<qsizetype>(listing.size())));
        QCOMPARE(h.window->windowTitle(), kCaption + QStringLiteral(" - ") + Path(path));
        // The load directory is the file's folder with a trailing slash.
        QCOMPARE(h.window->LoadDirectory(), Path(folder) + u'/');
        // Opening a game shows its previews.
        QVERIFY(h.window->Preview(kIconPreviewId)->isVisible());
        QVERIFY(h.window->Preview(116)->isVisible());

        // A path that does not exist gives a message box.
        h.window->OpenFile(Path(folder / "MISSING.RKP"));
        QCOMPARE(h.messageBoxes.size(), 1);
        QCOMPARE(h.messageBoxes[0].text, QStringLiteral("Datei nicht vorhanden!"));
    }

    void linuxLineEndsOpenAsCrLf() {
        test::WindowHarness h;
        const fs::path path = temp_->path / "LF.TXT";
        // Two lone LFs and one CRLF; each lone LF becomes CRLF and the existing one is not
        // doubled, giving a\r\nb\r\nc\r\n.
        test::WriteFile(path, Bytes{'a', '\n', 'b', '\r', '\n', 'c', '\n'});
        h.dialogAnswers << Path(path);
        h.click(kLoadButtonId);
        QCOMPARE(h.text(), QStringLiteral("a\r\nb\r\nc\r\n"));
    }

    void commandLineOptions_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // Rows give the arguments, the exit code, the start of standard output and the whole of
        // standard error.
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage:"
                                << "";
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "tessaly 0.1.0\n"
                                   << "";
        // Mistakes exit with 2 and print only to standard error.
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << ""
                                        << "tessaly: Unknown option 'frobnicate'. (try 'tessaly --help')\n";
        QTest::newRow("two files") << QStringList{"a", "b"} << 2 << ""
                                   << "tessaly: only one file can be opened (try 'tessaly --help')\n";
    }

    void commandLineOptions() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess tessaly;
        // Runs the built program as a separate process with the row's arguments.
        tessaly.start(QStringLiteral(TESSALY_DESKTOP_PROGRAM), arguments);
        // Waits up to 20 seconds for it to end.
        QVERIFY(tessaly.waitForFinished(20000));
        QCOMPARE(tessaly.exitCode(), exitCode);
        const QString printed = QString::fromLocal8Bit(tessaly.readAllStandardOutput());
        // Output is checked by its start only; an empty expectation allows no output at all.
        QVERIFY2(out.isEmpty() ? printed.isEmpty() : printed.startsWith(out), qPrintable(printed));
        QCOMPARE(QString::fromLocal8Bit(tessaly.readAllStandardError()), err);
    }

    void codePageTextShowsAndCopiesAsWindows1252() {
        test::WindowHarness h;
        h.setText("\x8A\x9F\x80 \xE4");  // Š Ÿ € ä as single bytes
        QCOMPARE(h.editor()->text(), QString::fromUtf8("\u0160\u0178\u20AC \u00E4"));
        // Length counts bytes: four single-byte letters and a space make 5, not the longer UTF-8
        // form.
        QCOMPARE(h.editor()->Length(), 5);
        h.placeCaret(4);
        // Positions are byte offsets, so caret 4 lands before the last letter.
        QCOMPARE(h.editor()->Snapshot().selectionEnd, 4);
        h.editor()->SelectRange(0, 2);
        h.editor()->copy();
        // The copy reaches the clipboard as Unicode text, not as the raw bytes.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8("\u0160\u0178"));

        // Typing and pasting take the code page's characters and refuse the rest.
        h.placeCaret(5);
        // Switches from the starting overwrite mode to insert mode.
        QTest::keyClick(h.editor(), Qt::Key_Insert);
        test::TypeText(h.editor(), QString::fromUtf8("\u0153"));                   // œ
        QGuiApplication::clipboard()->setText(QString::fromUtf8("\u017E\u201C"));  // ž “
        h.editor()->paste();
        // A character outside the code page, which the paste must refuse.
        QGuiApplication::clipboard()->setText(QString::fromUtf8("\u4E00"));
        h.editor()->paste();
        // Three bytes were added, one typed and two pasted; the refused paste added none.
        QCOMPARE(QByteArray(h.editor()->SourceText().data(), static_cast<qsizetype>(h.editor()->SourceText().size())),
                 QByteArray("\x8A\x9F\x80 \xE4\x9C\x9E\x93"));
        QCoreApplication::processEvents();
        // Eight bytes on one line put the caret after the last of them, in column 9.
        QCOMPARE(h.columnLabel(), QStringLiteral("Col: 00000009"));

        MessageList* list = h.window->Messages();
        // The message list shows the same code page, so the single byte appears as its letter.
        list->Add("Li:000001 \x8A");
        QCOMPARE(list->model()->index(0, 0).data().toString(), QString::fromUtf8("Li:000001 \u0160"));
    }

    void searchFoldsTheCodePagesPairs() {
        test::WindowHarness h;
        h.setText("x\r\n\x9A\x9C\x9E\xFF");
        // Searching with their capital forms must still find them.
        h.window->Search()->setText(QString::fromUtf8("\u0160\u0152\u017D\u0178"));  // Š Œ Ž Ÿ
        h.click(kSearchButtonId);
        QCOMPARE(h.window->Messages()->Count(), 1);
        QCOMPARE(h.window->Messages()->Entry(0), std::string("Li:000002 \x9A\x9C\x9E\xFF"));
    }
};

// Starts the application and runs the test slots of WindowTrustTest.
QTEST_MAIN(WindowTrustTest)
#include "window_trust_test.moc"
