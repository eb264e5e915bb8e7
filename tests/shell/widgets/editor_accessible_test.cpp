// The editor as assistive tools see it (AT-SPI through Qt's accessibility):
// the caret set through the text interface lands on the character asked for,
// counted in characters, and is brought into view as the editor's own keys
// bring it.
#include <QAccessible>
#include <QTest>

#include "window_harness.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// Lines "line 0001 ..." with letters above 7Fh in every tenth, which the
// editor holds in two bytes each.
QByteArray NumberedLines(int count) {
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        text += QByteArray("line ") + QByteArray::number(i).rightJustified(4, '0');
        text += i % 10 == 0 ? QByteArray(" L:\xFF\x9A\x9C\x9E") : QByteArray(" plain");
        if (i + 1 < count) text += "\r\n";
    }
    return text;
}

// Where line `line` starts, in characters.
int LineStartOf(const QByteArray& text, int line) {
    int at = 0;
    for (int i = 0; i < line; ++i) at = static_cast<int>(text.indexOf("\r\n", at)) + 2;
    return at;
}

QAccessibleTextInterface* EditorText(WindowHarness& h) {
    QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(h.editor());
    return editor ? editor->textInterface() : nullptr;
}

}  // namespace

class EditorAccessibleTest : public QObject {
    Q_OBJECT

private slots:
    void settingTheCaretBringsItsLineIntoView_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("column");
        QTest::newRow("far below") << 0 << 2500 << 3;
        QTest::newRow("far above") << 2900 << 40 << 0;
        QTest::newRow("behind letters above 7Fh") << 0 << 1800 << 16;
        QTest::newRow("the last line's end") << 0 << 2999 << 15;
    }
    void settingTheCaretBringsItsLineIntoView() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, column);
        WindowHarness h;
        const QByteArray text = NumberedLines(3000);
        h.setText(text);
        h.editor()->ShowLine(static_cast<std::size_t>(from));
        QCoreApplication::processEvents();
        QVERIFY(!h.editor()->LineInView(static_cast<std::size_t>(to)));

        QAccessibleTextInterface* accessible = EditorText(h);
        QVERIFY(accessible);
        const int offset = LineStartOf(text, to) + column;
        accessible->setCursorPosition(offset);
        QCoreApplication::processEvents();
        QCOMPARE(accessible->cursorPosition(), offset);
        QCOMPARE(h.editor()->CaretLine(), static_cast<std::size_t>(to));
        QVERIFY(h.editor()->LineInView(static_cast<std::size_t>(to)));
        int start = 0, end = 0;
        QCOMPARE(accessible->textAtOffset(offset, QAccessible::LineBoundary, &start, &end).left(9),
                 QStringLiteral("line %1").arg(to, 4, 10, QChar(u'0')));
        QCOMPARE(start, LineStartOf(text, to));
    }
};

QTEST_MAIN(EditorAccessibleTest)
#include "editor_accessible_test.moc"
