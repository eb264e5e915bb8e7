// What the window remembers between runs: the files opened last, the plain
// text and paper choices and the window's size, in an INI file at the
// desktop's usual place for settings. Without a file the program starts as
// it always did; a file that cannot be read is ignored with a note, and a
// value that makes no sense is dropped with one.
#pragma once

#include <QSize>
#include <QString>
#include <string>
#include <vector>

#include "editor/paper_colours.h"

namespace tessaly {

struct WindowSettings {
    std::vector<std::string> recentFiles;  // newest first
    bool plainBlack = false;
    PaperKind paper = PaperKind::Yellow;
    QSize size;  // invalid: the window's own size
};

struct SettingsReading {
    WindowSettings settings;
    QString note;  // empty when all was read; else what was ignored and why
    // The file could not be read at all: it is never written over, so that
    // nothing in it is lost.
    bool unreadable = false;
};

// The desktop's usual settings file of the program.
QString DesktopSettingsFile();
SettingsReading ReadWindowSettings(const QString& path);
// False with error when the file could not be written.
bool WriteWindowSettings(const QString& path, const WindowSettings& settings, QString* error = nullptr);

}  // namespace tessaly
