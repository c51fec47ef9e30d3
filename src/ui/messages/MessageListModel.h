#pragma once
// The rows of the message list as a Qt model: five columns (From, To, Subject,
// Date, Size), the row icon in the first column, bold unviewed rows while the
// ShowViewed option is on, sizes right-aligned. Rows come from the core
// (BuildAccountRows) and are sorted by the core's CompareRows order.
#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <vector>

#include "present/MessageRows.h"

class TMessageListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int ColumnCount = 5;

  explicit TMessageListModel(QObject* parent = nullptr);

  // Replaces every row (a list rebuild).
  void SetRows(std::vector<TMessageRow> rows);
  void Clear() { SetRows({}); }
  const std::vector<TMessageRow>& Rows() const { return FRows; }
  const TMessageRow& Row(int index) const { return FRows.at(index); }
  int Count() const { return static_cast<int>(FRows.size()); }

  // Changes one row's icon (spam marking) without a rebuild.
  void SetRowIcon(int index, int icon);
  // Sorts by the list's comparison; selections and current rows follow their rows.
  void Sort(int sortColumn, int direction);

  void SetShowViewed(bool on);
  void SetCaptions(const QStringList& captions);
  // Tooltip of a row's first column (the sender address of its message).
  void SetToolTipProvider(std::function<QString(const TMessageRow&)> provider) {
    FToolTip = std::move(provider);
  }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  std::vector<TMessageRow> FRows;
  QStringList FCaptions;
  bool FShowViewed = false;
  std::function<QString(const TMessageRow&)> FToolTip;
};
