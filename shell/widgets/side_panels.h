// SidePanels: the panel beside the editor. Its instruction chart (Ctrl+I)
// filters the legal instruction texts as the user types and writes the one
// chosen by Enter or a double-click into the caret's code line; its region
// list (Ctrl+R) names the file's blocks, goes to one on a click or Enter and
// follows the caret, with the named words of the code under "code"; its
// notes list (Ctrl+Shift+N) holds every name and comment, the notes that
// could not be placed and the notes file's damaged lines.
#pragma once

#include <QObject>
#include <QRect>
#include <cstddef>
#include <vector>

#include "editor/source_map.h"

class QLineEdit;
class QListView;
class QListWidget;
class QTimer;

namespace tessaly {

class ChartModel;
class SourceEditor;
class NoteKeeper;
class SourceMapKeeper;

class SidePanels : public QObject {
    Q_OBJECT

public:
    SidePanels(QWidget* window, SourceEditor* editor, SourceMapKeeper* keeper, NoteKeeper* notes);

    void ToggleChart();
    void ToggleRegions();
    void ToggleNotes();
    // Writes chart entry `index` into the caret's code line; false when the
    // line is none.
    bool WriteInstruction(int index);
    // The chart, when shown, filtered by text (an instruction search's pattern).
    void ShowChartFilter(const QString& text);

    // Another part's box (the changes), shown in the panel under the others.
    void HostBox(QWidget* box, int stretch);
    // Shows or hides a hosted box; the panel stands while any box does.
    void ShowBox(QWidget* box, bool show);

    // The key belongs to a field or list of the panel; the key rules leave it alone.
    bool OwnsKey(const QWidget* widget) const;
    // Sets the panel, when shown, over the right part of the editor's area;
    // returns the area left to the editor.
    QRect PlaceBeside(const QRect& editorArea);

    QWidget* ChartPanel() const { return chartBox_; }
    QLineEdit* ChartFilter() const { return chartFilter_; }
    QListView* ChartList() const { return chartList_; }
    QWidget* RegionPanel() const { return regionBox_; }
    QListWidget* RegionList() const { return regionList_; }
    QWidget* NotesPanel() const { return notesBox_; }
    QLineEdit* NotesFilter() const { return notesFilter_; }
    QListWidget* NotesList() const { return notesList_; }

signals:
    void layoutChanged();
    // A region's first line is to be gone to, as a jump that can be gone back along.
    void jumpWanted(std::size_t line);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FilterChart();
    void RefreshRegions();
    void FollowCaretRegion();
    void RefreshNotes();
    bool AnyBoxShown() const;

    SourceEditor* editor_;
    SourceMapKeeper* keeper_;
    NoteKeeper* notes_;
    QWidget* panel_;
    QWidget* chartBox_;
    QLineEdit* chartFilter_;
    QListView* chartList_;
    ChartModel* chartModel_;
    QWidget* regionBox_;
    QListWidget* regionList_;
    QTimer* regionTimer_;
    std::vector<Region> regions_;
    std::vector<std::size_t> regionLines_;  // each row's line: regions and the names under "code"
    QWidget* notesBox_;
    QLineEdit* notesFilter_;
    QListWidget* notesList_;
    std::vector<std::size_t> noteLines_;  // each row's line; SIZE_MAX for a row that is nowhere
    bool regionsStale_ = true;
    std::vector<QWidget*> hosted_;
};

}  // namespace tessaly
