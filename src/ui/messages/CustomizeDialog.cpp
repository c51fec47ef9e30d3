/*
 * A dialog with one tab per customisable bar (tool bar, Spam drop-down, message list menu), each a
 * check list whose row order can be changed by dragging or by the two move buttons. Fill shows a
 * layout by putting its shown commands first, ticked, then every other known command unticked, and
 * Result reads the ticked rows back in their display order. Each row shows a caption from FCaption
 * but keeps the command name under Qt::UserRole, so captions can be translated without changing
 * what Result returns. Reset only refills the lists from the default layout; nothing leaves the
 * dialog until the caller reads Result.
 */
#include "ui/messages/CustomizeDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/common/LanguageUi.h"

TCustomizeDialog::TCustomizeDialog(const TToolbarLayout& layout,
                                   std::function<QString(const std::string&)> caption, QWidget* parent)
    : QDialog(parent), FCaption(std::move(caption)) {
  setObjectName("CustomizeDialog");
  setWindowTitle("Customize");
  auto* outer = new QVBoxLayout(this);
  pgBars = new QTabWidget(this);
  lstToolBar = AddList("Tool Bar", "lstToolBar");
  lstSpamMenu = AddList("Spam Drop-Down", "lstSpamMenu");
  lstListMenu = AddList("Message List Menu", "lstListMenu");
  outer->addWidget(pgBars, 1);

  auto* side = new QHBoxLayout;
  auto* up = new QPushButton("Move &Up", this);
  up->setObjectName("btnMoveUp");
  auto* down = new QPushButton("Move Do&wn", this);
  down->setObjectName("btnMoveDown");
  auto* reset = new QPushButton("&Reset", this);
  reset->setObjectName("btnReset");
  side->addWidget(up);
  side->addWidget(down);
  side->addStretch(1);
  side->addWidget(reset);
  outer->addLayout(side);
  chkCaptions = new QCheckBox("Show text labels", this);
  chkCaptions->setObjectName("chkCaptions");
  outer->addWidget(chkCaptions);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  outer->addWidget(buttons);
  // Up and down move the current row of the current tab by one place; see MoveCurrent for the ends
  // of the list.
  connect(up, &QPushButton::clicked, this, [this] { MoveCurrent(-1); });
  connect(down, &QPushButton::clicked, this, [this] { MoveCurrent(1); });
  // Only the lists change here; Cancel afterwards still leaves the caller's layout as it was.
  connect(reset, &QPushButton::clicked, this, [this] { ShowLayout(DefaultToolbarLayout()); });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Runs after all three lists and chkCaptions exist, since ShowLayout fills each of them;
  // FCaption is already set by the initializer.
  ShowLayout(layout);
  resize(440, 400);
}

QListWidget* TCustomizeDialog::AddList(const char* title, const char* name) {
  auto* list = new QListWidget(pgBars);
  list->setObjectName(name);
  list->setAccessibleName(title);
  // InternalMove makes a drag reorder rows inside the same list instead of copying them.
  list->setDragDropMode(QAbstractItemView::InternalMove);
  list->setDefaultDropAction(Qt::MoveAction);
  pgBars->addTab(list, title);
  return list;
}

void TCustomizeDialog::Fill(QListWidget* list, const std::vector<std::string>& shown,
                            const std::vector<std::string>& known) {
  list->clear();
  // Each row shows the caption but stores the command name, which is what Checked later returns.
  auto add = [this, list](const std::string& name, bool checked) {
    auto* item = new QListWidgetItem(FCaption(name), list);
    item->setData(Qt::UserRole, QString::fromStdString(name));
    // Items accept no drop onto themselves, so a dragged row lands between rows rather than on
    // another row.
    item->setFlags((item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled) &
                   ~Qt::ItemIsDropEnabled);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  };
  for (const std::string& name : shown) add(name, true);
  // Known commands not already shown are offered unticked after the shown ones. Example: shown
  // {actDelete, |}, known {actPreview, actDelete} gives ticked actDelete, ticked separator,
  // unticked actPreview.
  for (const std::string& name : known)
    if (std::find(shown.begin(), shown.end(), name) == shown.end()) add(name, false);
  // When the layout shows no separator, one unticked separator row is offered so the user can tick
  // it and drag it into place.
  if (std::find(shown.begin(), shown.end(), LayoutSeparator) == shown.end()) add(LayoutSeparator, false);
}

void TCustomizeDialog::ShowLayout(const TToolbarLayout& layout) {
  Fill(lstToolBar, layout.ToolBar, ToolBarCommands());
  Fill(lstSpamMenu, layout.SpamMenu, SpamMenuCommands());
  Fill(lstListMenu, layout.ListMenu, ListMenuCommands());
  chkCaptions->setChecked(layout.ShowCaptions);
}

// Rows are read in display order, so the order the user arranged is the order of the result;
// unticked rows, separators included, are left out.
std::vector<std::string> TCustomizeDialog::Checked(const QListWidget* list) {
  std::vector<std::string> names;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->checkState() == Qt::Checked)
      names.push_back(list->item(i)->data(Qt::UserRole).toString().toStdString());
  return names;
}

TToolbarLayout TCustomizeDialog::Result() const {
  TToolbarLayout layout;
  layout.ToolBar = Checked(lstToolBar);
  layout.SpamMenu = Checked(lstSpamMenu);
  layout.ListMenu = Checked(lstListMenu);
  layout.ShowCaptions = chkCaptions->isChecked();
  return layout;
}

void TCustomizeDialog::MoveCurrent(int step) {
  // The cast gives null when the current tab is not a list, and then nothing moves.
  auto* list = qobject_cast<QListWidget*>(pgBars->currentWidget());
  if (!list) return;
  const int row = list->currentRow();
  const int to = row + step;
  // No current row, or a move past either end, does nothing. Example: row 0 with step -1 gives to
  // = -1 and returns.
  if (row < 0 || to < 0 || to >= list->count()) return;
  // The item is taken out and inserted again at the new row, then made current so repeated presses
  // keep moving it.
  QListWidgetItem* item = list->takeItem(row);
  list->insertItem(to, item);
  list->setCurrentRow(to);
}
