/*
 * Lists how the editor's text differs from a base game file, and lets those differences be taken
 * back or exported as a BPS patch. Each edit bumps generation_ and restarts a single-shot pause
 * timer. StartRefresh then copies the text and compares it on one worker thread, and Finish,
 * queued back to the panel's thread, shows the result only if neither generation_ nor
 * baseGeneration_ moved meanwhile. The prepared base is cached in prepared_ until SetBase replaces
 * the base. The base comes from an opened game, from the base recorded in a listing's notes, or
 * from the Base game dialog, which records it in those notes.
 */
#include "shell/widgets/changes_panel.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "asm/assembler.h"
#include "io/file_io.h"
#include "rkp/patch.h"
#include "rkp/rkp_format.h"
#include "shell/widgets/code_page_text.h"
#include "shell/widgets/note_keeper.h"
#include "shell/widgets/side_panels.h"
#include "shell/widgets/source_editor.h"

namespace tessaly {

namespace {

// Long enough that typing a word compares once, after it.
constexpr int kChangesPauseMs = 400;
constexpr char kChangesTitle[] = "Changes";

QString PathText(const std::string& path) { return QString::fromStdString(path); }

// Which changes "Revert all in this region" takes: the header's, the code's
// (with the folded entries that follow from them), or one data region's.
std::string RegionOf(const ListingChange& c) {
    // Example: a Data change in a region named "tiles" gives "tiles", one with no region gives its
    // place, and the folded entry FH gives "header".
    switch (c.kind) {
        case ChangeKind::Header: return "header";
        case ChangeKind::Code: return "code";
        case ChangeKind::Data: return c.region ? c.region->name : c.place;
        case ChangeKind::Folded: return c.id == "FH" ? "header" : "code";
    }
    return {};
}

}  // namespace

ChangesPanel::ChangesPanel(QWidget* window, SidePanels* panels, SourceEditor* editor, NoteKeeper* notes,
                           Platform platform)
    : QObject(window),
      window_(window),
      panels_(panels),
      editor_(editor),
      notes_(notes),
      platform_(std::move(platform)) {
    box_ = new QWidget(window);
    auto* layout = new QVBoxLayout(box_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Changes (Ctrl+Shift+D)"), box_));
    auto* row = new QHBoxLayout();
    status_ = new QLabel(box_);
    status_->setObjectName(QStringLiteral("changesStatus"));
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    row->addWidget(status_, 1);
    baseButton_ = new QPushButton(QStringLiteral("Base game\u2026"), box_);
    baseButton_->setObjectName(QStringLiteral("changesBase"));
    row->addWidget(baseButton_);
    layout->addLayout(row);
    list_ = new QListWidget(box_);
    list_->setObjectName(QStringLiteral("changesList"));
    list_->setAccessibleName(QStringLiteral("Changes"));
    list_->setFont(window->font());
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setUniformItemSizes(true);  // one line each: hundreds of rows are laid out at once
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(list_, 1);
    // Both widgets pass their key presses through eventFilter first: Escape from either goes to
    // the editor, while Return and Delete act only on the list.
    list_->installEventFilter(this);
    baseButton_->installEventFilter(this);
    // A newly chosen base is compared at once, without waiting for the pause.
    connect(baseButton_, &QPushButton::clicked, this, [this] {
        if (ChooseBase()) RefreshSoon();
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { GoToCurrent(); });
    connect(list_, &QWidget::customContextMenuRequested, this, &ChangesPanel::ShowMenu);
    panels_->HostBox(box_, 2);

    // Single-shot and restarted by each edit, so a burst of typing ends in one StartRefresh, 400
    // ms after the last key.
    pauseTimer_ = new QTimer(this);
    pauseTimer_->setSingleShot(true);
    pauseTimer_->setInterval(kChangesPauseMs);
    connect(pauseTimer_, &QTimer::timeout, this, &ChangesPanel::StartRefresh);
    // Only a count and a timer on the key path: the comparison waits for a pause.
    connect(editor_, &SourceEditor::linesAboutToChange, this, [this] {
        // A comparison carries the value of generation_ it started from, and Finish throws away
        // any comparison whose value is behind.
        ++generation_;
        // A hidden panel schedules nothing; Toggle compares when the panel is shown again, since
        // shownGeneration_ then lags.
        if (box_->isVisible()) pauseTimer_->start();
    });
}

ChangesPanel::~ChangesPanel() {
    // The worker captures this for its queued call back; joining keeps it from outliving the
    // panel, and a std::thread destroyed while joinable would call std::terminate.
    if (worker_.joinable()) worker_.join();
}

// ---- The base ------------------------------------------------------------------

void ChangesPanel::SetBase(std::shared_ptr<const Bytes> game, const std::string& path) {
    base_ = std::move(game);
    basePath_ = path;
    // The cached preparation and the shown comparison belong to the old base, so both go.
    prepared_.reset();
    shown_.reset();
    // Lets Finish recognise and drop a comparison still running against the previous base.
    ++baseGeneration_;
    list_->clear();
}

void ChangesPanel::ClearBase() {
    SetBase(nullptr, {});
    // Reset so that EnsureBase may look up the base recorded in the next listing's notes again.
    baseLookedFor_ = false;
}

void ChangesPanel::OpenedGame(ByteView game, const std::string& path) {
    // The opened game is its own base; its bytes are copied into a shared buffer that comparisons
    // hold by shared_ptr.
    SetBase(std::make_shared<const Bytes>(game.begin(), game.end()), path);
    // Not a text, so EnsureBase never consults notes for it.
    openedText_ = false;
    listingPath_.clear();
    if (box_->isVisible()) RefreshSoon();
}

void ChangesPanel::OpenedText(const std::string& path) {
    ClearBase();
    openedText_ = true;
    listingPath_ = path;
    // Only the notes' recorded base is tried here: EnsureBase(false) opens no dialog, so opening a
    // text asks nothing.
    if (box_->isVisible() && EnsureBase(false)) RefreshSoon();
    else if (box_->isVisible()) status_->setText(QStringLiteral("No base game: choose one with Base game\u2026"));
}

void ChangesPanel::OpenedNothing() {
    ClearBase();
    openedText_ = false;
    listingPath_.clear();
    status_->setText(QStringLiteral("No base game: choose one with Base game\u2026"));
}

// Only the path changes; it decides where the chosen base is recorded and where the dialogs open.
void ChangesPanel::SavedAs(const std::string& path) { listingPath_ = path; }

QString ChangesPanel::BaseName() const {
    return QString::fromStdString(std::filesystem::path(basePath_).filename().string());
}

std::optional<NotesBase> ChangesPanel::BaseRecordFor(const std::string& path) const {
    if (!base_) return std::nullopt;
    // BaseOf supplies the size and CRC32 that EnsureBase later checks; its name is replaced below.
    NotesBase record = BaseOf({}, *base_);
    // The name as seen from the listing's folder, so that both can move together.
    const std::filesystem::path folder = std::filesystem::absolute(path).parent_path();
    // Example: listing /a/mods/x.txt and base /a/games/g.RKP give "../games/g.RKP".
    const std::filesystem::path relative = std::filesystem::absolute(basePath_).lexically_relative(folder);
    // lexically_relative yields an empty path when no relative one exists, for example across
    // different root names; the stored base path is kept then.
    record.name = relative.empty() ? basePath_ : relative.generic_string();
    return record;
}

bool ChangesPanel::EnsureBase(bool ask) {
    if (base_) return true;
    QString why;
    // The recorded base is tried once per opened text; after a failure it is not read again until
    // ClearBase resets baseLookedFor_.
    if (openedText_ && !baseLookedFor_) {
        baseLookedFor_ = true;
        if (const std::optional<NotesBase>& recorded = notes_->RecordedBase(); recorded && !recorded->name.empty()) {
            const std::filesystem::path path =
                std::filesystem::absolute(listingPath_).parent_path() / std::filesystem::path(recorded->name);
            int errorNumber = 0;
            const auto file = ReadWholeFile(path.string(), errorNumber);
            if (!file) {
                why = QStringLiteral("%1, the base game the notes name, cannot be read: %2")
                          .arg(PathText(path.string()), QString::fromLocal8Bit(std::strerror(errorNumber)));
            } else if (!HasRkpSignature(file->view())) {
                why = QStringLiteral("%1, the base game the notes name, is no game file").arg(PathText(path.string()));
            } else if (const NotesBase found = BaseOf({}, file->view());
                       found.size != recorded->size || found.crc32 != recorded->crc32) {
                why = QStringLiteral(
                          "%1, the base game the notes name, is not the file they were written for (its "
                          "size or CRC32 differs)")
                          .arg(PathText(path.string()));
            } else {
                // Normalised, so "/a/mods/../games/g.RKP" is stored as "/a/games/g.RKP".
                SetBase(std::make_shared<const Bytes>(file->view().begin(), file->view().end()),
                        path.lexically_normal().string());
                return true;
            }
        }
    }
    // Without asking, the reason goes to the status line: the failure found above, or the plain
    // hint when the notes named nothing.
    if (!ask) {
        status_->setText(why.isEmpty() ? QStringLiteral("No base game: choose one with Base game\u2026") : why);
        return false;
    }
    // The reason ends without a full stop, so the appended sentence completes it.
    if (!why.isEmpty())
        platform_.showMessageBox(why + QStringLiteral(". Choose the base game."), QString::fromLatin1(kChangesTitle));
    // A cancelled or failed choice leaves base_ empty and falls through to the hint.
    if (ChooseBase()) return true;
    status_->setText(QStringLiteral("No base game: choose one with Base game\u2026"));
    return false;
}

bool ChangesPanel::ChooseBase() {
    FileDialogRequest request;
    request.kind = FileDialogKind::Open;
    request.title = QStringLiteral("Base game");
    request.fileName = QStringLiteral("*.RKP");
    // The dialog opens in the current base's folder, or else in the listing's.
    request.initialFolder = QFileInfo(PathText(basePath_.empty() ? listingPath_ : basePath_)).absolutePath();
    request.filter = QStringLiteral("RKP-Game (*.RKP)|*.RKP|All files (*.*)|*.*");
    request.defaultExtension = QStringLiteral("RKP");
    // Cancelling keeps the current base.
    if (!platform_.showFileDialog(window_, request)) return false;
    const std::string path = request.fileName.toStdString();
    int errorNumber = 0;
    const auto file = ReadWholeFile(path, errorNumber);
    if (!file) {
        platform_.showMessageBox(
            QStringLiteral("%1: %2").arg(request.fileName, QString::fromLocal8Bit(std::strerror(errorNumber))),
            QString::fromLatin1(kChangesTitle));
        return false;
    }
    if (!HasRkpSignature(file->view())) {
        platform_.showMessageBox(QStringLiteral("%1 is no game file").arg(request.fileName),
                                 QString::fromLatin1(kChangesTitle));
        return false;
    }
    SetBase(std::make_shared<const Bytes>(file->view().begin(), file->view().end()), path);
    // A listing remembers its base in its notes file, so that it is chosen once.
    if (!listingPath_.empty()) {
        std::string error;
        // base_ was set just above, so BaseRecordFor returns a record to dereference.
        if (!notes_->RememberBase(listingPath_, *BaseRecordFor(listingPath_), &error))
            platform_.showMessageBox(
                QStringLiteral("The base game is not remembered: %1").arg(QString::fromLocal8Bit(error)),
                QString::fromLatin1(kChangesTitle));
    }
    return true;
}

// ---- Comparing -----------------------------------------------------------------

void ChangesPanel::Toggle() {
    const bool show = !box_->isVisible();
    panels_->ShowBox(box_, show);
    // Hiding hands the keys back to the editor.
    if (!show) {
        editor_->setFocus(Qt::OtherFocusReason);
        return;
    }
    list_->setFocus(Qt::ShortcutFocusReason);
    // May show a message box and the file dialog; when no base results, focus goes to the Base
    // game button instead.
    if (!EnsureBase(true)) {
        baseButton_->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    // Compares only when nothing is shown yet or the text has changed since the shown comparison.
    if (!shown_ || shownGeneration_ != generation_) RefreshSoon();
}

void ChangesPanel::RefreshSoon() {
    // Otherwise a pending pause would start a second comparison of the same text right after this
    // one.
    pauseTimer_->stop();
    StartRefresh();
}

void ChangesPanel::StartRefresh() {
    if (!base_) return;
    // One worker at a time: a request made during a comparison is remembered in again_ and started
    // by Finish.
    if (busy_) {
        again_ = true;
        return;
    }
    busy_ = true;
    again_ = false;
    // Assigning to a joinable std::thread calls std::terminate, so any earlier worker is joined
    // first; Finish has normally joined it already.
    if (worker_.joinable()) worker_.join();
    status_->setText(QStringLiteral("Comparing with %1\u2026").arg(BaseName()));
    // The text is copied here, at the pause; the thread never reads the editor.
    std::string text(editor_->SourceText());
    // The worker uses only values captured here: the text copy, shared_ptrs to the base and to the
    // cached preparation (which may be null), and both generation counts.
    worker_ = std::thread([this, text = std::move(text), base = base_, prepared = prepared_, generation = generation_,
                           baseGeneration = baseGeneration_]() mutable {
        // Runs only when no preparation was cached; Finish stores this one in prepared_, so the
        // next comparison skips this step.
        if (!prepared) prepared = PrepareChangeBase(*base);
        std::shared_ptr<const ChangeComparison> comparison = CompareWithBase(prepared, std::move(text));
        // Queued to this object's thread, so Finish and every member it touches run there, never
        // on the worker.
        QMetaObject::invokeMethod(
            this,
            [this, generation, baseGeneration, prepared, comparison] {
                Finish(generation, baseGeneration, prepared, comparison);
            },
            Qt::QueuedConnection);
    });
}

void ChangesPanel::Finish(std::uint64_t generation, std::uint64_t baseGeneration,
                          std::shared_ptr<const ChangeBase> prepared,
                          std::shared_ptr<const ChangeComparison> comparison) {
    busy_ = false;
    // The worker's last step was posting this call, so it is joined here.
    if (worker_.joinable()) worker_.join();
    // A comparison against a replaced base is thrown away whole, preparation included, and the new
    // base, if any, is compared.
    if (baseGeneration != baseGeneration_) {
        if (base_) StartRefresh();
        return;
    }
    // Kept even when the text has moved on, because the preparation depends only on the base.
    prepared_ = std::move(prepared);
    // A text that changed meanwhile is compared again; its lines would be wrong.
    if (generation != generation_ || again_) {
        // A text still being edited waits for the pause while the panel is visible; otherwise, or
        // when only again_ asked, it is compared again at once.
        if (generation != generation_ && box_->isVisible()) pauseTimer_->start();
        else StartRefresh();
        return;
    }
    // Records which text state the list matches; Toggle and Current compare it with generation_.
    shownGeneration_ = generation;
    Show(std::move(comparison));
    emit refreshed();
}

void ChangesPanel::Show(std::shared_ptr<const ChangeComparison> comparison) {
    shown_ = std::move(comparison);
    const ListingChanges& changes = ChangesOf(*shown_);
    // Read before the clear, so the cursor can return to about the same place.
    const int row = list_->currentRow();
    // The list emits no signals while it is cleared and refilled; the blocker lifts on return.
    const QSignalBlocker quiet(list_);
    list_->clear();
    // A base error or a failed compile leaves the list empty, with only the status line explaining
    // why.
    if (!changes.baseError.empty()) {
        status_->setText(QStringLiteral("%1: %2").arg(BaseName(), FromCodePage(changes.baseError)));
        return;
    }
    if (!changes.compiled) {
        const std::size_t n = changes.messages.size();
        // n of 1 gives "1 message"; any other count gives "n messages".
        status_->setText(QStringLiteral("The text does not compile (%1 message%2; Compile RKP lists them)")
                             .arg(n)
                             .arg(n == 1 ? "" : "s"));
        return;
    }
    status_->setText(
        QStringLiteral("%1 against %2").arg(QString::fromStdString(ChangesCountText(changes)), BaseName()));
    for (const ListingChange& c : changes.changes) {
        const QString text = FromCodePage(ChangeLineText(c));
        auto* item = new QListWidgetItem(text, list_);
        item->setToolTip(text);  // the panel is narrower than most rows
    }
    // Clamped into the new row range: row 7 of a list now 5 long becomes 4, and no row (-1)
    // becomes 0. Current only, so nothing gets selected.
    if (list_->count() > 0) list_->setCurrentRow(std::clamp(row, 0, list_->count() - 1), QItemSelectionModel::Current);
}

// Null until a comparison has been shown.
const ListingChanges* ChangesPanel::Shown() const { return shown_ ? &ChangesOf(*shown_) : nullptr; }

// Null without a base, the shown comparison while it still matches the text, and otherwise a
// comparison run on this thread that blocks until done.
std::shared_ptr<const ChangeComparison> ChangesPanel::Current() {
    if (!base_) return nullptr;
    if (shown_ && shownGeneration_ == generation_) return shown_;
    // A preparation made here is cached just as a worker's would be.
    if (!prepared_) prepared_ = PrepareChangeBase(*base_);
    return CompareWithBase(prepared_, std::string(editor_->SourceText()));
}

std::string ChangesPanel::CompileEntry() {
    // false: no dialog opens while compiling, though the notes' base is still tried.
    if (!EnsureBase(false))
        return "The result has no base game to count its changes against (Ctrl+Shift+D chooses one)";
    const std::shared_ptr<const ChangeComparison> comparison = Current();
    const ListingChanges& changes = ChangesOf(*comparison);
    if (!changes.baseError.empty()) return "The result has no changes counted: " + changes.baseError;
    // The panel shows the same comparison instead of making its own.
    if (comparison != shown_ && box_->isVisible() && !busy_) {
        shownGeneration_ = generation_;
        Show(comparison);
    }
    // BaseName is converted from UTF-8, so the whole entry is in the code page.
    return "The result has " + ChangesCountText(changes) + " against the base game " +
           Utf8ToCodePage(BaseName().toStdString()) + " (Ctrl+Shift+D lists them)";
}

// ---- Taking back ---------------------------------------------------------------

std::vector<std::string> ChangesPanel::SelectedIds(bool withFolded) const {
    // Rows map one to one onto changes.changes in the order Show added them; a row past the end is
    // skipped.
    std::vector<std::string> ids;
    if (!shown_) return ids;
    const ListingChanges& changes = ChangesOf(*shown_);
    for (const QListWidgetItem* item : list_->selectedItems()) {
        const auto row = static_cast<std::size_t>(list_->row(item));
        if (row >= changes.changes.size()) continue;
        // Folded entries follow from other changes and are left out unless withFolded asks for
        // them.
        if (!withFolded && changes.changes[row].kind == ChangeKind::Folded) continue;
        ids.push_back(changes.changes[row].id);
    }
    return ids;
}

bool ChangesPanel::Revert(const std::vector<std::string>& ids) {
    if (ids.empty()) return false;
    const std::shared_ptr<const ChangeComparison> comparison = Current();
    if (!comparison) return false;
    std::vector<ListingEdit> edits;
    std::string error;
    // ReversalEdits turns the ids into text edits against the compared text; on failure the editor
    // is not touched.
    if (!ReversalEdits(*comparison, ids, edits, error)) {
        platform_.showMessageBox(QStringLiteral("Nothing was taken back: %1").arg(FromCodePage(error)),
                                 QString::fromLatin1(kChangesTitle));
        return false;
    }
    if (edits.empty()) return false;
    std::vector<SourceEditor::Replacement> replacements;
    replacements.reserve(edits.size());
    // Each edit keeps its byte range and text, with positions converted to the editor's signed
    // 64-bit type.
    for (const ListingEdit& e : edits)
        replacements.push_back({static_cast<std::int64_t>(e.begin), static_cast<std::int64_t>(e.end), e.text});
    editor_->ReplaceRanges(replacements);
    // The line shows, and the keys stay with the list for the next change.
    editor_->ShowLine(edits.front().firstLine);
    // Compared again at the pause, as after typing: a second revert right away need not wait.
    pauseTimer_->start();
    return true;
}

bool ChangesPanel::RevertSelected() {
    const std::vector<std::string> ids = SelectedIds(false);
    // Folded rows alone cannot be reverted: the notice points at the changes they follow from, and
    // nothing is edited.
    if (ids.empty()) {
        if (!SelectedIds(true).empty())
            editor_->ShowNotice(QStringLiteral("A folded entry follows from other changes: take those back"));
        return false;
    }
    return Revert(ids);
}

bool ChangesPanel::RevertRegionOfCurrent() {
    if (!shown_ || list_->currentRow() < 0) return false;
    const ListingChanges& changes = ChangesOf(*shown_);
    const auto row = static_cast<std::size_t>(list_->currentRow());
    if (row >= changes.changes.size()) return false;
    // Example: when the current row is a Data change in "tiles", every non-folded change whose
    // region is "tiles" is taken back; a folded FH row takes all header changes.
    const std::string region = RegionOf(changes.changes[row]);
    std::vector<std::string> ids;
    for (const ListingChange& c : changes.changes)
        if (c.kind != ChangeKind::Folded && RegionOf(c) == region) ids.push_back(c.id);
    return Revert(ids);
}

bool ChangesPanel::ExportPatch() {
    const std::shared_ptr<const ChangeComparison> comparison = Current();
    if (!comparison) return false;
    const ListingChanges& changes = ChangesOf(*comparison);
    // An uncompiled text has no image to diff against the base.
    if (!changes.compiled) {
        platform_.showMessageBox(QStringLiteral("No patch: the text does not compile"),
                                 QString::fromLatin1(kChangesTitle));
        return false;
    }
    // The patch holds the selected changes: the others are taken back first.
    const std::vector<std::string> selectedIds = SelectedIds(false);
    const std::set<std::string> selected(selectedIds.begin(), selectedIds.end());
    std::vector<std::string> others;
    for (const ListingChange& c : changes.changes)
        if (c.kind != ChangeKind::Folded && !selected.empty() && !selected.count(c.id)) others.push_back(c.id);
    // A copy: the reversals below change only the exported text, never the editor.
    std::string text(editor_->SourceText());
    if (!others.empty()) {
        std::vector<ListingEdit> edits;
        std::string error;
        if (!ReversalEdits(*comparison, others, edits, error)) {
            platform_.showMessageBox(QStringLiteral("No patch: %1").arg(FromCodePage(error)),
                                     QString::fromLatin1(kChangesTitle));
            return false;
        }
        text = ApplyListingEdits(text, edits);
    }
    // Compiled again, since the reduced text differs from what the comparison compiled.
    const CompileResult compiled = CompileSource(text);
    if (!compiled.success) {
        platform_.showMessageBox(QStringLiteral("No patch: the text does not compile"),
                                 QString::fromLatin1(kChangesTitle));
        return false;
    }
    FileDialogRequest request;
    request.kind = FileDialogKind::Save;
    request.title = QStringLiteral("Export as patch");
    // Named after the listing, or else the base: "/a/mods/x.txt" suggests "x.bps".
    const std::string stem = std::filesystem::path(listingPath_.empty() ? basePath_ : listingPath_).stem().string();
    request.fileName = QString::fromStdString(stem + ".bps");
    request.initialFolder = QFileInfo(PathText(listingPath_.empty() ? basePath_ : listingPath_)).absolutePath();
    request.filter = QStringLiteral("BPS patch (*.bps)|*.bps|All files (*.*)|*.*");
    request.defaultExtension = QStringLiteral("bps");
    // Saving may name a file that does not exist yet.
    request.fileMustExist = false;
    if (!platform_.showFileDialog(window_, request)) return false;
    // The patch turns the base bytes into the compiled image.
    const Bytes patch = MakeBpsPatch(*base_, compiled.image);
    std::string error;
    if (!WriteFileAtomically(request.fileName.toStdString(), patch, &error)) {
        platform_.showMessageBox(QString::fromLocal8Bit(error), QString::fromLatin1(kChangesTitle));
        return false;
    }
    // With nothing selected, the patch holds every non-folded change: 5 entries with one folded
    // gives a count of 4.
    const std::size_t count =
        selected.empty()
            ? changes.changes.size() - static_cast<std::size_t>(std::count_if(
                                           changes.changes.begin(), changes.changes.end(),
                                           [](const ListingChange& c) { return c.kind == ChangeKind::Folded; }))
            : selected.size();
    status_->setText(QStringLiteral("%1: a patch of %2 change%3 against %4 (%5 bytes)")
                         .arg(request.fileName)
                         .arg(count)
                         .arg(count == 1 ? "" : "s")
                         .arg(BaseName())
                         .arg(patch.size()));
    return true;
}

// ---- Keys and the menu ---------------------------------------------------------

bool ChangesPanel::OwnsKey(const QWidget* widget) const { return widget == list_ || widget == baseButton_; }

void ChangesPanel::GoToCurrent() {
    if (!shown_ || list_->currentRow() < 0) return;
    const ListingChanges& changes = ChangesOf(*shown_);
    const auto row = static_cast<std::size_t>(list_->currentRow());
    if (row < changes.changes.size() && !changes.changes[row].lines.empty())
        emit jumpWanted(changes.changes[row].lines.front() - 1);
}

void ChangesPanel::ShowMenu(const QPoint& at) {
    if (!shown_ || list_->currentRow() < 0) return;
    // Owned by the list and deleted once closed; popup returns at once, and each action works on
    // the selection as it stands when chosen.
    auto* menu = new QMenu(list_);
    menu->addAction(QStringLiteral("Revert\tDel"), this, [this] { RevertSelected(); });
    menu->addAction(QStringLiteral("Revert all in this region"), this, [this] { RevertRegionOfCurrent(); });
    menu->addAction(QStringLiteral("Export as patch\u2026"), this, [this] { ExportPatch(); });
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(list_->viewport()->mapToGlobal(at));
}

bool ChangesPanel::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are filtered; every other event reaches the widgets unchanged.
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Escape from the list or the Base game button returns the keys to the editor.
    if (key->key() == Qt::Key_Escape) {
        editor_->setFocus(Qt::OtherFocusReason);
        return true;
    }
    // Return, Enter and Delete act only on the list; on the button these keys pass through
    // unhandled.
    if (watched != list_) return false;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        GoToCurrent();
        return true;
    }
    if (key->key() == Qt::Key_Delete) {
        RevertSelected();
        return true;
    }
    return false;
}

}  // namespace tessaly
