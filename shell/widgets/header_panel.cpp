/*
 * Shows the compiled game's header as a three-column table and turns a typed value back into an
 * edit of the editor's text. Refresh compiles the text, keeps the result in shown_ and passes it
 * to Fill, which rebuilds every row. An edit of a value cell goes through the itemChanged handler
 * to SetField, which rewrites the field's data line and calls Refresh again. The filling_ flag is
 * set for the whole of Fill, so the handler ignores the table's own writes, including those from
 * the Refresh that SetField starts. While the box is visible, each change to the editor's lines
 * restarts a single-shot timer, so the header is read again only once typing pauses.
 */
#include "shell/widgets/header_panel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStringList>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "asm/assembler.h"
#include "editor/listing_edit.h"
#include "io/code_page.h"
#include "shell/widgets/side_panels.h"
#include "shell/widgets/source_editor.h"
#include "shell/widgets/source_map_keeper.h"

namespace tessaly {

namespace {

constexpr int kHeaderPauseMs = 500;
constexpr char kHeaderTitle[] = "Header";
enum Column { kFieldColumn, kValueColumn, kBytesColumn, kColumnCount };

// Two uppercase hex digits per byte, with no separator: the bytes 10 and 255 give "0AFF".
QString HexBytes(const Bytes& bytes) {
    QString text;
    for (const std::uint8_t b : bytes) text += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

// The value as a person types it back: the name as text, a number in decimal.
QString ValueText(const HeaderFieldRow& row) {
    // The program name ends at its first zero byte and is read as CP1252; a field with neither a
    // name nor a number falls back to its bytes in hex.
    if (row.field == kFieldProgramName) {
        std::string name;
        for (const std::uint8_t b : row.bytes) {
            if (b == 0) break;
            name.push_back(static_cast<char>(b));
        }
        return QString::fromStdString(Cp1252ToUtf8(name));
    }
    if (row.value) return QString::number(*row.value);
    return HexBytes(row.bytes);
}

}  // namespace

HeaderPanel::HeaderPanel(QWidget* window, SidePanels* panels, SourceEditor* editor, SourceMapKeeper* keeper,
                         Platform platform)
    : QObject(window),
      window_(window),
      panels_(panels),
      editor_(editor),
      keeper_(keeper),
      platform_(std::move(platform)) {
    box_ = new QWidget(window);
    auto* layout = new QVBoxLayout(box_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Header (Ctrl+Shift+H)"), box_));
    table_ = new QTableWidget(0, kColumnCount, box_);
    table_->setObjectName(QStringLiteral("headerTable"));
    table_->setAccessibleName(QStringLiteral("Header fields"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Field"), QStringLiteral("Value"), QStringLiteral("Bytes")});
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Double-click, F2 or plain typing starts an edit, but only value cells that Fill marks
    // editable accept one.
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    table_->setFont(window->font());
    layout->addWidget(table_, 1);
    status_ = new QLabel(box_);
    status_->setObjectName(QStringLiteral("headerStatus"));
    status_->setWordWrap(true);
    layout->addWidget(status_);
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Only value cells count, and only rows that shown_ still holds. When SetField returns
        // false, because the value was refused or the text would not change, Fill puts the shown
        // values back, so the cell never keeps text the listing did not take.
        if (filling_ || item->column() != kValueColumn) return;
        const int row = item->row();
        if (row < 0 || static_cast<std::size_t>(row) >= shown_.fields.size()) return;
        if (!SetField(shown_.fields[static_cast<std::size_t>(row)].field, item->text())) Fill();
    });
    pauseTimer_ = new QTimer(this);
    pauseTimer_->setSingleShot(true);
    pauseTimer_->setInterval(kHeaderPauseMs);
    connect(pauseTimer_, &QTimer::timeout, this, &HeaderPanel::Refresh);
    // Restarted on every change while the panel is shown, so a burst of keystrokes leads to one
    // compile, 500 ms after the last of them. Changes made while the box is hidden start nothing;
    // the Refresh in Toggle catches up.
    connect(editor_, &SourceEditor::linesAboutToChange, this, [this] {
        if (box_->isVisible()) pauseTimer_->start();
    });
    // The filter sees F2 and Escape on the table before the window's shortcuts do.
    table_->installEventFilter(this);
    panels_->HostBox(box_, 3);
}

bool HeaderPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != table_) return false;
    // The key fields are read only after the event's type is checked, so the cast is used only on
    // key events.
    const auto* key = static_cast<QKeyEvent*>(event);
    // F2 edits the cell here, as in every table, not the window's "follow branch".
    if (event->type() == QEvent::ShortcutOverride && key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier) {
        // Accepting the shortcut override keeps the window's F2 shortcut from firing, so the key
        // press reaches the table, where F2 is an edit trigger.
        event->accept();
        return true;
    }
    // Escape hands focus back to the editor instead of staying in the panel.
    if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_Escape) {
        editor_->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

bool HeaderPanel::OwnsKey(const QWidget* widget) const {
    // True for the box and anything inside it, found by walking up the parents.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w == box_) return true;
    return false;
}

void HeaderPanel::Toggle() {
    // A hidden box is shown and read; a shown one is hidden, and focus goes back to the editor.
    const bool show = !box_->isVisible();
    panels_->ShowBox(box_, show);
    if (!show) {
        editor_->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Read at once rather than by the timer, since edits made while the box was hidden did not
    // start it.
    Refresh();
    table_->setFocus(Qt::ShortcutFocusReason);
    // The keys start on the values, where typing changes a field.
    if (table_->rowCount() > 0) table_->setCurrentCell(std::max(table_->currentRow(), 0), kValueColumn);
}

void HeaderPanel::Refresh() {
    const CompileResult compiled = CompileSource(editor_->SourceText());
    // On a failed compile, shown_ and the table keep the last header that compiled; only the
    // status line changes.
    if (!compiled.success) {
        status_->setText(QStringLiteral("The text does not compile: the header shown is the last that did"));
        return;
    }
    shown_ = ReadHeaderTable(compiled.image);
    Fill();
}

void HeaderPanel::Fill() {
    filling_ = true;
    // The current cell is saved before setRowCount and put back after the rows are rebuilt, so the
    // keys stay where they were after an edit.
    const int currentRow = table_->currentRow(), currentColumn = table_->currentColumn();
    table_->setRowCount(static_cast<int>(shown_.fields.size()));
    const QColor warned(255, 205, 205);
    for (int r = 0; r < table_->rowCount(); ++r) {
        const HeaderFieldRow& row = shown_.fields[static_cast<std::size_t>(r)];
        auto* name =
            new QTableWidgetItem(QString::fromLatin1(row.name.data(), static_cast<qsizetype>(row.name.size())));
        auto* value = new QTableWidgetItem(ValueText(row));
        auto* bytes = new QTableWidgetItem(HexBytes(row.bytes));
        name->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        bytes->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        // Offset 10 and width 2 give "…, offset 0ah, 2 bytes"; this hex is lowercase, unlike
        // HexBytes.
        QString tip = QStringLiteral("%1, offset %2h, %3 bytes")
                          .arg(QString::fromLatin1(row.meaning.data(), static_cast<qsizetype>(row.meaning.size())))
                          .arg(row.offset, 2, 16, QLatin1Char('0'))
                          .arg(row.width);
        if (!row.computedBy.empty()) {
            // Computed: read-only, and the note says how compile works it out.
            value->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            tip += QStringLiteral("\nRead-only: ") +
                   QString::fromLatin1(row.computedBy.data(), static_cast<qsizetype>(row.computedBy.size()));
            value->setForeground(QColor(90, 90, 90));
        } else {
            value->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
        }
        for (const std::string& warning : row.warnings)
            tip += QStringLiteral("\nWarning: ") + QString::fromStdString(warning);
        for (QTableWidgetItem* item : {name, value, bytes}) {
            item->setToolTip(tip);
            // A warned field tints all three cells and sets black text, which replaces the grey of
            // a read-only value.
            if (!row.warnings.empty()) {
                item->setBackground(warned);
                item->setForeground(Qt::black);
            }
        }
        if (!row.warnings.empty()) name->setText(QStringLiteral("\u26a0 ") + name->text());
        table_->setItem(r, kFieldColumn, name);
        table_->setItem(r, kValueColumn, value);
        table_->setItem(r, kBytesColumn, bytes);
    }
    table_->resizeColumnToContents(kFieldColumn);
    table_->resizeColumnToContents(kValueColumn);
    if (currentRow >= 0) table_->setCurrentCell(currentRow, std::max(currentColumn, 0));
    // Field warnings and game warnings are counted together: two field warnings and one game
    // warning give "3 warnings."; exactly one gives "1 warning.". Each game warning then gets a
    // line of its own.
    std::size_t warnings = 0;
    for (const HeaderFieldRow& row : shown_.fields) warnings += row.warnings.size();
    QStringList status;
    status << (warnings + shown_.gameWarnings.size() == 0
                   ? QStringLiteral("No warnings.")
                   : QStringLiteral("%1 warning%2.")
                         .arg(warnings + shown_.gameWarnings.size())
                         .arg(warnings + shown_.gameWarnings.size() == 1 ? "" : "s"));
    for (const std::string& w : shown_.gameWarnings) status << QStringLiteral("\u26a0 ") + QString::fromStdString(w);
    status_->setText(status.join(QLatin1Char('\n')));
    // Cleared only after every setItem and setCurrentCell, so none of them reaches SetField.
    filling_ = false;
}

bool HeaderPanel::SetField(int field, const QString& value) {
    std::string error;
    // On refusal EncodeFieldValue returns nothing and fills error.
    const std::optional<Bytes> bytes = EncodeFieldValue(field, value.toStdString(), error);
    const HeaderField& header = HeaderFields()[static_cast<std::size_t>(field)];
    ListingEdit edit;
    // The data lines that hold the field's offset are rewritten through the source map into one
    // ListingEdit: a range of the text and its new content.
    if (bytes && !RewriteDataLines(editor_->SourceText(), keeper_->Map(), header.offset, *bytes, edit, error))
        error = "the field's line cannot be written: " + error;
    // Either failure shows one box and leaves the text untouched.
    if (!error.empty() || !bytes) {
        platform_.showMessageBox(QString::fromStdString(error) + QStringLiteral("\nNothing was changed."),
                                 QString::fromLatin1(kHeaderTitle));
        return false;
    }
    // Typing the value already there yields the same text: no edit is made, so no empty undo step
    // appears, and the false return makes the handler refill the table.
    if (editor_->SourceText().substr(edit.begin, edit.end - edit.begin) == edit.text) return false;
    // One ReplaceRange is one undo step. Refresh then reads the header back from the new text, so
    // the table shows what compile makes of the value rather than what was typed.
    editor_->ReplaceRange(static_cast<std::int64_t>(edit.begin), static_cast<std::int64_t>(edit.end), edit.text);
    Refresh();
    return true;
}

}  // namespace tessaly
