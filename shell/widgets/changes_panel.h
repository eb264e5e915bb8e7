// ChangesPanel: what the text in the editor changes in its base game, one
// change a row (Ctrl+Shift+D). The base is the game as opened; for a listing,
// the game its notes file's base record names, or one the user picks once
// (then written into that record). The list is compared again at a pause
// after typing, on a thread of its own, so that keys never wait for it.
// A double-click or Enter goes to a change's line; the context menu takes
// changes back as one undo step, or exports them as a BPS patch.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "asm/listing_changes.h"
#include "rkp/notes_file.h"
#include "shell/widgets/platform.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class QWidget;

namespace tessaly {

class NoteKeeper;
class SidePanels;
class SourceEditor;

class ChangesPanel : public QObject {
    Q_OBJECT

public:
    ChangesPanel(QWidget* window, SidePanels* panels, SourceEditor* editor, NoteKeeper* notes, Platform platform);
    ~ChangesPanel() override;

    // What the editor's text was opened from: a game is its own base; a
    // listing's base is looked for when it is first needed; nothing (the
    // command list) has none.
    void OpenedGame(ByteView game, const std::string& path);
    void OpenedText(const std::string& path);
    void OpenedNothing();
    // The text was saved as a listing at path: later choices of a base are
    // remembered beside it.
    void SavedAs(const std::string& path);

    void Toggle();
    // Asks for the base game with a file dialog; false when none was chosen.
    bool ChooseBase();
    // The entry under "Compile RKP"'s success message: how many changes the
    // compiled text has against the base.
    std::string CompileEntry();
    // The base record for the notes of a listing saved at path; nullopt when
    // there is no base.
    std::optional<NotesBase> BaseRecordFor(const std::string& path) const;

    // Takes back the changes of the given ids (one undo step); the refusal
    // as a message box. False when nothing was taken back.
    bool Revert(const std::vector<std::string>& ids);
    bool RevertSelected();
    bool RevertRegionOfCurrent();
    // Writes the selected changes (all, when none is selected) as a BPS patch
    // of the base, to a file the user chooses.
    bool ExportPatch();
    // Compares the text now, without waiting for a pause (the refresh still
    // runs off the key path; `refreshed` tells when it is shown).
    void RefreshSoon();

    bool OwnsKey(const QWidget* widget) const;
    bool HasBase() const { return base_ != nullptr; }
    // The changes shown; nullptr before the first comparison.
    const ListingChanges* Shown() const;
    QWidget* Box() const { return box_; }
    QListWidget* List() const { return list_; }
    QLabel* Status() const { return status_; }

signals:
    void jumpWanted(std::size_t line);
    // The list shows the text as it is now.
    void refreshed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetBase(std::shared_ptr<const Bytes> game, const std::string& path);
    void ClearBase();
    // The listing's base from its notes, else (ask) from the user.
    bool EnsureBase(bool ask);
    void StartRefresh();
    void Finish(std::uint64_t generation, std::uint64_t baseGeneration, std::shared_ptr<const ChangeBase> prepared,
                std::shared_ptr<const ChangeComparison> comparison);
    void Show(std::shared_ptr<const ChangeComparison> comparison);
    // The comparison of the text as it is now, made here when the shown one is older.
    std::shared_ptr<const ChangeComparison> Current();
    std::vector<std::string> SelectedIds(bool withFolded) const;
    void ShowMenu(const QPoint& at);
    void GoToCurrent();
    QString BaseName() const;

    QWidget* window_;
    SidePanels* panels_;
    SourceEditor* editor_;
    NoteKeeper* notes_;
    Platform platform_;
    QWidget* box_;
    QLabel* status_;
    QPushButton* baseButton_;
    QListWidget* list_;
    QTimer* pauseTimer_;

    std::shared_ptr<const Bytes> base_;
    std::string basePath_;
    std::string listingPath_;  // the opened or saved listing, where a chosen base is remembered
    bool openedText_ = false;
    bool baseLookedFor_ = false;
    std::shared_ptr<const ChangeBase> prepared_;
    std::shared_ptr<const ChangeComparison> shown_;
    std::uint64_t generation_ = 0;  // counts the text's changes
    std::uint64_t shownGeneration_ = 0;
    std::uint64_t baseGeneration_ = 0;  // counts the base's changes
    std::thread worker_;
    bool busy_ = false;
    bool again_ = false;
};

}  // namespace tessaly
