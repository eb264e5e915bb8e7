/*
 * Keeps message rows in ascending unsigned-byte order of their text and shows them in a
 * single-selection, read-only list view. Add puts one row in its sorted place and tells the view
 * about that one insertion; SetRows sorts a whole batch and resets the model. Tooltips are keyed
 * by text, so every row with equal text shares one, and Clear and SetRows drop them all. The view
 * reads its selection back through the model's rows and re-emits double-clicks and focus as its
 * own signals.
 */
#include "shell/widgets/message_list.h"

#include <algorithm>

#include "shell/widgets/code_page_text.h"

namespace tessaly {

namespace {
// By the text alone, whatever line a row is about.
bool ByteLess(const MessageRow& a, const MessageRow& b) {
    // std::string compares chars, which are signed here; the order is by unsigned byte.
    return std::lexicographical_compare(a.text.begin(), a.text.end(), b.text.begin(), b.text.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}
}  // namespace

int MessageListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const std::string& entry = rows_[static_cast<std::size_t>(index.row())].text;
    // With no tooltip set for the text, the tooltip falls through to the entry's own display text.
    if (role == Qt::ToolTipRole)
        if (const auto tip = toolTips_.find(entry); tip != toolTips_.end()) return tip->second;
    return FromCodePage(entry);
}

void MessageListModel::Clear() {
    beginResetModel();
    rows_.clear();
    toolTips_.clear();
    endResetModel();
}

void MessageListModel::Add(MessageRow row) {
    // upper_bound places a row after every equal text, so equal entries stay in the order added:
    // adding "b" to ["a","b","c"] inserts at index 2.
    const auto at = std::upper_bound(rows_.begin(), rows_.end(), row, ByteLess);
    const int index = static_cast<int>(at - rows_.begin());
    beginInsertRows(QModelIndex(), index, index);
    rows_.insert(at, std::move(row));
    endInsertRows();
}

void MessageListModel::SetRows(std::vector<MessageRow> rows) {
    // stable_sort keeps equal texts in their given order, matching what Add does.
    if (!std::is_sorted(rows.begin(), rows.end(), ByteLess)) std::stable_sort(rows.begin(), rows.end(), ByteLess);
    beginResetModel();
    rows_ = std::move(rows);
    toolTips_.clear();
    endResetModel();
}

void MessageListModel::SetToolTip(const std::string& entry, const QString& toolTip) {
    toolTips_[entry] = toolTip;
    // Equal texts may sit on several rows, so every row is checked.
    for (std::size_t row = 0; row < rows_.size(); ++row)
        if (rows_[row].text == entry) emit dataChanged(index(static_cast<int>(row)), index(static_cast<int>(row)));
}

// The model is parented to the view, so Qt deletes it along with the view.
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
    return Entry(rows.first().row());
}

std::uint64_t MessageList::SelectedLineNumber() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    // 0 stands both for no selection and for an entry about no line.
    if (rows.isEmpty()) return 0;
    return LineNumber(rows.first().row());
}

void MessageList::SelectRow(int row) {
    const QModelIndex index = model_->index(row, 0);
    setCurrentIndex(index);
    scrollTo(index);
}

void MessageList::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    emit focusReceived();
}

}  // namespace tessaly
