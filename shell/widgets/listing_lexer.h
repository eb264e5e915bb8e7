// ListingLexer: colours the listing by the assembler's own reading of each
// line. Lines are independent of each other, so only the lines in view are
// ever styled; a jump to the end of a large listing styles one screen, not
// everything above it.
#pragma once

#include <Qsci/qscilexercustom.h>

#include <vector>

#include "editor/line_style.h"
#include "editor/paper_colours.h"

namespace tessaly {

class ListingLexer : public QsciLexerCustom {
    Q_OBJECT

public:
    explicit ListingLexer(QObject* parent = nullptr);

    const char* language() const override { return "Listing"; }
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QColor defaultPaper(int style) const override;
    QFont defaultFont(int style) const override;
    void styleText(int start, int end) override;

    // Every style in the paper's plain text colour (black on the yellow
    // paper), as the listing looked before colours.
    void SetPlainBlack(bool plain);
    bool PlainBlack() const { return plain_; }
    void SetPaper(PaperKind paper);
    PaperKind Paper() const { return paper_; }
    void SetWindowFont(const QFont& font);

private:
    bool plain_ = false;
    PaperKind paper_ = PaperKind::Yellow;
    QFont font_;
    std::vector<StyledSpan> spans_;
};

// The colour of a style on a paper.
QColor ListingStyleColor(LineStyle style, PaperKind paper = PaperKind::Yellow);

}  // namespace tessaly
