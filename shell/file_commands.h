// The open and save commands without their dialogs: the dialog requests,
// the remembered folders, reading a chosen file for the editor and writing
// the source text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "rkp/listing.h"

namespace tessaly {

inline constexpr std::string_view kOpenInitialName = "*.RKP;*.TXT";
inline constexpr std::string_view kSaveInitialName = "*.TXT";
inline constexpr std::string_view kOpenFilter = "RKP-Game (*.RKP)|*.RKP|Text files (*.TXT)|*.TXT|All files (*.*)|*.*";
inline constexpr std::string_view kSaveFilter = "Text files (*.TXT)|*.TXT|All files (*.*)|*.*";
inline constexpr std::string_view kDefaultExtension = "RKP";

inline constexpr std::string_view kMissingFileText = "Datei nicht vorhanden!";
inline constexpr std::string_view kMissingFileTitle = "Fehler";
inline constexpr std::string_view kFailureTitle = "Error";

// Label and pattern pairs of a filter list written as "label|pattern|...";
// a pattern may hold several masks separated by ";".
struct FilterEntry {
    std::string label;
    std::string pattern;
};
std::vector<FilterEntry> ParseFilterList(std::string_view filter);

// The path up to and including its last "\" or "/"; empty when it has neither.
std::string FolderOfPath(std::string_view path);

// A remembered folder, or the current directory when none is remembered yet.
std::string StartFolder(const std::string& remembered);

enum class OpenStatus { Text, Game, Missing, Unreadable };

struct OpenedFile {
    OpenStatus status = OpenStatus::Missing;
    std::string text;   // the editor's new text (Text, Game)
    std::string error;  // the failure's description (Unreadable)
    Bytes game;         // a game's bytes as read (Game)
};

// What the editor's text came from: the window keeps it from an open until
// the next open or until the command list replaces the text.
enum class DocumentKind { None, Game, Text };
struct OpenedDocument {
    std::filesystem::path path;
    DocumentKind kind = DocumentKind::None;
    Bytes game;  // a game's bytes as opened; empty for a text
};

// Reads the whole file: a game (by its signature) becomes its listing, which
// feeds the observer; anything else is text with TABs expanded.
OpenedFile OpenForEditor(const std::filesystem::path& path, const ListingObserver* observer);

// Writes the source text and a closing CR LF, replacing the file only when
// everything has been written. Returns false and the reason on failure.
bool SaveSourceText(const std::filesystem::path& path, std::string_view sourceText, std::string* error);

// The compile command's output file in the current directory.
std::filesystem::path CompileOutputPath();

}  // namespace tessaly
