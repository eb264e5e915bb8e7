// Start-up: the controls with their ids, texts, order and places, the window's
// caption, icon, size and font, the editor's colours and the sorted list.
#include <QPushButton>
#include <QTest>

#include "shell/window_layout.h"
#include "window_harness.h"

using namespace tessaly;

class WindowStartupTest : public QObject {
    Q_OBJECT

private slots:
    void controlsFollowTheTable() {
        test::WindowHarness h;
        const DialogBaseUnits units = h.window->BaseUnits();
        QVERIFY(units.x > 0 && units.y > 0);
        for (const ControlRow& row : ControlTable()) {
            QWidget* control = h.window->findChild<QWidget*>(QString::number(row.id));
            QVERIFY2(control, qPrintable(QString::number(row.id)));
            QCOMPARE(control->property("id").toInt(), row.id);
            QCOMPARE(control->property("controlName").toString(), QString::fromLatin1(row.name));
            const PixelRect r = MapDialogRect(row.rect, units);
            QCOMPARE(control->geometry(), QRect(r.x, r.y, r.width, r.height));
            QCOMPARE(control->focusPolicy() != Qt::NoFocus, row.tabStop);
            if (auto* button = qobject_cast<QPushButton*>(control))
                QCOMPARE(button->text(), QString::fromLatin1(row.text));
            if (auto* label = qobject_cast<QLabel*>(control)) QCOMPARE(label->text(), QString::fromLatin1(row.text));
        }
        QCOMPARE(qobject_cast<QLineEdit*>(h.control(kFocusSinkId))->text(), QStringLiteral(" "));
        QCOMPARE(h.window->Search()->text(), QString());
        QCOMPARE(h.text(), QString());
        QCOMPARE(h.lineLabel(), QStringLiteral("Lin: 00000001"));
        QCOMPARE(h.columnLabel(), QStringLiteral("Col: 00000001"));
        QCOMPARE(h.control(kLoadButtonId)->property("controlName").toString(), QStringLiteral("LoadButton"));
    }

    void tabOrderIsCreationOrder() {
        test::WindowHarness h;
        QList<int> order;
        QWidget* w = h.control(kFocusSinkId);
        for (int i = 0; i < 20 && w; ++i) {
            if (w->focusPolicy() != Qt::NoFocus && w->property("id").isValid()) order << w->property("id").toInt();
            w = w->nextInFocusChain();
            if (w == h.control(kFocusSinkId)) break;
        }
        const QList<int> expected{kFocusSinkId,    kSourceEditorId,  kLoadButtonId,  kSaveButtonId,
                                  kSearchButtonId, kCompileButtonId, kSearchFieldId, kCommandListButtonId,
                                  kQuitButtonId,   kMessageListId};
        QCOMPARE(order, expected);
    }

    void windowCaptionIconAndSize() {
        test::WindowHarness h;
        QCOMPARE(h.window->windowTitle(), QStringLiteral("Tessaly-Disassembler/Assembler Version 0.1"));
        const QIcon icon = h.window->windowIcon();
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.pixmap(32, 32).size(), QSize(32, 32));
        QCOMPARE(icon.pixmap(16, 16).size(), QSize(16, 16));
        const PixelRect client = MapDialogRect(kClientArea, h.window->BaseUnits());
        QCOMPARE(h.window->size(), QSize(client.width, client.height));
        const PixelRect smallest = MapDialogRect(kMinimumClientArea, h.window->BaseUnits());
        QCOMPARE(h.window->minimumSize(), QSize(smallest.width, smallest.height));
        const Qt::WindowFlags flags = h.window->windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowMaximizeButtonHint);
        QVERIFY(flags & Qt::WindowTitleHint);
    }

    void windowFitsTheScreen_data() {
        QTest::addColumn<QRect>("area");
        QTest::newRow("1024 x 768 with a task bar") << QRect(0, 0, 1024, 728);
        QTest::newRow("1280 x 1024") << QRect(0, 0, 1280, 1024);
        QTest::newRow("1920 x 1080, second screen") << QRect(1920, 0, 1920, 1040);
        QTest::newRow("640 x 400: clipped at the smallest font") << QRect(0, 0, 640, 400);
    }

    void windowFitsTheScreen() {
        QFETCH(QRect, area);
        test::WindowHarness h(test::WindowOptions{area.width(), area});
        // The position is the frame's; the frame is the one the fit reckons with.
        const QRect frame(h.window->pos(), h.window->size() + QSize(16, 40));
        QVERIFY2(
            area.contains(frame),
            qPrintable(
                QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
        // The largest font that fits is taken: one point more would not fit.
        const PixelRect client = MapDialogRect(kClientArea, h.window->BaseUnits());
        if (h.window->FontPointSize() > kSmallestFontPointSize) {
            QCOMPARE(h.window->size(), QSize(client.width, client.height));
        } else {
            QVERIFY(h.window->size().width() <= client.width && h.window->size().height() <= client.height);
        }
        QVERIFY(h.window->FontPointSize() <= FontPointSizeForScreenWidth(area.width()));
        // Every control but the editor and the message list lies inside the window.
        for (const ControlRow& row : ControlTable()) {
            if (row.id == kFocusSinkId || row.id == kSourceEditorId || row.id == kMessageListId) continue;
            QVERIFY2(h.window->rect().contains(h.control(row.id)->geometry()) || h.window->FontPointSize() == 6,
                     row.name.data());
        }
    }

    void resizingGivesTheEditorTheSpace() {
        test::WindowHarness h;
        const QRect editorBefore = h.control(kSourceEditorId)->geometry();
        const QRect listBefore = h.control(kMessageListId)->geometry();
        const QRect buttonBefore = h.control(kQuitButtonId)->geometry();
        const QRect labelBefore = h.control(kColumnLabelId)->geometry();
        for (const QSize grow : {QSize(300, 200), QSize(-15, -150)}) {
            h.window->resize(h.window->size() + grow);
            QCoreApplication::processEvents();
            QCOMPARE(h.control(kSourceEditorId)->geometry(), editorBefore.adjusted(0, 0, grow.width(), grow.height()));
            QCOMPARE(h.control(kMessageListId)->geometry(),
                     listBefore.translated(0, grow.height()).adjusted(0, 0, grow.width(), 0));
            QCOMPARE(h.control(kQuitButtonId)->geometry(), buttonBefore);
            QCOMPARE(h.control(kColumnLabelId)->geometry(), labelBefore);
            h.window->resize(h.window->size() - grow);
            QCoreApplication::processEvents();
        }
        // Maximised, the editor keeps its margins to the window's edges.
        const int rightMargin = h.window->width() - editorBefore.width();
        const int listBelow = h.window->height() - listBefore.y();
        h.window->showMaximized();
        QCoreApplication::processEvents();
        QCOMPARE(h.control(kSourceEditorId)->width(), h.window->width() - rightMargin);
        QCOMPARE(h.window->height() - h.control(kMessageListId)->y(), listBelow);
        h.window->resize(1, 1);  // never below the minimum
        QCOMPARE(h.window->size(), h.window->minimumSize());
    }

    void editorColoursAndMode() {
        test::WindowHarness h;
        QCOMPARE(h.editor()->paper(), QColor(255, 255, 160));
        QCOMPARE(h.editor()->color(), QColor(Qt::black));
        QCOMPARE(h.window->Shell().FocusFieldId, TextFieldId::SourceEditor);
        QCOMPARE(h.window->Editing().CaretWidth, kOverwriteMode);
        QCOMPARE(h.editor()->CaretShape(), kOverwriteMode);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h.editor()));
        QVERIFY(h.window->findChildren<PreviewPicture*>().isEmpty());
    }

    void fontFollowsScreenWidth_data() {
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<int>("points");
        QTest::newRow("1280 pixels") << 1280 << 12;
        QTest::newRow("1279 pixels") << 1279 << 11;
        QTest::newRow("1024 pixels") << 1024 << 11;
        QTest::newRow("1920 pixels") << 1920 << 11;
    }

    void fontFollowsScreenWidth() {
        QFETCH(int, screenWidth);
        QFETCH(int, points);
        test::WindowHarness h(screenWidth);
        QCOMPARE(h.window->FontPointSize(), points);
        QCOMPARE(h.window->font().pointSize(), points);
        QCOMPARE(h.control(kLoadButtonId)->font().pointSize(), points);
        // Lucida Console where it exists, else the system's monospace font.
        const QFontMetrics metrics(h.window->font());
        QCOMPARE(metrics.horizontalAdvance(u'i'), metrics.horizontalAdvance(u'W'));
    }

    void messageListSortsByByte() {
        test::WindowHarness h;
        MessageList* list = h.window->Messages();
        for (const char* entry : {"Li:000010 b", "Programm erfolgreich compiliert und gespeichert!", "Li:000002 a",
                                  "\xC4nderung", "Li:000002 A"})
            list->Add(entry);
        QCOMPARE(list->Count(), 5);
        QCOMPARE(QString::fromStdString(list->Entry(0)), QStringLiteral("Li:000002 A"));
        QCOMPARE(QString::fromStdString(list->Entry(1)), QStringLiteral("Li:000002 a"));
        QCOMPARE(QString::fromStdString(list->Entry(2)), QStringLiteral("Li:000010 b"));
        QCOMPARE(list->Entry(4), std::string("\xC4nderung"));  // bytes above 7Fh sort last
        QCOMPARE(list->model()->index(4, 0).data().toString(), QString::fromLatin1("\xC4nderung"));
        list->Clear();
        QCOMPARE(list->Count(), 0);
    }
};

QTEST_MAIN(WindowStartupTest)
#include "window_startup_test.moc"
