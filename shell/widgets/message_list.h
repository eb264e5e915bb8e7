// MessageList: the list below the editor that holds the search results or the
// compile messages. It keeps its entries in ascending byte order by itself;
// entries are single-byte texts.
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <map>
#include <string>
#include <vector>

namespace tessaly {

class MessageListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void Clear();
    void Add(std::string entry);
    void SetEntries(std::vector<std::string> entries);
    const std::vector<std::string>& Entries() const { return entries_; }
    // A longer text shown on hover for every entry equal to entry, until the entries change.
    void SetToolTip(const std::string& entry, const QString& toolTip);

private:
    std::vector<std::string> entries_;
    std::map<std::string, QString> toolTips_;
};

class MessageList : public QListView {
    Q_OBJECT

public:
    explicit MessageList(QWidget* parent = nullptr);

    void Clear() { model_->Clear(); }
    void Add(std::string entry) { model_->Add(std::move(entry)); }
    // Replaces all entries at once (sorting them as the list always does).
    void SetEntries(std::vector<std::string> entries) { model_->SetEntries(std::move(entries)); }
    void SetToolTip(const std::string& entry, const QString& toolTip) { model_->SetToolTip(entry, toolTip); }
    int Count() const { return static_cast<int>(model_->Entries().size()); }
    const std::string& Entry(int row) const { return model_->Entries()[static_cast<std::size_t>(row)]; }
    // The selected entry's text; empty when nothing is selected.
    std::string SelectedEntry() const;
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
