// Start-up: the controls with their ids, texts, order and places, the window's
// caption, icon, size and font, the editor's colours and the sorted list.
#include <QPushButton>
#include <QTest>

#include "shell/window_layout.h"
#include "window_harness.h"

using namespace tessaly;

namespace {

// Which widget type each expected control is checked against in controlsAreCreatedAsListed.
enum class Kind { LineField, MultiLineField, Button, LeftAlignedText, List };

// One control as the window must create it; the place is in dialog units.
struct ExpectedControl {
    // Also the widget's object name, written as a decimal number, so findChild can find it by id.
    int id;
    // Compared with the widget's "controlName" property.
    const char* name;
    Kind kind;
    const char* text;  // nullptr: the control shows no text of its own
    // Place and size in dialog units, turned into pixels by PixelPlace.
    int x, y, width, height;
    // True when the control takes focus, so it must appear in the tab order.
    bool tabStop;
};

// Written out here rather than read from ControlTable(), which the window is
// built from: a control moved, renamed or re-ordered there fails here. In
// creation order, which is also the tab order.
constexpr ExpectedControl kExpectedControls[] = {
    {1999, "FocusSink", Kind::LineField, " ", 820, 0, 5, 10, true},
    {5000, "SourceEditor", Kind::MultiLineField, "", 0, 30, 498, 297, true},
    {3000, "LoadButton", Kind::Button, "Load RKP/Src", 0, 0, 80, 10, true},
    {3001, "SaveButton", Kind::Button, "Save Src", 0, 10, 80, 10, true},
    {3005, "SearchButton", Kind::Button, "Search Keywords", 80, 0, 80, 10, true},
    {3002, "CompileButton", Kind::Button, "Compile RKP", 80, 10, 80, 10, true},
    {3006, "SearchField", Kind::LineField, "", 160, 0, 160, 10, true},
    {3007, "CommandListButton", Kind::Button, "ASM-Commands-List", 160, 10, 80, 10, true},
    {3003, "QuitButton", Kind::Button, "Quit", 240, 10, 80, 10, true},
    {3050, "LineLabel", Kind::LeftAlignedText, "Lin: 00000001", 0, 22, 80, 8, false},
    {3051, "ColumnLabel", Kind::LeftAlignedText, "Col: 00000001", 80, 22, 80, 8, false},
    {4000, "MessageList", Kind::List, nullptr, 0, 318, 508, 62, true},
};
// Client area in dialog units; at base units of 8 x 16 pixels it is 1016 x 750 pixels.
constexpr int kClientWidthUnits = 508;
constexpr int kClientHeightUnits = 375;

// units × base / perBase pixels, rounded half away from zero: a horizontal
// unit is a quarter of the font's average character width, a vertical unit
// an eighth of its height.
int Pixels(int units, int base, int perBase) { return (units * base + perBase / 2) / perBase; }

// Maps x and width with the horizontal base unit per 4 and y and height with the vertical base
// unit per 8; for example 5 units at a base of 7 give (35 + 2) / 4 = 9 pixels.
QRect PixelPlace(const ExpectedControl& c, DialogBaseUnits u) {
    return QRect(Pixels(c.x, u.x, 4), Pixels(c.y, u.y, 8), Pixels(c.width, u.x, 4), Pixels(c.height, u.y, 8));
}

// Formats a rectangle as "x,y wxh" for failure messages.
QString Show(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Every control lies inside the window, whatever its size; only the focus
// sink lies right of the client area, where it is never seen.
void ExpectControlsInside(const test::WindowHarness& h) {
    for (const ExpectedControl& c : kExpectedControls) {
        // The focus sink is skipped: at x = 820 units it lies far beyond the 508-unit client
        // width.
        if (c.id == 1999) continue;
        // geometry() is relative to the window, so it is compared with rect(), which starts at
        // 0,0.
        const QRect place = h.control(c.id)->geometry();
        QVERIFY2(h.window->rect().contains(place), qPrintable(QStringLiteral("%1 at %2 in a window of %3 x %4")
                                                                  .arg(QString::fromLatin1(c.name), Show(place))
                                                                  .arg(h.window->width())
                                                                  .arg(h.window->height())));
    }
}

}  // namespace

class WindowStartupTest : public QObject {
    Q_OBJECT

private slots:
    void controlsAreCreatedAsListed() {
        test::WindowHarness h;
        // The base units from which every expected place below is derived.
        const DialogBaseUnits units = h.window->BaseUnits();
        // The units come from the window's own (monospaced) font.
        const QFontMetrics metrics(h.window->font());
        // The horizontal unit is the advance of a W; in a monospaced font every character has that
        // width.
        QCOMPARE(units.x, metrics.horizontalAdvance(u'W'));
        QCOMPARE(units.y, metrics.height());
        // The window's first size is the 508 x 375 unit client area mapped with the same rounding.
        QCOMPARE(h.window->size(),
                 QSize(Pixels(kClientWidthUnits, units.x, 4), Pixels(kClientHeightUnits, units.y, 8)));
        for (const ExpectedControl& c : kExpectedControls) {
            // Controls are found by object name, which is the id as a decimal number.
            QWidget* control = h.window->findChild<QWidget*>(QString::number(c.id));
            QVERIFY2(control, c.name);
            // The harness's lookup by id must find the same widget as the lookup by name.
            QCOMPARE(h.control(c.id), control);
            QCOMPARE(control->property("id").toInt(), c.id);
            QCOMPARE(control->property("controlName").toString(), QString::fromLatin1(c.name));
            QRect expected = PixelPlace(c, units);
            // The list's fixed place runs 5 units past the client area
            // (318 + 62 > 375): it is cut at the bottom edge.
            if (c.id == 4000) expected.setBottom(h.window->height() - 1);
            QVERIFY2(control->geometry() == expected,
                     qPrintable(QStringLiteral("%1 at %2, not %3")
                                    .arg(QString::fromLatin1(c.name), Show(control->geometry()), Show(expected))));
            // A control takes focus exactly when the table marks it as a tab stop; the two labels
            // are the ones that must not.
            QCOMPARE(control->focusPolicy() != Qt::NoFocus, c.tabStop);
            // isVisible is true only when the window itself is shown as well, so a control hidden
            // on its own fails here.
            QVERIFY2(control->isVisible(), c.name);
            switch (c.kind) {
                case Kind::LineField: {
                    auto* field = qobject_cast<QLineEdit*>(control);
                    QVERIFY2(field, c.name);
                    QCOMPARE(field->text(), QString::fromLatin1(c.text));
                    break;
                }
                case Kind::MultiLineField: {
                    auto* editor = qobject_cast<SourceEditor*>(control);
                    QVERIFY2(editor, c.name);
                    // The editor's text is read through the harness; the table expects it empty.
                    QCOMPARE(h.text(), QString::fromLatin1(c.text));
                    break;
                }
                case Kind::Button: {
                    auto* button = qobject_cast<QPushButton*>(control);
                    QVERIFY2(button, c.name);
                    QCOMPARE(button->text(), QString::fromLatin1(c.text));
                    break;
                }
                case Kind::LeftAlignedText: {
                    auto* label = qobject_cast<QLabel*>(control);
                    QVERIFY2(label, c.name);
                    QCOMPARE(label->text(), QString::fromLatin1(c.text));
                    // alignment() holds flags, so the left flag is tested by masking rather than
                    // by equality.
                    QVERIFY2(label->alignment() & Qt::AlignLeft, c.name);
                    break;
                }
                case Kind::List:
                    QVERIFY2(qobject_cast<MessageList*>(control), c.name);
                    // The message list starts empty.
                    QCOMPARE(h.window->Messages()->Count(), 0);
                    break;
            }
        }
        // Twelve controls and no other: besides them the window holds only
        // what it adds later (previews) or keeps hidden.
        int withId = 0;
        // Direct children only: the controls have the window as parent, and widgets nested inside
        // them are not counted.
        for (QWidget* w : h.window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->property("id").isValid() && w->isVisible()) ++withId;
        // int() makes std::size's result the same type as the counter for QCOMPARE.
        QCOMPARE(withId, int(std::size(kExpectedControls)));
        ExpectControlsInside(h);
    }

    void tabOrderIsCreationOrder() {
        test::WindowHarness h;
        QList<int> order;
        // The walk starts at the focus sink, the first control created.
        QWidget* w = h.control(kExpectedControls[0].id);
        // At most 40 steps, so a focus chain that never returns to the start still ends.
        for (int i = 0; i < 40 && w; ++i) {
            // Widgets without an id, or that never take focus, are passed over, so only tab-stop
            // controls are recorded.
            if (w->focusPolicy() != Qt::NoFocus && w->property("id").isValid()) order << w->property("id").toInt();
            w = w->nextInFocusChain();
            // Stops once the chain has come round to the sink again, after one full lap.
            if (w == h.control(kExpectedControls[0].id)) break;
        }
        QList<int> expected;
        for (const ExpectedControl& c : kExpectedControls)
            if (c.tabStop) expected << c.id;
        QCOMPARE(order, expected);
        // Controls stack in creation order, the first created on top.
        QList<int> stacking;  // bottom to top
        // children() puts the topmost widget last; prepending each control leaves the topmost
        // first, so matching the creation list means the first created is on top.
        for (QObject* child : h.window->children())
            if (auto* widget = qobject_cast<QWidget*>(child); widget && widget->property("controlName").isValid())
                stacking.prepend(widget->property("id").toInt());
        QList<int> created;
        for (const ExpectedControl& c : kExpectedControls) created << c.id;
        QCOMPARE(stacking, created);
    }

    void windowCaptionIconAndSize() {
        test::WindowHarness h;
        QCOMPARE(h.window->windowTitle(), QStringLiteral("Tessaly-Disassembler/Assembler Version 0.1"));
        const QIcon icon = h.window->windowIcon();
        QVERIFY(!icon.isNull());
        // The icon must give pixmaps at both 32 and 16 pixels, the sizes of a large and a small
        // window icon.
        QCOMPARE(icon.pixmap(32, 32).size(), QSize(32, 32));
        QCOMPARE(icon.pixmap(16, 16).size(), QSize(16, 16));
        // MapDialogRect turns the layout's client area into pixels with the window's own base
        // units.
        const PixelRect client = MapDialogRect(kClientArea, h.window->BaseUnits());
        QCOMPARE(h.window->size(), QSize(client.width, client.height));
        const PixelRect smallest = MapDialogRect(kMinimumClientArea, h.window->BaseUnits());
        // The minimum size is mapped the same way from the smallest client area.
        QCOMPARE(h.window->minimumSize(), QSize(smallest.width, smallest.height));
        const Qt::WindowFlags flags = h.window->windowFlags();
        // Minimise, maximise and a title bar must all be asked for in the window flags.
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowMaximizeButtonHint);
        QVERIFY(flags & Qt::WindowTitleHint);
    }

    void windowFitsTheScreen_data() {
        QTest::addColumn<QRect>("area");
        // Each row is the work area a screen leaves for windows; 728 is 768 less 40 for a task
        // bar.
        QTest::newRow("1024 x 768 with a task bar") << QRect(0, 0, 1024, 728);
        QTest::newRow("1280 x 1024") << QRect(0, 0, 1280, 1024);
        QTest::newRow("1920 x 1080, second screen") << QRect(1920, 0, 1920, 1040);
        // The smallest screen, where the window may end at the smallest font and then be no larger
        // than its client area.
        QTest::newRow("640 x 400: clipped at the smallest font") << QRect(0, 0, 640, 400);
    }

    void windowFitsTheScreen() {
        QFETCH(QRect, area);
        // The harness gets the screen width, from which the font is chosen, and the area the
        // window must fit into.
        test::WindowHarness h(test::WindowOptions{area.width(), area});
        // The position is the frame's; the frame is the one the fit reckons with.
        const QRect frame(h.window->pos(), h.window->size() + QSize(16, 40));
        QVERIFY2(
            area.contains(frame),
            qPrintable(
                QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
        // The largest font that fits is taken: one point more would not fit.
        const PixelRect client = MapDialogRect(kClientArea, h.window->BaseUnits());
        // Above the smallest font the window has its full client area; at the smallest font it may
        // have been cut to fit, so only an upper bound is checked.
        if (h.window->FontPointSize() > kSmallestFontPointSize) {
            QCOMPARE(h.window->size(), QSize(client.width, client.height));
        } else {
            QVERIFY(h.window->size().width() <= client.width && h.window->size().height() <= client.height);
        }
        // The font is never larger than the one the screen width alone would choose.
        QVERIFY(h.window->FontPointSize() <= FontPointSizeForScreenWidth(area.width()));
        ExpectControlsInside(h);
    }

    void resizingGivesTheEditorTheSpace() {
        test::WindowHarness h;
        const QRect editorBefore = h.control(kSourceEditorId)->geometry();
        const QRect listBefore = h.control(kMessageListId)->geometry();
        const QRect buttonBefore = h.control(kQuitButtonId)->geometry();
        const QRect labelBefore = h.control(kColumnLabelId)->geometry();
        // One grow and one shrink; each is undone before the next, so both start from the same
        // layout.
        for (const QSize grow : {QSize(300, 200), QSize(-15, -150)}) {
            h.window->resize(h.window->size() + grow);
            QCoreApplication::processEvents();
            // The editor keeps its top-left corner and takes the whole change in width and height.
            QCOMPARE(h.control(kSourceEditorId)->geometry(), editorBefore.adjusted(0, 0, grow.width(), grow.height()));
            // The list moves down by the height change and widens by the width change, keeping its
            // own height.
            QCOMPARE(h.control(kMessageListId)->geometry(),
                     listBefore.translated(0, grow.height()).adjusted(0, 0, grow.width(), 0));
            // Buttons and labels neither move nor change size.
            QCOMPARE(h.control(kQuitButtonId)->geometry(), buttonBefore);
            QCOMPARE(h.control(kColumnLabelId)->geometry(), labelBefore);
            ExpectControlsInside(h);
            // Undoing the change restores the starting size for the next pass.
            h.window->resize(h.window->size() - grow);
            QCoreApplication::processEvents();
        }
        // Maximised, the editor keeps its margins to the window's edges.
        const int rightMargin = h.window->width() - editorBefore.width();
        // Distance from the list's top edge to the window's bottom edge, which the list keeps when
        // maximised.
        const int listBelow = h.window->height() - listBefore.y();
        h.window->showMaximized();
        QCoreApplication::processEvents();
        QCOMPARE(h.control(kSourceEditorId)->width(), h.window->width() - rightMargin);
        QCOMPARE(h.window->height() - h.control(kMessageListId)->y(), listBelow);
        ExpectControlsInside(h);
        h.window->showNormal();
        // Asks for 1 x 1 pixels, which the minimum size must raise to the minimum itself.
        h.window->resize(1, 1);  // never below the minimum
        QCoreApplication::processEvents();
        QCOMPARE(h.window->size(), h.window->minimumSize());
        ExpectControlsInside(h);
    }

    void editorColoursAndMode() {
        test::WindowHarness h;
        // The starting paper is light yellow, 255, 255, 160, with black text.
        QCOMPARE(h.editor()->paper(), QColor(255, 255, 160));
        QCOMPARE(h.editor()->color(), QColor(Qt::black));
        // The shell's focus field names the editor, and Qt's focus is on it too, as checked below.
        QCOMPARE(h.window->Shell().FocusFieldId, TextFieldId::SourceEditor);
        // The editor starts in overwrite mode, both in the window's editing state and in the caret
        // drawn.
        QCOMPARE(h.window->Editing().CaretWidth, kOverwriteMode);
        QCOMPARE(h.editor()->CaretShape(), kOverwriteMode);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h.editor()));
        // No preview pictures exist before a file is opened.
        QVERIFY(h.window->findChildren<PreviewPicture*>().isEmpty());
    }

    void fontFollowsScreenWidth_data() {
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<int>("points");
        // Among these widths only 1280 gives 12 points; 1279 below it and 1920 above it both give
        // 11.
        QTest::newRow("1280 pixels") << 1280 << 12;
        QTest::newRow("1279 pixels") << 1279 << 11;
        QTest::newRow("1024 pixels") << 1024 << 11;
        QTest::newRow("1920 pixels") << 1920 << 11;
    }

    void fontFollowsScreenWidth() {
        QFETCH(int, screenWidth);
        QFETCH(int, points);
        // A harness given only a screen width.
        test::WindowHarness h(screenWidth);
        QCOMPARE(h.window->FontPointSize(), points);
        QCOMPARE(h.window->font().pointSize(), points);
        QCOMPARE(h.control(kLoadButtonId)->font().pointSize(), points);
        // Lucida Console where it exists, else the system's monospace font.
        const QFontMetrics metrics(h.window->font());
        // Equal advances for a narrow and a wide letter show the chosen font is monospaced,
        // whichever font was found.
        QCOMPARE(metrics.horizontalAdvance(u'i'), metrics.horizontalAdvance(u'W'));
    }

    void messageListSortsByByte() {
        test::WindowHarness h;
        MessageList* list = h.window->Messages();
        // Added out of order; the list must keep them ordered by byte value.
        for (const char* entry : {"Li:000010 b", "Programm erfolgreich compiliert und gespeichert!", "Li:000002 a",
                                  "\xC4nderung", "Li:000002 A"})
            list->Add(entry);
        // The long message lands at index 3: its 'P' is 50h, above the 'L' at 4Ch and below C4h.
        QCOMPARE(list->Count(), 5);
        // 'A' is 41h and 'a' 61h, so the capital sorts first on the same line number.
        QCOMPARE(QString::fromStdString(list->Entry(0)), QStringLiteral("Li:000002 A"));
        QCOMPARE(QString::fromStdString(list->Entry(1)), QStringLiteral("Li:000002 a"));
        // "Li:000002" sorts before "Li:000010" because the first differing byte is '0' against
        // '1'.
        QCOMPARE(QString::fromStdString(list->Entry(2)), QStringLiteral("Li:000010 b"));
        QCOMPARE(list->Entry(4), std::string("\xC4nderung"));  // bytes above 7Fh sort last
        // The model shows the entry's single byte decoded as Latin-1, while Entry keeps the raw
        // byte.
        QCOMPARE(list->model()->index(4, 0).data().toString(), QString::fromLatin1("\xC4nderung"));
        // Clear empties the list completely.
        list->Clear();
        QCOMPARE(list->Count(), 0);
    }
};

// Creates the application and runs every private slot of WindowStartupTest in turn.
QTEST_MAIN(WindowStartupTest)
#include "window_startup_test.moc"
