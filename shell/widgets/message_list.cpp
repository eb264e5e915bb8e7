#include "shell/widgets/message_list.h"

#include <algorithm>

#include "shell/widgets/code_page_text.h"

namespace tessaly {

namespace {
bool ByteLess(const std::string& a, const std::string& b) {
    // std::string compares chars, which are signed here; the order is by unsigned byte.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}
}  // namespace

int MessageListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(entries_.size())) return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const std::string& entry = entries_[static_cast<std::size_t>(index.row())];
    if (role == Qt::ToolTipRole)
        if (const auto tip = toolTips_.find(entry); tip != toolTips_.end()) return tip->second;
    return FromCodePage(entry);
}

void MessageListModel::Clear() {
    beginResetModel();
    entries_.clear();
    toolTips_.clear();
    endResetModel();
}

void MessageListModel::Add(std::string entry) {
    const auto at = std::upper_bound(entries_.begin(), entries_.end(), entry, ByteLess);
    const int row = static_cast<int>(at - entries_.begin());
    beginInsertRows(QModelIndex(), row, row);
    entries_.insert(at, std::move(entry));
    endInsertRows();
}

void MessageListModel::SetEntries(std::vector<std::string> entries) {
    if (!std::is_sorted(entries.begin(), entries.end(), ByteLess))
        std::stable_sort(entries.begin(), entries.end(), ByteLess);
    beginResetModel();
    entries_ = std::move(entries);
    toolTips_.clear();
    endResetModel();
}

void MessageListModel::SetToolTip(const std::string& entry, const QString& toolTip) {
    toolTips_[entry] = toolTip;
    for (std::size_t row = 0; row < entries_.size(); ++row)
        if (entries_[row] == entry) emit dataChanged(index(static_cast<int>(row)), index(static_cast<int>(row)));
}

MessageList::MessageList(QWidget* parent) : QListView(parent), model_(new MessageListModel(this)) {
    setModel(model_);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameStyle(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(this, &QListView::doubleClicked, this, [this](const QModelIndex&) { emit entryDoubleClicked(); });
}

std::string MessageList::SelectedEntry() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) return {};
    return model_->Entries()[static_cast<std::size_t>(rows.first().row())];
}

void MessageList::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    emit focusReceived();
}

}  // namespace tessaly
