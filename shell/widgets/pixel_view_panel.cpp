/*
 * Builds the side panel that draws a stretch of the compiled game's bytes as a picture, with
 * fields for offset, width, height, format and zoom, a list of named views, and buttons to export,
 * import and save views. Game() compiles the editor text again only when generation_ has moved on,
 * and each linesAboutToChange moves it on and restarts a pause timer that redraws. Every view
 * change passes through SetView, which clamps the size, writes the fields with showingFields_ set
 * so that their change signals do not come back through ReadFields, and redraws. The canvas
 * reports hovered and clicked pixels back to the panel, eventFilter handles its keys, and named
 * views are kept in the NoteKeeper's notes file beside the document.
 */
#include "shell/widgets/pixel_view_panel.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "asm/assembler.h"
#include "editor/picture_edit.h"
#include "editor/source_map.h"
#include "io/file_io.h"
#include "rkp/game_map.h"
#include "rkp/listing_columns.h"
#include "rkp/png_codec.h"
#include "shell/widgets/note_keeper.h"
#include "shell/widgets/side_panels.h"
#include "shell/widgets/source_editor.h"
#include "shell/widgets/source_map_keeper.h"

namespace tessaly {

namespace {

// Title of the message boxes that SaveViewAs shows when it refuses.
constexpr char kViewTitle[] = "Picture";
const QString kPngFilter = QStringLiteral("PNG pictures (*.PNG)|*.PNG|All files (*.*)|*.*");
// A view opened at a long region starts at most this tall: the width is what is looked for first.
constexpr int kOpeningRows = 256;
// The quiet time after the last edit before the picture redraws; the timer is single-shot and each
// edit restarts it.
constexpr int kRedrawPauseMs = 500;

// Gives upper-case hex padded with zeros to at least digits places; for example, Hex(0x1a2b, 6)
// gives "001A2B". A longer value is not cut.
QString Hex(std::uint64_t value, int digits) {
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

// The picture at its zoom over a checkerboard, so that transparent pixels
// show as such; it tells where the mouse is in pixels of the view.
class ViewCanvas : public QWidget {
public:
    // Mouse tracking lets mouseMoveEvent fire without a button held, which feeds the hover facts.
    // StrongFocus lets the canvas hold the focus, so its key presses reach eventFilter.
    explicit ViewCanvas(PixelViewPanel* panel, QWidget* parent) : QWidget(parent), panel_(panel) {
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(QStringLiteral("Picture of the view"));
    }
    void SetImage(QImage image, int zoom) {
        image_ = std::move(image);
        zoom_ = zoom;
        // The canvas is at least 1×1, so the empty image set when the view has a problem still
        // leaves a widget in the scroll area.
        setFixedSize(std::max(1, image_.width() * zoom_), std::max(1, image_.height() * zoom_));
        update();
    }
    const QImage& Image() const { return image_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        constexpr int kSquare = 8;
        for (int y = 0; y < height(); y += kSquare)
            for (int x = 0; x < width(); x += kSquare)
                painter.fillRect(x, y, kSquare, kSquare,
                                 ((x / kSquare + y / kSquare) % 2) ? QColor(204, 204, 204) : QColor(255, 255, 255));
        painter.drawImage(QRect(0, 0, image_.width() * zoom_, image_.height() * zoom_), image_);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // Sets the tooltip to the pixel's facts; PixelFacts also writes them into the facts label
        // below.
        const QPoint at = Pixel(event->position().toPoint());
        if (at.x() >= 0) {
            const QString facts = panel_->PixelFacts(at.x(), at.y());
            setToolTip(facts);
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        setFocus(Qt::MouseFocusReason);
        const QPoint at = Pixel(event->position().toPoint());
        if (at.x() >= 0 && event->button() == Qt::LeftButton) panel_->GoToPixel(at.x(), at.y());
    }

private:
    // Maps a widget point to a picture pixel by dividing by the zoom; at zoom 3, point (7,4) is
    // pixel (2,1). Points outside the picture give (-1,-1), and callers test only x for this.
    QPoint Pixel(QPoint p) const {
        if (zoom_ <= 0 || p.x() < 0 || p.y() < 0) return {-1, -1};
        const int x = p.x() / zoom_, y = p.y() / zoom_;
        if (x >= image_.width() || y >= image_.height()) return {-1, -1};
        return {x, y};
    }

    PixelViewPanel* panel_;
    QImage image_;
    int zoom_ = 1;
};

PixelViewPanel::PixelViewPanel(QWidget* window, SidePanels* panels, SourceEditor* editor, SourceMapKeeper* keeper,
                               NoteKeeper* notes, Platform platform)
    : QObject(window),
      window_(window),
      panels_(panels),
      editor_(editor),
      keeper_(keeper),
      notes_(notes),
      platform_(std::move(platform)) {
    box_ = new QWidget(window);
    auto* layout = new QVBoxLayout(box_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Picture (Ctrl+Shift+P)"), box_));
    auto* fields = new QGridLayout();
    offset_ = new QLineEdit(box_);
    offset_->setObjectName(QStringLiteral("viewOffset"));
    offset_->setAccessibleName(QStringLiteral("Offset"));
    offset_->setToolTip(QStringLiteral("File offset of the first byte, decimal or 0x hex"));
    width_ = new QSpinBox(box_);
    width_->setObjectName(QStringLiteral("viewWidth"));
    width_->setAccessibleName(QStringLiteral("Width"));
    // Width and height use the same 1..kLargestViewSide range that SetView clamps to.
    width_->setRange(1, kLargestViewSide);
    height_ = new QSpinBox(box_);
    height_->setObjectName(QStringLiteral("viewHeight"));
    height_->setAccessibleName(QStringLiteral("Height"));
    height_->setRange(1, kLargestViewSide);
    format_ = new QComboBox(box_);
    format_->setObjectName(QStringLiteral("viewFormat"));
    format_->setAccessibleName(QStringLiteral("Format"));
    for (const ViewFormat f : kViewFormats) format_->addItem(QString::fromLatin1(ViewFormatName(f).data()));
    zoomBox_ = new QSpinBox(box_);
    zoomBox_->setObjectName(QStringLiteral("viewZoom"));
    zoomBox_->setAccessibleName(QStringLiteral("Zoom"));
    zoomBox_->setRange(1, kLargestViewZoom);
    zoomBox_->setSuffix(QStringLiteral("\u00d7"));
    // Offset and format on the first row, the sizes and the zoom on the second.
    struct Field {
        const char* label;
        QWidget* field;
        int row, column, span;
    };
    // Each field's label goes at its column and the field at column+1, spanning span columns.
    // Offset starts at column 1 and spans 3, so Format's label lands in column 4.
    const Field rows[] = {{"&Offset", offset_, 0, 0, 3},
                          {"&Format", format_, 0, 4, 1},
                          {"&Width", width_, 1, 0, 1},
                          {"&Height", height_, 1, 2, 1},
                          {"&Zoom", zoomBox_, 1, 4, 1}};
    for (const Field& f : rows) {
        auto* text = new QLabel(QString::fromLatin1(f.label), box_);
        text->setBuddy(f.field);
        fields->addWidget(text, f.row, f.column);
        fields->addWidget(f.field, f.row, f.column + 1, 1, f.span);
    }
    // Wide enough for an eight-digit hex offset with "0x" in front, plus some margin.
    offset_->setMinimumWidth(offset_->fontMetrics().horizontalAdvance(QStringLiteral("0x00000000")) + 12);
    format_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    layout->addLayout(fields);
    named_ = new QComboBox(box_);
    named_->setObjectName(QStringLiteral("namedViews"));
    named_->setAccessibleName(QStringLiteral("Named views"));
    layout->addWidget(named_);
    scroll_ = new QScrollArea(box_);
    canvas_ = new ViewCanvas(this, scroll_);
    canvas_->setObjectName(QStringLiteral("viewCanvas"));
    canvas_->setToolTip(QString());
    scroll_->setWidget(canvas_);
    scroll_->setBackgroundRole(QPalette::Dark);
    layout->addWidget(scroll_, 1);
    facts_ = new QLabel(box_);
    facts_->setObjectName(QStringLiteral("viewFacts"));
    facts_->setWordWrap(true);
    facts_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(facts_);
    auto* buttons = new QHBoxLayout();
    auto* exportButton = new QPushButton(QStringLiteral("Export PNG\u2026"), box_);
    auto* importButton = new QPushButton(QStringLiteral("Import PNG\u2026"), box_);
    auto* saveButton = new QPushButton(QStringLiteral("Save view as\u2026"), box_);
    buttons->addWidget(exportButton);
    buttons->addWidget(importButton);
    buttons->addWidget(saveButton);
    layout->addLayout(buttons);
    connect(exportButton, &QPushButton::clicked, this, [this] { ExportPng(); });
    connect(importButton, &QPushButton::clicked, this, [this] { ImportPng(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { SaveViewAs(); });

    // The offset is read only when editing finishes, so a half-typed number is never parsed. The
    // spin boxes and the format are read on every change.
    connect(offset_, &QLineEdit::editingFinished, this, [this] { ReadFields(); });
    for (QSpinBox* box : {width_, height_}) connect(box, &QSpinBox::valueChanged, this, [this] { ReadFields(); });
    connect(format_, &QComboBox::currentIndexChanged, this, [this] { ReadFields(); });
    connect(zoomBox_, &QSpinBox::valueChanged, this, [this](int zoom) { SetZoom(zoom); });
    // Index 0 is the "Named views…" heading that FillNamedViews puts first, not a view.
    connect(named_, &QComboBox::activated, this, [this](int index) {
        if (index > 0) ShowNamedView(named_->itemText(index).toStdString());
    });
    // The list is refilled only while the panel is shown; OpenAtCaret refills it when the panel
    // opens.
    connect(notes_, &NoteKeeper::notesChanged, this, [this] {
        if (box_->isVisible()) FillNamedViews();
    });
    // A byte typed into a data line shows in the picture at the pause after it.
    redrawTimer_ = new QTimer(this);
    redrawTimer_->setSingleShot(true);
    redrawTimer_->setInterval(kRedrawPauseMs);
    connect(redrawTimer_, &QTimer::timeout, this, [this] {
        if (box_->isVisible()) Redraw();
    });
    // Moving generation_ on makes the next Game() call compile the text again; the redraw itself
    // waits for the pause timer.
    connect(editor_, &SourceEditor::linesAboutToChange, this, [this] {
        ++generation_;
        if (box_->isVisible()) redrawTimer_->start();
    });
    // The filter lets eventFilter see the canvas's key presses before the canvas does.
    canvas_->installEventFilter(this);
    canvas_->setToolTip(QStringLiteral(
        "Left/Right: width by 1 (Shift: 8); Up/Down: offset by a row; Ctrl+Left/Right: by a byte; Page Up/Down: by a "
        "picture; + and -: zoom; a click goes to the pixel's data line"));
    panels_->HostBox(box_, 3);
}

QWidget* PixelViewPanel::Canvas() const { return canvas_; }
const QImage& PixelViewPanel::Image() const { return canvas_->Image(); }

// True for box_ itself and for any widget inside it, found by walking up the parent chain.
bool PixelViewPanel::OwnsKey(const QWidget* widget) const {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w == box_) return true;
    return false;
}

// ---- The game and the view -----------------------------------------------------

ByteView PixelViewPanel::Game() {
    // The generation is recorded before compiling, so a text that fails to compile is not compiled
    // again until the next edit. On failure, game_ keeps the last good image and gameProblem_
    // marks it, and Redraw then says so.
    if (gameGeneration_ != generation_) {
        gameGeneration_ = generation_;
        const CompileResult compiled = CompileSource(editor_->SourceText());
        if (compiled.success) {
            game_ = compiled.image;
            gameProblem_.clear();
        } else {
            // The game as last compiled stays in view, said so.
            gameProblem_ = "the text does not compile";
        }
    }
    return game_;
}

void PixelViewPanel::Toggle() {
    if (box_->isVisible()) {
        panels_->ShowBox(box_, false);
        editor_->setFocus(Qt::OtherFocusReason);
        return;
    }
    OpenAtCaret();
}

// Starts at the caret line's offset. On a data line with the caret at or past column kBytesAt, it
// adds (column - kBytesAt)/2 bytes, at two columns per byte, capped at the line's last byte; for
// example, a caret 6 columns past kBytesAt adds 3 bytes.
void PixelViewPanel::OpenAtCaret() {
    const SourceMap& map = keeper_->Map();
    const std::size_t line = editor_->CaretLine();
    std::uint64_t offset = line < map.lines.size() ? LineOffset(map, line) : 0;
    if (line < map.lines.size() && map.lines[line].kind == LineKind::Data && map.lines[line].bytes > 0) {
        const std::int64_t column = editor_->CaretPosition() - editor_->PositionOfLine(line);
        if (column >= static_cast<std::int64_t>(kBytesAt))
            offset +=
                std::min<std::uint64_t>(static_cast<std::uint64_t>(column - kBytesAt) / 2, map.lines[line].bytes - 1);
    }
    const ByteView game = Game();
    const GameMap regions = MapGame(game);
    PixelView view = view_;
    view.offset = offset;
    // A screen image opens as the screen; elsewhere the width the view had.
    const Region* region = nullptr;
    const std::vector<Region> listed = ListRegions(editor_->SourceText(), map);
    if (const std::optional<std::size_t> at = RegionAtOffset(listed, offset)) region = &listed[*at];
    // A screen image or an icon forces Rgb565Be and its known width: kIconSide for an icon, the
    // game's screen width for a screen image. Elsewhere the previous width is kept, unless it is 1
    // or less.
    if (region && (region->kind == RegionKind::ScreenImage || region->kind == RegionKind::Icon)) {
        view.format = ViewFormat::Rgb565Be;
        view.width = region->kind == RegionKind::Icon ? kIconSide : std::max<int>(1, ScreenWidth(game));
    } else if (view.width <= 1) {
        view.width = std::max<int>(1, ScreenWidth(game));
    }
    // The height is the number of rows that fit in the region from the offset, clamped to
    // 1..kOpeningRows; for example, 1000 rows gives 256 and 0 rows gives 1.
    const std::uint64_t fit = RowsThatFit(regions, offset, view.width, view.format);
    view.height = static_cast<int>(std::clamp<std::uint64_t>(fit, 1, kOpeningRows));
    panels_->ShowBox(box_, true);
    FillNamedViews();
    SetView(view);
    // Focusing the canvas makes the arrow keys work at once.
    canvas_->setFocus(Qt::ShortcutFocusReason);
}

void PixelViewPanel::SetView(const PixelView& view) {
    view_ = view;
    // Only width and height are clamped here; the offset is kept as given.
    view_.width = std::clamp(view_.width, 1, kLargestViewSide);
    view_.height = std::clamp(view_.height, 1, kLargestViewSide);
    ShowFields();
    Redraw();
}

void PixelViewPanel::StepWidth(int delta) {
    PixelView view = view_;
    view.width = std::clamp(view.width + delta, 1, kLargestViewSide);
    SetView(view);
}

void PixelViewPanel::StepOffset(std::int64_t delta) {
    PixelView view = view_;
    const std::int64_t moved = static_cast<std::int64_t>(view.offset) + delta;
    // The offset is floored at 0; stepping back 100 from offset 40 gives 0.
    view.offset = static_cast<std::uint64_t>(std::max<std::int64_t>(0, moved));
    SetView(view);
}

void PixelViewPanel::SetZoom(int zoom) {
    // Passing the same image to SetImage only rescales it, with no compile or redraw.
    zoom_ = std::clamp(zoom, 1, kLargestViewZoom);
    ShowFields();
    canvas_->SetImage(canvas_->Image(), zoom_);
}

void PixelViewPanel::ShowFields() {
    // Set while the fields are written, so the signals their setters emit are ignored by
    // ReadFields.
    showingFields_ = true;
    offset_->setText(QStringLiteral("0x") + Hex(view_.offset, 6));
    width_->setValue(view_.width);
    height_->setValue(view_.height);
    // The format enum's value is written as the combo index, and ReadFields maps the index back
    // through kViewFormats.
    format_->setCurrentIndex(static_cast<int>(view_.format));
    zoomBox_->setValue(zoom_);
    showingFields_ = false;
}

void PixelViewPanel::ReadFields() {
    if (showingFields_) return;
    PixelView view = view_;
    bool ok = false;
    const QString text = offset_->text().trimmed();
    // A "0x" or "0X" prefix means hex, and anything else means decimal; "0x1F" and "31" both give
    // 31. Bad text keeps the old offset and reports it, but the width, height and format are still
    // applied.
    const qulonglong offset = text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)
                                  ? text.mid(2).toULongLong(&ok, 16)
                                  : text.toULongLong(&ok, 10);
    if (ok) view.offset = offset;
    else Tell(QStringLiteral("The offset \"%1\" is no number: decimal, or hex after 0x").arg(text));
    view.width = width_->value();
    view.height = height_->value();
    // currentIndex is -1 when nothing is selected, which max turns into the first format.
    view.format = kViewFormats[static_cast<std::size_t>(std::max(0, format_->currentIndex()))];
    SetView(view);
}

void PixelViewPanel::Redraw() {
    const ByteView game = Game();
    // When the view has a problem, the canvas is emptied and the problem shown in place of the
    // facts.
    if (const std::string problem = ViewProblem(game, view_); !problem.empty()) {
        canvas_->SetImage(QImage(), zoom_);
        Tell(QString::fromStdString(problem));
        return;
    }
    std::uint64_t missing = 0;
    const RgbaImage rgba = ViewRgba(game, view_, missing);
    // This QImage wraps rgba's buffer without copying it, so copy() gives the canvas pixels of its
    // own before rgba goes out of scope.
    QImage image(rgba.rgba.data(), rgba.width, rgba.height, rgba.width * 4, QImage::Format_RGBA8888);
    canvas_->SetImage(image.copy(), zoom_);
    const GameMap map = MapGame(game);
    const std::optional<MapRegion> region = RegionAt(map, view_.offset);
    QString text = QString::fromStdString(ViewDescription(view_)) + QStringLiteral(" in ") +
                   QString::fromStdString(region ? RegionName(*region) : std::string("no region"));
    if (!gameProblem_.empty())
        text += QStringLiteral(" (%1: the game as last compiled)").arg(QString::fromStdString(gameProblem_));
    Tell(text);
}

void PixelViewPanel::Tell(const QString& text) { facts_->setText(text); }

// ---- Pixels ---------------------------------------------------------------------

QString PixelViewPanel::PixelFacts(int x, int y) {
    const ByteView game = Game();
    const int bits = ViewFormatBits(view_.format);
    const std::uint64_t offset = PixelByteOffset(view_, x, y);
    if (offset >= game.size()) return QStringLiteral("x %1, y %2: past the end of the file").arg(x).arg(y);
    QString value;
    // A 16-bit value is read in the format's byte order: big-endian for Rgb565Be and little-endian
    // otherwise, so bytes F8 1F read as F81F or 1FF8. If only one byte is left before the end, the
    // byte is shown instead.
    if (bits == 16 && offset + 1 < game.size()) {
        const std::uint16_t word = view_.format == ViewFormat::Rgb565Be
                                       ? static_cast<std::uint16_t>(game[offset] << 8 | game[offset + 1])
                                       : static_cast<std::uint16_t>(game[offset + 1] << 8 | game[offset]);
        value = QStringLiteral("word %1").arg(Hex(word, 4));
        if (word == 0xF81F) value += QStringLiteral(" (transparent)");
    } else {
        value = QStringLiteral("byte %1").arg(Hex(game[offset], 2));
    }
    // The colour is taken from the drawn image, as converted; grey formats report only the red
    // channel.
    const QColor c = canvas_->Image().pixelColor(x, y);
    const QString colour = IsGreyFormat(view_.format)
                               ? QStringLiteral("grey %1").arg(c.red())
                               : QStringLiteral("colour %1, %2, %3").arg(c.red()).arg(c.green()).arg(c.blue());
    const QString facts =
        QStringLiteral("x %1, y %2: offset 0x%3, %4, %5").arg(x).arg(y).arg(Hex(offset, 6), value, colour);
    Tell(facts);
    return facts;
}

void PixelViewPanel::GoToPixel(int x, int y) {
    const std::uint64_t offset = PixelByteOffset(view_, x, y);
    // The offset is written as "0x" hex and passed through the same parser as a typed go-to, so
    // the line found is the one the user would get by typing it.
    const GoToResult found = ParseGoTo(QStringLiteral("0x%1").arg(Hex(offset, 6)).toStdString(), keeper_->Map());
    if (found.line) emit jumpWanted(*found.line);
    else Tell(QString::fromStdString(found.message));
}

// ---- Files and names ------------------------------------------------------------

std::optional<QString> PixelViewPanel::ChoosePng(FileDialogKind kind, const QString& title) {
    FileDialogRequest request;
    request.kind = kind;
    request.title = title;
    request.fileName = QStringLiteral("view.png");
    request.initialFolder = QFileInfo(QString::fromStdString(documentPath_)).absolutePath();
    request.filter = kPngFilter;
    request.defaultExtension = QStringLiteral("png");
    request.fileMustExist = kind == FileDialogKind::Open;
    // showFileDialog writes the chosen path into request.fileName; false means the dialog was
    // cancelled.
    if (!platform_.showFileDialog(window_, request)) return std::nullopt;
    return request.fileName;
}

bool PixelViewPanel::ExportPng() {
    const std::optional<QString> path = ChoosePng(FileDialogKind::Save, QStringLiteral("Export PNG"));
    return path && ExportPngTo(*path);
}

bool PixelViewPanel::ExportPngTo(const QString& path) {
    const ByteView game = Game();
    // Each step runs only while error is still empty, so the first failure is reported and nothing
    // after it runs.
    std::string error = ViewProblem(game, view_);
    std::uint64_t missing = 0;
    Bytes png;
    if (error.empty()) EncodePng(ViewRgba(game, view_, missing), png, error);
    if (error.empty()) WriteFileAtomically(QFile::encodeName(path).toStdString(), png, &error);
    if (!error.empty()) {
        platform_.showMessageBox(
            QStringLiteral("%1: %2\nNothing was written.").arg(path, QString::fromStdString(error)),
            QStringLiteral("Export PNG"));
        return false;
    }
    return true;
}

bool PixelViewPanel::ImportPng() {
    const std::optional<QString> path = ChoosePng(FileDialogKind::Open, QStringLiteral("Import PNG"));
    return path && ImportPngFrom(*path);
}

bool PixelViewPanel::ImportPngFrom(const QString& path) {
    int errorNumber = 0;
    // ReadWholeFile reports failure through an errno-style number, which strerror turns into text.
    const auto file = ReadWholeFile(QFile::encodeName(path).toStdString(), errorNumber);
    if (!file) {
        platform_.showMessageBox(QStringLiteral("%1: %2\nNothing was imported.")
                                     .arg(path, QString::fromLocal8Bit(std::strerror(errorNumber))),
                                 QStringLiteral("Import PNG"));
        return false;
    }
    ListingImport import;
    std::string error;
    if (!ImportViewIntoListing(editor_->SourceText(), view_, file->view(), path.toStdString(), import, error)) {
        platform_.showMessageBox(QString::fromStdString(error) + QStringLiteral("\nNothing was imported."),
                                 QStringLiteral("Import PNG"));
        return false;
    }
    const ListingEdit& edit = import.edit;
    // One undo step, and none at all when no byte changes.
    if (editor_->SourceText().substr(edit.begin, edit.end - edit.begin) != edit.text)
        editor_->ReplaceRange(static_cast<std::int64_t>(edit.begin), static_cast<std::int64_t>(edit.end), edit.text);
    // Marking the generation as current makes the next Game() call use the import's game instead
    // of compiling again.
    game_ = import.game;
    gameProblem_.clear();
    gameGeneration_ = generation_;
    emit gameChanged(game_);
    Redraw();
    platform_.showMessageBox(QString::fromStdString(import.report), QStringLiteral("Import PNG"));
    return true;
}

bool PixelViewPanel::SaveViewAs() {
    if (!platform_.askText) return false;
    const std::optional<QString> name =
        platform_.askText(QStringLiteral("Save view as"), QStringLiteral("Name of the view:"), QString());
    if (!name) return false;
    return SaveViewAs(name->trimmed());
}

bool PixelViewPanel::SaveViewAs(const QString& name) {
    // Shows why in a message box and returns false, so each refusal is a single return.
    const auto refuse = [this](const QString& why) {
        platform_.showMessageBox(why, QString::fromLatin1(kViewTitle));
        return false;
    };
    // Named views are written to the notes beside documentPath_, so there must already be a path.
    if (documentPath_.empty()) return refuse(QStringLiteral("The text has no file yet: save it first, then the view"));
    const ByteView game = Game();
    const std::string wanted = name.toStdString();
    std::vector<NamedView> others;
    // A view of the wanted name is left out, so ViewNameProblem judges the name against the other
    // views only, and RememberView then writes the new one in place of the old.
    for (const NamedView& v : notes_->Notes().views)
        if (v.name != wanted) others.push_back(v);
    if (const std::string problem = ViewNameProblem(wanted, others); !problem.empty())
        return refuse(QString::fromStdString(problem));
    NamedView named;
    std::string why;
    if (!RecordNamedView(MapGame(game), view_, wanted, named, why)) return refuse(QString::fromStdString(why));
    std::string error;
    const std::string fileName = QFileInfo(QString::fromStdString(documentPath_)).fileName().toStdString();
    // RememberView uses the base record only when it has to create a new notes file.
    if (!notes_->RememberView(documentPath_, named, BaseOf(fileName, game), &error))
        return refuse(QString::fromStdString(error));
    FillNamedViews();
    named_->setCurrentText(name);
    return true;
}

void PixelViewPanel::FillNamedViews() {
    // Blocks the combo's signals while it is cleared and refilled.
    const QSignalBlocker quiet(named_);
    named_->clear();
    named_->addItem(QStringLiteral("Named views\u2026"));
    for (const NamedView& v : notes_->Notes().views) named_->addItem(QString::fromStdString(v.name));
}

bool PixelViewPanel::ShowNamedView(const std::string& name) {
    // The first view with this name is placed; false when no view has it.
    for (const NamedView& v : notes_->Notes().views) {
        if (v.name != name) continue;
        PixelView view;
        std::string why;
        // The named view is placed against the current game's map; a failure goes to the facts
        // line with the view's name.
        if (!PlaceNamedView(MapGame(Game()), v, view, why)) {
            Tell(QString::fromStdString(name + ": " + why));
            return false;
        }
        if (!box_->isVisible()) panels_->ShowBox(box_, true);
        SetView(view);
        return true;
    }
    return false;
}

// ---- Keys -----------------------------------------------------------------------

bool PixelViewPanel::eventFilter(QObject* watched, QEvent* event) {
    // Handles only key presses on the canvas; any other event is passed on.
    if (watched != canvas_ || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    // One row in bytes: Up and Down move the offset by one row, Page Up and Page Down by a whole
    // picture, and Ctrl with Left or Right by one byte.
    const auto row = static_cast<std::int64_t>(view_.RowBytes());
    switch (key->key()) {
        case Qt::Key_Left: ctrl ? StepOffset(-1) : StepWidth(shift ? -8 : -1); return true;
        case Qt::Key_Right: ctrl ? StepOffset(1) : StepWidth(shift ? 8 : 1); return true;
        case Qt::Key_Up: StepOffset(-row); return true;
        case Qt::Key_Down: StepOffset(row); return true;
        case Qt::Key_PageUp: StepOffset(-static_cast<std::int64_t>(view_.ByteCount())); return true;
        case Qt::Key_PageDown: StepOffset(static_cast<std::int64_t>(view_.ByteCount())); return true;
        case Qt::Key_Plus:
        // Equal also zooms in, since '+' is often shifted '=', which Qt reports as Key_Equal.
        case Qt::Key_Equal: SetZoom(zoom_ + 1); return true;
        case Qt::Key_Minus: SetZoom(zoom_ - 1); return true;
        // Escape gives focus back to the editor and leaves the panel open.
        case Qt::Key_Escape: editor_->setFocus(Qt::OtherFocusReason); return true;
        default: return false;
    }
}

}  // namespace tessaly
