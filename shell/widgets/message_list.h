// MessageList: the list below the editor that holds the search results or the
// compile messages. It keeps its entries in ascending byte order by itself;
// entries are single-byte texts, each with the line it is about beside it.
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shell/message_rows.h"

namespace tessaly {

class MessageListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void Clear();
    void Add(MessageRow row);
    void SetRows(std::vector<MessageRow> rows);
    const std::vector<MessageRow>& Rows() const { return rows_; }
    // A longer text shown on hover for every entry equal to entry, until the entries change.
    void SetToolTip(const std::string& entry, const QString& toolTip);

private:
    std::vector<MessageRow> rows_;
    std::map<std::string, QString> toolTips_;
};

class MessageList : public QListView {
    Q_OBJECT

public:
    explicit MessageList(QWidget* parent = nullptr);

    void Clear() { model_->Clear(); }
    // An entry about line lineNumber (1-based; 0: about no line).
    void Add(std::string entry, std::uint64_t lineNumber = 0) { model_->Add({std::move(entry), lineNumber}); }
    // Replaces all entries at once (sorting them as the list always does).
    void SetRows(std::vector<MessageRow> rows) { model_->SetRows(std::move(rows)); }
    void SetToolTip(const std::string& entry, const QString& toolTip) { model_->SetToolTip(entry, toolTip); }
    int Count() const { return static_cast<int>(model_->Rows().size()); }
    const std::string& Entry(int row) const { return model_->Rows()[static_cast<std::size_t>(row)].text; }
    std::uint64_t LineNumber(int row) const { return model_->Rows()[static_cast<std::size_t>(row)].lineNumber; }
    // The selected entry's text; empty when nothing is selected.
    std::string SelectedEntry() const;
    // The line the selected entry is about; 0 when nothing is selected or it is about none.
    std::uint64_t SelectedLineNumber() const;
    // Selects the row and brings it into view.
    void SelectRow(int row);
    // Entries start this many pixels below the list's top edge.
    void SetTopInset(int pixels) { setViewportMargins(0, pixels, 0, 0); }

signals:
    void entryDoubleClicked();
    void focusReceived();

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    MessageListModel* model_;
};

}  // namespace tessaly
