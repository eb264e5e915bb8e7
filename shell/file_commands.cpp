/*
 * Turns the dialogs' filter strings into label and pattern pairs, picks the folder a dialog starts
 * in, and reads or writes the editor's source text. OpenForEditor tells a game from text by its
 * signature. It returns the listing text and, for a game, the raw bytes. SaveSourceText appends CR
 * LF and hands the bytes to an atomic write.
 */
#include "shell/file_commands.h"

#include <cstring>
#include <new>
#include <system_error>

#include "asm/assembler.h"  // the compile output name
#include "io/file_io.h"
#include "rkp/source_file.h"

namespace tessaly {

std::vector<FilterEntry> ParseFilterList(std::string_view filter) {
    std::vector<FilterEntry> entries;
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = filter.find('|', start);
        // Every bar-separated piece is kept, empty ones included, so labels and patterns stay
        // paired: "a|b|c|d" gives four parts and two entries.
        parts.emplace_back(filter.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    // A trailing label without a pattern is dropped; an empty filter gives one empty part and no
    // entries.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) entries.push_back({parts[i], parts[i + 1]});
    return entries;
}

std::string FolderOfPath(std::string_view path) {
    const std::size_t last = path.find_last_of("\\/");
    // The separator stays on the folder: C:\games\x.rkp gives C:\games\.
    return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last + 1));
}

std::string StartFolder(const std::string& remembered) {
    if (!remembered.empty()) return remembered;
    std::error_code ec;
    const std::filesystem::path current = std::filesystem::current_path(ec);
    // A failing current_path gives an empty folder instead of an exception.
    return ec ? std::string() : current.string();
}

OpenedFile OpenForEditor(const std::filesystem::path& path, const ListingObserver* observer) {
    OpenedFile result;
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    // Only a confirmed absence is Missing; any other status error falls through to reading, which
    // reports its own reason.
    if (status.type() == std::filesystem::file_type::not_found) {
        result.status = OpenStatus::Missing;
        return result;
    }
    // Set before reading, so an early return from here on reports Unreadable.
    result.status = OpenStatus::Unreadable;
    try {
        int errorNumber = 0;
        const auto file = ReadWholeFile(path.string(), errorNumber);
        if (!file) {
            result.error = std::strerror(errorNumber);
            return result;
        }
        // The signature alone decides the status. The text comes from the same bytes either way,
        // and the observer is handed on to SourceTextForFile.
        result.status = HasRkpSignature(file->view()) ? OpenStatus::Game : OpenStatus::Text;
        result.text = SourceTextForFile(file->view(), observer);
        if (result.status == OpenStatus::Game) result.game.assign(file->view().begin(), file->view().end());
    } catch (const std::bad_alloc&) {
        // An allocation failure anywhere in reading or conversion discards what was built and
        // reports Unreadable with its own message.
        result = OpenedFile{OpenStatus::Unreadable, {}, "Not enough memory to open the file", {}};
    }
    return result;
}

bool SaveSourceText(const std::filesystem::path& path, std::string_view sourceText, std::string* error) {
    Bytes bytes;
    try {
        // Room for the text and its CR LF is reserved first, so a shortage is reported through
        // error instead of as an exception.
        bytes.reserve(sourceText.size() + 2);
    } catch (const std::bad_alloc&) {
        if (error) *error = "Not enough memory to save the file";
        return false;
    }
    bytes.assign(sourceText.begin(), sourceText.end());
    bytes.push_back('\r');
    bytes.push_back('\n');
    return WriteFileAtomically(path.string(), bytes, error);
}

std::filesystem::path CompileOutputPath() {
    std::error_code ec;
    std::filesystem::path current = std::filesystem::current_path(ec);
    // A failing current_path leaves the path empty, which yields just the output name.
    return current / std::string(kDefaultOutputName);
}

}  // namespace tessaly
