#include "shell/widgets/side_panels.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "editor/hover_facts.h"
#include "editor/instruction_chart.h"
#include "rkp/instruction_search.h"
#include "shell/widgets/code_page_text.h"
#include "shell/widgets/note_keeper.h"
#include "shell/widgets/source_editor.h"
#include "shell/widgets/source_map_keeper.h"

namespace tessaly {

namespace {

constexpr int kRegionPauseMs = 600;

QString HexDigits(std::uint64_t value, int width) {
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}
QString HexOffset(std::uint64_t value) { return QStringLiteral("0x") + HexDigits(value, 6); }

}  // namespace

// The chart's rows: indexes into the sorted list of legal texts.
class ChartModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
        const ChartEntry entry = ChartEntryAt(rows_[static_cast<std::size_t>(index.row())]);
        if (role == Qt::ToolTipRole) return QString::fromStdString(WordFacts(entry.word));
        return QString::fromLatin1(InstructionFieldText(entry.text)) + QStringLiteral("&H") + HexDigits(entry.word, 4);
    }
    void SetRows(std::vector<int> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    int EntryAt(int row) const { return rows_[static_cast<std::size_t>(row)]; }

private:
    std::vector<int> rows_;
};

SidePanels::SidePanels(QWidget* window, SourceEditor* editor, SourceMapKeeper* keeper, NoteKeeper* notes)
    : QObject(window), editor_(editor), keeper_(keeper), notes_(notes) {
    regionTimer_ = new QTimer(this);
    regionTimer_->setSingleShot(true);
    regionTimer_->setInterval(kRegionPauseMs);
    connect(regionTimer_, &QTimer::timeout, this, [this] {
        if (regionBox_->isVisible()) RefreshRegions();
    });
    connect(keeper_, &SourceMapKeeper::batchRead, this, [this] {
        regionsStale_ = true;
        regionTimer_->start();
    });
    connect(editor_, &SourceEditor::cursorPositionChanged, this, [this] { FollowCaretRegion(); });

    panel_ = new QWidget(window);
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
    chartModel_ = new ChartModel(chartList_);
    chartList_->setModel(chartModel_);
    chartList_->setUniformItemSizes(true);
    chartList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    chartList_->setFont(window->font());
    chartLayout->addWidget(chartList_, 1);
    chartFilter_->installEventFilter(this);
    chartList_->installEventFilter(this);
    connect(chartFilter_, &QLineEdit::textChanged, this, &SidePanels::FilterChart);
    connect(chartList_, &QListView::doubleClicked, this,
            [this](const QModelIndex& index) { WriteInstruction(chartModel_->EntryAt(index.row())); });
    panelLayout->addWidget(chartBox_, 3);

    regionBox_ = new QWidget(panel_);
    auto* regionLayout = new QVBoxLayout(regionBox_);
    regionLayout->setContentsMargins(0, 0, 0, 0);
    regionLayout->addWidget(new QLabel(QStringLiteral("Regions (Ctrl+R)"), regionBox_));
    regionList_ = new QListWidget(regionBox_);
    regionList_->setObjectName(QStringLiteral("regionList"));
    regionList_->setFont(window->font());
    regionLayout->addWidget(regionList_, 1);
    regionList_->installEventFilter(this);
    connect(regionList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = regionList_->row(item);
        if (row >= 0 && static_cast<std::size_t>(row) < regionLines_.size())
            emit jumpWanted(regionLines_[static_cast<std::size_t>(row)]);
    });
    panelLayout->addWidget(regionBox_, 2);

    notesBox_ = new QWidget(panel_);
    auto* notesLayout = new QVBoxLayout(notesBox_);
    notesLayout->setContentsMargins(0, 0, 0, 0);
    notesLayout->addWidget(new QLabel(QStringLiteral("Notes (Ctrl+Shift+N)"), notesBox_));
    notesFilter_ = new QLineEdit(notesBox_);
    notesFilter_->setObjectName(QStringLiteral("notesFilter"));
    notesFilter_->setPlaceholderText(QStringLiteral("a name or words of a comment"));
    notesFilter_->setClearButtonEnabled(true);
    notesLayout->addWidget(notesFilter_);
    notesList_ = new QListWidget(notesBox_);
    notesList_->setObjectName(QStringLiteral("notesList"));
    notesList_->setFont(window->font());
    notesLayout->addWidget(notesList_, 1);
    notesFilter_->installEventFilter(this);
    notesList_->installEventFilter(this);
    connect(notesFilter_, &QLineEdit::textChanged, this, &SidePanels::RefreshNotes);
    connect(notesList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = notesList_->row(item);
        if (row >= 0 && static_cast<std::size_t>(row) < noteLines_.size() &&
            noteLines_[static_cast<std::size_t>(row)] != SIZE_MAX)
            emit jumpWanted(noteLines_[static_cast<std::size_t>(row)]);
    });
    connect(notes_, &NoteKeeper::notesChanged, this, [this] {
        regionsStale_ = true;
        if (notesBox_->isVisible()) RefreshNotes();
        if (regionBox_->isVisible()) regionTimer_->start();
    });
    panelLayout->addWidget(notesBox_, 2);
    chartBox_->hide();
    regionBox_->hide();
    notesBox_->hide();
    panel_->hide();
}

bool SidePanels::OwnsKey(const QWidget* widget) const {
    return widget == chartFilter_ || widget == chartList_ || widget == regionList_ || widget == notesFilter_ ||
           widget == notesList_;
}

bool SidePanels::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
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
        emit regionList_->itemClicked(regionList_->currentItem());
        return true;
    }
    if (watched == notesFilter_ && (enter || key->key() == Qt::Key_Down) && notesList_->count() > 0) {
        if (enter && notesList_->count() == 1) {
            emit notesList_->itemClicked(notesList_->item(0));
        } else {
            notesList_->setFocus(Qt::OtherFocusReason);
            if (!notesList_->currentItem()) notesList_->setCurrentRow(0);
        }
        return true;
    }
    if (watched == notesList_ && enter && notesList_->currentItem()) {
        emit notesList_->itemClicked(notesList_->currentItem());
        return true;
    }
    return false;
}

// ---- Chart ------------------------------------------------------------------

void SidePanels::FilterChart() {
    const QString text = chartFilter_->text().trimmed();
    // An instruction pattern (a "*", "?", "|", ";" or "w:" in it) shows the words it covers.
    const bool pattern = text.contains(u'*') || text.contains(u'?') || text.contains(u'|') || text.contains(u';') ||
                         text.startsWith(QStringLiteral("w:"), Qt::CaseInsensitive);
    if (pattern) {
        const PatternReading reading = ReadInstructionPattern(text.toStdString());
        std::vector<int> rows;
        if (reading.pattern) {
            const WordSet covered = CoveredWords(*reading.pattern);
            for (int i = 0; i < ChartEntryCount(); ++i)
                if (covered[ChartEntryAt(i).word]) rows.push_back(i);
            chartFilter_->setToolTip(QStringLiteral("%1 words").arg(rows.size()));
        } else {
            chartFilter_->setToolTip(
                QStringLiteral("character %1: %2").arg(reading.faultAt).arg(QString::fromStdString(reading.fault)));
        }
        chartModel_->SetRows(std::move(rows));
        if (chartModel_->rowCount() > 0) chartList_->setCurrentIndex(chartModel_->index(0));
        return;
    }
    chartFilter_->setToolTip(QStringLiteral("words or a hex word, or an instruction pattern (MOVL r12,* | w:2C??)"));
    const std::string query = ToCodePage(chartFilter_->text()).value_or(std::string());
    chartModel_->SetRows(tessaly::FilterChart(query));
    if (chartModel_->rowCount() > 0) chartList_->setCurrentIndex(chartModel_->index(0));
}

void SidePanels::ToggleChart() {
    const bool show = !chartBox_->isVisible() || !panel_->isVisible();
    if (show && chartModel_->rowCount() == 0) FilterChart();
    chartBox_->setVisible(show);
    if (show) panel_->show();
    if (!show && !AnyBoxShown()) panel_->hide();
    emit layoutChanged();
    if (show) {
        chartFilter_->setFocus(Qt::ShortcutFocusReason);
        chartFilter_->selectAll();
    } else {
        editor_->setFocus(Qt::OtherFocusReason);
    }
}

void SidePanels::ShowChartFilter(const QString& text) {
    if (!chartBox_->isVisible()) return;
    chartFilter_->setText(text);
}

bool SidePanels::WriteInstruction(int index) {
    const std::size_t line = editor_->CaretLine();
    const SourceMap& map = keeper_->Map();
    const bool code = line < map.lines.size() &&
                      (map.lines[line].kind == LineKind::Word || map.lines[line].kind == LineKind::Invalid);
    if (!code) {
        editor_->ShowNotice(QStringLiteral("The caret's line is no code line"));
        return false;
    }
    const ChartEntry entry = ChartEntryAt(index);
    editor_->ReplaceLine(line, WithInstructionField(editor_->LineText(line), entry.text),
                         static_cast<std::int64_t>(kInstructionFieldStart));
    editor_->setFocus(Qt::OtherFocusReason);
    return true;
}

// ---- Regions ----------------------------------------------------------------

void SidePanels::ToggleRegions() {
    const bool show = !regionBox_->isVisible() || !panel_->isVisible();
    regionBox_->setVisible(show);
    if (show) panel_->show();
    if (!show && !AnyBoxShown()) panel_->hide();
    emit layoutChanged();
    if (show) RefreshRegions();
    editor_->setFocus(Qt::OtherFocusReason);
}

void SidePanels::RefreshRegions() {
    if (!regionsStale_) return;
    regionsStale_ = false;
    const SourceMap& map = keeper_->Map();
    regions_ = ListRegions(editor_->SourceText(), map);
    const ListingNotes& notes = notes_->Notes();
    const std::vector<std::uint64_t> offsets = LineOffsets(map);
    const QSignalBlocker quiet(regionList_);
    regionList_->clear();
    regionLines_.clear();
    // The names in one column: as wide as the longest, "graphics and sound".
    constexpr int kNameWidth = -18;
    for (const Region& region : regions_) {
        regionLines_.push_back(region.firstLine);
        auto* item = new QListWidgetItem(QStringLiteral("%1 %2 %3")
                                             .arg(QString::fromStdString(region.name), kNameWidth)
                                             .arg(HexOffset(region.offset))
                                             .arg(region.size, 8),
                                         regionList_);
        item->setToolTip(QStringLiteral("%1: file offset %2, %3 bytes, from line %4")
                             .arg(QString::fromStdString(region.name), HexOffset(region.offset))
                             .arg(region.size)
                             .arg(region.firstLine + 1));
        if (region.kind != RegionKind::Code) continue;
        // The named words of the code, as an outline to go to.
        for (const LineNote& note : notes.notes) {
            if (note.kind != NoteKind::Name || note.line >= map.lines.size()) continue;
            auto* named = new QListWidgetItem(QStringLiteral("  %1 %2")
                                                  .arg(QString::fromStdString(note.text), kNameWidth + 2)
                                                  .arg(HexOffset(offsets[note.line])),
                                              regionList_);
            named->setToolTip(QStringLiteral("%1: line %2").arg(QString::fromStdString(note.text)).arg(note.line + 1));
            regionLines_.push_back(note.line);
        }
    }
    FollowCaretRegion();
}

void SidePanels::FollowCaretRegion() {
    if (!regionBox_->isVisible() || regions_.empty() || !keeper_->Current()) return;
    const std::optional<std::size_t> index = RegionOfLine(regions_, keeper_->CurrentMap(), editor_->CaretLine());
    if (!index) return;
    // The region's own row: the named rows under "code" come after it.
    const auto row = std::find_if(regionLines_.begin(), regionLines_.end(),
                                  [&](std::size_t line) { return line == regions_[*index].firstLine; });
    if (row == regionLines_.end()) return;
    const QSignalBlocker quiet(regionList_);
    regionList_->setCurrentRow(static_cast<int>(row - regionLines_.begin()));
}

// ---- Notes ------------------------------------------------------------------

void SidePanels::ToggleNotes() {
    const bool show = !notesBox_->isVisible() || !panel_->isVisible();
    notesBox_->setVisible(show);
    if (show) panel_->show();
    if (!show && !AnyBoxShown()) panel_->hide();
    emit layoutChanged();
    if (show) {
        RefreshNotes();
        notesFilter_->setFocus(Qt::ShortcutFocusReason);
        notesFilter_->selectAll();
    } else {
        editor_->setFocus(Qt::OtherFocusReason);
    }
}

void SidePanels::RefreshNotes() {
    const ListingNotes& notes = notes_->Notes();
    const SourceMap& map = keeper_->Map();
    const std::vector<std::uint64_t> offsets = LineOffsets(map);
    const QString filter = notesFilter_->text().trimmed();
    const QSignalBlocker quiet(notesList_);
    notesList_->clear();
    noteLines_.clear();
    auto add = [&](const QString& text, std::size_t line, const QString& tip) {
        if (!filter.isEmpty() && !text.contains(filter, Qt::CaseInsensitive)) return;
        auto* item = new QListWidgetItem(text, notesList_);
        item->setToolTip(tip);
        noteLines_.push_back(line);
    };
    for (const LineNote& note : notes.notes) {
        const std::uint64_t offset = note.line < map.lines.size() ? offsets[note.line] + note.byteInLine : 0;
        const QString kind = note.kind == NoteKind::Name      ? QStringLiteral("name")
                             : note.kind == NoteKind::Comment ? QStringLiteral("comment")
                                                              : QStringLiteral("data");
        add(QStringLiteral("%1 %2 %3").arg(HexOffset(offset), kind, QString::fromStdString(note.text)), note.line,
            QStringLiteral("line %1").arg(note.line + 1));
    }
    for (const UnplacedNote& note : notes.unplaced) {
        const Note& r = note.record;
        const QString place =
            r.kind == NoteKind::DataComment
                ? QStringLiteral("%1 +%2").arg(QString::fromStdString(RegionName(r.region, r.regionNumber)),
                                               HexDigits(r.regionOffset, 4))
                : QStringLiteral("=%1").arg(HexDigits(r.wordAddress, 4));
        add(QStringLiteral("unplaced %1 %2").arg(place, QString::fromStdString(r.text)), SIZE_MAX,
            QString::fromStdString(note.why.empty() ? std::string("its line is gone") : note.why));
    }
    for (const KeptLine& kept : notes.kept) {
        if (kept.reason.empty()) continue;
        add(QStringLiteral("damaged line %1: %2").arg(kept.lineNumber).arg(QString::fromStdString(kept.text)), SIZE_MAX,
            QString::fromStdString(kept.reason));
    }
}

void SidePanels::HostBox(QWidget* box, int stretch) {
    box->setParent(panel_);
    static_cast<QVBoxLayout*>(panel_->layout())->addWidget(box, stretch);
    box->hide();
    hosted_.push_back(box);
}

void SidePanels::ShowBox(QWidget* box, bool show) {
    box->setVisible(show);
    if (show) panel_->show();
    if (!show && !AnyBoxShown()) panel_->hide();
    emit layoutChanged();
}

bool SidePanels::AnyBoxShown() const {
    if (chartBox_->isVisibleTo(panel_) || regionBox_->isVisibleTo(panel_) || notesBox_->isVisibleTo(panel_))
        return true;
    return std::any_of(hosted_.begin(), hosted_.end(), [this](const QWidget* box) { return box->isVisibleTo(panel_); });
}

QRect SidePanels::PlaceBeside(const QRect& editorArea) {
    QRect r = editorArea;
    if (!panel_->isVisible()) return r;
    const int width = std::clamp(r.width() / 3, std::min(280, r.width() / 2), std::max(0, r.width() - 200));
    panel_->setGeometry(r.right() + 1 - width, r.y(), width, r.height());
    r.setWidth(r.width() - width);
    panel_->raise();
    return r;
}

}  // namespace tessaly
