// HeaderPanel: the header of the game the editor's text compiles to, field by
// field (Ctrl+Shift+H), as `rkptool header` lists it. A value typed into a
// field's cell is checked and encoded as `rkptool header --set` does and
// written into that field's header line as one undo step; the fields compile
// works out are read-only, with a note saying how; warnings stand out.
#pragma once

#include <QObject>
#include <cstdint>

#include "rkp/header_table.h"
#include "shell/widgets/platform.h"

class QLabel;
class QTableWidget;
class QTableWidgetItem;
class QTimer;
class QWidget;

namespace tessaly {

class SidePanels;
class SourceEditor;
class SourceMapKeeper;

class HeaderPanel : public QObject {
    Q_OBJECT

public:
    HeaderPanel(QWidget* window, SidePanels* panels, SourceEditor* editor, SourceMapKeeper* keeper, Platform platform);

    void Toggle();
    // Reads the table from the text as it is now.
    void Refresh();
    // Sets a field as a typed value would; the refusal as a message box. False when nothing changed.
    bool SetField(int field, const QString& value);

    bool OwnsKey(const QWidget* widget) const;
    QWidget* Box() const { return box_; }
    QTableWidget* Table() const { return table_; }
    QLabel* Status() const { return status_; }
    const HeaderTable& Shown() const { return shown_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill();

    QWidget* window_;
    SidePanels* panels_;
    SourceEditor* editor_;
    SourceMapKeeper* keeper_;
    Platform platform_;
    QWidget* box_;
    QLabel* status_;
    QTableWidget* table_;
    QTimer* pauseTimer_;
    HeaderTable shown_;
    bool filling_ = false;
};

}  // namespace tessaly
