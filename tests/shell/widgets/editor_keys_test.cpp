// The editor and the search field under real key events: overwrite typing,
// protected line breaks, Insert, Tab, Enter, the line and column display and
// the remembered column.
#include <QTest>

#include "shell/window_layout.h"
#include "window_harness.h"

using namespace tessaly;

// Each slot builds its own WindowHarness, so no editor state, mode or focus carries over from one
// test to the next. Keys reach the widgets as real key events through QTest, so the window's own
// key handling is what is checked, not the editing methods underneath it.
class EditorKeysTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the starting bytes, the caret offset, the keys typed, the bytes expected
    // afterwards and the caret offset afterwards. The texts are bytes with CR LF line breaks.
    void typing_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("caretAfter");
        // Overwrite mode is the starting mode: at offset 2, X and Y replace c and d, and the caret
        // ends at 2 + 2 = 4.
        QTest::newRow("overwrite in the middle")
            << QByteArray("abcdef\r\nxyz") << 2 << "XY" << QByteArray("abXYef\r\nxyz") << 4;
        // Offset 5 is the f. X overwrites it, then Y and Z meet the CR and are inserted before it,
        // so the line break survives and the caret ends at 8.
        QTest::newRow("insert before a line break")
            << QByteArray("abcdef\r\nxyz") << 5 << "XYZ" << QByteArray("abcdeXYZ\r\nxyz") << 8;
        // X overwrites c at offset 2, and Y and Z are appended past the end of the text, so the
        // caret ends at 5.
        QTest::newRow("insert at the end of the text") << QByteArray("abc") << 2 << "XYZ" << QByteArray("abXYZ") << 5;
        // Backspace removes the c before offset 3 and closes the gap, instead of writing a blank,
        // so the caret moves back to 2.
        QTest::newRow("backspace deletes before the caret")
            << QByteArray("abcdef") << 3 << "\b" << QByteArray("abdef") << 2;
        // After the backspace the text is "abdef" with the caret at 2, and X and Y then overwrite
        // d and e.
        QTest::newRow("backspace then typing overwrites")
            << QByteArray("abcdef") << 3 << "\bXY" << QByteArray("abXYf") << 4;
        // Two letters typed as Unicode characters overwrite a and b and are held as one byte each,
        // so the caret ends at 2.
        QTest::newRow("latin-1 letters") << QByteArray("abcdef") << 0 << QString::fromLatin1("\xE9\xDF")
                                         << QByteArray(
                                                "\xE9\xDF"
                                                "cdef")
                                         << 2;
    }

    // The expected bytes are widened as Latin-1 before comparing, because h.text() returns a
    // QString.
    void typing() {
        QFETCH(QByteArray, text);
        QFETCH(int, caret);
        QFETCH(QString, keys);
        QFETCH(QByteArray, expected);
        QFETCH(int, caretAfter);
        test::WindowHarness h;
        h.setText(text);
        h.placeCaret(caret);
        // The rows use "\b" in the key string to send Backspace.
        test::TypeText(h.editor(), keys);
        QCOMPARE(h.text(), QString::fromLatin1(expected));
        QCOMPARE(h.caret(), caretAfter);
    }

    // Characters that have no byte in the editor's code page are dropped. One that has a byte is
    // stored as that single byte.
    void charactersOutsideTheCodePageAreRefused() {
        test::WindowHarness h;
        h.setText("abc");
        h.placeCaret(0);
        // Neither character has a byte in the code page, so the text stays "abc".
        test::TypeText(h.editor(), QStringLiteral("\u0100\u4E00"));
        QCOMPARE(h.text(), QStringLiteral("abc"));
        test::TypeText(h.editor(), QStringLiteral("\u20AC"));  // € is the code page's byte 80h
        // The raw bytes of SourceText are compared here, so the stored 80h byte itself is checked.
        // The € overwrote the a at offset 0.
        QCOMPARE(QByteArray(h.editor()->SourceText().data(), qsizetype(h.editor()->SourceText().size())),
                 QByteArray("\x80"
                            "bc"));
    }

    // SelectRange(1, 3) leaves the text selected. Typing does not replace the selection: X lands
    // at offset 3 and overwrites d, like any other overwrite.
    void overwriteWithSelectionKeepsTheSelectedText() {
        test::WindowHarness h;
        h.setText("abcdef");
        h.editor()->SelectRange(1, 3);
        QTest::keyClicks(h.editor(), QStringLiteral("X"));
        QCOMPARE(h.text(), QStringLiteral("abcXef"));
    }

    // Five Ctrl and Ctrl+Shift shortcuts are sent while "ab" is selected. The text must come out
    // byte for byte the same, so none of them may edit it.
    void lineAndCaseCommandsAreOff() {
        test::WindowHarness h;
        h.setText("abc\r\ndef");
        h.editor()->SelectRange(0, 2);
        using Shortcut = std::pair<Qt::Key, Qt::KeyboardModifiers>;
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        // Each pair is split into its key and its modifiers by a structured binding over the
        // initializer list.
        for (const auto& [key, mods] :
             {Shortcut{Qt::Key_L, ctrl}, Shortcut{Qt::Key_L, ctrlShift}, Shortcut{Qt::Key_D, ctrl},
              Shortcut{Qt::Key_T, ctrl}, Shortcut{Qt::Key_U, ctrlShift}})
            QTest::keyClick(h.editor(), key, mods);
        QCOMPARE(h.text(), QStringLiteral("abc\r\ndef"));
    }

    // At offset 2 in "abcdef", Shift+Enter writes CR LF in place of the c. At offset 2 in
    // "ab\r\ncd" it inserts a second line break instead of overwriting the first one.
    void shiftEnterReplacesTheNextCharacter() {
        test::WindowHarness h;
        h.setText("abcdef");
        h.placeCaret(2);
        QTest::keyClick(h.editor(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(h.text(), QStringLiteral("ab\r\ndef"));
        // Before a line break it inserts.
        h.setText("ab\r\ncd");
        h.placeCaret(2);
        QTest::keyClick(h.editor(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(h.text(), QStringLiteral("ab\r\n\r\ncd"));
    }

    // Insert flips the mode stored in the window's editing state and the editor's caret shape
    // together. The checks on both sides show that they stay in step.
    void insertTogglesTheMode() {
        test::WindowHarness h;
        h.setText("abcdef");
        h.placeCaret(2);
        QTest::keyClick(h.editor(), Qt::Key_Insert);
        QCOMPARE(h.window->Editing().CaretWidth, kInsertMode);
        QCOMPARE(h.editor()->CaretShape(), kInsertMode);
        QTest::keyClicks(h.editor(), QStringLiteral("XY"));
        // In insert mode, XY pushes "cdef" to the right and leaves the caret at 4.
        QCOMPARE(h.text(), QStringLiteral("abXYcdef"));
        QTest::keyClick(h.editor(), Qt::Key_Insert);
        QCOMPARE(h.window->Editing().CaretWidth, kOverwriteMode);
        QCOMPARE(h.editor()->CaretShape(), kOverwriteMode);
        // Back in overwrite mode, Z at offset 4 replaces the c.
        QTest::keyClicks(h.editor(), QStringLiteral("Z"));
        QCOMPARE(h.text(), QStringLiteral("abXYZdef"));
    }

    // At offset 3, Tab inserts eight blanks and leaves the caret at 3 + 8 = 11. The focus does not
    // move to the next control.
    void tabInsertsEightBlanksAndSwitchesToInsert() {
        test::WindowHarness h;
        h.setText("abcdef");
        h.placeCaret(3);
        QTest::keyClick(h.editor(), Qt::Key_Tab);
        QCOMPARE(h.text(), QStringLiteral("abc        def"));
        QCOMPARE(h.caret(), 11);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h.editor()));
        // Tab switches the editing state to insert mode and keeps the previous overwrite mode in
        // SavedCaretWidth, so it can be restored later.
        QCOMPARE(h.window->Editing().CaretWidth, kInsertMode);
        QCOMPARE(h.window->Editing().SavedCaretWidth, kOverwriteMode);
        // The caret keeps its shape until the next refresh.
        QCOMPARE(h.editor()->CaretShape(), kOverwriteMode);
        // X is inserted at 11 instead of overwriting d, which shows that insert mode is already in
        // force even though the caret shape has not changed.
        QTest::keyClicks(h.editor(), QStringLiteral("X"));
        QCOMPARE(h.text(), QStringLiteral("abc        Xdef"));
    }

    // After a Tab, keys handled inside the editor keep insert mode. Only a key delivered to the
    // window widget itself brings back the saved mode.
    void keyAtTheWindowItselfRestoresTheModeBeforeTab() {
        test::WindowHarness h;
        h.setText("abcdef");
        QTest::keyClick(h.editor(), Qt::Key_Tab);
        QCOMPARE(h.window->Editing().CaretWidth, kInsertMode);
        QTest::keyClick(h.editor(), Qt::Key_Right);  // a key at a control changes nothing
        QCOMPARE(h.window->Editing().CaretWidth, kInsertMode);
        // clearFocus lets the next key event go to the window instead of the editor.
        h.editor()->clearFocus();
        QTest::keyClick(h.window.get(), Qt::Key_Right);
        QCOMPARE(h.window->Editing().CaretWidth, kOverwriteMode);
    }

    // Plain Tab inserts blanks, so focus moves only with Shift+Backtab and Ctrl+Tab.
    void shiftTabMovesTheFocusBackToTheEditor() {
        test::WindowHarness h;
        h.setText("abc");
        // Backwards from the editor lies the focus sink, which hands the focus back.
        QTest::keyClick(h.editor(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h.editor()));
        QCOMPARE(h.text(), QStringLiteral("abc"));
        // Ctrl+Tab moves forward from the editor to the load button.
        QTest::keyClick(h.editor(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), h.control(kLoadButtonId));
    }

    // Shell().FocusFieldId records the text field that was used last. Moving focus to the message
    // list leaves that record unchanged, and the focus sink forwards the focus to the recorded
    // field.
    void focusSinkPassesTheFocusToTheFieldUsedLast() {
        test::WindowHarness h;
        QTest::mouseClick(h.window->Search(), Qt::LeftButton);
        h.control(kMessageListId)->setFocus();
        QCOMPARE(h.window->Shell().FocusFieldId, TextFieldId::SearchField);
        // Forwards from the list the focus wraps round to the sink.
        QTest::keyClick(h.control(kMessageListId), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h.window->Search()));
        h.control(kFocusSinkId)->setFocus();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h.window->Search()));
        // Clicking the editor's viewport makes the editor the last field used, so the sink now
        // hands the focus to the editor instead of the search field.
        QTest::mouseClick(h.editor()->viewport(), Qt::LeftButton);
        h.control(kFocusSinkId)->setFocus();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h.editor()));
    }

    // Enter at offset 3, before a CR LF, inserts a line break and sets the one-shot insert mode.
    void enterInsertsTheNextCharacterThenOverwrites() {
        test::WindowHarness h;
        h.setText("abc\r\ndef");
        h.placeCaret(3);
        QTest::keyClick(h.editor(), Qt::Key_Return);
        QCOMPARE(h.text(), QStringLiteral("abc\r\n\r\ndef"));
        QCOMPARE(h.window->Editing().CaretWidth, kInsertOnceMode);
        // Down moves the caret to offset 7, the d of "def". X is inserted there, which uses up the
        // one-shot mode, and Y then overwrites the d: "def" becomes "XYef".
        QTest::keyClick(h.editor(), Qt::Key_Down);
        QTest::keyClicks(h.editor(), QStringLiteral("XY"));
        QCOMPARE(h.text(), QStringLiteral("abc\r\n\r\nXYef"));
        QCOMPARE(h.window->Editing().CaretWidth, kOverwriteMode);
    }

    // The labels count lines and columns from 1 and pad them to eight digits.
    void linesAndColumnsAreShown() {
        test::WindowHarness h;
        h.setText("abc\r\ndefgh\r\n");
        h.placeCaret(0);
        QTest::keyClick(h.editor(), Qt::Key_Down);
        QCOMPARE(h.lineLabel(), QStringLiteral("Lin: 00000002"));
        QCOMPARE(h.columnLabel(), QStringLiteral("Col: 00000001"));
        // End on "defgh" puts the caret after five characters, which is column 6.
        QTest::keyClick(h.editor(), Qt::Key_End);
        QCOMPARE(h.columnLabel(), QStringLiteral("Col: 00000006"));
        // At the end of the line, i and j are inserted before the CR, so the column becomes 8.
        QTest::keyClicks(h.editor(), QStringLiteral("ij"));
        QCOMPARE(h.columnLabel(), QStringLiteral("Col: 00000008"));
        QTest::keyClick(h.editor(), Qt::Key_Down);
        // The trailing CR LF opens an empty third line, and Down can reach it.
        QCOMPARE(h.lineLabel(), QStringLiteral("Lin: 00000003"));
    }

    // The line offsets are 0, 22, 24, 38 and 40: a 20-character line plus CR LF is 22 bytes, and
    // each empty line adds 2 more.
    void rememberedColumnAfterEmptyLines() {
        test::WindowHarness h;
        // Lines: 20 characters, empty, 12 characters, empty, 20 characters.
        h.setText("aaaaaaaaaaaaaaaaaaaa\r\n\r\nbbbbbbbbbbbb\r\n\r\ncccccccccccccccccccc");
        h.placeCaret(0);
        // Eleven Right presses from offset 0 reach offset 11, which is column 12. This sets the
        // remembered column.
        for (int i = 0; i < 11; ++i) QTest::keyClick(h.editor(), Qt::Key_Right);
        QCOMPARE(h.columnLabel(), QStringLiteral("Col: 00000012"));
        QTest::keyClick(h.editor(), Qt::Key_Down);
        QCOMPARE(h.columnLabel(), QStringLiteral("Col: 00000001"));
        // Offset 24 is the first b.
        QTest::keyClick(h.editor(), Qt::Key_Down);  // exactly 12 characters: stays in column 1
        QCOMPARE(h.lineLabel(), QStringLiteral("Lin: 00000003"));
        QCOMPARE(h.caret(), 24);
        QTest::keyClick(h.editor(), Qt::Key_Down);
        // On the 20-character fifth line the remembered column returns: offset 40 + 11 = 51,
        // column 12.
        QTest::keyClick(h.editor(), Qt::Key_Down);  // 20 characters: back to column 12
        QCOMPARE(h.lineLabel(), QStringLiteral("Lin: 00000005"));
        QCOMPARE(h.caret(), 40 + 11);
        QCOMPARE(h.columnLabel(), QStringLiteral("Col: 00000012"));
    }

    // The search field shares the editor's rules: overwrite typing, Tab inserting blanks, the
    // Insert toggle, and the line and column display.
    void searchFieldFollowsTheSameRules() {
        test::WindowHarness h;
        h.setText("line one\r\nline two");
        SearchField* field = h.window->Search();
        QTest::mouseClick(field, Qt::LeftButton);
        QCOMPARE(h.window->Shell().FocusFieldId, TextFieldId::SearchField);
        QTest::keyClicks(field, QStringLiteral("abcd"));
        QTest::keyClick(field, Qt::Key_Home);
        // Home followed by XY overwrites a and b, so the caret stays at offset 2, which is column
        // 3.
        QTest::keyClicks(field, QStringLiteral("XY"));
        QCOMPARE(field->text(), QStringLiteral("XYcd"));
        QCOMPARE(h.lineLabel(), QStringLiteral("Lin: 00000001"));
        QCOMPARE(h.columnLabel(), QStringLiteral("Col: 00000003"));
        QTest::keyClick(field, Qt::Key_Tab);
        // Tab inserts eight blanks at offset 2 and keeps the focus in the field.
        QCOMPARE(field->text(), QStringLiteral("XY        cd"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
        // Tab switched the field to insert mode, so Insert now toggles it back to overwrite.
        QTest::keyClick(field, Qt::Key_Insert);
        QCOMPARE(field->CaretShape(), kOverwriteMode);
    }
};

QTEST_MAIN(EditorKeysTest)
#include "editor_keys_test.moc"
