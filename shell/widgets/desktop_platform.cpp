#include <QApplication>
#include <QCommandLineParser>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QScreen>
#include <cstdio>

#include "isa/opcode_table.h"
#include "shell/file_commands.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/platform.h"
#include "shell/widgets/window_settings.h"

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

bool AskQtYesNo(const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> AskQtText(const QString& title, const QString& label, const QString& text) {
    QInputDialog dialog;
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(text);
    dialog.setWindowModality(Qt::ApplicationModal);
    // Comments run up to a thousand characters: room to see a good part of one.
    dialog.resize(640, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

struct CommandLine {
    int exitCode = -1;  // set: end at once with this status
    QString file;
};

// Read before any window exists, so that --help and --version work without a display.
CommandLine ParseCommandLine(int argc, char** argv) {
    QCoreApplication::setApplicationName(QStringLiteral("tessaly"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSALY_VERSION));
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Disassemble, edit and assemble RKP game files."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A game or a listing to open at start."),
                                 QStringLiteral("[FILE]"));
    CommandLine result;
    auto usageError = [&](const QString& why) {
        std::fprintf(stderr, "tessaly: %s (try 'tessaly --help')\n", why.toLocal8Bit().constData());
        result.exitCode = 2;
        return result;
    };
    if (!parser.parse(arguments)) return usageError(parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        result.exitCode = 0;
        return result;
    }
    if (parser.isSet(version)) {
        std::printf("tessaly %s\n", TESSALY_VERSION);
        result.exitCode = 0;
        return result;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) return usageError(QStringLiteral("only one file can be opened"));
    if (!files.isEmpty()) result.file = QFileInfo(files.first()).absoluteFilePath();
    return result;
}

}  // namespace

Platform DesktopPlatform() {
    Platform platform;
    platform.showFileDialog = ShowQtFileDialog;
    platform.showMessageBox = ShowQtMessageBox;
    platform.askYesNo = AskQtYesNo;
    platform.askText = AskQtText;
    platform.settingsFile = DesktopSettingsFile();
    const QScreen* screen = QGuiApplication::primaryScreen();
    platform.screenWidth = screen ? screen->geometry().width() : 0;
    if (screen) platform.availableArea = screen->availableGeometry();
    return platform;
}

int RunShell(int argc, char** argv) {
    const CommandLine commandLine = ParseCommandLine(argc, argv);
    if (commandLine.exitCode >= 0) return commandLine.exitCode;
    // The tables exist before any window does.
    Opcodes();
    QApplication app(argc, argv);
    MainWindow window(DesktopPlatform());
    window.show();
    window.Start();
    if (!commandLine.file.isEmpty()) window.OpenFile(commandLine.file);
    return app.exec();
}

}  // namespace tessaly
