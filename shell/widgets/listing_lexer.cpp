/*
 * Styles the listing in the editor component one line at a time. styleText turns the requested
 * byte range into lines, asks the classifier for each line's spans and hands them to the editor as
 * consecutive stylings from the line's start. The colour, paper and font getters answer the editor
 * from three values: the paper kind, the plain flag and the window font. SetPaper and
 * SetWindowFont push their values into the lexer's style settings, and SetPlainBlack recolours
 * every style. Because colours depend on the paper, SetPaper re-applies the plain flag after
 * storing the new paper.
 */
#include "shell/widgets/listing_lexer.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArray>
#include <algorithm>

#include "shell/widgets/code_page_text.h"

namespace tessaly {

namespace {

// More lines than a screen holds: a request this long came from a jump, and
// only the lines in view are styled.
constexpr long kMostLinesAtOnce = 300;

}  // namespace

// The style's enumerator value indexes the paper's colour table directly.
QColor ListingStyleColor(LineStyle style, PaperKind paper) {
    const Rgb c = ColoursOf(paper).styles[static_cast<std::size_t>(style)];
    return QColor(c.r, c.g, c.b);
}

ListingLexer::ListingLexer(QObject* parent) : QsciLexerCustom(parent) {}

QString ListingLexer::description(int style) const {
    // Style numbers outside the lexer's range get an empty description.
    if (style < 0 || style >= kLineStyleCount) return {};
    return QString::fromLatin1(LineStyleName(static_cast<LineStyle>(style)));
}

QColor ListingLexer::defaultColor(int style) const {
    // In plain mode, and for any style number out of range, a style takes the paper's text colour
    // instead of its own.
    if (plain_ || style < 0 || style >= kLineStyleCount) {
        const Rgb c = ColoursOf(paper_).text;
        return QColor(c.r, c.g, c.b);
    }
    return ListingStyleColor(static_cast<LineStyle>(style), paper_);
}

QColor ListingLexer::defaultPaper(int) const {
    const Rgb c = ColoursOf(paper_).paper;
    return QColor(c.r, c.g, c.b);
}

QFont ListingLexer::defaultFont(int) const { return font_; }

void ListingLexer::SetWindowFont(const QFont& font) {
    font_ = font;
    setDefaultFont(font);
    setFont(font, -1);
}

void ListingLexer::SetPlainBlack(bool plain) {
    plain_ = plain;
    for (int style = 0; style < kLineStyleCount; ++style) setColor(defaultColor(style), style);
}

void ListingLexer::SetPaper(PaperKind paper) {
    paper_ = paper;
    // The paper is the same for every style, so style 0's colour stands for all, and -1 applies it
    // to every style.
    setPaper(defaultPaper(0), -1);
    setDefaultPaper(defaultPaper(0));
    // Style colours depend on the paper, so they are recomputed with the current plain flag.
    SetPlainBlack(plain_);
}

void ListingLexer::styleText(int start, int end) {
    QsciScintilla* ed = editor();
    if (!ed || end <= start) return;
    long firstLine = ed->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
    const long lastLine = ed->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end));
    bool skipped = false;
    if (lastLine - firstLine > kMostLinesAtOnce) {
        const long firstVisible = ed->SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE);
        const long from = std::max(firstLine, std::min(firstVisible, lastLine - kMostLinesAtOnce));
        skipped = from > firstLine;
        firstLine = from;
    }
    QByteArray line;
    for (long l = firstLine; l <= lastLine; ++l) {
        const long from = ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(l));
        const long to = ed->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(l));
        // The styled run reaches the next line's start so the line-break bytes get a style too; a
        // negative answer means there is no next line, and the run ends at the last character.
        const long next = ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(l + 1));
        const long lineEnd = next < 0 ? to : next;
        // One byte more than the text, for the terminating zero the text-range request writes;
        // chop removes it afterwards.
        line.resize(to - from + 1);
        ed->SendScintilla(QsciScintilla::SCI_GETTEXTRANGE, static_cast<unsigned long>(from), to, line.data());
        line.chop(1);
        startStyling(static_cast<int>(from));
        const std::string_view utf8(line.constData(), static_cast<std::size_t>(line.size()));
        // A line of pure ASCII has one byte per character, so the classifier's span lengths go to
        // the editor unchanged.
        const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; });
        if (ascii) {
            ClassifyLine(utf8, spans_);
            for (const StyledSpan& span : spans_)
                setStyling(static_cast<int>(span.length), static_cast<int>(span.style));
        } else {
            // The classifier counts the characters of the single-byte text, the
            // editor the bytes of its UTF-8.
            ClassifyLine(Utf8ToCodePage(utf8), spans_);
            // Each character is a lead byte plus any following continuation bytes (10xxxxxx). A
            // one-character span over the two-byte UTF-8 "é" therefore styles 2 bytes.
            std::size_t at = 0;
            for (const StyledSpan& span : spans_) {
                std::size_t bytes = 0;
                for (std::size_t c = 0; c < span.length && at < utf8.size(); ++c) {
                    std::size_t width = 1;
                    while (at + width < utf8.size() && (static_cast<unsigned char>(utf8[at + width]) & 0xC0) == 0x80)
                        ++width;
                    at += width;
                    bytes += width;
                }
                setStyling(static_cast<int>(bytes), static_cast<int>(span.style));
            }
            // Bytes that the spans do not reach get the default style, so the whole line is
            // styled.
            if (at < utf8.size()) setStyling(static_cast<int>(utf8.size() - at), static_cast<int>(LineStyle::Default));
        }
        // The line-break bytes between the line's end and the next line's start take the default
        // style.
        if (lineEnd > to) setStyling(static_cast<int>(lineEnd - to), static_cast<int>(LineStyle::Default));
    }
    // Lines above the view stay unstyled until they come into view: the
    // editor asks again from here.
    if (skipped) ed->SendScintilla(QsciScintilla::SCI_STARTSTYLING, static_cast<unsigned long>(start), 0L);
}

}  // namespace tessaly
