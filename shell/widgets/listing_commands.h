// Commands that bring another file to the listing being edited: a preview's
// "Export PNG…" and "Import PNG…" (also by dropping a PNG on it), its
// full-size view on a click, and the editor's "Compare with…".
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "rkp/picture_import.h"
#include "shell/widgets/platform.h"

class QMenu;
class QMimeData;
class QWidget;

namespace tessaly {

class MessageList;
class PictureView;
class SourceEditor;

inline constexpr const char* kExportPngText = "Export PNG\u2026";
inline constexpr const char* kImportPngText = "Import PNG\u2026";
inline constexpr const char* kCompareWithText = "Compare with\u2026";

// The one local file a drag carries, if that is what it carries; empty otherwise.
QString DraggedFile(const QMimeData* mime);

class ListingCommands : public QObject {
    Q_OBJECT

public:
    // redrawPreviews receives the game an import compiled to.
    ListingCommands(QWidget* window, const Platform& platform, SourceEditor* editor, MessageList* messages,
                    std::function<void(ByteView game)> redrawPreviews);

    // Gives a preview its menu, its click and its drop.
    void AttachPreview(QWidget* preview, PictureSlot slot);
    // Adds "Compare with…" to an editor context menu.
    void AddEditorActions(QMenu* menu);
    // For the window's drop filter: a PNG file dragged over a preview is the
    // preview's to take, not a file to open.
    static bool IsPictureDrop(QObject* watched, QEvent* event);

    QMenu* PreviewMenu(PictureSlot slot, QWidget* parent);

    void ExportPicture(PictureSlot slot);
    void ImportPicture(PictureSlot slot);
    void ImportPictureFile(PictureSlot slot, const QString& path);
    void ShowFullSize(PictureSlot slot);
    void CompareWith();
    void CompareWithFile(const QString& path);

    PictureView* FullSizeView() const { return view_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ChooseFile(FileDialogKind kind, const QString& title, const QString& fileName, const QString& filter,
                    const QString& extension, QString& chosen);

    QWidget* window_;
    Platform platform_;
    SourceEditor* editor_;
    MessageList* messages_;
    std::function<void(ByteView)> redrawPreviews_;
    QString folder_;
    PictureView* view_ = nullptr;
    PictureSlot viewSlot_;
};

}  // namespace tessaly
