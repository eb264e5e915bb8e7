// What the shell needs from the desktop besides its own window: the file
// dialogs, message boxes and the screen width. Tests replace these to script
// the dialogs and to read the message boxes.
#pragma once

#include <QRect>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace tessaly {

enum class FileDialogKind { Open, Save };

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    QString title;     // empty: the platform's own title
    QString fileName;  // in: the initial name or mask; out: the chosen full path
    QString initialFolder;
    QString filter;            // "label|pattern|label|pattern..."
    QString defaultExtension;  // without the dot
    bool fileMustExist = true;
};

struct Platform {
    // Returns true when the user chose a file; request.fileName then holds its full path.
    std::function<bool(QWidget* owner, FileDialogRequest& request)> showFileDialog;
    // An OK-only box without icon or owner, modal to the whole program.
    std::function<void(const QString& text, const QString& title)> showMessageBox;
    // A question with Yes and No, modal to the whole program; true for Yes.
    std::function<bool(const QString& text, const QString& title)> askYesNo;
    // One line of text, modal to the whole program; nullopt when cancelled
    // (or when no one is there to answer).
    std::function<std::optional<QString>(const QString& title, const QString& label, const QString& text)> askText;
    // Where the window keeps what it remembers between runs (recent files,
    // choices, size); empty: nothing is read or written.
    QString settingsFile;
    int screenWidth = 0;
    // The screen's area less task bars; empty when unknown, and then the
    // window is not fitted to it.
    QRect availableArea;
};

// Qt's file dialogs and message boxes, and the primary screen's width.
Platform DesktopPlatform();

// The program: builds the instruction tables, shows the main window (with
// the file named on the command line opened) and runs until the user quits.
int RunShell(int argc, char** argv);

}  // namespace tessaly
