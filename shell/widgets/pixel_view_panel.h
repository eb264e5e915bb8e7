// PixelViewPanel: any range of the game as pixels (Ctrl+Shift+P, or the
// context menu of a data line), to find the sprites, fonts and backgrounds
// that lie in the data by changing the width until the picture stands
// straight. The view reads the game the editor's text compiles to (compiled
// again only when the text changed), so that a width or offset step redraws
// at once. Its PNG export and import go through the same rewrite of data
// lines as the icon's; a view can be kept under a name in the notes file.
//
// Keys on the picture: Left/Right the width by 1 (Shift: 8), Up/Down the
// offset by a row, Ctrl+Left/Right by a byte, Page Up/Down by a whole
// picture, + and - the zoom, Escape back to the editor.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "rkp/notes_file.h"
#include "rkp/pixel_view.h"
#include "shell/widgets/platform.h"

class QComboBox;
class QImage;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QTimer;
class QWidget;

namespace tessaly {

class NoteKeeper;
class SidePanels;
class SourceEditor;
class SourceMapKeeper;
class ViewCanvas;

inline constexpr int kLargestViewZoom = 8;

class PixelViewPanel : public QObject {
    Q_OBJECT

public:
    PixelViewPanel(QWidget* window, SidePanels* panels, SourceEditor* editor, SourceMapKeeper* keeper,
                   NoteKeeper* notes, Platform platform);

    // Shows the panel at the caret's data byte (hides it when it is shown).
    void Toggle();
    void OpenAtCaret();
    // The file the editor's text came from, where named views are kept ("" for none).
    void SetDocumentPath(const std::string& path) { documentPath_ = path; }

    // Sets the view and redraws; a view outside the game shows why instead.
    void SetView(const PixelView& view);
    const PixelView& View() const { return view_; }
    void StepWidth(int delta);
    void StepOffset(std::int64_t delta);
    void SetZoom(int zoom);
    int Zoom() const { return zoom_; }

    bool ExportPng();
    bool ExportPngTo(const QString& path);
    bool ImportPng();
    bool ImportPngFrom(const QString& path);
    bool SaveViewAs();
    bool SaveViewAs(const QString& name);
    // A named view of the notes, placed in the game as it compiles now.
    bool ShowNamedView(const std::string& name);

    // The pixel's facts as the hover shows them; the click's line.
    QString PixelFacts(int x, int y);
    void GoToPixel(int x, int y);

    bool OwnsKey(const QWidget* widget) const;
    QWidget* Box() const { return box_; }
    QWidget* Canvas() const;
    QLabel* Facts() const { return facts_; }
    QComboBox* NamedViews() const { return named_; }
    // The picture as drawn, before the zoom.
    const QImage& Image() const;

signals:
    void jumpWanted(std::size_t line);
    // An import changed the text: the previews show the game it compiles to.
    void gameChanged(ByteView game);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The game the text compiles to now; empty (with why) when it does not compile.
    ByteView Game();
    void Redraw();
    void ShowFields();
    void ReadFields();
    void FillNamedViews();
    void Tell(const QString& text);
    std::optional<QString> ChoosePng(FileDialogKind kind, const QString& title);

    QWidget* window_;
    SidePanels* panels_;
    SourceEditor* editor_;
    SourceMapKeeper* keeper_;
    NoteKeeper* notes_;
    Platform platform_;
    QWidget* box_;
    QLineEdit* offset_;
    QSpinBox* width_;
    QSpinBox* height_;
    QComboBox* format_;
    QSpinBox* zoomBox_;
    QComboBox* named_;
    QScrollArea* scroll_;
    ViewCanvas* canvas_;
    QLabel* facts_;
    QTimer* redrawTimer_;

    PixelView view_{0, 1, 1, ViewFormat::Rgb565Be};
    int zoom_ = 1;
    std::string documentPath_;
    Bytes game_;
    std::string gameProblem_;
    std::uint64_t generation_ = 0;  // counts the text's changes
    std::uint64_t gameGeneration_ = UINT64_MAX;
    bool showingFields_ = false;
};

}  // namespace tessaly
