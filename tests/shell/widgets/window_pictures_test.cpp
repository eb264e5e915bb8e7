// The previews' picture commands and the editor's compare, in the real window
// with scripted dialogs: export and import through the preview's menu, a PNG
// dropped on a preview, the refusals, the full-size view, and "Compare with…".
#include <QTest>

#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>

#include "asm/assembler.h"
#include "rkp/listing.h"
#include "rkp/picture_import.h"
#include "rkp/png_codec.h"
#include "shell/file_commands.h"
#include "shell/search.h"
#include "shell/widgets/listing_commands.h"
#include "shell/widgets/picture_view.h"
#include "shell/window_layout.h"
#include "support/game_fixtures.h"
#include "window_harness.h"

using namespace tessaly;
namespace fs = std::filesystem;

namespace {

// Screen image size: 8 × 4 gives the 32 pixels the import report counts.
constexpr int kWidth = 8;
constexpr int kHeight = 4;

QString Path(const fs::path& p) { return QString::fromStdString(p.string()); }

// Reads the whole file into Bytes, so outputs can be compared byte for byte.
Bytes FileBytes(const fs::path& p) {
    const std::string s = test::ReadFile(p);
    return Bytes(s.begin(), s.end());
}

// An icon whose first pixel is transparent and whose others are distinct colours.
Bytes PatternIcon() {
    // Pixel 0 is kTransparentPixel, and every other pixel i gets 0x0841 × (i % 31 + 1). Pixel 1 is
    // therefore 0x0841 × 2, the word the full-size view test checks, and the values repeat every
    // 31 pixels.
    Bytes icon;
    for (int i = 0; i < kIconSide * kIconSide; ++i)
        layout::AppendWord(icon, i == 0 ? kTransparentPixel : 0x0841 * (i % 31 + 1));
    return icon;
}

// Both games carry the same five screen images and differ only in the icon, which lets a refusal
// test use a game without one.
Bytes GameWithPictures(bool withIcon) {
    return test::GameWith(withIcon ? std::optional<Bytes>(PatternIcon()) : std::nullopt, kWidth, kHeight,
                          test::FiveImages(kWidth, kHeight));
}

// A picture with a transparent corner and colours off the export's grid.
RgbaImage NewPicture(int width, int height) {
    // Red is x·7+3, green y·11+1 and blue (x xor y)·5, each cut to 8 bits; at (1, 2) that gives
    // 10, 23 and 15. Only (0, 0) has alpha 0, so every import of such a picture reports one pixel
    // made transparent.
    RgbaImage image{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool corner = x == 0 && y == 0;
            image.rgba.insert(image.rgba.end(), {std::uint8_t(x * 7 + 3), std::uint8_t(y * 11 + 1),
                                                 std::uint8_t((x ^ y) * 5), std::uint8_t(corner ? 0 : 255)});
        }
    return image;
}

// qFatal ends the whole test run, since no test can go on without its fixture PNG.
Bytes PngOf(const RgbaImage& image) {
    Bytes png;
    std::string error;
    if (!EncodePng(image, png, error)) qFatal("%s", error.c_str());
    return png;
}

// Opens the context menu of widget as a right-click would and chooses text in it.
void ChooseFromContextMenu(QWidget* widget, const QString& text) {
    // The event is sent synchronously. The menu is then looked up as the active popup, so the
    // widget's handler must leave it open when sendEvent returns.
    const QPoint at = widget->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY2(menu, "no context menu opened");
    QAction* chosen = nullptr;
    // If two actions share the text, the last one is chosen.
    for (QAction* action : menu->actions())
        if (action->text() == text) chosen = action;
    QVERIFY2(chosen, qPrintable(QStringLiteral("no menu item ") + text));
    // The menu is closed and the action triggered directly, as choosing it would do. A failed
    // QVERIFY above returns only from this helper, and the caller's later checks then fail.
    menu->close();
    chosen->trigger();
}

// A file dragged onto widget and let go there.
void DropFile(QWidget* widget, const fs::path& file) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(Path(file))});
    const QPoint at = widget->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    // A real drag delivers the drop only if the enter event was accepted, so the widget must
    // accept the file here.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
}

// Slot 0 is the icon. Screen n ≥ 1 maps to kFirstScreenPreviewId + n − 1, so screen 3 gives the
// first screen preview id plus 2.
int PreviewId(PictureSlot slot) { return slot.screen == 0 ? kIconPreviewId : kFirstScreenPreviewId + slot.screen - 1; }

}  // namespace

// Games are written once in initTestCase and shared by all tests, and each test opens its own
// window harness on one of them.
class WindowPicturesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempFolder> temp_;
    fs::path startDir_;
    fs::path game_;
    fs::path gameWithoutIcon_;

    // Runs pending events after opening, so work queued by the open has run before the test reads
    // the window.
    void Open(test::WindowHarness& h, const fs::path& game) {
        h.window->OpenFile(Path(game));
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() {
        temp_ = std::make_unique<test::TempFolder>("window-pictures");
        startDir_ = fs::current_path();
        fs::current_path(temp_->path);  // "Compile RKP" writes here
        game_ = temp_->path / "PICTURES.RKP";
        gameWithoutIcon_ = temp_->path / "NOICON.RKP";
        test::WriteFile(game_, GameWithPictures(true));
        test::WriteFile(gameWithoutIcon_, GameWithPictures(false));
    }
    // The working directory is restored before temp_ is reset, so the folder being removed is not
    // the current directory.
    void cleanupTestCase() {
        fs::current_path(startDir_);
        temp_.reset();
    }

    void exportWritesThePictureWithItsTransparency_data() {
        QTest::addColumn<int>("screen");
        QTest::newRow("icon") << 0;
        QTest::newRow("screen image 3") << 3;
    }
    // The save dialog must be the only request and must propose PictureFileName for the slot. The
    // PNG is then checked against pixels decoded on their own from a freshly built copy of the
    // same game.
    void exportWritesThePictureWithItsTransparency() {
        QFETCH(int, screen);
        test::WindowHarness h;
        Open(h, game_);
        const fs::path target = temp_->path / ("export" + std::to_string(screen) + ".png");
        h.dialogAnswers << Path(target);
        ChooseFromContextMenu(h.window->Preview(PreviewId({screen})), QString::fromUtf8(kExportPngText));
        QVERIFY(h.messageBoxes.isEmpty());
        QCOMPARE(h.dialogRequests.size(), 1);
        QCOMPARE(h.dialogRequests[0].kind, FileDialogKind::Save);
        QCOMPARE(h.dialogRequests[0].fileName, QString::fromStdString(PictureFileName({screen})));

        // Built again with the same inputs, so the expected pixels come from the library calls and
        // not from the window.
        const Bytes game = GameWithPictures(true);
        PicturePlace place;
        std::string error;
        QVERIFY(LocatePicture(game, {screen}, place, error));
        std::uint64_t missing = 0;
        const RgbaImage expected = PictureRgba(game, place.offset, place.width, place.height, missing);
        // Decoding is told the located width and height, so a PNG of any other size would not
        // decode Ok.
        const PngDecode decoded = DecodePng(FileBytes(target), place.width, place.height);
        QCOMPARE(decoded.status, PngStatus::Ok);
        QVERIFY(decoded.image.rgba == expected.rgba);
        if (screen == 0) QCOMPARE(int(decoded.image.rgba[3]), 0);  // the transparent first pixel
    }

    // The window's import through the menu compiles to what rkptool writes,
    // touches only data lines, redraws the preview and is undone in one step.
    void importRewritesDataLinesAndUndoRestores() {
        test::WindowHarness h;
        Open(h, game_);
        const QString before = h.text();
        const QImage previewBefore = h.window->Preview(PreviewId({2}))->Image();
        const fs::path png = temp_->path / "new-screen.png";
        test::WriteFile(png, PngOf(NewPicture(kWidth, kHeight)));

        h.dialogAnswers << Path(png);
        ChooseFromContextMenu(h.window->Preview(PreviewId({2})), QString::fromUtf8(kImportPngText));
        QCOMPARE(h.dialogRequests.size(), 1);
        QCOMPARE(h.dialogRequests[0].kind, FileDialogKind::Open);
        QCOMPARE(h.messageBoxes.size(), 1);
        // The one report box names the slot, counts all 32 pixels of the 8 × 4 picture as changed,
        // and counts the single transparent corner.
        QVERIFY2(h.messageBoxes[0].text.contains(QStringLiteral("screen image 2")), qPrintable(h.messageBoxes[0].text));
        QVERIFY(h.messageBoxes[0].text.contains(QStringLiteral("pixels changed: 32")));
        QVERIFY(h.messageBoxes[0].text.contains(QStringLiteral("pixels made transparent (alpha below 128): 1")));
        QVERIFY(h.editor()->IsChanged());
        QVERIFY(h.window->Preview(PreviewId({2}))->Image() != previewBefore);

        // Same line count; every changed line is a data line.
        const QStringList oldLines = before.split(QStringLiteral("\r\n"));
        const QStringList newLines = h.text().split(QStringLiteral("\r\n"));
        QCOMPARE(newLines.size(), oldLines.size());
        int changedLines = 0;
        for (qsizetype i = 0; i < oldLines.size(); ++i)
            if (oldLines[i] != newLines[i]) {
                ++changedLines;
                QVERIFY2(IsDataLine(newLines[i].toStdString()), qPrintable(newLines[i]));
            }
        QVERIFY(changedLines > 0);

        // The reference comes from rkptool run on the original game file with the same PNG. The
        // string macro TESSALY_RKPTOOL gives the tool's path, and the run may take up to 60
        // seconds.
        const fs::path fromTool = temp_->path / "from-rkptool.rkp";
        QProcess tool;
        tool.start(QStringLiteral(TESSALY_RKPTOOL),
                   {QStringLiteral("images"), Path(game_), QStringLiteral("--screen"), QStringLiteral("2"), Path(png),
                    QStringLiteral("-o"), Path(fromTool)});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
        // Compiling the edited text must give exactly the tool's bytes. The output lands in the
        // working directory set in initTestCase.
        h.click(kCompileButtonId);
        QCOMPARE(h.window->Messages()->Entry(0), std::string(kCompileSuccessMessage));
        QVERIFY(FileBytes(CompileOutputPath()) == FileBytes(fromTool));

        // A single undo restores the text, which shows the whole import is one step.
        h.editor()->undo();
        QCOMPARE(h.text(), before);
        QVERIFY(!h.editor()->IsChanged());
    }

    void pngDroppedOnPreviewImportsIt() {
        test::WindowHarness h;
        Open(h, game_);
        const QString before = h.text();
        const fs::path png = temp_->path / "dropped-icon.png";
        // A picture at the icon's own size, so the drop is accepted and imported rather than
        // refused.
        test::WriteFile(png, PngOf(NewPicture(kIconSide, kIconSide)));
        DropFile(h.window->Preview(kIconPreviewId), png);
        QCOMPARE(h.messageBoxes.size(), 1);
        QVERIFY2(h.messageBoxes[0].text.contains(QStringLiteral("the icon")), qPrintable(h.messageBoxes[0].text));
        QVERIFY(h.text() != before);
        QVERIFY(h.editor()->IsChanged());
        // The game is still open: a drop on a preview imports, it does not open the PNG.
        QVERIFY(h.window->windowTitle().contains(QStringLiteral("PICTURES.RKP")));
    }

    void otherFileDroppedOnPreviewOpensIt() {
        test::WindowHarness h;
        Open(h, game_);
        const fs::path text = temp_->path / "NOTES.TXT";
        // A two-character text file with a "\r\n" ending; it is not a PNG, so the drop must open
        // it in place of the game.
        test::WriteFile(text, Bytes{'h', 'i', '\r', '\n'});
        DropFile(h.window->Preview(kIconPreviewId), text);
        QVERIFY(h.messageBoxes.isEmpty());
        QVERIFY(h.text().startsWith(QStringLiteral("hi")));
    }

    void refusalShowsABoxAndChangesNothing_data() {
        // The icon60.png row and the wrong-size message both take kIconSide to be 60. The "no
        // icon" row pairs a picture of the right size with the game that lacks an icon, so only
        // that reason can apply.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("screen");
        QTest::addColumn<bool>("gameHasIcon");
        QTest::addColumn<bool>("textCompiles");
        QTest::addColumn<QString>("reason");
        QTest::newRow("wrong size") << "big.png" << 0 << true << true
                                    << QStringLiteral("64 \u00D7 64 pixels; the icon is 60 \u00D7 60");
        QTest::newRow("not a PNG") << "text.png" << 1 << true << true << QStringLiteral("not a PNG file");
        QTest::newRow("cut short") << "cut.png" << 1 << true << true << QStringLiteral("cut short");
        QTest::newRow("no icon") << "icon60.png" << 0 << false << true << QStringLiteral("the game has no icon");
        QTest::newRow("text does not compile")
            << "screen.png" << 1 << true << false << QStringLiteral("does not compile");
    }
    void refusalShowsABoxAndChangesNothing() {
        QFETCH(QString, file);
        QFETCH(int, screen);
        QFETCH(bool, gameHasIcon);
        QFETCH(bool, textCompiles);
        QFETCH(QString, reason);
        // Every fixture file is written for each row, whichever one the row uses.
        test::WriteFile(temp_->path / "big.png", PngOf(NewPicture(64, 64)));
        test::WriteFile(temp_->path / "icon60.png", PngOf(NewPicture(kIconSide, kIconSide)));
        test::WriteFile(temp_->path / "text.png", Bytes{'h', 'e', 'l', 'l', 'o'});
        const Bytes screenPng = PngOf(NewPicture(kWidth, kHeight));
        test::WriteFile(temp_->path / "screen.png", screenPng);
        // The first half of a valid screen PNG, so its header reads but its data ends early.
        test::WriteFile(temp_->path / "cut.png", Bytes(screenPng.begin(), screenPng.begin() + screenPng.size() / 2));

        test::WindowHarness h;
        Open(h, gameHasIcon ? game_ : gameWithoutIcon_);
        if (!textCompiles) h.setText("this is no listing\r\n");
        const QString before = h.text();
        const bool changedBefore = h.editor()->IsChanged();
        // Calls ImportPictureFile directly, so no menu or dialog is involved. changedBefore
        // matters in the last row, where setText has already marked the editor changed.
        h.window->Commands()->ImportPictureFile({screen}, Path(temp_->path / file.toStdString()));
        QCOMPARE(h.messageBoxes.size(), 1);
        QVERIFY2(h.messageBoxes[0].text.contains(reason), qPrintable(h.messageBoxes[0].text));
        QVERIFY(h.messageBoxes[0].text.contains(QStringLiteral("Nothing was imported.")));
        QCOMPARE(h.text(), before);
        QCOMPARE(h.editor()->IsChanged(), changedBefore);
    }

    void clickShowsFullSizeAtOneAndTwoTimes() {
        test::WindowHarness h;
        Open(h, game_);
        QTest::mouseClick(h.window->Preview(kIconPreviewId), Qt::LeftButton);
        PictureView* view = h.window->Commands()->FullSizeView();
        QVERIFY(view);
        QVERIFY(view->isVisible());
        // At zoom 1 the canvas is exactly the picture's size.
        QCOMPARE(view->Canvas()->size(), QSize(kIconSide, kIconSide));

        QTest::mouseClick(view->ZoomButton(2), Qt::LeftButton);
        QCOMPARE(view->Zoom(), 2);
        QCOMPARE(view->Canvas()->size(), QSize(2 * kIconSide, 2 * kIconSide));
        // grab renders the canvas at zoom 2, where each picture pixel covers 2 × 2 screen pixels.
        // Picture pixel 1 covers columns 2–3 of rows 0–1, hence the checks at (2, 0) and (3, 1).
        const QImage shown = view->Canvas()->grab().toImage();
        // The transparent first pixel shows the checkerboard's light square;
        // pixel 1 shows its own colour, two screen pixels wide.
        QCOMPARE(QColor(shown.pixel(0, 0)), QColor(255, 255, 255));
        // Pixel 1 of PatternIcon holds 0x0841 × (1 % 31 + 1).
        const Rgba second = PixelWordRgba(0x0841 * 2);
        QCOMPARE(QColor(shown.pixel(2, 0)), QColor(second.r, second.g, second.b));
        QCOMPARE(QColor(shown.pixel(3, 1)), QColor(second.r, second.g, second.b));

        QTest::mouseClick(view->ZoomButton(1), Qt::LeftButton);
        QCOMPARE(view->Canvas()->size(), QSize(kIconSide, kIconSide));

        // Clicking another preview reuses the open view, which now shows screen image 4 at 8 × 4.
        QTest::mouseClick(h.window->Preview(PreviewId({4})), Qt::LeftButton);
        QCOMPARE(view->Canvas()->size(), QSize(kWidth, kHeight));
    }

    void compareListsEntriesThatJump() {
        test::WindowHarness h;
        Open(h, game_);
        // Flipping every bit of one byte in screen image 5 gives the compare something to list for
        // that image's data.
        Bytes other = GameWithPictures(true);
        PicturePlace place;
        std::string error;
        QVERIFY(LocatePicture(other, {5}, place, error));
        other[place.offset + 6] ^= 0xFF;  // pixel 3 of screen image 5
        const fs::path otherPath = temp_->path / "OTHER.RKP";
        test::WriteFile(otherPath, other);

        h.dialogAnswers << Path(otherPath);
        // Compare is on the editor viewport's context menu, and the other game's path is answered
        // through the dialog.
        ChooseFromContextMenu(h.editor()->viewport(), QString::fromUtf8(kCompareWithText));
        QCOMPARE(h.dialogRequests.size(), 1);
        MessageList* list = h.window->Messages();
        QVERIFY(list->Count() > 0);
        const std::string entry = list->Entry(0);
        // The first entry must start with "Li:". ListedLineNumber reads its one-based line number
        // from it.
        QVERIFY2(entry.rfind("Li:", 0) == 0, entry.c_str());
        const std::uint64_t line = ListedLineNumber(entry);
        QVERIFY(line > 0);

        const QRect rect = list->visualRect(list->model()->index(0, 0));
        // The click selects the entry and the double-click jumps to it. startLine is zero-based,
        // hence the + 1.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(std::uint64_t(h.editor()->Snapshot().startLine + 1), line);
        // The line jumped to holds the changed byte's data.
        const QString jumped = h.text().split(QStringLiteral("\r\n"))[qsizetype(line - 1)];
        QVERIFY2(IsDataLine(jumped.toStdString()), qPrintable(jumped));
    }

    void compareWithTheSameGameSaysSo() {
        test::WindowHarness h;
        Open(h, game_);
        // Comparing with the very file that is open must give one entry naming it.
        h.window->Commands()->CompareWithFile(Path(game_));
        QCOMPARE(h.window->Messages()->Count(), 1);
        QCOMPARE(h.window->Messages()->Entry(0), std::string("No difference from PICTURES.RKP"));
    }
};

QTEST_MAIN(WindowPicturesTest)
#include "window_pictures_test.moc"
