/*
 * Reads and writes the window's remembered settings as an INI file through QSettings. Reading
 * never fails outright. A missing file gives the defaults. A file QSettings cannot parse or open
 * gives the defaults, a note and the unreadable flag. A single value that makes no sense is
 * dropped, its key and raw text are collected into the note, and the default stays. Writing sets
 * every key, then syncs and checks the status.
 */
#include "shell/widgets/window_settings.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include "shell/recent_files.h"

namespace tessaly {

namespace {

// Larger than any screen: a size beyond it is a damaged value, not a wish.
constexpr int kLargestSide = 16384;

}  // namespace

QString DesktopSettingsFile() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tessaly"), QStringLiteral("tessaly"))
        .fileName();
}

SettingsReading ReadWindowSettings(const QString& path) {
    SettingsReading reading;
    // No path or no file is not an error: the defaults come back with an empty note and unreadable
    // false.
    if (path.isEmpty() || !QFileInfo::exists(path)) return reading;
    const QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError) {
        reading.note = QStringLiteral(
                           "%1 could not be read (%2) and was ignored; the program starts with its own "
                           "settings")
                           .arg(path, file.status() == QSettings::FormatError ? QStringLiteral("it is damaged")
                                                                              : QStringLiteral("no access"));
        // The caller is told not to write over this file, so its contents survive.
        reading.unreadable = true;
        return reading;
    }
    QStringList dropped;
    WindowSettings& s = reading.settings;
    std::vector<std::string> recent;
    for (const QString& entry : file.value(QStringLiteral("recent/files")).toStringList())
        recent.push_back(entry.toStdString());
    // The stored list passes through CleanRecentFiles before use, whatever it holds.
    s.recentFiles = CleanRecentFiles(recent);

    const QString plain = file.value(QStringLiteral("editor/plainText")).toString();
    // Only the exact texts "true" and "false" count; "yes" or "1" is dropped with a note, while an
    // absent key (empty text) silently keeps the default.
    if (plain == QStringLiteral("true") || plain == QStringLiteral("false"))
        s.plainBlack = plain == QStringLiteral("true");
    else if (!plain.isEmpty()) dropped << QStringLiteral("editor/plainText=%1").arg(plain);

    const QString paper = file.value(QStringLiteral("editor/paper")).toString();
    // An unknown paper name is dropped and the default paper kept.
    if (const std::optional<PaperKind> kind = PaperNamed(paper.toStdString())) s.paper = *kind;
    else if (!paper.isEmpty()) dropped << QStringLiteral("editor/paper=%1").arg(paper);

    if (file.contains(QStringLiteral("window/size"))) {
        const QSize size = file.value(QStringLiteral("window/size")).toSize();
        // Each side must be 1 to kLargestSide: 800x600 is kept, while 0x600 or 20000x600 is
        // dropped and its raw text put in the note.
        if (size.width() > 0 && size.height() > 0 && size.width() <= kLargestSide && size.height() <= kLargestSide)
            s.size = size;
        else dropped << QStringLiteral("window/size=%1").arg(file.value(QStringLiteral("window/size")).toString());
    }
    if (!dropped.isEmpty())
        reading.note =
            QStringLiteral("%1: ignored what makes no sense: %2").arg(path, dropped.join(QStringLiteral(", ")));
    return reading;
}

bool WriteWindowSettings(const QString& path, const WindowSettings& settings, QString* error) {
    // Having no settings file to write counts as success.
    if (path.isEmpty()) return true;
    QSettings file(path, QSettings::IniFormat);
    QStringList recent;
    for (const std::string& entry : settings.recentFiles) recent << QString::fromStdString(entry);
    file.setValue(QStringLiteral("recent/files"), recent);
    file.setValue(QStringLiteral("editor/plainText"),
                  settings.plainBlack ? QStringLiteral("true") : QStringLiteral("false"));
    // The paper is stored by its colour table's name, the same text the reading side hands to
    // PaperNamed.
    file.setValue(QStringLiteral("editor/paper"),
                  QString::fromUtf8(ColoursOf(settings.paper).name.data(),
                                    static_cast<qsizetype>(ColoursOf(settings.paper).name.size())));
    // An invalid size writes nothing, so a window/size already in the file stays as it was.
    if (settings.size.isValid()) file.setValue(QStringLiteral("window/size"), settings.size);
    // Sync forces the write now, so the status below reflects any failure to save.
    file.sync();
    if (file.status() != QSettings::NoError) {
        if (error) *error = QStringLiteral("%1 could not be written").arg(path);
        return false;
    }
    return true;
}

}  // namespace tessaly
