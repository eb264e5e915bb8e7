// What the shell needs from the desktop besides its own window: the file
// dialogs, message boxes and the screen width. Tests replace these to script
// the dialogs and to read the message boxes.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tessaly {

enum class FileDialogKind { Open, Save };

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    QString title;             // empty: the platform's own title
    QString fileName;          // in: the initial name or mask; out: the chosen full path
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
    int screenWidth = 0;
};

// Qt's file dialogs and message boxes, and the primary screen's width.
Platform DesktopPlatform();

// The program: builds the instruction tables, shows the main window and runs
// until the user quits. Command-line arguments are ignored.
int RunShell(int argc, char** argv);

}  // namespace tessaly
