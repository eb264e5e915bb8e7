// The window as the program opens it on a real X screen without a window
// manager (run by on_x_screen.sh at several screen sizes): the platform's
// own fonts, screen and available area decide its size, and every control
// must lie inside it.
#include <QScreen>
#include <QTest>

#include "shell/widgets/main_window.h"
#include "shell/widgets/platform.h"
#include "shell/window_layout.h"

using namespace tessaly;

namespace {

QString Show(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Only the focus sink lies outside, right of the client area, where it is never seen.
void ExpectControlsInside(const MainWindow& window) {
    for (const ControlRow& row : ControlTable()) {
        if (row.id == kFocusSinkId) continue;
        const QWidget* control = window.Control(row.id);
        QVERIFY2(control && control->isVisible(), row.name.data());
        QVERIFY2(window.rect().contains(control->geometry()),
                 qPrintable(QStringLiteral("%1 at %2 in a window of %3 x %4")
                                .arg(QString::fromLatin1(row.name.data(), qsizetype(row.name.size())),
                                     Show(control->geometry()))
                                .arg(window.width())
                                .arg(window.height())));
    }
}

}  // namespace

class WindowOnScreenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"),
                 qPrintable(QStringLiteral("runs on a real X screen, not on ") + QGuiApplication::platformName()));
    }

    void everyControlLiesInsideTheWindow() {
        MainWindow window(DesktopPlatform());
        window.show();
        window.Start();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QScreen* screen = window.screen();
        QVERIFY(screen);
        qInfo("screen %dx%d, font %d points, window %s", screen->geometry().width(), screen->geometry().height(),
              window.FontPointSize(), qPrintable(Show(window.frameGeometry())));
        QVERIFY2(screen->geometry().contains(window.frameGeometry()), qPrintable(Show(window.frameGeometry())));
        ExpectControlsInside(window);

        // Larger and at the smallest the window allows.
        for (const QSize size : {window.size() + QSize(120, 90), window.minimumSize()}) {
            window.resize(size);
            QTRY_COMPARE(window.size(), size);
            ExpectControlsInside(window);
        }
    }
};

QTEST_MAIN(WindowOnScreenTest)
#include "window_on_screen_test.moc"
