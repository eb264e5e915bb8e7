/*
 * Adds an assembly-listing assist to a SourceEditor: a SourceMap of the text that edits keep up to
 * date, squiggles for faulty lines and undefined labels, markers for compile errors taken from the
 * message list, hover help, navigation with a jump history, an instruction chart with completion,
 * and a region list. Edit notifications only widen one pending batch of line bounds; Flush applies
 * the batch once, after control returns to the event loop, by splicing re-read lines into map_ or
 * by marking it stale. Every reader of the map goes through EnsureMap or Map, which flush first
 * and rebuild when needed, so the map they see matches the text. Two single-shot timers, restarted
 * by every flush, mark undefined labels and refresh the regions only after the user pauses. The
 * go-to bar and the side panel are children of the window, and PlaceBeside positions them whenever
 * layoutChanged is emitted.
 */
#include "shell/widgets/editor_assist.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QShortcut>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "editor/hover_facts.h"
#include "editor/instruction_chart.h"
#include "editor/line_style.h"
#include "shell/widgets/code_page_text.h"
#include "shell/widgets/listing_lexer.h"
#include "shell/widgets/message_list.h"
#include "shell/widgets/source_editor.h"
#include "shell/message_rows.h"

namespace tessaly {

namespace {

// Past this many changed lines at once (a new text, a large paste) the map is
// built afresh.
constexpr long kMostLinesPatched = 20000;
// These are pause lengths in milliseconds: how long editing must stop before undefined labels are
// marked again, before the region list is rebuilt, and how long the mouse must rest before help
// shows.
constexpr int kUndefinedPauseMs = 400;
constexpr int kRegionPauseMs = 600;
constexpr int kDwellMs = 500;
// The id tells the completion list apart from any other user list in the userListActivated
// handler.
constexpr int kCompletionListId = 1;

using Sci = QsciScintillaBase;

// Counts only '\n' bytes, using memchr. Null text or a length of zero or less counts 0. OnModified
// uses the count for the number of lines an insert adds.
long CountNewlines(const char* text, int length) {
    if (!text || length <= 0) return 0;
    long count = 0;
    const char* at = text;
    const char* end = text + length;
    while ((at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at))))) {
        ++count;
        ++at;
    }
    return count;
}

// Gives zero-padded upper-case hex; for example, 0x1a0 at width 4 gives "01A0", and HexOffset then
// gives "0x0001A0".
QString HexDigits(std::uint64_t value, int width) {
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}
QString HexOffset(std::uint64_t value) { return QStringLiteral("0x") + HexDigits(value, 6); }

}  // namespace

// The chart's rows: indexes into the sorted list of legal texts.
class ChartModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // The list is flat, so any valid parent has no child rows.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    // Only the display and tooltip roles give data. The display text is the entry's instruction
    // field followed by "&H" and its word as four hex digits.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
        const ChartEntry entry = ChartEntryAt(rows_[static_cast<std::size_t>(index.row())]);
        if (role == Qt::ToolTipRole) return QString::fromStdString(WordFacts(entry.word));
        return QString::fromLatin1(InstructionFieldText(entry.text)) + QStringLiteral("&H") + HexDigits(entry.word, 4);
    }
    // A full model reset lets views drop every index they held into the old rows.
    void SetRows(std::vector<int> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    // Maps a view row back to the index that ChartEntryAt takes.
    int EntryAt(int row) const { return rows_[static_cast<std::size_t>(row)]; }

private:
    std::vector<int> rows_;
};

// The editor is set up in this order: lexer, indicators and the error margin, then the signal
// connections, then the go-to bar and the side panel, and last the first map. The undefined-label
// timer is started so the first marking waits for the pause.
EditorAssist::EditorAssist(QWidget* window, SourceEditor* editor, MessageList* messages)
    : QObject(window), window_(window), editor_(editor), messages_(messages), lexer_(new ListingLexer(this)) {
    lexer_->SetWindowFont(window->font());
    lexer_->setPaper(QColor(255, 255, 160), -1);
    editor_->setLexer(lexer_);
    SetColours(true);

    // Squiggles: the line's own fault, a label nobody defines, a compile error.
    editor_->setIndicatorForegroundColor(QColor(220, 0, 0), kLiveErrorIndicator);
    editor_->setIndicatorForegroundColor(QColor(230, 110, 0), kUndefinedIndicator);
    editor_->setIndicatorForegroundColor(QColor(220, 0, 0), kCompileErrorIndicator);
    // All three indicators are drawn as squiggles; only their colours differ.
    for (const int indicator : {kLiveErrorIndicator, kUndefinedIndicator, kCompileErrorIndicator})
        editor_->SendScintilla(Sci::SCI_INDICSETSTYLE, static_cast<unsigned long>(indicator),
                               static_cast<long>(Sci::INDIC_SQUIGGLE));
    editor_->markerDefine(QsciScintilla::Circle, kErrorMarker);
    editor_->setMarkerBackgroundColor(QColor(220, 0, 0), kErrorMarker);
    editor_->setMarkerForegroundColor(QColor(120, 0, 0), kErrorMarker);
    editor_->setMarginType(kMarkerMargin, QsciScintilla::SymbolMargin);
    // The marker margin shows the error marker alone.
    editor_->setMarginMarkerMask(kMarkerMargin, 1 << kErrorMarker);
    // A width of zero keeps the margin hidden until ShowCompileErrors marks a line.
    editor_->setMarginWidth(kMarkerMargin, 0);
    editor_->SendScintilla(Sci::SCI_SETMOUSEDWELLTIME, static_cast<unsigned long>(kDwellMs));
    // Limits the completion list to twelve rows.
    editor_->SendScintilla(Sci::SCI_AUTOCSETMAXHEIGHT, 12UL);

    // SCN_MODIFIED is overloaded, so the cast picks the ten-argument signal; only position, type,
    // text and length are passed on.
    connect(editor_,
            static_cast<void (QsciScintillaBase::*)(int, int, const char*, int, int, int, int, int, int, int)>(
                &QsciScintillaBase::SCN_MODIFIED),
            this, [this](int position, int type, const char* text, int length, int, int, int, int, int, int) {
                OnModified(position, type, text, length);
            });
    connect(editor_, &QsciScintillaBase::SCN_DWELLSTART, this, [this](int position, int x, int y) {
        // Nothing over an open menu or list.
        if (position < 0 || QApplication::activePopupWidget() || editor_->isListActive()) return;
        // The tip is placed 12 pixels below the pointer.
        ShowHelp(position, editor_->viewport()->mapToGlobal(QPoint(x, y + 12)));
    });
    connect(editor_, &QsciScintillaBase::SCN_DWELLEND, this, [](int, int, int) { QToolTip::hideText(); });
    connect(editor_, &QsciScintilla::userListActivated, this, [this](int id, const QString& text) {
        if (id != kCompletionListId) return;
        // A choice that does not fit the code page is written as an empty field. The caret then
        // lands just past the chosen text.
        const std::string chosen = ToCodePage(text).value_or(std::string());
        const std::size_t line = CaretLine();
        ReplaceLine(line, WithInstructionField(LineText(line), chosen),
                    static_cast<long>(kInstructionFieldStart + chosen.size()));
    });
    // Keeps the region list's selection on the region that holds the caret.
    connect(editor_, &QsciScintilla::cursorPositionChanged, this, [this] { FollowCaretRegion(); });
    editor_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(editor_, &QWidget::customContextMenuRequested, this, &EditorAssist::ContextMenu);

    // Both timers are single-shot and Flush restarts them, so they fire only after a pause of
    // their full interval.
    undefinedTimer_ = new QTimer(this);
    undefinedTimer_->setSingleShot(true);
    undefinedTimer_->setInterval(kUndefinedPauseMs);
    connect(undefinedTimer_, &QTimer::timeout, this, &EditorAssist::MarkUndefinedNow);
    regionTimer_ = new QTimer(this);
    regionTimer_->setSingleShot(true);
    regionTimer_->setInterval(kRegionPauseMs);
    connect(regionTimer_, &QTimer::timeout, this, [this] {
        // The regions are refreshed only while shown; regionsStale_ stays set otherwise, and
        // ToggleRegions refreshes them when they are shown again.
        if (regionBox_->isVisible()) RefreshRegions();
    });

    // The go-to field lies over the editor's top right corner while it is wanted.
    goToBar_ = new QWidget(window_);
    goToBar_->setAutoFillBackground(true);
    auto* goToLayout = new QVBoxLayout(goToBar_);
    goToLayout->setContentsMargins(4, 2, 4, 2);
    goToLayout->setSpacing(2);
    auto* goToRow = new QHBoxLayout;
    goToRow->addWidget(new QLabel(QStringLiteral("Go to:"), goToBar_));
    goToField_ = new QLineEdit(goToBar_);
    goToField_->setObjectName(QStringLiteral("goToField"));
    goToField_->setPlaceholderText(QStringLiteral("12345  =01A0  L:01A0  0x0001A0"));
    goToField_->setToolTip(QString::fromLatin1(kGoToHelp));
    goToRow->addWidget(goToField_, 1);
    goToLayout->addLayout(goToRow);
    goToMessage_ = new QLabel(goToBar_);
    goToMessage_->setStyleSheet(QStringLiteral("color: rgb(180, 0, 0);"));
    goToMessage_->setWordWrap(true);
    goToMessage_->hide();
    goToLayout->addWidget(goToMessage_);
    goToBar_->hide();
    // The filter hides the bar when focus leaves it and handles Escape there.
    goToField_->installEventFilter(this);
    connect(goToField_, &QLineEdit::returnPressed, this, [this] { GoTo(goToField_->text()); });

    // The panel holds the chart above the regions, stretched 3 to 2, and is shown while either of
    // them is.
    panel_ = new QWidget(window_);
    panel_->setObjectName(QStringLiteral("sidePanel"));
    auto* panelLayout = new QVBoxLayout(panel_);
    panelLayout->setContentsMargins(4, 0, 0, 0);

    chartBox_ = new QWidget(panel_);
    auto* chartLayout = new QVBoxLayout(chartBox_);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->addWidget(new QLabel(QStringLiteral("Instructions (Ctrl+I)"), chartBox_));
    chartFilter_ = new QLineEdit(chartBox_);
    chartFilter_->setObjectName(QStringLiteral("chartFilter"));
    chartFilter_->setPlaceholderText(QStringLiteral("words or a hex word"));
    chartFilter_->setClearButtonEnabled(true);
    chartLayout->addWidget(chartFilter_);
    chartList_ = new QListView(chartBox_);
    chartList_->setObjectName(QStringLiteral("chartList"));
    // Rows stay empty until the chart is first shown; ToggleChart then fills them with an empty
    // filter.
    chartModel_ = new ChartModel(chartList_);
    chartList_->setModel(chartModel_);
    chartList_->setUniformItemSizes(true);
    chartList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    chartList_->setFont(window_->font());
    chartLayout->addWidget(chartList_, 1);
    // Enter and Down in the filter, Enter in the list and Enter in the region list are handled in
    // eventFilter.
    chartFilter_->installEventFilter(this);
    chartList_->installEventFilter(this);
    connect(chartFilter_, &QLineEdit::textChanged, this, &EditorAssist::FilterChart);
    connect(chartList_, &QListView::doubleClicked, this,
            [this](const QModelIndex& index) { WriteInstruction(chartModel_->EntryAt(index.row())); });
    panelLayout->addWidget(chartBox_, 3);

    regionBox_ = new QWidget(panel_);
    auto* regionLayout = new QVBoxLayout(regionBox_);
    regionLayout->setContentsMargins(0, 0, 0, 0);
    regionLayout->addWidget(new QLabel(QStringLiteral("Regions (Ctrl+R)"), regionBox_));
    regionList_ = new QListWidget(regionBox_);
    regionList_->setObjectName(QStringLiteral("regionList"));
    regionList_->setFont(window_->font());
    regionLayout->addWidget(regionList_, 1);
    regionList_->installEventFilter(this);
    connect(regionList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = regionList_->row(item);
        // The bound check guards a click on a row that regions_ no longer has; the jump is
        // recorded for Back.
        if (row >= 0 && static_cast<std::size_t>(row) < regions_.size())
            JumpTo(regions_[static_cast<std::size_t>(row)].firstLine, true);
    });
    panelLayout->addWidget(regionBox_, 2);
    chartBox_->hide();
    regionBox_->hide();
    panel_->hide();

    // Builds the first map from the text the editor holds now, so mapValid_ starts true.
    RebuildMap();
    undefinedTimer_->start();
}

// ---- Keeping the map --------------------------------------------------------

void EditorAssist::OnModified(int position, int type, const char* text, int length) {
    // Only the "before" notifications are handled, so positions and line numbers refer to the text
    // before the change, which the old-line bounds need.
    const bool insert = type & Sci::SC_MOD_BEFOREINSERT;
    const bool remove = type & Sci::SC_MOD_BEFOREDELETE;
    if (!insert && !remove) return;
    // The whole text goes (a new file, the command list): so do the marks of its compile.
    if (remove && position == 0 && length == editor_->SendScintilla(Sci::SCI_GETLENGTH)) textReplaced_ = true;
    const long first = editor_->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    // For a removal, last is the line that holds the end of the deleted range, still in the old
    // text. An insert touches only its first line.
    const long last =
        remove ? editor_->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position + length))
               : first;
    // The first change of a batch notes the old line count and posts Flush with a zero delay.
    // Every notification of one action, such as a paste or an undo group, is then applied once
    // after control returns to the event loop.
    if (!pending_) {
        pending_ = true;
        oldCount_ = map_.lines.size();
        pendFirst_ = first;
        pendLastOld_ = last;
        pendShift_ = 0;
        QTimer::singleShot(0, this, &EditorAssist::Flush);
    }
    // In the lines as they were before the batch: bounds wide enough whatever
    // came before.
    pendFirst_ = std::min(pendFirst_, std::max(0L, first - std::max(0L, pendShift_)));
    pendLastOld_ = std::max(pendLastOld_, last + std::max(0L, -pendShift_));
    // An insert adds its newline count to the net shift; a removal takes away the lines it
    // spanned.
    pendShift_ += insert ? CountNewlines(text, length) : -(last - first);
}

void EditorAssist::RebuildMap() {
    // Sets regionsStale_ because regions are listed from the map.
    map_ = BuildSourceMap(editor_->SourceText());
    mapValid_ = true;
    regionsStale_ = true;
}

std::string EditorAssist::LineText(std::size_t line) const {
    // Returns the line's bytes without its line end, and empty for a line past the text.
    const long from = editor_->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long to = editor_->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    if (from < 0 || to < from) return {};
    // SCI_GETTEXTRANGE writes a terminating NUL, hence the extra byte that pop_back then drops.
    std::string utf8(static_cast<std::size_t>(to - from) + 1, '\0');
    editor_->SendScintilla(Sci::SCI_GETTEXTRANGE, static_cast<unsigned long>(from), to, utf8.data());
    utf8.pop_back();
    // ASCII bytes are the same in UTF-8 and the code page, so a plain line needs no conversion.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; })) return utf8;
    return Utf8ToCodePage(utf8);
}

void EditorAssist::Flush() {
    // Returns at once when nothing is pending, so EnsureMap and ShowCompileErrors can call it at
    // any time.
    if (!pending_) return;
    pending_ = false;
    if (textReplaced_) {
        textReplaced_ = false;
        ClearCompileMarks();
    }
    const auto newCount = static_cast<std::size_t>(editor_->SendScintilla(Sci::SCI_GETLINECOUNT));
    // delta is the net line change of the whole batch, taken from the line counts now and at its
    // start.
    const long delta = static_cast<long>(newCount) - static_cast<long>(oldCount_);
    // The bounds are clamped into the old text, and oldLast is never before oldFirst.
    const long oldFirst = std::clamp(pendFirst_, 0L, std::max(0L, static_cast<long>(oldCount_) - 1));
    const long oldLast = std::clamp(pendLastOld_, oldFirst, std::max(0L, static_cast<long>(oldCount_) - 1));
    const long newLast = std::min(oldLast + delta, static_cast<long>(newCount) - 1);
    const bool large = newLast - oldFirst > kMostLinesPatched || oldLast - oldFirst > kMostLinesPatched;
    // The map is marked stale instead of patched when it is stale already, when the change is
    // large, when the old text had no lines, or when the bounds form no span.
    if (!mapValid_ || large || oldCount_ == 0 || newLast < oldFirst - 1) {
        // A new text or a large change: the map is built afresh once the user
        // pauses or something asks for it, not within the key or the opening.
        mapValid_ = false;
    } else {
        std::vector<std::string> texts;
        for (long line = oldFirst; line <= newLast; ++line) texts.push_back(LineText(static_cast<std::size_t>(line)));
        const std::vector<std::string_view> views(texts.begin(), texts.end());
        ReplaceLines(map_, static_cast<std::size_t>(oldFirst), static_cast<std::size_t>(oldLast - oldFirst + 1), views);
        // Lone line breaks split the editor's lines where the map does not: then
        // only a new map agrees.
        if (map_.lines.size() != newCount) mapValid_ = false;
    }
    // A new small text is checked whole; in a large one the lines are checked as
    // they are edited and "Compile RKP" marks the rest.
    if (large && newCount <= static_cast<std::size_t>(kMostLinesPatched)) CheckLines(0, newCount - 1);
    else if (!large && newLast >= oldFirst)
        CheckLines(static_cast<std::size_t>(oldFirst), static_cast<std::size_t>(newLast));
    // Each flush pushes both pause timers forward, so the undefined-label and region work waits
    // until typing stops.
    regionsStale_ = true;
    undefinedTimer_->start();
    regionTimer_->start();
}

void EditorAssist::EnsureMap() {
    // The flush must come first, because it can mark the map stale.
    Flush();
    if (!mapValid_) RebuildMap();
}

const SourceMap& EditorAssist::Map() {
    // The reference is current only until the next edit is flushed or the map is rebuilt.
    EnsureMap();
    return map_;
}

void EditorAssist::CheckLines(std::size_t first, std::size_t last) {
    // Each checked line's old squiggle is cleared first, so a fixed line loses its mark.
    editor_->SendScintilla(Sci::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(kLiveErrorIndicator));
    for (std::size_t line = first; line <= last; ++line) {
        const long from = editor_->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const long to = editor_->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
        // A line past the text ends the loop.
        if (from < 0) break;
        editor_->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(from), to - from);
        const std::string text = LineText(line);
        const std::optional<LineProblem> problem = CheckLine(text);
        if (!problem || to <= from) continue;
        // Character positions of the line; the same bytes while the line is ASCII.
        const long start = std::min(to, from + static_cast<long>(problem->start));
        // The squiggle is at least one character long and ends at the line end. For example, a
        // fault at 30 of length 10 on a 35-character line is cut to 5 characters.
        const long length = std::clamp(static_cast<long>(problem->length), 1L, std::max(1L, to - start));
        editor_->SendScintilla(Sci::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(start), length);
    }
}

// Clears the whole undefined-label indicator, then marks only the branch-reference spans of lines
// whose reference names an undefined label. With no undefined names, the text is left unmarked.
void EditorAssist::MarkUndefinedNow() {
    EnsureMap();
    const std::vector<std::string> names = UndefinedLabels(map_);
    const long length = editor_->SendScintilla(Sci::SCI_GETLENGTH);
    editor_->SendScintilla(Sci::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(kUndefinedIndicator));
    editor_->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0UL, length);
    if (names.empty()) return;
    std::vector<StyledSpan> spans;
    for (std::size_t line = 0; line < map_.lines.size(); ++line) {
        if (map_.lines[line].reference == 0 || !RefersToUndefinedLabel(map_, line)) continue;
        const long from = editor_->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const std::string text = LineText(line);
        // ClassifyLine refills spans for each line; span offsets are added to the line's start
        // position.
        ClassifyLine(text, spans);
        for (const StyledSpan& span : spans)
            if (span.style == LineStyle::BranchReference)
                editor_->SendScintilla(Sci::SCI_INDICATORFILLRANGE,
                                       static_cast<unsigned long>(from + static_cast<long>(span.start)),
                                       static_cast<long>(span.length));
    }
}

// ---- Compile errors ---------------------------------------------------------

void EditorAssist::ClearCompileMarks() {
    // Removes every error marker, the compile squiggles and the stored marks, and hides the margin
    // again.
    editor_->SendScintilla(Sci::SCI_MARKERDELETEALL, static_cast<unsigned long>(kErrorMarker));
    const long length = editor_->SendScintilla(Sci::SCI_GETLENGTH);
    editor_->SendScintilla(Sci::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(kCompileErrorIndicator));
    editor_->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0UL, length);
    compileMarks_.clear();
    editor_->setMarginWidth(kMarkerMargin, 0);
}

void EditorAssist::ShowCompileErrors() {
    // Flushing first makes the line count and positions refer to the current text.
    Flush();
    ClearCompileMarks();
    const long lines = editor_->SendScintilla(Sci::SCI_GETLINECOUNT);
    for (int row = 0; row < messages_->Count(); ++row) {
        const std::uint64_t number = messages_->LineNumber(row);
        // Message line numbers count from one; 0, or a number past the text, gets no mark.
        if (number == 0 || number > static_cast<std::uint64_t>(lines)) continue;
        const auto line = static_cast<unsigned long>(number - 1);
        const int handle =
            static_cast<int>(editor_->SendScintilla(Sci::SCI_MARKERADD, line, static_cast<long>(kErrorMarker)));
        // The marker handle is kept with the message's number and entry, because Scintilla moves
        // markers as lines are edited and NextError finds the message row again through the
        // handle's current line.
        compileMarks_.push_back({handle, number, messages_->Entry(row)});
        const long from = editor_->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
        const long to = editor_->SendScintilla(Sci::SCI_GETLINEENDPOSITION, line);
        const std::optional<LineProblem> problem = CheckLine(LineText(line));
        long start = from, span = to - from;
        // The squiggle covers the fault that CheckLine finds, or else the whole line; an empty
        // line with no fault gets a marker but no squiggle.
        if (problem) {
            start = std::min(to, from + static_cast<long>(problem->start));
            span = std::max(1L, std::min(static_cast<long>(problem->length), to - start));
        }
        if (span > 0) editor_->SendScintilla(Sci::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(start), span);
    }
    // The margin is 14 pixels wide while any line is marked, and zero otherwise.
    editor_->setMarginWidth(kMarkerMargin, compileMarks_.empty() ? 0 : 14);
}

void EditorAssist::NextError(bool forward) {
    if (compileMarks_.empty()) {
        Notice(QStringLiteral("No compile errors marked"));
        return;
    }
    const long lines = editor_->SendScintilla(Sci::SCI_GETLINECOUNT);
    const long current = static_cast<long>(CaretLine());
    const unsigned long mask = 1UL << kErrorMarker;
    // The search starts on the line after the caret, or before it when going back, so the caret's
    // own marker is passed over.
    long line = forward ? editor_->SendScintilla(Sci::SCI_MARKERNEXT, static_cast<unsigned long>(current + 1),
                                                 static_cast<long>(mask))
                        : editor_->SendScintilla(Sci::SCI_MARKERPREVIOUS, static_cast<unsigned long>(current - 1),
                                                 static_cast<long>(mask));
    // With no marker on that side, the search wraps around from the other end of the text.
    if (line < 0) {  // round the end
        line = forward ? editor_->SendScintilla(Sci::SCI_MARKERNEXT, 0UL, static_cast<long>(mask))
                       : editor_->SendScintilla(Sci::SCI_MARKERPREVIOUS, static_cast<unsigned long>(lines - 1),
                                                static_cast<long>(mask));
    }
    if (line < 0) return;
    JumpTo(static_cast<std::size_t>(line), true);
    // Selects the first message row whose number and entry match the mark on the reached line.
    for (const CompileMark& mark : compileMarks_) {
        if (editor_->SendScintilla(Sci::SCI_MARKERLINEFROMHANDLE, static_cast<unsigned long>(mark.handle)) != line)
            continue;
        for (int row = 0; row < messages_->Count(); ++row) {
            if (messages_->LineNumber(row) != mark.lineNumber || messages_->Entry(row) != mark.entry) continue;
            messages_->SelectRow(row);
            return;
        }
    }
}

// ---- Help -------------------------------------------------------------------

QString EditorAssist::ToolTipAt(std::size_t line, long bytePosition) {
    EnsureMap();
    // Tests whether the given indicator is set at the position; a negative position tests as
    // unset.
    auto on = [&](int indicator) {
        return bytePosition >= 0 && (editor_->SendScintilla(Sci::SCI_INDICATORVALUEAT,
                                                            static_cast<unsigned long>(indicator), bytePosition) != 0);
    };
    // The fault is told where its squiggle is, or when help is asked for by key.
    const bool withProblem = bytePosition < 0 || on(kLiveErrorIndicator) || on(kCompileErrorIndicator);
    // The help is built in code-page text and trimmed; an empty result means no tip.
    return FromCodePage(HelpText(editor_->SourceText(), map_, line, LineText(line), withProblem)).trimmed();
}

void EditorAssist::ShowHelp(long bytePosition, const QPoint& global) {
    const auto line = static_cast<std::size_t>(
        editor_->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(bytePosition)));
    const QString tip = ToolTipAt(line, bytePosition);
    // An empty tip also hides any tip that is still showing.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(global, tip, editor_);
}

void EditorAssist::ShowHelpAtCaret() {
    const long at = editor_->SendScintilla(Sci::SCI_GETCURRENTPOS);
    const QRect caret = editor_->CharacterRect(editor_->CaretPosition());
    // The tip is placed 4 pixels below the caret's character cell.
    ShowHelp(at, caret.bottomLeft() + QPoint(0, 4));
}

void EditorAssist::Notice(const QString& text) {
    // The notice text is kept in lastNotice_ and also shown as a tip under the caret.
    lastNotice_ = text;
    const QRect caret = editor_->CharacterRect(editor_->CaretPosition());
    QToolTip::showText(caret.bottomLeft() + QPoint(0, 4), text, editor_);
}

// ---- Colours ----------------------------------------------------------------

void EditorAssist::SetColours(bool on) { lexer_->SetPlainBlack(!on); }

bool EditorAssist::Colours() const { return !lexer_->PlainBlack(); }

void EditorAssist::ContextMenu(const QPoint& at) {
    // Hides any tip so that it does not cover the menu.
    QToolTip::hideText();
    QMenu* menu = editor_->createStandardContextMenu();
    menu->addSeparator();
    QAction* plain = menu->addAction(QStringLiteral("Plain black text"));
    plain->setCheckable(true);
    plain->setChecked(!Colours());
    connect(plain, &QAction::toggled, this, [this](bool checked) { SetColours(!checked); });
    menu->addAction(QStringLiteral("Instruction help\tF1"), this, &EditorAssist::ShowHelpAtCaret);
    menu->addAction(QStringLiteral("Follow branch\tF2"), this, &EditorAssist::FollowBranch);
    menu->addAction(QStringLiteral("Who branches here\tCtrl+Shift+U"), this, &EditorAssist::ListReferences);
    menu->addAction(QStringLiteral("Go to\u2026\tCtrl+G"), this, &EditorAssist::ShowGoTo);
    menu->addAction(QStringLiteral("Instruction chart\tCtrl+I"), this, &EditorAssist::ToggleChart);
    menu->addAction(QStringLiteral("Regions\tCtrl+R"), this, &EditorAssist::ToggleRegions);
    // The extendContextMenu hook lets the owner add its own actions before the menu is shown.
    if (extendContextMenu) extendContextMenu(menu);
    // A new menu is built on each request, and WA_DeleteOnClose frees it once it closes. The key
    // text after each tab is only a label; AddAssistShortcuts binds the keys.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(editor_->mapToGlobal(at));
}

// ---- Navigation -------------------------------------------------------------

std::size_t EditorAssist::CaretLine() const {
    return static_cast<std::size_t>(editor_->SendScintilla(
        Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(editor_->SendScintilla(Sci::SCI_GETCURRENTPOS))));
}

// Records the caret line in the jump history without moving the caret.
void EditorAssist::NoteJumpFrom() { RecordJump(history_, CaretLine()); }

void EditorAssist::JumpTo(std::size_t line, bool record) {
    // The jump is recorded before the caret moves, so that Back returns here; Back and Forward
    // pass false so that walking the history adds no entries.
    if (record) RecordJump(history_, CaretLine());
    const long lines = editor_->SendScintilla(Sci::SCI_GETLINECOUNT);
    // A line past the text is clamped to the last line.
    line = std::min(line, static_cast<std::size_t>(std::max(0L, lines - 1)));
    const long at = editor_->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    editor_->setFocus(Qt::OtherFocusReason);
    editor_->SendScintilla(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(at));
    // Makes up and down keep the new column.
    editor_->SendScintilla(Sci::SCI_CHOOSECARETX);
    // The target line a third down the view, with the lines leading to it above.
    const long onScreen = editor_->SendScintilla(Sci::SCI_LINESONSCREEN);
    editor_->SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE,
                           static_cast<unsigned long>(std::max(0L, static_cast<long>(line) - onScreen / 3)));
    editor_->SendScintilla(Sci::SCI_SCROLLCARET);
}

void EditorAssist::ShowGoTo() {
    goToMessage_->clear();
    goToMessage_->hide();
    // Emitted before showing, so that the owner places the bar with its message hidden.
    emit layoutChanged();
    goToBar_->show();
    goToBar_->raise();
    goToField_->setFocus(Qt::ShortcutFocusReason);
    goToField_->selectAll();
}

bool EditorAssist::GoTo(const QString& query) {
    // A query that does not fit the code page is parsed as empty text.
    const GoToResult result = ParseGoTo(ToCodePage(query).value_or(std::string()), Map());
    if (!result.line) {
        goToMessage_->setText(FromCodePage(result.message));
        goToMessage_->show();
        lastNotice_ = goToMessage_->text();
        // The bar stays open and grows to show the message, hence the layout signal.
        emit layoutChanged();
        return false;
    }
    goToBar_->hide();
    JumpTo(*result.line, true);
    return true;
}

void EditorAssist::FollowBranch() {
    const std::size_t line = CaretLine();
    // Map() flushes first, so map_ is current when the notice reads it.
    const std::optional<std::size_t> target = tessaly::FollowBranch(Map(), line);
    if (!target) {
        Notice(map_.lines.size() > line && map_.lines[line].reference
                   ? QStringLiteral("LB:%1 leads to no line")
                         .arg(QString::fromStdString(LabelKeyName(map_.lines[line].reference)))
                   : QStringLiteral("No branch on this line"));
        return;
    }
    JumpTo(*target, true);
}

void EditorAssist::Back() {
    if (const std::optional<std::size_t> to = GoBack(history_, CaretLine())) JumpTo(*to, false);
}

void EditorAssist::Forward() {
    if (const std::optional<std::size_t> to = GoForward(history_, CaretLine())) JumpTo(*to, false);
}

void EditorAssist::ListReferences() {
    const std::size_t line = CaretLine();
    const LabelKey label = LabelOfLine(Map(), line);
    if (label == 0) {
        Notice(QStringLiteral("This line defines no label"));
        return;
    }
    // The message list is replaced with one row per branch; the notice counts them, with "es" for
    // any count but one.
    const std::vector<std::size_t> branches = BranchesTo(map_, line);
    messages_->SetRows(ReferenceRows(editor_->SourceText(), branches));
    Notice(QStringLiteral("L:%1: reached by %2 branch%3")
               .arg(QString::fromStdString(LabelKeyName(label)))
               .arg(branches.size())
               .arg(branches.size() == 1 ? QString() : QStringLiteral("es")));
}

// ---- Keys of the assist's own fields ----------------------------------------

bool EditorAssist::OwnsKey(QWidget* widget, const QKeyEvent* key) const {
    // Keys typed in the assist's own fields always belong to them.
    if (widget == goToField_ || widget == chartFilter_ || widget == chartList_ || widget == regionList_) return true;
    if (widget == editor_ && editor_->isListActive()) {
        switch (key->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Tab:
            case Qt::Key_Escape: return true;
            // While the completion list is open, navigation keys go to it; any other key closes
            // the list and is passed on.
            default: editor_->cancelList(); return false;
        }
    }
    return false;
}

bool EditorAssist::eventFilter(QObject* watched, QEvent* event) {
    // The go-to field is a passing question: it goes when the user turns elsewhere.
    if (watched == goToField_ && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // The bar stays open when focus goes to a popup or to another window.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) goToBar_->hide();
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Escape in any filtered widget returns to the editor, and in the go-to field it also hides
    // the bar.
    if (key->key() == Qt::Key_Escape) {
        if (watched == goToField_) goToBar_->hide();
        editor_->setFocus(Qt::OtherFocusReason);
        return true;
    }
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == chartList_ && enter && chartList_->currentIndex().isValid()) {
        WriteInstruction(chartModel_->EntryAt(chartList_->currentIndex().row()));
        return true;
    }
    if (watched == chartFilter_ && (enter || key->key() == Qt::Key_Down)) {
        // From the filter to the list, or straight to the one entry left.
        if (enter && chartModel_->rowCount() == 1) {
            WriteInstruction(chartModel_->EntryAt(0));
        } else if (chartModel_->rowCount() > 0) {
            chartList_->setFocus(Qt::OtherFocusReason);
            if (!chartList_->currentIndex().isValid()) chartList_->setCurrentIndex(chartModel_->index(0));
        }
        return true;
    }
    if (watched == regionList_ && enter && regionList_->currentItem()) {
        // Emitting itemClicked reuses the click handler's jump for Enter.
        emit regionList_->itemClicked(regionList_->currentItem());
        return true;
    }
    return false;
}

// ---- Chart and completion ---------------------------------------------------

void EditorAssist::FilterChart() {
    const std::string query = ToCodePage(chartFilter_->text()).value_or(std::string());
    // tessaly::FilterChart is the free function that picks the rows. The first row becomes
    // current, so Enter or Down in the filter lands on it.
    chartModel_->SetRows(tessaly::FilterChart(query));
    if (chartModel_->rowCount() > 0) chartList_->setCurrentIndex(chartModel_->index(0));
}

void EditorAssist::ToggleChart() {
    // Shows the chart when it or the whole panel is hidden, and hides it otherwise.
    const bool show = !chartBox_->isVisible() || !panel_->isVisible();
    if (show && chartModel_->rowCount() == 0) FilterChart();
    chartBox_->setVisible(show);
    panel_->setVisible(chartBox_->isVisible() || regionBox_->isVisible() || show);
    // isVisibleTo is needed because isVisible is false for any box while the panel is hidden.
    if (!show && !regionBox_->isVisibleTo(panel_)) panel_->hide();
    emit layoutChanged();
    if (show) {
        chartFilter_->setFocus(Qt::ShortcutFocusReason);
        chartFilter_->selectAll();
    } else {
        editor_->setFocus(Qt::OtherFocusReason);
    }
}

void EditorAssist::ToggleRegions() {
    const bool show = !regionBox_->isVisible() || !panel_->isVisible();
    regionBox_->setVisible(show);
    // Showing the regions refreshes them at once, since the pause timer skips a hidden list.
    if (show) panel_->show();
    if (!show && !chartBox_->isVisibleTo(panel_)) panel_->hide();
    emit layoutChanged();
    if (show) RefreshRegions();
    editor_->setFocus(Qt::OtherFocusReason);
}

void EditorAssist::PlaceBeside(QWidget* editor) {
    QRect r = editor->geometry();
    if (panel_->isVisible()) {
        // The panel takes a third of the editor's width, at least min(280, half) and at most the
        // width less 200. For example, a 900-pixel editor gives 300, and a 600-pixel editor gives
        // 280.
        const int width = std::clamp(r.width() / 3, std::min(280, r.width() / 2), std::max(0, r.width() - 200));
        panel_->setGeometry(r.right() + 1 - width, r.y(), width, r.height());
        r.setWidth(r.width() - width);
        editor->setGeometry(r);
        panel_->raise();
    }
    const QSize bar = goToBar_->sizeHint();
    // The bar is at least half the editor's width or its own size hint, never wider than the
    // editor, and its height follows its width so a wrapped message fits.
    const int barWidth = std::min(r.width(), std::max(bar.width(), r.width() / 2));
    const int barHeight =
        goToBar_->layout()->hasHeightForWidth() ? goToBar_->layout()->totalHeightForWidth(barWidth) : bar.height();
    goToBar_->setGeometry(r.right() + 1 - barWidth, r.y(), barWidth, barHeight);
    goToBar_->raise();
}

bool EditorAssist::WriteInstruction(int index) {
    const std::size_t line = CaretLine();
    const SourceMap& map = Map();
    // Only Word and Invalid lines count as code lines; the caret is put at the start of the
    // instruction field.
    const bool code = line < map.lines.size() &&
                      (map.lines[line].kind == LineKind::Word || map.lines[line].kind == LineKind::Invalid);
    if (!code) {
        Notice(QStringLiteral("The caret's line is no code line"));
        return false;
    }
    const ChartEntry entry = ChartEntryAt(index);
    ReplaceLine(line, WithInstructionField(LineText(line), entry.text), static_cast<long>(kInstructionFieldStart));
    return true;
}

void EditorAssist::ReplaceLine(std::size_t line, const std::string& text, long caretColumn) {
    const long from = editor_->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long to = editor_->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    const QByteArray utf8 = CodePageToUtf8(text);
    // The replacement is one undo action, so a single Undo restores the line. The text is
    // converted to UTF-8, which the editor holds.
    editor_->SendScintilla(Sci::SCI_BEGINUNDOACTION);
    editor_->SendScintilla(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(from), to);
    editor_->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(utf8.size()), utf8.constData());
    editor_->SendScintilla(Sci::SCI_ENDUNDOACTION);
    // Places the caret caretColumn past the start of the caret's line.
    editor_->PlaceCaret(editor_->LineStartAt(editor_->CaretPosition()) + caretColumn);
    editor_->setFocus(Qt::OtherFocusReason);
}

void EditorAssist::Complete() {
    const std::size_t line = CaretLine();
    const std::string text = LineText(line);
    const auto column =
        static_cast<std::size_t>(editor_->CaretPosition() - editor_->LineStartAt(editor_->CaretPosition()));
    // Both ends of the field count, so a caret just past the field's last column still completes.
    if (column < kInstructionFieldStart || column > kInstructionFieldStart + kInstructionFieldWidth) {
        Notice(QStringLiteral("Completion works in the instruction field (columns 34 to 63)"));
        return;
    }
    const std::vector<int> candidates = CompletionCandidates(TypedInstruction(text, column));
    if (candidates.empty()) {
        Notice(QStringLiteral("No instruction begins so"));
        return;
    }
    QStringList list;
    list.reserve(static_cast<qsizetype>(candidates.size()));
    for (const int index : candidates) list << QString::fromLatin1(ChartEntryAt(index).text);
    // The list carries kCompletionListId; the userListActivated connection writes the choice.
    editor_->showUserList(kCompletionListId, list);
}

// ---- Regions ----------------------------------------------------------------

void EditorAssist::RefreshRegions() {
    // Rebuilds only after the map has changed since the last listing.
    if (!regionsStale_) return;
    regionsStale_ = false;
    regions_ = ListRegions(editor_->SourceText(), Map());
    // The list's signals are blocked while its rows are rebuilt.
    const QSignalBlocker quiet(regionList_);
    regionList_->clear();
    for (const Region& region : regions_) {
        // The name is left-aligned in 16 columns and the size right-aligned in 8; the tooltip
        // gives the line counting from one.
        auto* item = new QListWidgetItem(QStringLiteral("%1 %2 %3")
                                             .arg(QString::fromStdString(region.name), -16)
                                             .arg(HexOffset(region.offset))
                                             .arg(region.size, 8),
                                         regionList_);
        item->setToolTip(QStringLiteral("%1: file offset %2, %3 bytes, from line %4")
                             .arg(QString::fromStdString(region.name), HexOffset(region.offset))
                             .arg(region.size)
                             .arg(region.firstLine + 1));
    }
    FollowCaretRegion();
}

void EditorAssist::FollowCaretRegion() {
    // Skipped while edits are pending or the map is stale, because map_'s line numbers would not
    // match the editor; no flush is forced here.
    if (!regionBox_->isVisible() || regions_.empty() || pending_ || !mapValid_) return;
    const std::optional<std::size_t> index = RegionOfLine(regions_, map_, CaretLine());
    if (!index) return;
    const QSignalBlocker quiet(regionList_);
    regionList_->setCurrentRow(static_cast<int>(*index));
}

// ---- Keys -------------------------------------------------------------------

void AddAssistShortcuts(QWidget* window, EditorAssist* assist) {
    // A table of keys and members without arguments; each shortcut has window context, so it works
    // wherever focus is in the window.
    struct AssistKey {
        QKeySequence keys;
        void (EditorAssist::*act)();
    };
    const AssistKey keys[] = {
        {QKeySequence(Qt::Key_F1), &EditorAssist::ShowHelpAtCaret},
        {QKeySequence(Qt::Key_F2), &EditorAssist::FollowBranch},
        {QKeySequence(Qt::ALT | Qt::Key_Left), &EditorAssist::Back},
        {QKeySequence(Qt::ALT | Qt::Key_Right), &EditorAssist::Forward},
        {QKeySequence(Qt::CTRL | Qt::Key_G), &EditorAssist::ShowGoTo},
        {QKeySequence(Qt::CTRL | Qt::Key_I), &EditorAssist::ToggleChart},
        {QKeySequence(Qt::CTRL | Qt::Key_R), &EditorAssist::ToggleRegions},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U), &EditorAssist::ListReferences},
        {QKeySequence(Qt::CTRL | Qt::Key_Space), &EditorAssist::Complete},
    };
    for (const AssistKey& key : keys) {
        auto* shortcut = new QShortcut(key.keys, window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, assist, key.act);
    }
    auto* next = new QShortcut(QKeySequence(Qt::Key_F8), window);
    // F8 and Shift+F8 need an argument, so they are bound through lambdas.
    QObject::connect(next, &QShortcut::activated, assist, [assist] { assist->NextError(true); });
    auto* previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F8), window);
    QObject::connect(previous, &QShortcut::activated, assist, [assist] { assist->NextError(false); });
}

}  // namespace tessaly
