// Single-byte Windows-1252 text to Qt's Unicode strings and back, for every
// place where the program shows or takes single-byte text.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

QString FromCodePage(std::string_view text);
// nullopt when a character has no byte in the code page.
std::optional<std::string> ToCodePage(const QString& text);
bool FitsCodePage(const QString& text);

// The same text as UTF-8, which the editor holds internally; and back.
QByteArray CodePageToUtf8(std::string_view text);
std::string Utf8ToCodePage(std::string_view utf8);

}  // namespace tessaly
