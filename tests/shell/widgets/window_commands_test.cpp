// The window's commands with scripted dialogs: open a game, a text or a
// missing file, save and load back, compile and jump, search, the command
// list, the previews and the ways to quit.
#include <QTest>

#include "rkp/listing.h"
#include "rkp/preview.h"
#include "shell/window_layout.h"
#include "support/game_fixtures.h"
#include "window_harness.h"

using namespace tessaly;
namespace fs = std::filesystem;

namespace {

QString Path(const fs::path& p) { return QString::fromStdString(p.string()); }

// Each byte becomes one character. The explicit size keeps every byte, including any zero bytes.
QString Latin1(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

// All rows of the message list, in row order, as Latin-1 strings.
QStringList Entries(const MessageList* list) {
    QStringList entries;
    for (int i = 0; i < list->Count(); ++i) entries << Latin1(list->Entry(i));
    return entries;
}

// A core picture as a preview holds it.
QImage ImageOf(const Picture& p) {
    QImage image(p.width, p.height, QImage::Format_RGB888);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) image.setPixelColor(x, y, QColor(p.at(x, y).r, p.at(x, y).g, p.at(x, y).b));
    return image;
}

// This is the window's palette colour, the same background the tests expect in cleared or unused
// parts of the previews.
Rgb BackgroundOf(const QWidget* window) {
    const QColor c = window->palette().color(QPalette::Window);
    return {std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())};
}

// The icon preview the core draws from a game's bytes: rows 1 to 60 from the
// icon pointer on.
Picture IconPreviewOf(const Bytes& game, Rgb background) {
    // The whole icon world starts as background.
    Picture icon = ClearedPicture(kIconWorldWidth, kIconWorldHeight, background);
    // The icon's bytes begin at the offset given by the icon entry of the game's segment pointer
    // table.
    const std::uint64_t start = ReadSegmentPointers(game).entry[kPointerIcon];
    // Row r is read from start + (r - 1) * kIconRowSize and drawn at row r, so row 0 stays
    // background.
    for (int row = 1; row <= kIconSide; ++row)
        DrawIconRow(icon, row, ByteView(game).subspan(start + (row - 1) * kIconRowSize, kIconRowSize), background);
    return icon;
}

// The single click selects the row first, then the double-click lands on the centre of that same
// row.
void DoubleClickEntry(MessageList* list, int row) {
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

}  // namespace

// Before each slot there is a new temporary folder with games, texts and start subfolders, and
// start becomes the current directory. The first open or save dialog therefore starts there.
class WindowCommandsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempFolder> temp_;
    fs::path startDir_;

private slots:
    void init() {
        temp_ = std::make_unique<test::TempFolder>("window");
        fs::create_directories(temp_->path / "games");
        fs::create_directories(temp_->path / "texts");
        startDir_ = temp_->path / "start";
        fs::create_directories(startDir_);
        QDir::setCurrent(Path(startDir_));
    }
    void cleanup() {
        QDir::setCurrent(QDir::tempPath());
        temp_.reset();
    }

    void openGameShowsListingCaptionAndPreviews() {
        test::WindowHarness h;
        const Bytes game = test::GameWith(test::FilledIcon(0xF81F), 320, 240, test::FiveImages(320, 240));
        // GAME.TXT holds game bytes, so the file is opened as a game even though its name ends in
        // .TXT.
        const fs::path path = temp_->path / "games" / "GAME.TXT";  // the signature decides, not the name
        test::WriteFile(path, game);
        h.dialogAnswers << Path(path);
        h.click(kLoadButtonId);

        QCOMPARE(h.dialogRequests.size(), 1);
        const FileDialogRequest& request = h.dialogRequests.first();
        QCOMPARE(request.kind, FileDialogKind::Open);
        QCOMPARE(request.initialFolder, Path(startDir_));
        QCOMPARE(request.fileName, QStringLiteral("*.RKP;*.TXT"));
        // The filter lists label and pattern pairs separated by "|".
        QCOMPARE(request.filter, QStringLiteral("RKP-Game (*.RKP)|*.RKP|Text files (*.TXT)|*.TXT|All files (*.*)|*.*"));
        QCOMPARE(request.defaultExtension, QStringLiteral("RKP"));

        QCOMPARE(h.window->windowTitle(), QStringLiteral("Tessaly-Disassembler/Assembler Version 0.1 - ") + Path(path));
        // Opening a game shows the listing built from its bytes, with the caret at offset 0 and
        // the focus in the editor.
        QCOMPARE(h.text(), Latin1(BuildListing(game)));
        QCOMPARE(h.caret(), 0);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h.editor()));
        QVERIFY(h.messageBoxes.isEmpty());
        // The open dialog makes the file's folder the current directory.
        QCOMPARE(fs::current_path(), temp_->path / "games");
        // The load folder is stored with a trailing "/".
        QCOMPARE(h.window->LoadDirectory(), Path(temp_->path / "games") + u'/');

        const DialogBaseUnits units = h.window->BaseUnits();
        PreviewPicture* icon = h.window->Preview(kIconPreviewId);
        QVERIFY(icon && icon->isVisible());
        // The expected geometry comes from the dialog-unit rectangle mapped through the window's
        // base units.
        const PixelRect iconRect = MapDialogRect(kIconPreviewRect, units);
        QCOMPARE(icon->geometry(), QRect(iconRect.x, iconRect.y, iconRect.width, iconRect.height));
        QCOMPARE(icon->Image().size(), QSize(80, 70));
        // A screen reader names each picture as the outputs name its bytes.
        QCOMPARE(icon->accessibleName(), QStringLiteral("icon"));
        // The screens use ids 112 to 116 for screens 1 to 5, so 113 is screen 2.
        QCOMPARE(h.window->Preview(113)->accessibleName(), QStringLiteral("screen image 2"));
        const Rgb background = BackgroundOf(h.window.get());
        QCOMPARE(icon->Image(), ImageOf(IconPreviewOf(game, background)));
        // An icon of F81Fh only is a white square from (0, 1) to (59, 60).
        QCOMPARE(icon->Image().pixelColor(0, 1), QColor(248, 252, 248));
        QCOMPARE(icon->Image().pixelColor(59, 60), QColor(248, 252, 248));
        QVERIFY(icon->Image().pixelColor(0, 0) != QColor(248, 252, 248));
        QVERIFY(icon->Image().pixelColor(60, 1) != QColor(248, 252, 248));
        for (int i = 1; i <= 5; ++i) {
            // Screen i has id 111 + i.
            PreviewPicture* screen = h.window->Preview(111 + i);
            QVERIFY(screen && screen->isVisible());
            const PixelRect r = MapDialogRect(ScreenPreviewRect(i), units);
            QCOMPARE(screen->geometry(), QRect(r.x, r.y, r.width, r.height));
            QCOMPARE(screen->Image().size(), QSize(380, 260));
            // The expected colours assume that pixel (x, y) of screen i holds the word (i << 12) +
            // y * 320 + x, drawn one row lower in the preview. The cast keeps 16 bits: for i = 1,
            // the last pixel's value 80895 becomes 15359.
            const Rgb first = PixelColour(static_cast<std::uint16_t>(i << 12));
            QCOMPARE(screen->Image().pixelColor(0, 1), QColor(first.r, first.g, first.b));
            const Rgb last = PixelColour(static_cast<std::uint16_t>((i << 12) + 239 * 320 + 319));
            QCOMPARE(screen->Image().pixelColor(319, 240), QColor(last.r, last.g, last.b));
            // Column 320 lies past the 320-pixel-wide screen, so it shows the background.
            QCOMPARE(screen->Image().pixelColor(320, 240), QColor(background.r, background.g, background.b));
            const std::uint32_t firstSegment = ReadSegmentPointers(game).entry[kPointerFirstSegment];
            QCOMPARE(screen->Image(), ImageOf(ScreenPreview(game, 320, 240, firstSegment, i, background)));
        }
        // Later loads reuse the controls; a game without an icon shows none.
        PreviewPicture* firstScreen = h.window->Preview(112);
        const fs::path plain = temp_->path / "games" / "PLAIN.RKP";
        test::WriteFile(plain, test::GameWith(std::nullopt, 0, 240));
        h.dialogAnswers << Path(plain);
        h.click(kLoadButtonId);
        // Loading a second game reuses the same widget objects instead of creating new ones.
        QCOMPARE(h.window->Preview(112), firstScreen);
        // There are six previews: the icon and five screens. The icon control survives but is
        // hidden.
        QCOMPARE(h.window->findChildren<PreviewPicture*>().size(), 6);
        QVERIFY(!h.window->Preview(kIconPreviewId)->isVisible());
        // Zero screen height: five whole worlds cleared to the background.
        const QImage cleared = ImageOf(ClearedPicture(kScreenWorldWidth, kScreenWorldHeight, background));
        for (int i = 1; i <= 5; ++i) QCOMPARE(h.window->Preview(111 + i)->Image(), cleared);
    }

    // When no game with an icon has been loaded, no icon control is created at all, while the
    // screen previews still exist.
    void gameWithoutIconAddsNoIconControl() {
        test::WindowHarness h;
        const fs::path path = temp_->path / "games" / "NOICON.RKP";
        test::WriteFile(path, test::GameWith(std::nullopt, 4, 2, test::FiveImages(4, 2)));
        h.dialogAnswers << Path(path);
        h.click(kLoadButtonId);
        QVERIFY(!h.window->Preview(kIconPreviewId));
        QVERIFY(h.window->Preview(116));
    }

    // A file named SOURCE.RKP whose bytes are not a game is opened as text, and the previews of
    // the game loaded before it stay as they were.
    void openTextExpandsTabsAndKeepsThePreviews() {
        test::WindowHarness h;
        const fs::path game = temp_->path / "games" / "GAME.RKP";
        test::WriteFile(game, test::GameWith(test::FilledIcon(0x07E0), 4, 2, test::FiveImages(4, 2)));
        h.dialogAnswers << Path(game);
        h.click(kLoadButtonId);
        const QImage icon = h.window->Preview(kIconPreviewId)->Image();

        const fs::path text = temp_->path / "texts" / "SOURCE.RKP";
        test::WriteFile(text, Bytes{'a', 'b', 'c', 'd', '\t', 'x', '\r', '\n', '\t', 0xE9});
        h.dialogAnswers << Path(text);
        h.click(kLoadButtonId);
        // Each tab becomes eight blanks, not blanks up to the next tab stop: "abcd\tx" becomes
        // abcd, eight blanks, then x.
        QCOMPARE(h.text(), QString::fromLatin1("abcd        x\r\n        \xE9"));
        QCOMPARE(h.window->Preview(kIconPreviewId)->Image(), icon);
        QVERIFY(h.window->Preview(kIconPreviewId)->isVisible());
        QCOMPARE(h.window->windowTitle(), QStringLiteral("Tessaly-Disassembler/Assembler Version 0.1 - ") + Path(text));
        // The second open starts in the folder of the first.
        QCOMPARE(h.dialogRequests.last().initialFolder, Path(temp_->path / "games") + u'/');
    }

    // Two failures are reported in different ways. A missing file gets a German box, and the
    // caption already names the missing path. A folder gets the system's error text under "Error".
    void openFailuresShowTheirBoxes() {
        test::WindowHarness h;
        h.setText("kept");
        const fs::path missing = temp_->path / "texts" / "MISSING.TXT";
        h.dialogAnswers << Path(missing);
        h.click(kLoadButtonId);
        QCOMPARE(h.messageBoxes.size(), 1);
        QCOMPARE(h.messageBoxes[0].text, QStringLiteral("Datei nicht vorhanden!"));
        QCOMPARE(h.messageBoxes[0].title, QStringLiteral("Fehler"));
        QCOMPARE(h.text(), QStringLiteral("kept"));
        QCOMPARE(h.window->windowTitle(),
                 QStringLiteral("Tessaly-Disassembler/Assembler Version 0.1 - ") + Path(missing));

        h.dialogAnswers << Path(temp_->path / "texts");  // a folder cannot be read as a file
        h.click(kLoadButtonId);
        QCOMPARE(h.messageBoxes.size(), 2);
        QCOMPARE(h.messageBoxes[1].text, QStringLiteral("Is a directory"));
        QCOMPARE(h.messageBoxes[1].title, QStringLiteral("Error"));
        QCOMPARE(h.text(), QStringLiteral("kept"));

        // Cancel changes nothing.
        const QString caption = h.window->windowTitle();
        // No answer is queued, so the dialog is cancelled.
        h.click(kLoadButtonId);
        QCOMPARE(h.window->windowTitle(), caption);
        QCOMPARE(h.messageBoxes.size(), 2);
    }

    void saveAndLoadBack() {
        test::WindowHarness h;
        h.setText("");
        // Every character is appended, because typing at the end of the text inserts.
        test::TypeText(h.editor(), QString::fromLatin1("ADD     r0,r1 \xE9"));
        const fs::path path = temp_->path / "texts" / "OUT.TXT";
        h.dialogAnswers << Path(path);
        h.click(kSaveButtonId);
        QCOMPARE(h.dialogRequests.last().kind, FileDialogKind::Save);
        QCOMPARE(h.dialogRequests.last().fileName, QStringLiteral("*.TXT"));
        QCOMPARE(h.dialogRequests.last().filter, QStringLiteral("Text files (*.TXT)|*.TXT|All files (*.*)|*.*"));
        QCOMPARE(h.dialogRequests.last().initialFolder, Path(startDir_));
        // The saved file gets a CR LF after the text, and saving clears the path from the caption.
        QCOMPARE(test::ReadFile(path), std::string("ADD     r0,r1 \xE9\r\n"));
        QCOMPARE(h.window->windowTitle(), QStringLiteral("Tessaly-Disassembler/Assembler Version 0.1"));
        // The save folder is stored with a trailing "/".
        QCOMPARE(h.window->SaveDirectory(), Path(temp_->path / "texts") + u'/');

        h.setText("other");
        h.dialogAnswers << Path(path);
        h.click(kLoadButtonId);
        // Loading the file back returns the text with that trailing CR LF.
        QCOMPARE(h.text(), QString::fromLatin1("ADD     r0,r1 \xE9\r\n"));

        // An empty editor saves as CR LF alone.
        h.setText("");
        h.dialogAnswers << Path(path);
        h.click(kSaveButtonId);
        QCOMPARE(test::ReadFile(path), std::string("\r\n"));
    }

    void saveFailureIsReported() {
        test::WindowHarness h;
        h.setText("text");
        const fs::path path = temp_->path / "no-such-folder" / "OUT.TXT";
        h.dialogAnswers << Path(path);
        h.click(kSaveButtonId);
        QCOMPARE(h.messageBoxes.size(), 1);
        QCOMPARE(h.messageBoxes[0].title, QStringLiteral("Error"));
        // The box text begins with the path that could not be written.
        QVERIFY2(h.messageBoxes[0].text.startsWith(Path(path)), qPrintable(h.messageBoxes[0].text));
        QVERIFY(!fs::exists(path));
    }

    void compileListsErrorsAndJumps() {
        test::WindowHarness h;
        const Bytes game = test::GameWith(std::nullopt, 4, 2, test::FiveImages(4, 2));
        std::string listing = BuildListing(game);
        // Spoil the operands of two code lines.
        std::vector<std::size_t> starts{0};
        for (std::size_t at = listing.find("\r\n"); at != std::string::npos; at = listing.find("\r\n", at + 2))
            starts.push_back(at + 2);
        int spoiled = 0;
        int firstSpoiledLine = 0;
        for (std::size_t i = 0; i < starts.size() && spoiled < 2; ++i) {
            const std::size_t at = listing.find("ADD     r0,r0", starts[i]);
            // find searches to the end of the listing, so a match only counts if it starts before
            // the next line does. The last line has no next start.
            if (at != std::string::npos && (i + 1 == starts.size() || at < starts[i + 1])) {
                // The mnemonic and its padding take 8 bytes, so the 5 bytes from at + 8 are the
                // operands "r0,r0", which become "r0,zz".
                listing.replace(at + 8, 5, "r0,zz");
                // Line numbers count from 1, so line i is reported as i + 1.
                if (!firstSpoiledLine) firstSpoiledLine = static_cast<int>(i + 1);
                ++spoiled;
            }
        }
        QCOMPARE(spoiled, 2);
        h.setText(QByteArray::fromStdString(listing));
        h.click(kCompileButtonId);
        MessageList* list = h.window->Messages();
        QCOMPARE(list->Count(), 2);
        const QString first = Latin1(list->Entry(0));
        QCOMPARE(first, QStringLiteral("Li:%1 Fehler: Ung\u00FCltiger Befehl #ADD# r0,#,zz #")
                            .arg(firstSpoiledLine, 6, 10, QChar(u'0')));
        // A compile with errors writes no game.
        QVERIFY(!fs::exists(startDir_ / "PROG_TEST_00.RKP"));

        h.placeCaret(0);
        DoubleClickEntry(list, 0);
        // The jump puts the caret at the start of the spoiled line and returns the focus to the
        // editor.
        QCOMPARE(h.caret(), static_cast<std::int64_t>(starts[static_cast<std::size_t>(firstSpoiledLine - 1)]));
        QCOMPARE(h.window->Shell().FocusFieldId, TextFieldId::SourceEditor);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h.editor()));
        QCOMPARE(h.lineLabel(), QStringLiteral("Lin: %1").arg(firstSpoiledLine, 8, 10, QChar(u'0')));
    }

    // An unchanged game compiles back to the same bytes.
    void compileWritesTheGameInTheCurrentDirectory() {
        test::WindowHarness h;
        const Bytes game = test::GameWith(test::FilledIcon(0x1234), 4, 2, test::FiveImages(4, 2));
        const fs::path path = temp_->path / "games" / "GAME.RKP";
        test::WriteFile(path, game);
        h.dialogAnswers << Path(path);
        h.click(kLoadButtonId);
        h.click(kCompileButtonId);
        // The success message as it always was, then what the result changes in the game opened.
        QCOMPARE(Entries(h.window->Messages()),
                 (QStringList{QStringLiteral("Programm erfolgreich compiliert und gespeichert!"),
                              QStringLiteral("The result has 0 changes against the base game GAME.RKP (Ctrl+Shift+D "
                                             "lists them)")}));
        // The open dialog moved the current directory to the game's folder.
        const std::string written = test::ReadFile(temp_->path / "games" / "PROG_TEST_00.RKP");
        QCOMPARE(written, std::string(game.begin(), game.end()));
        // A double-click on the success message takes the caret to the start.
        h.placeCaret(50);
        DoubleClickEntry(h.window->Messages(), 0);
        QCOMPARE(h.caret(), 0);
    }

    void searchListsMatchingLines() {
        test::WindowHarness h;
        h.setText("ADD     r0,r1\r\n\r\nADD.e   r10.e,r0.e\r\nSUB     r0,r1\r\nadd r2");
        SearchField* field = h.window->Search();
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClicks(field, QStringLiteral("add  R0"));
        h.click(kSearchButtonId);
        QCOMPARE(Entries(h.window->Messages()), (QStringList{QStringLiteral("Li:000001 ADD     r0,r1"),
                                                             QStringLiteral("Li:000003 ADD.e   r10.e,r0.e")}));
        QCOMPARE(h.window->Shell().FocusFieldId, TextFieldId::SourceEditor);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h.editor()));
        DoubleClickEntry(h.window->Messages(), 1);
        QCOMPARE(h.caret(), 17);
        QCOMPARE(h.lineLabel(), QStringLiteral("Lin: 00000003"));

        // A blank query changes nothing; the focus stays on the button.
        field->setText(QStringLiteral("   "));
        QTest::mouseClick(field, Qt::LeftButton);
        h.click(kSearchButtonId);
        QCOMPARE(h.window->Messages()->Count(), 2);
        QCOMPARE(QApplication::focusWidget(), h.control(kSearchButtonId));
        QCOMPARE(h.window->Shell().FocusFieldId, TextFieldId::SourceEditor);

        // An empty editor: nothing found, the list emptied.
        h.setText("");
        field->setText(QStringLiteral("add"));
        h.click(kSearchButtonId);
        QCOMPARE(h.window->Messages()->Count(), 0);
    }

    // The list jumps by the line each row carries, which the entry's maker
    // filled in; the text is only shown.
    void aDoubleClickGoesToTheRowsLineWhateverItsTextSays_data() {
        // Each row gives the entry's text, the line number the row carries, and the line the caret
        // is expected to reach.
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<quint64>("lineNumber");
        QTest::addColumn<quint64>("reached");
        QTest::newRow("text names another line") << QByteArray("Li:000001 ADD     r0,r1") << quint64(4) << quint64(4);
        QTest::newRow("text without a tag") << QByteArray("Programm erfolgreich") << quint64(3) << quint64(3);
        QTest::newRow("row about no line") << QByteArray("Li:000004 SUB     r0,r1") << quint64(0) << quint64(1);
        QTest::newRow("line past the end") << QByteArray("Li:000002") << quint64(99) << quint64(5);
    }
    void aDoubleClickGoesToTheRowsLineWhateverItsTextSays() {
        QFETCH(QByteArray, entry);
        QFETCH(quint64, lineNumber);
        QFETCH(quint64, reached);
        test::WindowHarness h;
        const QByteArray text("ADD     r0,r1\r\n\r\nADD.e   r10.e,r0.e\r\nSUB     r0,r1\r\nadd r2");
        h.setText(text);
        MessageList* list = h.window->Messages();
        // The list may reorder its rows, so the test looks up which row holds the entry under
        // test.
        list->SetRows({{"Li:000002 another row", 2}, {entry.toStdString(), lineNumber}});
        const int row = list->Entry(0) == entry.toStdString() ? 0 : 1;
        h.placeCaret(3);
        DoubleClickEntry(list, row);
        QCOMPARE(h.lineLabel(), QStringLiteral("Lin: %1").arg(reached, 8, 10, QChar(u'0')));
        QCOMPARE(h.window->Shell().FocusFieldId, TextFieldId::SourceEditor);
    }

    void rowsKeepTheirLinesThroughTheSorting() {
        test::WindowHarness h;
        MessageList* list = h.window->Messages();
        // The rows are sorted by text, and the byte C4h sorts after "L". Each row keeps its own
        // line number: 4, 2 and 7.
        list->SetRows({{"Li:000009 b", 2}, {"\xC4nderung", 7}, {"Li:000001 a", 4}});
        QCOMPARE(Entries(list), (QStringList{QStringLiteral("Li:000001 a"), QStringLiteral("Li:000009 b"),
                                             QString::fromLatin1("\xC4nderung")}));
        QCOMPARE(list->LineNumber(0), quint64(4));
        QCOMPARE(list->LineNumber(1), quint64(2));
        QCOMPARE(list->LineNumber(2), quint64(7));
        // Add puts the new row at row 1, in sorted place, and the rows below it keep their line
        // numbers.
        list->Add("Li:000005 c", 11);
        QCOMPARE(list->Entry(1), std::string("Li:000005 c"));
        QCOMPARE(list->LineNumber(1), quint64(11));
        QCOMPARE(list->LineNumber(2), quint64(2));
        QCOMPARE(list->LineNumber(3), quint64(7));
    }

    // The window keeps what it opened: a game's bytes as they were read, a
    // text's path; a failed open keeps the last one, the command list none.
    void theWindowKeepsWhatItOpened() {
        test::WindowHarness h;
        QCOMPARE(h.window->Opened().kind, DocumentKind::None);
        const Bytes game = test::GameWith(test::FilledIcon(0x07E0), 4, 2, test::FiveImages(4, 2));
        const fs::path gamePath = temp_->path / "games" / "GAME.TXT";  // the signature decides, not the name
        test::WriteFile(gamePath, game);
        const fs::path textPath = temp_->path / "texts" / "A.RKP";
        // "ROC" is not read as a game, so the file opens as text.
        test::WriteFile(textPath, Bytes{'R', 'O', 'C'});
        struct Step {
            QString chosen;
            DocumentKind kind;
            fs::path path;
            Bytes bytes;
        };
        // In order: a game, a text, a missing file that keeps the text, the game again, then a
        // folder that keeps the game. Only a game stores bytes.
        const Step steps[] = {
            {Path(gamePath), DocumentKind::Game, gamePath, game},
            {Path(textPath), DocumentKind::Text, textPath, {}},
            {Path(temp_->path / "texts" / "MISSING.TXT"), DocumentKind::Text, textPath, {}},
            {Path(gamePath), DocumentKind::Game, gamePath, game},
            {Path(temp_->path / "texts"), DocumentKind::Game, gamePath, game},  // a folder cannot be read
        };
        for (const Step& step : steps) {
            h.dialogAnswers << step.chosen;
            h.click(kLoadButtonId);
            QCOMPARE(h.window->Opened().kind, step.kind);
            QCOMPARE(h.window->Opened().path, step.path);
            QVERIFY(h.window->Opened().game == step.bytes);
        }
        // An edit changes the text, not what it was opened from.
        h.placeCaret(0);
        // Typing in the editor leaves the stored game bytes unchanged.
        test::TypeText(h.editor(), QStringLiteral("x"));
        QVERIFY(h.window->Opened().game == game);

        // true answers the question about discarding the unsaved edit, so the command list goes
        // ahead and clears what was opened.
        h.questionAnswers << true;  // throw the edit away
        h.click(kCommandListButtonId);
        QCOMPARE(h.window->Opened().kind, DocumentKind::None);
        QVERIFY(h.window->Opened().path.empty());
        QVERIFY(h.window->Opened().game.empty());
    }

    void commandListReplacesTheText() {
        test::WindowHarness h;
        const fs::path path = temp_->path / "texts" / "A.TXT";
        test::WriteFile(path, Bytes{'x'});
        h.dialogAnswers << Path(path);
        h.click(kLoadButtonId);
        const QString caption = h.window->windowTitle();
        h.click(kCommandListButtonId);
        const std::string_view text = h.editor()->SourceText();
        // The size fits 54,142 lines of 32 bytes each: 54,142 × 32 = 1,732,544.
        QCOMPARE(text.size(), std::size_t{1'732'544});
        QCOMPARE(QString::fromLatin1(text.substr(0, 32).data(), 32),
                 QStringLiteral("ABS     r0,r0             8C00\r\n"));
        QCOMPARE(QString::fromLatin1(text.substr(text.size() - 32).data(), 32),
                 QStringLiteral("XOR.e   r9.e,r8.e         9A98\r\n"));
        QCOMPARE(h.editor()->lines(), 54'143);  // the last CR LF opens an empty line
        // Replacing the text with the command list keeps the caption.
        QCOMPARE(h.window->windowTitle(), caption);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h.editor()));
    }

    void quitPaths_data() {
        // how picks the way to quit: the button, Escape in the editor, Escape on a button, or the
        // close box.
        QTest::addColumn<int>("how");
        QTest::newRow("Quit button") << 0;
        QTest::newRow("Escape in the editor") << 1;
        QTest::newRow("Escape on a button") << 2;
        QTest::newRow("close box") << 3;
    }

    void quitPaths() {
        QFETCH(int, how);
        test::WindowHarness h;
        // The text is unsaved, yet every way to quit goes ahead without a box or a dialog.
        h.setText("unsaved");
        switch (how) {
            case 0: h.click(kQuitButtonId); break;
            case 1: QTest::keyClick(h.editor(), Qt::Key_Escape); break;
            case 2:
                h.control(kSaveButtonId)->setFocus();
                QTest::keyClick(h.control(kSaveButtonId), Qt::Key_Escape);
                break;
            case 3: h.window->close(); break;
        }
        QVERIFY(h.window->Shell().QuitRequested);
        QVERIFY(!h.window->isVisible());
        QVERIFY(h.messageBoxes.isEmpty());
        QVERIFY(h.dialogRequests.isEmpty());
    }

    void f12QuitsOnlyWithACommandDuringItsKeyDown() {
        test::WindowHarness h;
        h.setText("abc");
        // F12 alone, or with Shift, does not quit.
        QTest::keyClick(h.editor(), Qt::Key_F12);
        QVERIFY(!h.window->Shell().QuitRequested);
        QVERIFY(h.window->isVisible());
        QTest::keyClick(h.editor(), Qt::Key_F12, Qt::ShiftModifier);
        QVERIFY(h.window->isVisible());

        // A control that reports a change while F12 is being handled ends the program.
        struct Notifier : QObject {
            MainWindow* window;
            // The filter runs before the editor gets the key. It sends the change notification for
            // every F12 press, whatever the modifiers, and returns false so the key still reaches
            // the editor.
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F12)
                    window->OnCommand(kSourceEditorId, kNotifyUpdate);
                return false;
            }
        } notifier;
        notifier.window = h.window.get();
        h.editor()->installEventFilter(&notifier);
        // Even with the notification sent, Shift+F12 does not quit. Only plain F12 with a change
        // reported during its key press ends the program.
        QTest::keyClick(h.editor(), Qt::Key_F12, Qt::ShiftModifier);
        QVERIFY(h.window->isVisible());
        QTest::keyClick(h.editor(), Qt::Key_F12);
        QVERIFY(h.window->Shell().QuitRequested);
        QVERIFY(!h.window->isVisible());
    }
};

// QTEST_MAIN builds the main function that runs the slots in declaration order.
QTEST_MAIN(WindowCommandsTest)
#include "window_commands_test.moc"
