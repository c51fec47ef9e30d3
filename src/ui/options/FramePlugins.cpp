/*
 * Lists the plug-ins held in FMain.Mail.PluginList as one column of check boxes, with a context
 * menu holding Refresh (F5) and Plug-in Options. Refresh rescans the folder through ScanPlugins
 * and rebuilds every row, and a check box toggled by the user is passed by name to
 * SetPluginsEnabled. FFilling is set whenever the code itself changes rows, so those changes do
 * not reach ItemChanged. Changed is emitted when the scan finds a different number of libraries or
 * when switching a plug-in succeeds.
 */
#include "ui/options/FramePlugins.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "state/PopMain.h"
#include "store/PluginScan.h"
#include "store/Plugins.h"
#include "ui/common/LanguageUi.h"

TframePlugins::TframePlugins(TPopMain& main, QWidget* parent) : QWidget(parent), FMain(main) {
  setObjectName("TframePlugins");
  auto* layout = new QVBoxLayout(this);
  lvPlugins = new QTreeWidget(this);
  lvPlugins->setObjectName("lvPlugins");
  lvPlugins->setColumnCount(1);
  lvPlugins->setHeaderLabels({"Name"});
  lvPlugins->setHeaderHidden(true);
  lvPlugins->setRootIsDecorated(false);
  lvPlugins->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvPlugins->setToolTip(
      "This lists all the plugin DLLs found in your plugins directory.\n"
      "Select to load/unload. Right-click for options.");
  lvPlugins->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(lvPlugins);

  mnuPlugins = new QMenu(this);
  mnuPlugins->setObjectName("mnuPlugins");
  actRefresh = mnuPlugins->addAction("&Refresh");
  actRefresh->setObjectName("actRefresh");
  actRefresh->setShortcut(QKeySequence(Qt::Key_F5));
  // With this scope and the action added to the page, F5 fires only while focus is inside this
  // page.
  actRefresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  mnuPlugins->addSeparator();
  actPluginOptions = mnuPlugins->addAction("Plug-in &Options...");
  actPluginOptions->setObjectName("actPluginOptions");
  addAction(actRefresh);  // F5 works while the page has the focus
  connect(actRefresh, &QAction::triggered, this, &TframePlugins::Refresh);
  connect(actPluginOptions, &QAction::triggered, this, &TframePlugins::ShowOptions);
  // The request position is in viewport coordinates, so it is mapped to global coordinates from
  // the viewport rather than from the tree.
  connect(lvPlugins, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { mnuPlugins->popup(lvPlugins->viewport()->mapToGlobal(pos)); });
  connect(lvPlugins, &QTreeWidget::itemChanged, this, &TframePlugins::ItemChanged);
  TranslateFrame(this);
}

TframePlugins::~TframePlugins() { ReleaseDisabledPlugins(FMain); }

void TframePlugins::Refresh() {
  const bool countChanged = ScanPlugins(FMain);
  // Set before clearing because setCheckState while filling emits itemChanged, which would
  // otherwise switch plug-ins on or off.
  FFilling = true;
  lvPlugins->clear();
  // Image 0 a notification plug-in, image 1 a protocol plug-in.
  const QIcon images[] = {style()->standardIcon(QStyle::SP_MessageBoxInformation),
                          style()->standardIcon(QStyle::SP_DriveNetIcon)};
  for (size_t i = 0; i < FMain.Mail.PluginList.size(); ++i) {
    const TPlugin& p = *FMain.Mail.PluginList[i];
    auto* item = new QTreeWidgetItem(lvPlugins, {QString::fromStdString(p.PluginName)});
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // Any other type value gets no icon.
    if (p.PluginType < 2) item->setIcon(0, images[p.PluginType]);
    item->setData(0, Qt::UserRole, static_cast<int>(i));  // the entry's index in PluginList
    item->setCheckState(0, p.PluginEnabled ? Qt::Checked : Qt::Unchecked);
  }
  FFilling = false;
  // A library added to or gone from the folder is an edit to save.
  if (countChanged) emit Changed();
}

void TframePlugins::ItemChanged(QTreeWidgetItem* item, int column) {
  // Check state changes made by Refresh or by the row syncing below are ignored here.
  if (FFilling || column != 0) return;
  const bool on = item->checkState(0) == Qt::Checked;
  if (SetPluginsEnabled(FMain, item->text(0).toStdString(), on)) {
    // Rows of the same name follow the entries they show.
    FFilling = true;
    // FFilling keeps these setCheckState calls from re-entering this method.
    for (int i = 0; i < lvPlugins->topLevelItemCount(); ++i)
      if (lvPlugins->topLevelItem(i)->text(0) == item->text(0))
        lvPlugins->topLevelItem(i)->setCheckState(0, item->checkState(0));
    FFilling = false;
    emit Changed();
  }
}

void TframePlugins::ShowOptions() {
  QTreeWidgetItem* item = lvPlugins->currentItem();
  if (!item) return;
  // Passes the PluginList index that Refresh stored in the row, not the row number.
  ShowPluginOptions(FMain, item->data(0, Qt::UserRole).toInt(), window());
}
