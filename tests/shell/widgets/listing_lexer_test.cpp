// The listing's colours in the real window: every line by the assembler's
// reading of it, plain black on request, only the lines in view styled in a
// long listing, and lines with letters above 7Fh styled at their characters,
// not at the bytes the editor holds them in. The lexer speaks to the editor
// component in its own byte positions, so this test reads the styles there.
#include <QTest>

#include "editor/line_style.h"
#include "editor/source_map.h"
#include "rkp/listing.h"
#include "shell/widgets/listing_lexer.h"
#include "support/game_fixtures.h"
#include "window_harness.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

using Sci = QsciScintillaBase;

void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

int StyleAtByte(SourceEditor* editor, long bytePosition) {
    return static_cast<int>(editor->SendScintilla(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(bytePosition)));
}

int StyledAtByte(SourceEditor* editor, long bytePosition) {
    editor->SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
    return StyleAtByte(editor, bytePosition);
}

}  // namespace

class ListingLexerTest : public QObject {
    Q_OBJECT

private slots:
    void codeLinesAreColouredAndPlainBlackIsAChoice() {
        WindowHarness h;
        const std::string text = test::BranchingListing();
        const std::vector<std::string_view> lines = SplitLines(text);
        h.setText(QByteArray::fromStdString(text));
        Settle();
        const auto add = static_cast<std::size_t>(
            std::find_if(lines.begin(), lines.end(), [](std::string_view l) { return l.find("ADD ") != l.npos; }) -
            lines.begin());
        const long mnemonic = static_cast<long>(lines[add].data() - text.data() + lines[add].find("ADD"));
        QCOMPARE(StyledAtByte(h.editor(), mnemonic), static_cast<int>(LineStyle::Mnemonic));
        ListingLexer* lexer = h.window->Lexer();
        QCOMPARE(lexer->color(static_cast<int>(LineStyle::Mnemonic)), ListingStyleColor(LineStyle::Mnemonic));

        lexer->SetPlainBlack(true);
        for (int style = 0; style < kLineStyleCount; ++style) QCOMPARE(lexer->color(style), QColor(Qt::black));
        // The paper and the text colour stay the listing's own.
        QCOMPARE(h.editor()->paper(), QColor(255, 255, 160));
        QCOMPARE(h.editor()->color(), QColor(Qt::black));
        QCOMPARE(lexer->paper(static_cast<int>(LineStyle::Mnemonic)), QColor(255, 255, 160));
        lexer->SetPlainBlack(false);
        QCOMPARE(lexer->color(static_cast<int>(LineStyle::Register)), ListingStyleColor(LineStyle::Register));
    }

    void aLongListingIsColouredWhereverTheViewGoes() {
        WindowHarness h;
        const std::string line = "00000162 = 0000A2] =0001]        ADD     r0,r0                  &H8000   ";
        std::string text;
        for (int i = 0; i < 3000; ++i) text += line + "\r\n";
        h.setText(QByteArray::fromStdString(text));
        const auto lineLength = static_cast<long>(line.size() + 2);
        const auto mnemonic = static_cast<long>(line.find("ADD"));
        struct Row {
            long line;
        };
        // The end first, then back up to the middle: both styled, the lines between never asked for.
        for (const Row row : {Row{2990}, Row{1500}, Row{40}}) {
            h.editor()->SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(row.line));
            h.editor()->viewport()->repaint();
            Settle();
            QCOMPARE(StyleAtByte(h.editor(), row.line * lineLength + mnemonic), static_cast<int>(LineStyle::Mnemonic));
        }
    }

    void lettersAboveAsciiShiftTheStylesByTheirBytes() {
        WindowHarness h;
        // Four letters of two UTF-8 bytes each in the label: the mnemonic's
        // eighth character is the editor's twelfth byte.
        h.setText("L:\xFF\x9A\x9C\x9E  ADD     r0,r1\r\n");
        Settle();
        QCOMPARE(StyledAtByte(h.editor(), 0), static_cast<int>(LineStyle::LabelDefinition));
        QCOMPARE(StyledAtByte(h.editor(), 9), static_cast<int>(LineStyle::LabelDefinition));
        QCOMPARE(StyledAtByte(h.editor(), 12), static_cast<int>(LineStyle::Mnemonic));
        QCOMPARE(StyledAtByte(h.editor(), 14), static_cast<int>(LineStyle::Mnemonic));
        QCOMPARE(StyledAtByte(h.editor(), 20), static_cast<int>(LineStyle::Register));
    }
};

QTEST_MAIN(ListingLexerTest)
#include "listing_lexer_test.moc"
