#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>

#include "isa/opcode_table.h"
#include "shell/file_commands.h"
#include "shell/platform/main_window.h"
#include "shell/platform/platform.h"

namespace tessaly {

namespace {

// A filter entry as Qt's dialog takes it. The label stays as it is; the
// masks follow in the part the dialog hides, with "*.*" meaning every file
// as it does on the platform the filters come from.
QString QtFilter(const FilterEntry& entry) {
    QStringList masks;
    for (const QString& mask : QString::fromLatin1(entry.pattern).split(u';', Qt::SkipEmptyParts))
        masks << (mask == QLatin1String("*.*") ? QStringLiteral("*") : mask);
    return QString::fromLatin1(entry.label) + QStringLiteral(" (") + masks.join(u' ') + u')';
}

bool ShowQtFileDialog(QWidget* owner, FileDialogRequest& request) {
    QFileDialog dialog(owner, request.title, request.initialFolder);
    QStringList filters;
    for (const FilterEntry& entry : ParseFilterList(request.filter.toStdString())) filters << QtFilter(entry);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(0));
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setDefaultSuffix(request.defaultExtension);
    if (request.kind == FileDialogKind::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    } else {
        // Saving replaces an existing file without asking; a new name is accepted.
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    }
    // An initial name that is a mask only repeats the filter; a plain name is proposed.
    if (!request.fileName.contains(u'*') && !request.fileName.contains(u'?')) dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        request.fileName.clear();
        return false;
    }
    request.fileName = QDir::toNativeSeparators(dialog.selectedFiles().first());
    return true;
}

void ShowQtMessageBox(const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace

Platform DesktopPlatform() {
    Platform platform;
    platform.showFileDialog = ShowQtFileDialog;
    platform.showMessageBox = ShowQtMessageBox;
    const QScreen* screen = QGuiApplication::primaryScreen();
    platform.screenWidth = screen ? screen->geometry().width() : 0;
    return platform;
}

int RunShell(int argc, char** argv) {
    // The tables exist before any window does.
    Opcodes();
    QApplication app(argc, argv);
    MainWindow window(DesktopPlatform());
    window.show();
    window.Start();
    return app.exec();
}

}  // namespace tessaly
