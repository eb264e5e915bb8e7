/*
 * Handles the picture previews' mouse, menu and drop events, and the Compare with command.
 * AttachPreview stores a slot number as a property, and eventFilter and IsPictureDrop act only on
 * widgets that carry it. Each command asks for a path through ChooseFile, which remembers the last
 * folder, reads or writes through the shared file functions and reports a refusal in a message
 * box. An import rewrites one range of the editor's text, redraws the previews from the new game
 * bytes and refreshes the full-size view when it shows the same slot.
 */
#include "shell/widgets/listing_commands.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <cstring>
#include <memory>

#include "asm/assembler.h"
#include "editor/compare_listing.h"
#include "editor/picture_edit.h"
#include "io/file_io.h"
#include "rkp/png_codec.h"
#include "shell/file_commands.h"
#include "shell/message_rows.h"
#include "shell/widgets/code_page_text.h"
#include "shell/widgets/message_list.h"
#include "shell/widgets/picture_view.h"
#include "shell/widgets/source_editor.h"

namespace tessaly {

namespace {

constexpr const char* kSlotProperty = "pictureSlot";
const QString kPngFilter = QStringLiteral("PNG pictures (*.PNG)|*.PNG|All files (*.*)|*.*");
const QString kExportTitle = QStringLiteral("Export PNG");
const QString kImportTitle = QStringLiteral("Import PNG");
const QString kCompareTitle = QStringLiteral("Compare with");

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString Shown(const QString& path) { return QDir::toNativeSeparators(path); }

// By its name or by its first eight bytes: a damaged ".png" is still meant as
// a picture, and its refusal says what is wrong with it.
bool IsPngFile(const QString& path) {
    // The name alone decides when it ends in ".png" in any case; other files are opened, and one
    // that cannot be opened is not a picture.
    if (path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(8);
    return HasPngSignature(
        ByteView(reinterpret_cast<const std::uint8_t*>(head.constData()), static_cast<std::size_t>(head.size())));
}

// The whole file through the one reader every front uses.
bool ReadChosenFile(const QString& path, Bytes& bytes, QString& error) {
    // On failure the message is the native-form path followed by the system's text for the error
    // number.
    int errorNumber = 0;
    const std::unique_ptr<FileBytes> file = ReadWholeFile(QFile::encodeName(path).toStdString(), errorNumber);
    if (!file) {
        error = Shown(path) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errorNumber));
        return false;
    }
    const ByteView view = file->view();
    bytes.assign(view.begin(), view.end());
    return true;
}

std::string PathText(const QString& path) { return Shown(path).toUtf8().toStdString(); }

// Only the first character is raised; an empty text stays empty.
QString Capitalised(const std::string& text) {
    QString s = Utf8(text);
    if (!s.isEmpty()) s[0] = s[0].toUpper();
    return s;
}

}  // namespace

QString DraggedFile(const QMimeData* mime) {
    // Exactly one dragged item, and a local file: two files, or one URL from the web, give an
    // empty path and so no picture drop.
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1) return {};
    const QUrl url = mime->urls().first();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

ListingCommands::ListingCommands(QWidget* window, const Platform& platform, SourceEditor* editor, MessageList* messages,
                                 std::function<void(ByteView game)> redrawPreviews)
    : QObject(window),
      window_(window),
      platform_(platform),
      editor_(editor),
      messages_(messages),
      redrawPreviews_(std::move(redrawPreviews)) {}

void ListingCommands::AttachPreview(QWidget* preview, PictureSlot slot) {
    // The property's presence is what marks the widget as a preview; its value is the slot's
    // screen, read back in eventFilter.
    preview->setProperty(kSlotProperty, slot.screen);
    preview->setAcceptDrops(true);
    preview->setCursor(Qt::PointingHandCursor);
    preview->setToolTip(QStringLiteral("Click: full size. Right-click: export or import a PNG; or drop a PNG here."));
    preview->installEventFilter(this);
}

void ListingCommands::AddEditorActions(QMenu* menu) {
    menu->addSeparator();
    menu->addAction(QString::fromUtf8(kCompareWithText), this, [this] { CompareWith(); });
}

bool ListingCommands::IsPictureDrop(QObject* watched, QEvent* event) {
    if (!watched || !watched->property(kSlotProperty).isValid()) return false;
    // Drag-enter and drag-move events derive from QDropEvent, so the cast holds for all three drop
    // events that reach here.
    const QString path = DraggedFile(static_cast<QDropEvent*>(event)->mimeData());
    return !path.isEmpty() && IsPngFile(path);
}

QMenu* ListingCommands::PreviewMenu(PictureSlot slot, QWidget* parent) {
    auto* menu = new QMenu(parent);
    // Each right-click builds a fresh menu that deletes itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QString::fromUtf8(kExportPngText), this, [this, slot] { ExportPicture(slot); });
    menu->addAction(QString::fromUtf8(kImportPngText), this, [this, slot] { ImportPicture(slot); });
    return menu;
}

bool ListingCommands::eventFilter(QObject* watched, QEvent* event) {
    auto* preview = qobject_cast<QWidget*>(watched);
    if (!preview || !watched->property(kSlotProperty).isValid()) return false;
    const PictureSlot slot{watched->property(kSlotProperty).toInt()};
    switch (event->type()) {
        case QEvent::ContextMenu:
            PreviewMenu(slot, preview)->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
            // A release outside the preview, as after dragging off it, opens nothing.
            if (!preview->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) return false;
            ShowFullSize(slot);
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!IsPictureDrop(watched, event)) return false;
            // Accepting on enter and move shows the copy cursor; only the drop itself imports.
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            if (event->type() == QEvent::Drop) ImportPictureFile(slot, DraggedFile(drop->mimeData()));
            return true;
        }
        default: return false;
    }
}

bool ListingCommands::ChooseFile(FileDialogKind kind, const QString& title, const QString& fileName,
                                 const QString& filter, const QString& extension, QString& chosen) {
    // The first dialog opens in the start folder. After a chosen file the folder follows it, so
    // the next dialog opens where the last file was; a cancelled dialog changes nothing.
    if (folder_.isEmpty()) folder_ = QString::fromStdString(StartFolder({}));
    FileDialogRequest request;
    request.kind = kind;
    request.title = title;
    request.fileName = fileName;
    request.initialFolder = folder_;
    request.filter = filter;
    request.defaultExtension = extension;
    if (!platform_.showFileDialog(window_, request)) return false;
    chosen = request.fileName;
    folder_ = QFileInfo(chosen).absolutePath();
    return true;
}

void ListingCommands::ExportPicture(PictureSlot slot) {
    QString path;
    if (!ChooseFile(FileDialogKind::Save, kExportTitle, QString::fromStdString(PictureFileName(slot)), kPngFilter,
                    QStringLiteral("png"), path))
        return;
    RgbaImage image;
    Bytes png;
    std::string error;
    // The chain stops at its first failure, and that step's error is the one shown.
    if (!ListingPicture(editor_->SourceText(), slot, image, error) || !EncodePng(image, png, error) ||
        !WriteFileAtomically(QFile::encodeName(path).toStdString(), png, &error)) {
        platform_.showMessageBox(
            Shown(path) + QStringLiteral(": ") + Utf8(error) + QStringLiteral("\nNothing was written."), kExportTitle);
    }
}

void ListingCommands::ImportPicture(PictureSlot slot) {
    QString path;
    if (!ChooseFile(FileDialogKind::Open, kImportTitle, QString::fromStdString(PictureFileName(slot)), kPngFilter,
                    QStringLiteral("png"), path))
        return;
    ImportPictureFile(slot, path);
}

void ListingCommands::ImportPictureFile(PictureSlot slot, const QString& path) {
    Bytes png;
    QString readError;
    if (!ReadChosenFile(path, png, readError)) {
        platform_.showMessageBox(readError + QStringLiteral("\nNothing was imported."), kImportTitle);
        return;
    }
    ListingImport import;
    std::string error;
    // A refusal leaves the editor's text as it was.
    if (!ImportIntoListing(editor_->SourceText(), slot, png, PathText(path), import, error)) {
        platform_.showMessageBox(Utf8(error) + QStringLiteral("\nNothing was imported."), kImportTitle);
        return;
    }
    const ListingEdit& edit = import.edit;
    // An import that changes no byte leaves the text, and its unchanged state, alone.
    if (editor_->SourceText().substr(edit.begin, edit.end - edit.begin) != edit.text)
        editor_->ReplaceRange(static_cast<std::int64_t>(edit.begin), static_cast<std::int64_t>(edit.end), edit.text);
    // The previews are redrawn from the imported game even when the text was already the same.
    redrawPreviews_(import.game);
    // A full-size view showing another slot, or hidden, is left alone.
    if (view_ && view_->isVisible() && viewSlot_ == slot) ShowFullSize(slot);
    platform_.showMessageBox(Utf8(import.report), kImportTitle);
}

void ListingCommands::ShowFullSize(PictureSlot slot) {
    RgbaImage image;
    std::string error;
    if (!ListingPicture(editor_->SourceText(), slot, image, error)) {
        platform_.showMessageBox(Utf8(error), Capitalised(PictureDescription(slot)));
        return;
    }
    // Created once and kept for later shows.
    if (!view_) {
        view_ = new PictureView(window_);
        // Over the window, below the previews, rather than wherever the desktop puts it.
        view_->move(window_->mapToGlobal(QPoint(window_->width() / 4, window_->height() / 5)));
    }
    viewSlot_ = slot;
    // The title is the capitalised description, then the size: a 320 by 200 picture ends in ", 320
    // × 200".
    view_->ShowImage(image, Capitalised(PictureDescription(slot)) + QStringLiteral(", ") +
                                QString::number(image.width) + QStringLiteral(" \u00D7 ") +
                                QString::number(image.height));
    view_->show();
    view_->raise();
    view_->activateWindow();
}

void ListingCommands::CompareWith() {
    QString path;
    if (!ChooseFile(FileDialogKind::Open, kCompareTitle, QString::fromLatin1(kOpenInitialName),
                    QString::fromLatin1(kOpenFilter), QString::fromLatin1(kDefaultExtension), path))
        return;
    CompareWithFile(path);
}

void ListingCommands::CompareWithFile(const QString& path) {
    Bytes other;
    QString error;
    if (!ReadChosenFile(path, other, error)) {
        platform_.showMessageBox(error, kCompareTitle);
        return;
    }
    const QString name = QFileInfo(path).fileName();
    // The file name goes to the rows in the code page, or as Latin-1 bytes when it has no
    // code-page form.
    messages_->SetRows(ComparisonRows(CompareListingWith(editor_->SourceText(), other),
                                      ToCodePage(name).value_or(name.toLatin1().toStdString())));
}

}  // namespace tessaly
