/*
 * A five-column table model over a vector of TMessageRow. SetRows replaces the rows with a model
 * reset, SetRowIcon changes one row's icon in place, and Sort reorders the rows while moving
 * persistent indexes so selections and the current row stay on the same messages. data serves the
 * row text, the icon in the first column, bold text for unviewed rows while FShowViewed is on, a
 * right-aligned size column and a first-column tooltip taken from FToolTip.
 */
#include "ui/messages/MessageListModel.h"

#include <QFont>

#include "ui/common/Icons.h"

TMessageListModel::TMessageListModel(QObject* parent) : QAbstractTableModel(parent) {
  // English captions until SetCaptions sets translated ones.
  FCaptions = {"From", "To", "Subject", "Date", "Size"};
}

void TMessageListModel::SetRows(std::vector<TMessageRow> rows) {
  beginResetModel();
  FRows = std::move(rows);
  endResetModel();
}

void TMessageListModel::SetRowIcon(int index, int icon) {
  // An index outside the rows is ignored.
  if (index < 0 || index >= Count()) return;
  FRows[index].Icon = icon;
  // Only the first cell is signalled, since the icon is shown only in column 0.
  emit dataChanged(this->index(index, 0), this->index(index, 0), {Qt::DecorationRole});
}

void TMessageListModel::Sort(int sortColumn, int direction) {
  // Announced before any row moves, so views save their persistent indexes against the old order.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const std::vector<size_t> order = SortedOrder(FRows, sortColumn, direction);
  std::vector<TMessageRow> sorted;
  sorted.reserve(FRows.size());
  std::vector<int> newPos(FRows.size());
  for (size_t i = 0; i < order.size(); ++i) {
    // newPos maps an old row to its new row. Example: order {2, 0, 1} gives newPos[2] = 0,
    // newPos[0] = 1, newPos[1] = 2, so a selected old row 0 ends up at row 1.
    newPos[order[i]] = static_cast<int>(i);
    sorted.push_back(std::move(FRows[order[i]]));
  }
  FRows = std::move(sorted);
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& idx : from)
    to.append(idx.isValid() && idx.row() < static_cast<int>(newPos.size())
                  ? index(newPos[idx.row()], idx.column())
                  : QModelIndex());
  changePersistentIndexList(from, to);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TMessageListModel::SetShowViewed(bool on) {
  if (FShowViewed == on) return;
  FShowViewed = on;
  // Only the font role changes; with no rows there is no valid range, so nothing is emitted.
  if (!FRows.empty()) emit dataChanged(index(0, 0), index(Count() - 1, ColumnCount - 1), {Qt::FontRole});
}

void TMessageListModel::SetCaptions(const QStringList& captions) {
  FCaptions = captions;
  emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

// Rows have no children: a valid parent gets zero rows, which keeps the model a flat table.
int TMessageListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }
int TMessageListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant TMessageListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count()) return {};
  const TMessageRow& row = FRows[index.row()];
  switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(row.Column(index.column()));
    case Qt::DecorationRole: return index.column() == 0 ? QVariant(Icons::MessageIcon(row.Icon)) : QVariant();
    case Qt::FontRole:
      // Unviewed rows are bold only while FShowViewed is on; otherwise the view's default font is
      // used.
      if (FShowViewed) {
        QFont f;
        f.setBold(row.Unviewed);
        return f;
      }
      return {};
    case Qt::TextAlignmentRole:
      // Column 4 holds the size and is right-aligned; the header does the same.
      return index.column() == 4 ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    case Qt::ToolTipRole:
      // Junk rows get no tooltip, nor do rows when no provider is set or it returns an empty text.
      if (index.column() == 0 && !row.IsJunk() && FToolTip) {
        const QString tip = FToolTip(row);
        if (!tip.isEmpty()) return tip;
      }
      return {};
    default: return {};
  }
}

QVariant TMessageListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return {};
  // value gives an empty string when the captions list is shorter than the columns.
  if (role == Qt::DisplayRole) return FCaptions.value(section);
  if (role == Qt::TextAlignmentRole)
    return section == 4 ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

Qt::ItemFlags TMessageListModel::flags(const QModelIndex& index) const {
  // Rows can be selected but not edited.
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
