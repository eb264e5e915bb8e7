// What the window remembers between runs: the files opened last (offered by
// the Load button's menu, a gone one taken off), the plain text and paper
// choices and the window's size; no settings file starts the window as it
// always was, and a damaged one is ignored with a note and never written over.
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include "editor/paper_colours.h"
#include "shell/widgets/listing_lexer.h"
#include "shell/window_layout.h"
#include "support/game_fixtures.h"
#include "window_harness.h"

using namespace tessaly;
namespace fs = std::filesystem;

namespace {

// Gives a filesystem path as Qt text for the window's file and settings calls.
QString Path(const fs::path& p) { return QString::fromStdString(p.string()); }

// The action of the menu that pops up after open() whose text starts with text; the menu is closed.
void ChooseFromPopup(const std::function<void()>& open, const QString& text) {
    // The timer is queued before open() so that it fires from the event loop while the popup is
    // shown, whether open() blocks inside the menu or returns and the qWait below serves the
    // popup.
    QTimer::singleShot(0, [text] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction* action : menu->actions())
            if (action->text().startsWith(text)) {
                // The menu is closed before the action is triggered, so the action's handler runs
                // with no popup still active, for example when it shows a message box of its own.
                menu->close();
                action->trigger();
                return;
            }
        menu->close();
        // QVERIFY and QFAIL here only leave the lambda; the failure is still recorded against the
        // running test function.
        QFAIL(qPrintable(QStringLiteral("no entry ") + text));
    });
    open();
    // Gives the queued timer 50 ms to run when open() returns at once instead of blocking.
    QTest::qWait(50);
}

// The paper the editor draws the listing's first style on.
QColor EditorPaper(test::WindowHarness& h) {
    // Scintilla packs the colour with red in the low byte, green in the next and blue above it;
    // 0xA0FFFF, for example, gives QColor(255, 255, 160), the yellow paper the tests expect.
    const long bgr = h.editor()->SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, 0UL);
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>(bgr >> 8 & 0xFF), static_cast<int>(bgr >> 16 & 0xFF));
}

}  // namespace

class WindowSettingsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempFolder> temp_;
    // Two game files that differ only in their filled icon, written afresh for each test.
    fs::path first_, second_;
    // Lies in a config folder that init() does not create, so each test starts with no settings
    // file at all.
    QString settings_;

    // Points the harness at this test's own settings file rather than any shared one.
    test::WindowOptions Options() const {
        test::WindowOptions options;
        options.settingsFile = settings_;
        return options;
    }

private slots:
    void init() {
        // Each test function gets a new temporary folder, so recent files and settings from one
        // test never reach the next.
        temp_ = std::make_unique<test::TempFolder>("settings");
        first_ = temp_->path / "FIRST.RKP";
        second_ = temp_->path / "SECOND.RKP";
        test::WriteFile(first_, test::GameWith(test::FilledIcon(0x001F), 4, 2, test::FiveImages(4, 2)));
        test::WriteFile(second_, test::GameWith(test::FilledIcon(0x07E0), 4, 2, test::FiveImages(4, 2)));
        settings_ = Path(temp_->path / "config" / "tessaly.ini");
    }
    // Dropping the folder after each test removes the game files and any settings file written.
    void cleanup() { temp_.reset(); }

    void recentFilesSurviveARestartAndAGoneOneIsTakenOff() {
        {
            // The inner scope ends this harness and its window, which is when the settings of the
            // first run must be written out.
            test::WindowHarness h(Options());
            QVERIFY(h.window->Settings().recentFiles.empty());
            h.window->OpenFile(Path(first_));
            h.window->OpenFile(Path(second_));
        }
        test::WindowHarness h(Options());
        // second_ was opened last, so it comes first.
        QCOMPARE(h.window->Settings().recentFiles, (std::vector<std::string>{second_.string(), first_.string()}));
        // Ctrl+Shift+O offers them newest first; the second entry opens as Load would.
        ChooseFromPopup([&] { QTest::keyClick(h.editor(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier); },
                        QStringLiteral("&2 "));
        // Opening from the menu moves first_ to the front, so the list is now first_, second_.
        QCOMPARE(h.window->Opened().path, first_);
        QVERIFY(h.window->windowTitle().contains(Path(first_)));
        QCOMPARE(h.window->Settings().recentFiles.front(), first_.string());

        // With second_ deleted, entry &2 names a file that is gone; a right-click on the Load
        // button raises the same menu.
        fs::remove(second_);
        ChooseFromPopup([&] { h.window->Control(kLoadButtonId)->customContextMenuRequested(QPoint(2, 2)); },
                        QStringLiteral("&2 "));
        QCOMPARE(h.messageBoxes.size(), 1);
        QVERIFY(h.messageBoxes.first().text.contains(QStringLiteral("is gone")));
        // The failed open leaves the window on the file it already had.
        QCOMPARE(h.window->Opened().path, first_);
        QCOMPARE(h.window->Settings().recentFiles, std::vector<std::string>{first_.string()});
        // A third window reads the shortened list back, so taking the gone entry off was saved
        // too.
        test::WindowHarness again(Options());
        QCOMPARE(again.window->Settings().recentFiles, std::vector<std::string>{first_.string()});
    }

    void darkPaperPlainTextAndTheSizeAreKept() {
        QSize size;
        {
            test::WindowHarness h(Options());
            QCOMPARE(EditorPaper(h), QColor(255, 255, 160));
            // The editor's own context menu carries the paper and text choices; both are picked
            // from it in turn.
            const auto menu = [&] { emit h.editor()->customContextMenuRequested(QPoint(10, 10)); };
            ChooseFromPopup(menu, QStringLiteral("Dark paper"));
            ChooseFromPopup(menu, QStringLiteral("Plain black text"));
            // Grows the window by 40 x 30 pixels so that the saved size differs from the default.
            h.window->resize(h.window->width() + 40, h.window->height() + 30);
            size = h.window->size();
            h.window->close();
        }
        // A fresh window on the same settings file must come back with the dark paper, plain text
        // and grown size.
        test::WindowHarness h(Options());
        const Rgb dark = ColoursOf(PaperKind::Dark).paper;
        QCOMPARE(EditorPaper(h), QColor(dark.r, dark.g, dark.b));
        QCOMPARE(h.window->Lexer()->Paper(), PaperKind::Dark);
        QVERIFY(h.window->Lexer()->PlainBlack());
        const Rgb text = ColoursOf(PaperKind::Dark).text;
        // With plain text on, the mnemonic style is drawn in the dark paper's text colour.
        QCOMPARE(h.window->Lexer()->color(static_cast<int>(LineStyle::Mnemonic)), QColor(text.r, text.g, text.b));
        QCOMPARE(h.window->size(), size);
    }

    void withoutSettingsTheWindowIsAsAlwaysAndADamagedFileIsLeftAlone() {
        // A harness without options starts the window with no settings file given; its size is the
        // reference.
        test::WindowHarness plain;
        test::WindowHarness h(Options());
        // A settings file that does not exist yet changes neither the size nor the paper, and adds
        // no message.
        QCOMPARE(h.window->size(), plain.window->size());
        QCOMPARE(EditorPaper(h), QColor(255, 255, 160));
        QCOMPARE(h.window->Messages()->Count(), 0);
        h.window->close();

        // Text that cannot be read as settings; it is written byte for byte and must still be the
        // same after the window has run.
        const std::string damaged = "[recent\nfiles=\"/a\n\x01\x02[[[=\n";
        // The folder is created here so the write below cannot fail for want of it.
        fs::create_directories(fs::path(settings_.toStdString()).parent_path());
        test::WriteFile(settings_.toStdString(), Bytes(damaged.begin(), damaged.end()));
        test::WindowHarness again(Options());
        QCOMPARE(again.window->Messages()->Count(), 1);
        QVERIFY(QString::fromStdString(again.window->Messages()->Entry(0)).contains(QStringLiteral("ignored")));
        // Opening a file adds it to the recent files, which would be saved; the damaged file must
        // still be left untouched.
        again.window->OpenFile(Path(first_));
        again.window->close();
        QCOMPARE(test::ReadFile(settings_.toStdString()), damaged);
    }

    void nonsenseValuesAreDroppedWithANote() {
        fs::create_directories(fs::path(settings_.toStdString()).parent_path());
        // Each value is of the wrong kind or out of range: a paper that is not a choice, a flag
        // that is not a boolean, and a size with a negative width.
        const std::string text = "[editor]\npaper=purple\nplainText=maybe\n[window]\nsize=@Size(-5 99999999)\n";
        test::WriteFile(settings_.toStdString(), Bytes(text.begin(), text.end()));
        test::WindowHarness h(Options());
        // One message only: the bad values are reported together in a single note that names each
        // as section/key=value.
        QCOMPARE(h.window->Messages()->Count(), 1);
        const QString note = QString::fromStdString(h.window->Messages()->Entry(0));
        QVERIFY2(note.contains(QStringLiteral("editor/paper=purple")), qPrintable(note));
        QVERIFY(note.contains(QStringLiteral("editor/plainText=maybe")));
        // The unknown paper falls back to the yellow default.
        QCOMPARE(h.window->Lexer()->Paper(), PaperKind::Yellow);
    }
};

// Builds the application object the widgets need and runs each private slot of the class as a
// test.
QTEST_MAIN(WindowSettingsTest)
#include "window_settings_test.moc"
