// The picture panel: bytes of the game as pixels at the caret's data line,
// stepped by its keys, exported and imported as PNG through the data lines
// (one undo step), its pixels told on hover and gone to on a click, and a
// view kept under a name in the notes file.
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QTest>

#include "asm/assembler.h"
#include "editor/source_map.h"
#include "io/file_io.h"
#include "io/text_format.h"
#include "rkp/notes_file.h"
#include "rkp/pixel_view.h"
#include "rkp/png_codec.h"
#include "shell/widgets/pixel_view_panel.h"
#include "shell/widgets/source_map_keeper.h"
#include "support/game_fixtures.h"
#include "window_harness.h"

using namespace tessaly;
namespace fs = std::filesystem;

namespace {

QString Path(const fs::path& p) { return QString::fromStdString(p.string()); }

// Eight by four screen images; at two bytes per pixel one image is 64 bytes.
constexpr int kWidth = 8, kHeight = 4;

// The game's first screen image starts data segment 1.
std::uint64_t FirstScreen(ByteView game) { return ReadSegmentPointers(game).entry[kPointerFirstSegment]; }

// Goes through the go-to parser with six upper-case hex digits, so offset 0x1A2 becomes
// "0x0001A2". The caret lands at the start of the line the map gives, and a failed QVERIFY returns
// only from this helper.
void CaretToOffset(test::WindowHarness& h, std::uint64_t offset) {
    const GoToResult found = ParseGoTo(Format("0x%06llX", (unsigned long long)offset), h.window->MapKeeper()->Map());
    QVERIFY(found.line);
    h.placeCaret(h.editor()->PositionOfLine(*found.line));
}

// The pixels as drawn, against the view's own decoding of the compiled text.
bool ShowsView(test::WindowHarness& h, const PixelView& view) {
    // Recompiles the current text and decodes the view from it, so the check also covers text
    // changed by an import or an undo.
    const Bytes game = CompileSource(h.editor()->SourceText()).image;
    std::uint64_t missing = 0;
    const RgbaImage rgba = ViewRgba(game, view, missing);
    // The QImage wraps rgba's buffer with rows of width × 4 bytes, and it is compared only while
    // rgba still lives.
    const QImage expected(rgba.rgba.data(), rgba.width, rgba.height, rgba.width * 4, QImage::Format_RGBA8888);
    return h.window->PixelView()->Image() == expected;
}

}  // namespace

// init writes a fresh game for each test and keeps its bytes in bytes_ for comparing compiled
// output.
class WindowPixelViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempFolder> temp_;
    fs::path game_;
    Bytes bytes_;

private slots:
    void init() {
        temp_ = std::make_unique<test::TempFolder>("pixels");
        game_ = temp_->path / "GAME.RKP";
        bytes_ = test::GameWith(test::FilledIcon(0x001F), kWidth, kHeight, test::FiveImages(kWidth, kHeight));
        test::WriteFile(game_, bytes_);
    }
    void cleanup() { temp_.reset(); }

    void opensAtTheCaretsScreenAndStepsByItsKeys() {
        test::WindowHarness h;
        h.window->OpenFile(Path(game_));
        const std::uint64_t screen = FirstScreen(bytes_);
        CaretToOffset(h, screen);
        // Ctrl+Shift+P opens the panel at the caret's data line. The first screen image gives the
        // panel its offset, width and Rgb565Be format.
        QTest::keyClick(h.editor(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        PixelViewPanel* panel = h.window->PixelView();
        QVERIFY(panel->Box()->isVisible());
        QCOMPARE(panel->View().offset, screen);
        QCOMPARE(panel->View().width, kWidth);
        QCOMPARE(panel->View().format, ViewFormat::Rgb565Be);
        QVERIFY(ShowsView(h, panel->View()));

        // width is the view width expected after the key, and offset the expected byte distance
        // from start.
        struct Step {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            int width;
            std::int64_t offset;
        };
        const PixelView start = panel->View();
        // Right and Left change the width by 1, or by 8 with Shift. Down and Up move one row of 2
        // × 8 = 16 bytes, Ctrl+Right and Ctrl+Left move 1 byte, and PageDown and PageUp move by
        // the start view's ByteCount. Each row builds on the one before, so the list ends back at
        // start.
        const Step steps[] = {
            {Qt::Key_Right, Qt::NoModifier, kWidth + 1, 0},
            {Qt::Key_Right, Qt::ShiftModifier, kWidth + 9, 0},
            {Qt::Key_Left, Qt::ShiftModifier, kWidth + 1, 0},
            {Qt::Key_Left, Qt::NoModifier, kWidth, 0},
            {Qt::Key_Down, Qt::NoModifier, kWidth, 2 * kWidth},
            {Qt::Key_Right, Qt::ControlModifier, kWidth, 2 * kWidth + 1},
            {Qt::Key_Left, Qt::ControlModifier, kWidth, 2 * kWidth},
            {Qt::Key_Up, Qt::NoModifier, kWidth, 0},
            {Qt::Key_PageDown, Qt::NoModifier, kWidth, static_cast<std::int64_t>(start.ByteCount())},
            {Qt::Key_PageUp, Qt::NoModifier, kWidth, 0},
        };
        for (const Step& step : steps) {
            QTest::keyClick(panel->Canvas(), step.key, step.modifiers);
            QCOMPARE(panel->View().width, step.width);
            QCOMPARE(static_cast<std::int64_t>(panel->View().offset - start.offset), step.offset);
            QVERIFY(ShowsView(h, panel->View()));
        }
        // Plus doubles the zoom, so the canvas grows to 16 pixels wide for the 8-pixel view.
        QTest::keyClick(panel->Canvas(), Qt::Key_Plus);
        QCOMPARE(panel->Zoom(), 2);
        QCOMPARE(panel->Canvas()->width(), 2 * kWidth);

        // Hover tells the pixel's place, word and colour; a click goes to its data line.
        const QString facts = panel->PixelFacts(1, 1);
        const QString offset = QString::number(screen + 2 * (kWidth + 1), 16).toUpper().rightJustified(6, u'0');
        QVERIFY2(facts.contains(QStringLiteral("offset 0x") + offset), qPrintable(facts));
        QVERIFY2(facts.contains(QStringLiteral("word 1009")), qPrintable(facts));  // pixel 9 of image 1
        // The caret goes to position 0 first, so GoToPixel must really move it, to the line whose
        // byte range holds offset screen + 18.
        h.placeCaret(0);
        panel->GoToPixel(1, 1);
        const SourceMap& map = h.window->MapKeeper()->Map();
        const std::size_t line = h.editor()->CaretLine();
        QVERIFY(LineOffset(map, line) <= screen + 18 && screen + 18 < LineOffset(map, line) + map.lines[line].bytes);
    }

    void exportAndImportGoThroughTheDataLinesAsOneUndoStep() {
        test::WindowHarness h;
        h.window->OpenFile(Path(game_));
        CaretToOffset(h, FirstScreen(bytes_));
        PixelViewPanel* panel = h.window->PixelView();
        // OpenAtCaret opens the panel without the key.
        panel->OpenAtCaret();
        const QString listing = h.text();
        const fs::path png = temp_->path / "view.png";
        QVERIFY(panel->ExportPngTo(Path(png)));
        int errorNumber = 0;
        auto file = ReadWholeFile(png.string(), errorNumber);
        QVERIFY(file);
        // The decode expects the view's own width and height.
        PngDecode decoded = DecodePng(file->view(), kWidth, panel->View().height);
        QCOMPARE(decoded.status, PngStatus::Ok);

        // One pixel painted white: only its bytes change, and Ctrl+Z takes the import back whole.
        decoded.image.rgba[4 * 3 + 0] = decoded.image.rgba[4 * 3 + 1] = decoded.image.rgba[4 * 3 + 2] = 255;
        Bytes changed;
        std::string error;
        QVERIFY(EncodePng(decoded.image, changed, error));
        test::WriteFile(png, changed);
        QVERIFY(panel->ImportPngFrom(Path(png)));
        QCOMPARE(h.messageBoxes.size(), 1);
        const Bytes after = CompileSource(h.editor()->SourceText()).image;
        // Pixel 3 lies 2 × 3 = 6 bytes into the screen image. Only those two bytes may differ in
        // the compiled game.
        const std::uint64_t pixel = FirstScreen(bytes_) + 2 * 3;
        for (std::size_t i = 0; i < bytes_.size(); ++i)
            if (i != pixel && i != pixel + 1) QCOMPARE(after[i], bytes_[i]);
        QCOMPARE(after[pixel], std::uint8_t{0xFF});
        QVERIFY(ShowsView(h, panel->View()));
        QTest::keyClick(h.editor(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(h.text(), listing);
        // The undo shows in the picture at the pause after it.
        QTRY_VERIFY_WITH_TIMEOUT(ShowsView(h, panel->View()), 5000);
        QVERIFY(panel->Image().pixelColor(3, 0) != QColor(255, 255, 255));

        // A picture of another size is refused, naming both sizes; nothing changes.
        RgbaImage small{2, 2, std::vector<std::uint8_t>(16, 0)};
        QVERIFY(EncodePng(small, changed, error));
        test::WriteFile(png, changed);
        QVERIFY(!panel->ImportPngFrom(Path(png)));
        QCOMPARE(h.messageBoxes.size(), 2);
        QVERIFY2(h.messageBoxes.last().text.contains(QStringLiteral("2")), qPrintable(h.messageBoxes.last().text));
        QCOMPARE(h.text(), listing);
    }

    void aViewKeptUnderANameComesBackInTheNextWindow() {
        // Kept outside the block, so the second window's view can be compared with it.
        PixelView saved;
        {
            test::WindowHarness h;
            h.window->OpenFile(Path(game_));
            CaretToOffset(h, FirstScreen(bytes_) + 2 * kWidth * kHeight);  // screen 2
            PixelViewPanel* panel = h.window->PixelView();
            panel->OpenAtCaret();
            // Left narrows the view by one pixel, to 7, before it is kept.
            QTest::keyClick(panel->Canvas(), Qt::Key_Left);
            saved = panel->View();
            QVERIFY(!panel->SaveViewAs(QStringLiteral("screen1")));  // the name of an exported picture
            QCOMPARE(h.messageBoxes.size(), 1);
            QVERIFY(panel->SaveViewAs(QStringLiteral("Sprite")));
            // SaveViewAs writes the notes file at once, so reading it back while the window is
            // still open finds the one view.
            const NotesReading notes = ReadNotesFile(NotesPathFor(game_.string()));
            QVERIFY(notes.notes);
            QCOMPARE(notes.notes->views.size(), std::size_t{1});
            QCOMPARE(notes.notes->views.front().name, std::string("Sprite"));
        }
        test::WindowHarness h;
        h.window->OpenFile(Path(game_));
        PixelViewPanel* panel = h.window->PixelView();
        panel->OpenAtCaret();
        // The list holds the kept view at index 1, after one other entry.
        QCOMPARE(panel->NamedViews()->count(), 2);
        QCOMPARE(panel->NamedViews()->itemText(1), QStringLiteral("Sprite"));
        // The whole view must come back equal to saved under operator==, not only its offset.
        QVERIFY(panel->ShowNamedView("Sprite"));
        QCOMPARE(panel->View(), saved);
    }
};

QTEST_MAIN(WindowPixelViewTest)
#include "window_pixel_view_test.moc"
