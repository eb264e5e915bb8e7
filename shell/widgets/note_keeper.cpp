#include "shell/widgets/note_keeper.h"

#include <QTimer>
#include <algorithm>
#include <memory>
#include <unordered_set>

#include "asm/assembler.h"
#include "io/text_format.h"
#include "rkp/listing_columns.h"
#include "rkp/rkp_format.h"
#include "shell/widgets/source_editor.h"
#include "shell/widgets/source_map_keeper.h"

namespace tessaly {

namespace {

// Names are up to 64 characters; the margin keeps to this many and the hover
// shows the whole name.
constexpr int kWidestMargin = 24;
constexpr int kFirstPauseMs = 300;
constexpr std::size_t kHeaderLines = 32;
// Lines above and below the view whose notes are drawn with it, so that a
// few lines' scroll finds them there.
constexpr std::size_t kLinesAroundView = 60;

int DisplayWidth(std::string_view utf8) {
    return static_cast<int>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

QString WordAddressText(std::uint64_t offset) {
    const std::int64_t address = WordAddressAt(offset);
    return QStringLiteral("%1").arg(address < 0 ? 0 : address, 4, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

NoteKeeper::NoteKeeper(SourceEditor* editor, SourceMapKeeper* keeper, NoteDialogs dialogs, QObject* parent)
    : QObject(parent), editor_(editor), keeper_(keeper), dialogs_(std::move(dialogs)) {
    connect(editor_, &SourceEditor::linesAboutToChange, this, [this](const LineChange& change) {
        const std::size_t lines = editor_->LineCount();
        if (NoteChange(batch_, change, lines, lines)) QTimer::singleShot(0, this, &NoteKeeper::Flush);
    });
    pauseTimer_ = new QTimer(this);
    pauseTimer_->setSingleShot(true);
    pauseTimer_->setInterval(kFirstPauseMs);
    connect(pauseTimer_, &QTimer::timeout, this, &NoteKeeper::DrawAtPause);
    connect(editor_, &SourceEditor::viewMoved, this, &NoteKeeper::DrawView);
    connect(editor_, &SourceEditor::undoStepReached, this, [this](int token, bool undo) {
        if (token >= 0 && static_cast<std::size_t>(token) < steps_.size())
            ApplyStep(steps_[static_cast<std::size_t>(token)], undo);
    });
}

std::string NoteKeeper::LineTextOf(std::size_t line) const { return editor_->LineText(line); }

void NoteKeeper::Flush() {
    if (!batch_.open) return;
    const EditBatch batch = batch_;
    batch_ = EditBatch{};
    if (notes_.notes.empty() && notes_.unplaced.empty()) return;
    const auto oldCount = static_cast<std::int64_t>(batch.oldCount);
    const auto newCount = static_cast<std::int64_t>(editor_->LineCount());
    const std::int64_t first = std::clamp<std::int64_t>(batch.first, 0, std::max<std::int64_t>(0, oldCount - 1));
    const std::int64_t lastOld =
        std::clamp<std::int64_t>(batch.lastOld, first, std::max<std::int64_t>(0, oldCount - 1));
    const std::int64_t removed = lastOld - first + 1;
    const std::int64_t added = std::max<std::int64_t>(0, removed + newCount - oldCount);
    const std::size_t unplacedBefore = notes_.unplaced.size();
    const bool namesTouched =
        FollowLineChange(notes_, static_cast<std::size_t>(first), static_cast<std::size_t>(removed),
                         static_cast<std::size_t>(added), [this](std::size_t line) { return LineTextOf(line); });
    DrawLines(static_cast<std::size_t>(first), static_cast<std::size_t>(added));
    // Only a named line's own change can change which label has which name.
    if (namesTouched) RedrawNames();
    if (notes_.unplaced.size() != unplacedBefore) emit notesChanged();
}

const ListingNotes& NoteKeeper::Notes() {
    Flush();
    return notes_;
}

bool NoteKeeper::HasNotes() const { return !notes_.notes.empty() || !notes_.unplaced.empty() || !notes_.kept.empty(); }

void NoteKeeper::Clear() {
    batch_ = EditBatch{};
    notes_ = ListingNotes{};
    notesPath_.clear();
    unreadablePath_.clear();
    notesRead_ = false;
    steps_.clear();
    labelNames_.clear();
    referencesDrawn_ = false;
    linesUnderShown_ = false;
    pauseTimer_->stop();
    marginWidth_ = 0;
    // The text was replaced, which took every line's notes with it but the first's.
    editor_->SetMarginNote(0, {});
    editor_->SetLineNotes(0, {});
    editor_->ClearNotesMargin();
    emit notesChanged();
}

QString NoteKeeper::OpenBeside(const std::string& path, ByteView game) {
    Clear();
    const std::string notesPath = NotesPathFor(path);
    const NotesReading reading = ReadNotesFile(notesPath);
    if (reading.missing) return {};
    if (!reading.notes) {
        // Never written over: what could not be read may still be the user's work.
        unreadablePath_ = notesPath;
        return QString::fromStdString(reading.error);
    }
    notesPath_ = notesPath;
    notesRead_ = true;
    Bytes compiled;
    if (game.empty()) {
        compiled = CompileSource(editor_->SourceText()).image;
        game = compiled;
    }
    const NotesPlacement placement = PlaceNotes(*reading.notes, game);
    notes_ = TieNotes(*reading.notes, placement, GameLineFinder(game, !compiled.empty()),
                      [this](std::size_t line) { return LineTextOf(line); });
    DrawAll();
    // The first comment under a line has the component lay out the heights
    // of all lines (a tenth of a second in a large game): the comments, and
    // the names beside branches with them, wait for the first pause after the
    // opening, as the assembler's map does.
    pauseTimer_->start();
    emit notesChanged();

    QStringList report;
    const QString file = QString::fromStdString(notesPath);
    const auto count = [](std::size_t n, const char* one, const char* many) {
        return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
    };
    const auto crc = [](std::uint32_t value) {
        return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
    };
    const auto moved = static_cast<std::size_t>(std::count_if(placement.places.begin(), placement.places.end(),
                                                              [](const NotePlace& p) { return p.placed && p.moved; }));
    // A listing's base is the game its changes are counted against, which an
    // edited listing differs from: worth a word only when notes moved.
    if (placement.baseDiffers && reading.notes->base && (compiled.empty() || moved > 0)) {
        const NotesBase now = BaseOf({}, game);
        const NotesBase& base = *reading.notes->base;
        report << QStringLiteral(
                      "%1 was written for another version of the game (%2: %3 bytes, CRC32 %4; this one: "
                      "%5 bytes, CRC32 %6): %7 found at another address by the words around it.")
                      .arg(file, QString::fromStdString(base.name))
                      .arg(base.size)
                      .arg(crc(base.crc32))
                      .arg(now.size)
                      .arg(crc(now.crc32))
                      .arg(count(moved, "note", "notes"));
    }
    if (!notes_.unplaced.empty())
        report << count(notes_.unplaced.size(), "note could not be placed; it is",
                        "notes could not be placed; they are") +
                      QStringLiteral(" kept and listed in the notes panel (Ctrl+Shift+N).");
    const auto damaged = static_cast<std::size_t>(
        std::count_if(notes_.kept.begin(), notes_.kept.end(), [](const KeptLine& k) { return !k.reason.empty(); }));
    if (damaged > 0) {
        const KeptLine& first =
            *std::find_if(notes_.kept.begin(), notes_.kept.end(), [](const KeptLine& k) { return !k.reason.empty(); });
        report << count(damaged, "line", "lines") +
                      QStringLiteral(" of %1 could not be read and %2 kept as %3 (%4).")
                          .arg(file, QString::fromLatin1(damaged == 1 ? "is" : "are"),
                               QString::fromLatin1(damaged == 1 ? "it stands" : "they stand"),
                               QString::fromStdString(KeptLineMessage(first)));
    }
    return report.join(QLatin1Char('\n'));
}

// A game's listing as it was just made places its code word A on line 32 + A
// (after the header's lines), which a look at that line confirms: no pass over
// the whole text unless the look fails or a note is on a data byte. A text has
// its lines placed by the assembler's map.
LineFinder NoteKeeper::GameLineFinder(ByteView game, bool fromText) {
    auto table = std::make_shared<LineTable>();
    auto tableFor = [this, table, size = game.size(), fromText]() -> const LineTable& {
        if (table->kinds.empty() && !fromText) *table = LineTableOfListing(editor_->SourceText(), size);
        if (table->kinds.empty()) *table = LineTableOf(keeper_->Map());
        return *table;
    };
    return [this, fromText, tableFor](std::uint64_t offset) -> std::optional<LineHit> {
        if (!fromText && offset >= kHeaderSize && (offset - kHeaderSize) % 2 == 0) {
            const std::size_t line = kHeaderLines + static_cast<std::size_t>((offset - kHeaderSize) / 2);
            if (line < editor_->LineCount()) {
                const std::string_view text = editor_->SourceText();
                const auto start = static_cast<std::size_t>(editor_->PositionOfLine(line));
                const std::optional<PrintedPlace> place =
                    start < text.size() ? ReadPrintedPlace(text.substr(start, kKindColumn.at + kKindColumn.width))
                                        : std::nullopt;
                if (place && place->offset == offset && place->kind == LineKind::Word)
                    return LineHit{line, offset, LineKind::Word};
            }
        }
        return FinderOf(tableFor())(offset);
    };
}

// A line's facts: from the assembler's map while it stands for the text,
// else read from the line alone, so that the names beside branches need no
// pass over a large game's every line.
LineFacts NoteKeeper::FactsOf(std::size_t line) const {
    if (keeper_->Current()) {
        const SourceMap& map = keeper_->CurrentMap();
        return line < map.lines.size() ? map.lines[line] : LineFacts{};
    }
    return ReadLineFacts(editor_->LineText(line));
}

void NoteKeeper::RefreshLabelNames() {
    labelNames_.clear();
    for (const LineNote& note : notes_.notes)
        if (note.kind == NoteKind::Name)
            if (const LabelKey label = FactsOf(note.line).definition; label != 0) labelNames_.emplace(label, note.text);
    referencesDrawn_ = true;
}

void NoteKeeper::DrawAtPause() {
    Flush();
    ShowLinesUnder();
    // Nothing beside a branch has been drawn yet: the view is all there is to draw.
    RefreshLabelNames();
    DrawView();
}

void NoteKeeper::ShowLinesUnder() {
    if (linesUnderShown_) return;
    linesUnderShown_ = true;
    DrawView();
}

void NoteKeeper::RedrawNames() {
    const auto before = labelNames_;
    const bool drawnBefore = referencesDrawn_;
    RefreshLabelNames();
    if (!drawnBefore) {
        DrawView();
        return;
    }
    // The labels whose name came, went or changed: their branches show it,
    // also where they were drawn before and have scrolled out of view.
    std::unordered_set<LabelKey> changed;
    for (const auto& [label, name] : labelNames_)
        if (auto it = before.find(label); it == before.end() || it->second != name) changed.insert(label);
    for (const auto& [label, name] : before)
        if (!labelNames_.count(label)) changed.insert(label);
    if (changed.empty()) return;
    const SourceMap& map = keeper_->Map();
    for (std::size_t line = 0; line < map.lines.size(); ++line)
        if (map.lines[line].reference != 0 && changed.count(map.lines[line].reference)) DrawSeenLine(line);
}

// The notes are drawn where they are seen: lines in and around the view, and
// lines drawn before. Drawing all of a large game's notes at once would have
// the component lay out every line's height on opening and again on closing.
bool NoteKeeper::Seen(std::size_t line) const {
    const LineRange view = editor_->LinesInView();
    return (line + kLinesAroundView >= view.first && line <= view.last + kLinesAroundView) ||
           !editor_->MarginNote(line).empty() || !editor_->LineNotes(line).empty();
}

void NoteKeeper::DrawSeenLine(std::size_t line) {
    if (Seen(line)) DrawLine(line);
}

void NoteKeeper::DrawView() {
    if (notes_.notes.empty()) return;
    const LineRange view = editor_->LinesInView();
    const std::size_t first = view.first > kLinesAroundView ? view.first - kLinesAroundView : 0;
    DrawLines(first, view.last + kLinesAroundView + 1 - first);
}

LabelKey NoteKeeper::ReferenceOf(std::size_t line) const {
    if (!referencesDrawn_ || labelNames_.empty()) return 0;
    return FactsOf(line).reference;
}

std::string NoteKeeper::NameOfLabel(LabelKey label) {
    Flush();
    if (!referencesDrawn_) RedrawNames();  // asked before the first pause
    const auto it = labelNames_.find(label);
    return it == labelNames_.end() ? std::string() : it->second;
}

void NoteKeeper::DrawLine(std::size_t line) {
    const std::string margin = MarginText(notes_, line, ReferenceOf(line), labelNames_);
    if (!margin.empty() && DisplayWidth(margin) > marginWidth_ && marginWidth_ < kWidestMargin) {
        marginWidth_ = std::min(kWidestMargin, DisplayWidth(margin));
        editor_->SetNotesMarginWidth(marginWidth_);
    }
    editor_->SetMarginNote(line, margin);
    std::string below;
    for (const LineNote* note : NotesOnLine(notes_, line)) {
        if (note->kind == NoteKind::Name) continue;
        if (!below.empty()) below += '\n';
        if (note->kind == NoteKind::DataComment && note->byteInLine != 0) below += Format("(+%u) ", note->byteInLine);
        below += note->text;
    }
    if (linesUnderShown_) editor_->SetLineNotes(line, below);
}

void NoteKeeper::DrawLines(std::size_t first, std::size_t count) {
    const std::size_t lines = editor_->LineCount();
    for (std::size_t line = first; line < first + count && line < lines; ++line) DrawSeenLine(line);
}

// Once a text is opened: the margin as wide as the widest name, and the notes in view.
void NoteKeeper::DrawAll() {
    int widest = 0;
    for (const LineNote& note : notes_.notes)
        if (note.kind == NoteKind::Name) widest = std::max(widest, DisplayWidth(note.text));
    // Room for a name and a branch's "→ name" where both fit.
    if (referencesDrawn_)
        for (const auto& [label, name] : labelNames_) widest = std::max(widest, DisplayWidth(name) + 2);
    marginWidth_ = std::min(kWidestMargin, widest);
    editor_->SetNotesMarginWidth(marginWidth_);
    DrawView();
}

QString NoteKeeper::SetNote(std::size_t line, NoteKind kind, std::uint32_t byteInLine, const std::string& text) {
    Flush();
    const SourceMap& map = keeper_->Map();
    const LineNote* existing = NoteOnLine(notes_, line, kind, byteInLine);
    const std::string before = existing ? existing->text : std::string();
    if (before == text) return {};
    if (!text.empty()) {
        const std::string refusal =
            kind == NoteKind::Name ? NameRefusal(notes_, map, line, text) : CommentRefusal(map, line, text);
        if (!refusal.empty()) return QString::fromStdString(refusal);
    }
    const GameMap regions = ListingMap(editor_->SourceText(), map);
    SetLineNote(notes_, map, regions, line, kind, byteInLine, text, [this](std::size_t l) { return LineTextOf(l); });
    ShowLinesUnder();
    steps_.push_back({line, kind, byteInLine, before, text});
    editor_->AddUndoStep(static_cast<int>(steps_.size() - 1));
    DrawLine(line);
    if (kind == NoteKind::Name) RedrawNames();
    emit notesChanged();
    return {};
}

void NoteKeeper::ApplyStep(const Step& step, bool undo) {
    Flush();
    const SourceMap& map = keeper_->Map();
    const GameMap regions = ListingMap(editor_->SourceText(), map);
    SetLineNote(notes_, map, regions, step.line, step.kind, step.byteInLine, undo ? step.before : step.after,
                [this](std::size_t l) { return LineTextOf(l); });
    ShowLinesUnder();
    DrawLine(step.line);
    if (step.kind == NoteKind::Name) RedrawNames();
    editor_->ShowLine(step.line);
    emit notesChanged();
}

QString NoteKeeper::SetComment(std::size_t line, std::uint32_t byteInLine, const std::string& text) {
    Flush();
    const SourceMap& map = keeper_->Map();
    const NoteKind kind =
        line < map.lines.size() && map.lines[line].kind == LineKind::Data ? NoteKind::DataComment : NoteKind::Comment;
    return SetNote(line, kind, kind == NoteKind::DataComment ? byteInLine : 0, text);
}

QString NoteKeeper::SetName(std::size_t line, const std::string& name) {
    return SetNote(line, NoteKind::Name, 0, name);
}

void NoteKeeper::EditComment() {
    Flush();
    const SourceMap& map = keeper_->Map();
    const std::size_t line = editor_->CaretLine();
    if (const std::string refusal = CommentRefusal(map, line, "x"); !refusal.empty()) {
        dialogs_.tell(QString::fromStdString(refusal), QString::fromLatin1(kNotesTitle));
        return;
    }
    std::uint32_t byte = 0;
    if (map.lines[line].kind == LineKind::Data) {
        // The byte under the caret among the line's hex digits, else its first.
        const std::int64_t column = editor_->CaretPosition() - editor_->PositionOfLine(line);
        if (column >= static_cast<std::int64_t>(kBytesAt) && map.lines[line].bytes > 0)
            byte =
                std::min<std::uint32_t>(static_cast<std::uint32_t>((column - static_cast<std::int64_t>(kBytesAt)) / 2),
                                        map.lines[line].bytes - 1);
    }
    const bool data = map.lines[line].kind == LineKind::Data;
    const LineNote* existing = NoteOnLine(notes_, line, data ? NoteKind::DataComment : NoteKind::Comment, byte);
    const std::uint64_t offset = LineOffset(map, line) + byte;
    const QString place =
        data ? QStringLiteral("the byte at file offset %1h").arg(offset, 6, 16, QLatin1Char('0')).toUpper()
             : QStringLiteral("word %1").arg(WordAddressText(offset));
    const std::optional<QString> text =
        dialogs_.askText(QStringLiteral("Comment"),
                         QStringLiteral("Comment on %1, line %2 (empty removes it):").arg(place).arg(line + 1),
                         existing ? QString::fromStdString(existing->text) : QString());
    if (!text) return;
    const QString refusal = SetComment(line, byte, text->trimmed().toStdString());
    if (!refusal.isEmpty()) dialogs_.tell(refusal, QString::fromLatin1(kNotesTitle));
}

void NoteKeeper::EditName() {
    Flush();
    const SourceMap& map = keeper_->Map();
    std::size_t line = editor_->CaretLine();
    // On a branch's "LB:" name the caret means the line it leads to.
    if (line < map.lines.size() && map.lines[line].reference != 0) {
        const std::string text = editor_->LineText(line);
        const std::int64_t column = editor_->CaretPosition() - editor_->PositionOfLine(line);
        const std::size_t at = text.find("LB:");
        if (at != std::string::npos && column >= static_cast<std::int64_t>(at) &&
            column <= static_cast<std::int64_t>(at + 7))
            if (const auto target = FollowBranch(map, line)) line = *target;
    }
    if (line >= map.lines.size() || map.lines[line].kind != LineKind::Word) {
        dialogs_.tell(QStringLiteral("only a line holding an instruction word can take a name"),
                      QString::fromLatin1(kNotesTitle));
        return;
    }
    const LineNote* existing = NoteOnLine(notes_, line, NoteKind::Name);
    const std::optional<QString> name =
        dialogs_.askText(QStringLiteral("Name"),
                         QStringLiteral("Name for word %1, line %2 (letters, digits, _ and .; empty removes it):")
                             .arg(WordAddressText(LineOffset(map, line)))
                             .arg(line + 1),
                         existing ? QString::fromStdString(existing->text) : QString());
    if (!name) return;
    const QString refusal = SetName(line, name->trimmed().toStdString());
    if (!refusal.isEmpty()) dialogs_.tell(refusal, QString::fromLatin1(kNotesTitle));
}

bool NoteKeeper::SaveBeside(const std::string& path, const std::string& baseName, ByteView image, std::string* error,
                            const std::optional<NotesBase>& keptBase) {
    Flush();
    const std::string notesPath = NotesPathFor(path);
    if (!HasNotesToWrite()) return true;
    if (!unreadablePath_.empty() && notesPath == unreadablePath_) {
        if (error) *error = notesPath + " could not be read when the file was opened; it is left as it stands";
        return false;
    }
    const NotesFile file = NotesForSave(notes_, keeper_->Map(), image, keptBase ? *keptBase : BaseOf(baseName, image));
    return WriteNotesFile(notesPath, file, error);
}

bool NoteKeeper::ChangeFileBeside(const std::string& path, const std::function<void(NotesFile&)>& change,
                                  std::string* error) {
    const std::string notesPath = NotesPathFor(path);
    if (!unreadablePath_.empty() && notesPath == unreadablePath_) {
        if (error) *error = notesPath + " could not be read when the file was opened; it is left as it stands";
        return false;
    }
    // The file as it is on disk, not the notes kept here: those may hold changes not saved yet.
    const NotesReading reading = ReadNotesFile(notesPath);
    if (!reading.notes && !reading.missing) {
        if (error) *error = reading.error;
        return false;
    }
    NotesFile file = reading.notes ? *reading.notes : NotesFile{};
    change(file);
    return WriteNotesFile(notesPath, file, error);
}

bool NoteKeeper::RememberBase(const std::string& path, const NotesBase& base, std::string* error) {
    if (!ChangeFileBeside(
            path, [&](NotesFile& file) { file.base = base; }, error))
        return false;
    notes_.base = base;
    return true;
}

bool NoteKeeper::RememberView(const std::string& path, const NamedView& view, const NotesBase& baseIfNew,
                              std::string* error) {
    const auto replace = [&](std::vector<NamedView>& views) {
        const auto same =
            std::find_if(views.begin(), views.end(), [&](const NamedView& v) { return v.name == view.name; });
        if (same != views.end()) *same = view;
        else views.push_back(view);
    };
    const auto change = [&](NotesFile& file) {
        if (!file.base) file.base = baseIfNew;
        replace(file.views);
    };
    if (!ChangeFileBeside(path, change, error)) return false;
    replace(notes_.views);
    emit notesChanged();
    return true;
}

}  // namespace tessaly
