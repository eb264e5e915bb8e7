// NoteKeeper: the names and comments of the notes file beside the opened
// file, tied to the editor's lines. It reads them when a file is opened,
// draws them outside the text (names in a margin beside their line and
// beside every branch to it, comments under their line), moves them with
// their lines as the text is edited, takes a new name or comment as one step
// of the editor's undo history, and writes them beside a saved listing or a
// compiled game with the addresses as compiled.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor/edit_batch.h"
#include "editor/line_notes.h"

namespace tessaly {

class SourceEditor;
class SourceMapKeeper;

// What the keeper asks of the user: a line of text (nullopt: cancelled) and
// a refusal or report.
struct NoteDialogs {
    std::function<std::optional<QString>(const QString& title, const QString& label, const QString& text)> askText;
    std::function<void(const QString& text, const QString& title)> tell;
};

inline constexpr char kNotesTitle[] = "Notes";

class NoteKeeper : public QObject {
    Q_OBJECT

public:
    NoteKeeper(SourceEditor* editor, SourceMapKeeper* keeper, NoteDialogs dialogs, QObject* parent = nullptr);

    // After the editor took the text of a file: the notes beside path, placed
    // in game (the file's bytes, or for a text what it compiles to; empty:
    // compiled here when there are notes). Returns the report to show once
    // (empty when all is well).
    QString OpenBeside(const std::string& path, ByteView game);
    // No notes (the command list, a file without them).
    void Clear();

    // The keys: ask for the caret line's comment (a data line: the caret's
    // byte), or the name of the caret's word or of the label under the caret.
    void EditComment();
    void EditName();
    // Without asking; the refusal, or empty when the note was set.
    QString SetComment(std::size_t line, std::uint32_t byteInLine, const std::string& text);
    QString SetName(std::size_t line, const std::string& name);

    // Writes the notes beside path for the text as it compiles to image;
    // nothing when there are no notes and none were read. False with error
    // when the file could not be written.
    // A listing's notes name the base game its changes are counted against
    // (keptBase) instead of the game the listing compiles to.
    bool SaveBeside(const std::string& path, const std::string& baseName, ByteView image, std::string* error,
                    const std::optional<NotesBase>& keptBase = std::nullopt);
    // The base record of the notes read beside the opened file; nullopt when none.
    const std::optional<NotesBase>& RecordedBase() const { return notes_.base; }
    // Writes base as the base record of the notes file beside path at once
    // (a new file holding only it when there is none), leaving every other
    // record of the file as it stands; the notes kept here take it too.
    bool RememberBase(const std::string& path, const NotesBase& base, std::string* error);
    // Writes a named picture view into the notes file beside path at once, in
    // place of one of the same name, leaving every other record as it stands;
    // the notes kept here take it too. A new file gets baseIfNew as its base.
    bool RememberView(const std::string& path, const NamedView& view, const NotesBase& baseIfNew, std::string* error);

    // Brought up to date with the text first.
    const ListingNotes& Notes();
    bool HasNotes() const;
    // There are notes to write beside a saved listing or a compiled game:
    // some are kept, or a notes file was read (its notes may all have been
    // removed since, which the file must then say).
    bool HasNotesToWrite() const { return notesRead_ || HasNotes(); }
    // The notes file read last ("" when none).
    const std::string& NotesPath() const { return notesPath_; }
    // The name of a label, for hover, references and completion ("" when none).
    std::string NameOfLabel(LabelKey label);

signals:
    // Notes were added, changed, removed, placed or unplaced.
    void notesChanged();

private:
    struct Step {
        std::size_t line;
        NoteKind kind;
        std::uint32_t byteInLine;
        std::string before, after;
    };
    // Reads the notes file beside path as it stands on disk (none: an empty
    // one), lets change change it and writes it back.
    bool ChangeFileBeside(const std::string& path, const std::function<void(NotesFile&)>& change, std::string* error);
    void Flush();
    void ApplyStep(const Step& step, bool undo);
    QString SetNote(std::size_t line, NoteKind kind, std::uint32_t byteInLine, const std::string& text);
    void DrawAll();
    void DrawLines(std::size_t first, std::size_t count);
    void DrawLine(std::size_t line);
    bool Seen(std::size_t line) const;
    void DrawSeenLine(std::size_t line);
    void DrawView();
    void RefreshLabelNames();
    LineFacts FactsOf(std::size_t line) const;
    LineFinder GameLineFinder(ByteView game, bool fromText);
    // The first pause after an opening: comments under their lines, names beside branches.
    void DrawAtPause();
    void ShowLinesUnder();
    // The names beside the branches to labels whose name changed.
    void RedrawNames();
    // The line's "LB:" name while the names beside branches are drawn, else 0.
    LabelKey ReferenceOf(std::size_t line) const;
    std::string LineTextOf(std::size_t line) const;

    SourceEditor* editor_;
    SourceMapKeeper* keeper_;
    NoteDialogs dialogs_;
    ListingNotes notes_;
    std::string notesPath_;
    std::string unreadablePath_;  // a notes file that could not be read: never written over
    bool notesRead_ = false;
    EditBatch batch_;
    std::size_t batchLines_ = 0;
    std::vector<Step> steps_;
    std::unordered_map<LabelKey, std::string> labelNames_;
    int marginWidth_ = 0;
    bool referencesDrawn_ = false;
    bool linesUnderShown_ = false;
    QTimer* pauseTimer_ = nullptr;
};

}  // namespace tessaly
