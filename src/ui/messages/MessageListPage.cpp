/*
 * Builds the message list page: its actions, the mail tool bar with the Spam drop-down, an account
 * tab strip with an optional multi-row copy in TTabRows, a tree view over TMessageListModel, three
 * status panels, three buttons and the list, Spam and column menus. The tab at index i shows
 * account i + 1, and changing tabs rebuilds the model from that account's data through
 * ShowAccountMessages. The sort column and direction live in FMain.Run and are shared by header
 * clicks, the sort menu and the saved settings. Date and Size keep their widths while From, To and
 * Subject share what is left in proportion to FColumnShare, and FFittingColumns keeps these
 * resizes from starting another fit. Commands are enabled from the selection by
 * UpdateCommandStates and from the account's spam count by UpdateSpamCommands.
 */
#include "ui/messages/MessageListPage.h"
#include "ui/common/QtText.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "base/LocalTimeText.h"
#include "commands/AccountMove.h"
#include "model/Language.h"
#include "model/MailCounts.h"
#include "present/MessageOrder.h"
#include "state/PopMain.h"
#include "ui/common/Icons.h"
#include "ui/messages/MessageListModel.h"
#include "ui/messages/TabRows.h"

namespace {
// Adapts Translate to a std::string callback for the core's count and size texts.
std::string TrS(const std::string& text) { return Translate(text); }

// English header captions, translated each time in TranslatePage.
const char* const ColumnCaptions[5] = {"From", "To", "Subject", "Date", "Size"};
// Smallest widths ApplyColumns gives each shown column: 50 for From, 10 for the others.
const int MinimumWidths[5] = {50, 10, 10, 10, 10};
// From, To and Subject share the width Date and Size leave; none is made narrower than this.
constexpr int kSharedColumns = 3;
constexpr int kNarrowestShared = 30;

// The list view: Space previews, Delete deletes (each only while enabled).
class TMailView : public QTreeView {
 public:
  TMailView(TMessageListPage* page) : QTreeView(page), FPage(page) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Only the plain key is taken over; the key is consumed even when the command is disabled, so
    // the tree view never handles it.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
      if (FPage->actPreview->isEnabled()) FPage->actPreview->trigger();
      return;
    }
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
      if (FPage->actDelete->isEnabled()) FPage->actDelete->trigger();
      return;
    }
    QTreeView::keyPressEvent(event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    // No tool bar button stays highlighted while the pointer is over the list.
    if (FPage->MailToolBar) {
      for (QToolButton* b : FPage->MailToolBar->findChildren<QToolButton*>()) b->update();
    }
    QTreeView::mouseMoveEvent(event);
  }

 private:
  TMessageListPage* FPage;
};
}  // namespace

// Actions come first because the tool bar, the buttons and the menus all refer to them, and
// CreateMenus fills mnuSpamDrop, which CreateWidgets creates.
TMessageListPage::TMessageListPage(TPopMain& main, QWidget* parent) : QWidget(parent), FMain(main) {
  setObjectName("tabMail");
  CreateActions();
  CreateWidgets();
  CreateMenus();
  // With nothing selected yet, the selection commands start disabled and the spam commands follow
  // the current account.
  UpdateCommandStates();
  UpdateSpamCommands();
}

void TMessageListPage::CreateActions() {
  // Creates one page action with a caption, icon, optional shortcut and hint. The English caption
  // goes into the action's data and the English hint into its "hint" property, so TranslatePage
  // can translate them again from English when the language changes.
  auto make = [this](QAction*& action, const char* name, const char* caption, Icons::TCommandIcon icon,
                     const QKeySequence& key = {}, const char* hint = nullptr, bool withIcon = true) {
    action = new QAction(this);
    action->setObjectName(name);
    action->setText(Tr(caption));
    action->setData(QString(caption));
    if (withIcon) action->setIcon(Icons::CommandIcon(icon));
    if (!key.isEmpty()) {
      action->setShortcut(key);
      // The shortcut works only while the focus is inside this page.
      action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    if (hint) {
      action->setToolTip(Tr(hint));
      action->setStatusTip(Tr(hint));
      action->setProperty("hint", QString(hint));
    }
    // Adding the action to the page makes its shortcut work and lets TranslatePage and the
    // customizer find it through the page's action list.
    addAction(action);
  };
  make(actPreview, "actPreview", "&Preview", Icons::cmdPreview, {}, "Preview the selected message");
  make(actDelete, "actDelete", "&Delete", Icons::cmdDelete, {},
       "Delete current message only - NOTE: You will get future mail from this address");
  make(
      actReply, "actReply", "&Allow", Icons::cmdAllow, QKeySequence("Ctrl+A"),
      "Allow all future email from this address. NOTE: This email address will be added to your allow list.");
  make(actHideViewed, "actHideViewed", "&Block", Icons::cmdBlock, QKeySequence("Ctrl+B"),
       "Block all future mail from this address NOTE: All future mail from this address will be rejected");
  make(actNewMail, "actNewMail", "New", Icons::cmdNew, QKeySequence("Ctrl+N"));
  make(actSpam, "actSpam", "Spam", Icons::cmdSpam, {}, "Spam Management");
  make(actDeleteSpam, "actDeleteSpam", "Del &Spam", Icons::cmdSpam, {}, "Delete messages marked as Spam");
  make(actMarkSpam, "actMarkSpam", "&Mark as Spam", Icons::cmdMarkSpam, QKeySequence("Ctrl+M"),
       "Mark the selected messages as Spam.");
  make(actUnmarkSpam, "actUnmarkSpam", "&Unmark as Spam", Icons::cmdUnmarkSpam, QKeySequence("Ctrl+U"));
  make(actSelectSpam, "actSelectSpam", "Select Spam &Messages", Icons::cmdSpam, {}, nullptr, false);
  make(actRuleFrom, "actRuleFrom", "Add Rule to Delete all mail from Sender", Icons::cmdDelete, {}, nullptr,
       false);
  make(actRuleToMarkSpam, "actRuleToMarkSpam", "Add Rule to mark messages from Sender as Spam",
       Icons::cmdSpam, {}, nullptr, false);
  make(actAddWhiteList, "actAddWhiteList", "Add sender to &Allow List", Icons::cmdAllow, {}, nullptr, false);
  make(actAddBlackList, "actAddBlackList", "Add sender to &Block List", Icons::cmdBlock, {}, nullptr, false);
  make(actCheck, "actCheck", "&Check", Icons::cmdCheck, QKeySequence("F5"), "Check the selected account");
  make(actCheckAll, "actCheckAll", "Check &All", Icons::cmdCheckAll, {}, "Check all accounts");
  make(actToTray, "actToTray", "To &Tray", Icons::cmdToTray, {}, "Hide the window in the tray");
  make(actStartProgram, "actStartProgram", "Shortcut to &E-Mail Client", Icons::cmdMailClient, {},
       "Start your e-mail program");
  make(actMarkViewed, "actMarkViewed", "Mark as &Viewed", Icons::cmdMarkViewed);
  make(actNoSort, "actNoSort", "No Sort", Icons::cmdPreview, {}, nullptr, false);
  // Checkable so the sort menu can show a tick when no sort is set.
  actNoSort->setCheckable(true);
  // The Spam drop-down runs its default command, "Del &Spam".
  connect(actSpam, &QAction::triggered, actDeleteSpam, &QAction::trigger);
  connect(actNoSort, &QAction::triggered, this, [this] {
    // No Sort resets the direction to ascending and stores SortNone, so later lists skip the sort
    // in ShowAccountMessages.
    FMain.Run.SortDirection = 1;
    SetSortColumn(SortNone);
  });
  connect(actSelectSpam, &QAction::triggered, this, &TMessageListPage::SelectSpamRows);
}

void TMessageListPage::CreateWidgets() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  MailToolBar = new QToolBar(this);
  MailToolBar->setObjectName("MailToolBar");
  MailToolBar->setIconSize(QSize(16, 16));
  MailToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  MailToolBar->addAction(actPreview);
  MailToolBar->addAction(actDelete);
  MailToolBar->addAction(actHideViewed);
  MailToolBar->addAction(actReply);
  // A tool bar copy of New that forwards to actNewMail, hidden unless a layout shows it.
  QAction* newItem = MailToolBar->addAction(actNewMail->icon(), actNewMail->text());
  connect(newItem, &QAction::triggered, actNewMail, &QAction::trigger);
  newItem->setVisible(false);
  mnuSpamDrop = new QMenu(this);
  btnSpam = new QToolButton(this);
  btnSpam->setObjectName("btnSpam");
  btnSpam->setDefaultAction(actSpam);
  btnSpam->setMenu(mnuSpamDrop);
  // The main part of the button triggers actSpam and the arrow opens mnuSpamDrop.
  btnSpam->setPopupMode(QToolButton::MenuButtonPopup);
  btnSpam->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // The button enters the bar as a widget action; the customizer finds it by this widget and keeps
  // it.
  QAction* spamItem = MailToolBar->addWidget(btnSpam);
  spamItem->setVisible(false);
  MailToolBar->addSeparator();
  MailToolBar->addAction(actCheck);
  layout->addWidget(MailToolBar);

  tabMail = new QTabBar(this);
  tabMail->setObjectName("tabMailStrip");
  tabMail->setAccessibleName("Accounts");
  tabMail->setDocumentMode(true);
  tabMail->setExpanding(false);
  tabMail->setMovable(true);
  tabMail->setIconSize(QSize(16, 16));
  // The filter swallows mouse presses on the tabs while a check is running (see eventFilter).
  tabMail->installEventFilter(this);
  connect(tabMail, &QTabBar::currentChanged, this, &TMessageListPage::OnTabChanged);
  connect(tabMail, &QTabBar::tabMoved, this, &TMessageListPage::OnTabMoved);
  layout->addWidget(tabMail);
  // "Multi-line Account Tabs": the same tabs on as many rows as they need.
  tabRows = new TTabRows(tabMail, this);
  // Uses the same busy test as the tab filter, so neither tab strip can change the account during
  // a check.
  tabRows->MaySelect = [this] { return !(FBusy || FMain.Run.Busy.Any()); };
  tabRows->hide();
  layout->addWidget(tabRows);

  Model = new TMessageListModel(this);
  // The tooltip shows the sender address of the message in the selected account; an account out of
  // range, an account without mail or a message not found gives no tooltip.
  Model->SetToolTipProvider([this](const TMessageRow& row) -> QString {
    const int n = SelectedAccount();
    if (n < 1 || n > FMain.Accounts.Count() || !FMain.Account(n).Mail) return {};
    const TMailItem* m = FindMessage(*FMain.Account(n).Mail, row.Key);
    return m ? QString::fromStdString(m->FromAddress) : QString();
  });
  lvMail = new TMailView(this);
  lvMail->setObjectName("lvMail");
  lvMail->setAccessibleName("Messages");
  lvMail->setModel(Model);
  lvMail->setRootIsDecorated(false);
  lvMail->setUniformRowHeights(true);
  lvMail->setItemsExpandable(false);
  lvMail->setAllColumnsShowFocus(true);
  lvMail->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvMail->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvMail->setContextMenuPolicy(Qt::CustomContextMenu);
  lvMail->setMouseTracking(true);
  lvMail->setIconSize(QSize(16, 16));
  lvMail->setAlternatingRowColors(true);
  QHeaderView* header = lvMail->header();
  header->setSectionsClickable(true);
  header->setSectionsMovable(false);
  header->setStretchLastSection(false);
  header->setContextMenuPolicy(Qt::CustomContextMenu);
  header->setSortIndicatorShown(false);
  header->setMinimumSectionSize(10);
  // Sections start at the widths held in FColumnTag until ApplyColumns sets the saved ones.
  for (int i = 0; i < 5; ++i) header->resizeSection(i, FColumnTag[i]);
  connect(header, &QHeaderView::sectionClicked, this, &TMessageListPage::ColumnClicked);
  // A column the user drags keeps its width; the window's width is shared anew.
  connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int) {
    // Resizes made by FitColumns or ApplyColumns run with FFittingColumns set and are ignored
    // here, so a fit never starts another fit.
    if (!FFittingColumns) FitColumns(section);
  });
  // Resize and show events of the viewport start a new fit in eventFilter.
  lvMail->viewport()->installEventFilter(this);
  connect(header, &QHeaderView::customContextMenuRequested, this, [this](const QPoint& pos) {
    // The ticks are brought up to date just before the menu is shown.
    SyncColumnMenu();
    mnuColumns->popup(lvMail->header()->mapToGlobal(pos));
  });
  connect(lvMail, &QTreeView::customContextMenuRequested, this,
          [this](const QPoint& pos) { mnuMail->popup(lvMail->viewport()->mapToGlobal(pos)); });
  connect(lvMail, &QTreeView::doubleClicked, this, [this] {
    if (actPreview->isEnabled()) actPreview->trigger();
  });
  connect(lvMail->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TMessageListPage::UpdateCommandStates);
  // A rebuild drops the selection, so the commands are checked again.
  connect(Model, &QAbstractItemModel::modelReset, this, &TMessageListPage::UpdateCommandStates);
  layout->addWidget(lvMail, 1);

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setSizeGripEnabled(false);
  for (int i = 0; i < 3; ++i) {
    StatusPanels[i] = new QLabel(this);
    StatusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
    StatusPanels[i]->setFrameShape(QFrame::StyledPanel);
    StatusPanels[i]->setFrameShadow(QFrame::Sunken);
    StatusPanels[i]->setTextFormat(Qt::PlainText);
  }
  StatusPanels[0]->setMinimumWidth(40);
  // 110 and 50 pixels at the least; wider when the font needs it.
  StatusPanels[1]->setMinimumWidth(110);
  StatusPanels[2]->setMinimumWidth(50);
  StatusPanels[1]->setAlignment(Qt::AlignCenter);
  StatusPanels[2]->setAlignment(Qt::AlignCenter);
  // Only the status text panel stretches; the count and size panels keep their widths.
  StatusBar->addWidget(StatusPanels[0], 1);
  StatusBar->addWidget(StatusPanels[1]);
  StatusBar->addWidget(StatusPanels[2]);
  layout->addWidget(StatusBar);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(5, 4, 5, 4);
  // Creates a push button that triggers an action and copies the action's enabled state and
  // caption on every change, so the buttons follow UpdateCommandStates and TranslatePage.
  auto button = [this](QPushButton*& b, QAction* action, const char* name) {
    b = new QPushButton(action->icon(), action->text(), this);
    b->setObjectName(name);
    b->setToolTip(action->toolTip());
    connect(b, &QPushButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::changed, b, [b, action] {
      b->setEnabled(action->isEnabled());
      b->setText(action->text());
    });
  };
  button(btnStartProgram, actStartProgram, "btnStartProgram");
  button(btnCheckAll, actCheckAll, "btnCheckAll");
  button(btnToTray, actToTray, "btnToTray");
  btnStartProgram->setDefault(true);
  // Stretch factors share the row 4 : 4 : 3 among the three buttons.
  buttons->addWidget(btnStartProgram, 4);
  buttons->addWidget(btnCheckAll, 4);
  buttons->addWidget(btnToTray, 3);
  layout->addLayout(buttons);
}

void TMessageListPage::CreateMenus() {
  mnuMail = new QMenu(this);
  mnuMail->setObjectName("mnuMail");
  mnuMail->addAction(actPreview);
  mnuMail->addAction(actDelete);
  mnuMail->addAction(actReply);
  mnuMail->addAction(actHideViewed);
  QAction* sep = mnuMail->addSeparator();
  QMenu* spam = mnuMail->addMenu(Tr("Spam"));
  spam->addAction(actMarkSpam);
  spam->addAction(actUnmarkSpam);
  spam->addSeparator();
  spam->addAction(actSelectSpam);
  QMenu* rules = mnuMail->addMenu(Tr("Rules"));
  rules->addAction(actRuleFrom);
  rules->addAction(actRuleToMarkSpam);
  QMenu* lists = mnuMail->addMenu(Tr("Lists"));
  // These object names are how the customizer's Command finds the sub-menus for layout names
  // starting with "mnu".
  spam->setObjectName("mnuSpam");
  rules->setObjectName("mnuRules");
  lists->setObjectName("mnuLists");
  lists->addAction(actAddWhiteList);
  lists->addAction(actAddBlackList);
  // The three sub-menus are there for customising; hidden by default.
  for (QAction* a : {sep, spam->menuAction(), rules->menuAction(), lists->menuAction()}) a->setVisible(false);

  // The drop-down's content until the customizer rebuilds it from a layout.
  mnuSpamDrop->addAction(actDeleteSpam);
  mnuSpamDrop->addSeparator();
  mnuSpamDrop->addAction(actMarkSpam);
  mnuSpamDrop->addAction(actUnmarkSpam);

  mnuColumns = new QMenu(this);
  mnuColumns->setObjectName("mnuColumns");
  const char* columnItems[5] = {"&From", "&To", "&Subject", "&Date", "Si&ze"};
  for (int i = 0; i < 5; ++i) {
    QAction* a = mnuColumns->addAction(Tr(columnItems[i]));
    a->setCheckable(true);
    // The data holds the column index that SyncColumnMenu reads.
    a->setData(i);
    connect(a, &QAction::triggered, this, [this, i] { ToggleColumn(i); });
    FColumnItems.append(a);
  }
  mnuColumns->addSeparator();
  QMenu* sort = mnuColumns->addMenu(Tr("Sort"));
  const struct {
    const char* caption;
    int tag;
  } sortItems[] = {{"&Message Status", SortMessageStatus},
                   {"&From", 0},
                   {"&To", 1},
                   {"&Subject", 2},
                   {"&Date", 3},
                   {"Si&ze", 4}};
  for (const auto& item : sortItems) {
    QAction* a = sort->addAction(Tr(item.caption));
    a->setCheckable(true);
    a->setData(item.tag);
    const int tag = item.tag;
    connect(a, &QAction::triggered, this, [this, tag] { SetSortColumn(tag); });
    FSortItems.append(a);
  }
  sort->addSeparator();
  sort->addAction(actNoSort);
}

// ---- tabs ----

void TMessageListPage::RebuildTabs() {
  // Removing and adding tabs fires currentChanged; the flag makes OnTabChanged ignore those
  // signals while the tabs are rebuilt.
  FRebuildingTabs = true;
  const int selected = tabMail->currentIndex();
  while (tabMail->count() > 0) tabMail->removeTab(0);
  const int n = FMain.Accounts.Count();
  // Each tab with its count and picture from the start (the messages kept from the last
  // run are there before any check).
  for (int i = 1; i <= n; ++i) {
    const TTabState state = AccountTabState(FMain.Account(i), 0, FMain.Settings.HideViewed);
    tabMail->addTab(Icons::PopIcon(state.Icon), QString::fromStdString(state.Caption));
  }
  // The tab selected before is kept, clamped to the new count. Example: index 4 with three
  // accounts gives 2; index -1 (no tabs before) gives 0.
  if (n > 0) tabMail->setCurrentIndex(std::clamp(selected, 0, n - 1));
  // Set here because OnTabChanged skipped the signal during the rebuild.
  FShownTab = tabMail->currentIndex();
  FRebuildingTabs = false;
  // Tabs added while the window is hidden do not tell the layout their height; without
  // this the strip stays at the height it had without tabs until a tab next changes.
  tabMail->updateGeometry();
  tabRows->Sync();
}

void TMessageListPage::SetMultilineTabs(bool multiline) {
  tabMail->setVisible(!multiline);
  tabRows->setVisible(multiline);
  tabRows->Sync();
}

// Accounts are numbered from 1, so tab 0 is account 1; with no tabs currentIndex is -1 and the
// result is 0.
int TMessageListPage::SelectedAccount() const { return tabMail->currentIndex() + 1; }

void TMessageListPage::SelectAccount(int account) {
  // Numbers outside the tabs are ignored.
  if (account >= 1 && account <= tabMail->count()) tabMail->setCurrentIndex(account - 1);
}

void TMessageListPage::CycleTab(bool backwards) {
  const int count = tabMail->count();
  if (count == 0) return;
  // Adding count - 1 steps back by one without a negative remainder. Example: three tabs, at 0,
  // backwards gives (0 + 2) % 3 = 2; forwards from 2 gives 0.
  const int index = (tabMail->currentIndex() + (backwards ? count - 1 : 1)) % count;
  tabMail->setCurrentIndex(index);
}

void TMessageListPage::OnTabChanged(int index) {
  if (FRebuildingTabs) return;
  // The tab being left gets its normal caption and icon back.
  if (FShownTab >= 0 && FShownTab != index) UpdateAccountTab(FShownTab + 1, 0);
  FShownTab = index;
  // Index -1 means no tab is left, and nothing is shown.
  if (index >= 0) {
    ShowAccountMessages(index + 1);
    emit AccountSelected(index + 1);
  }
}

void TMessageListPage::OnTabMoved(int from, int to) {
  // QTabBar moves tabs step by step while dragging; the accounts follow at once
  // so that tab positions and account numbers never disagree.
  if (FRebuildingTabs) return;
  // Set before MoveAccount so that moving the tab back on a refusal does not call this handler
  // again.
  FRebuildingTabs = true;
  if (!MoveAccount(FMain, from + 1, to + 1)) {
    tabMail->moveTab(to, from);  // refused: put the tab back
    FRebuildingTabs = false;
    return;
  }
  FShownTab = tabMail->currentIndex();
  FRebuildingTabs = false;
  // Every tab's caption and icon are redrawn, since the move renumbers the accounts in between.
  for (int n = 1; n <= tabMail->count(); ++n) UpdateAccountTab(n, 0);
  tabRows->Sync();
  emit AccountMoved(from + 1, to + 1);
}

void TMessageListPage::SetBusy(bool busy) {
  FBusy = busy;
  // Tabs cannot be dragged while busy, because a drag moves accounts.
  tabMail->setMovable(!busy);
}

void TMessageListPage::UpdateAccountTab(int account, int mode) {
  if (account < 1 || account > FMain.Accounts.Count()) return;
  const TTabState state = AccountTabState(FMain.Account(account), mode, FMain.Settings.HideViewed);
  // The tab strip can have fewer tabs than there are accounts before the next RebuildTabs; only
  // existing tabs are updated.
  if (account <= tabMail->count()) {
    tabMail->setTabText(account - 1, QString::fromStdString(state.Caption));
    tabMail->setTabIcon(account - 1, Icons::PopIcon(state.Icon));
    if (tabRows->isVisible()) tabRows->Sync();
  }
}

// ---- the list ----

void TMessageListPage::ShowAccountMessages(int account) {
  if (account < 1 || account > FMain.Accounts.Count()) return;
  // The shown tab gets its normal caption (mode 0) whenever its list is rebuilt.
  UpdateAccountTab(account, 0);
  const TSettings& s = FMain.Settings;
  const TAccountItem& a = FMain.Account(account);
  std::vector<TMessageRow> rows = BuildAccountRows(a, s.HideViewed, TrS("KB"));
  // Rows are sorted before they enter the model, so no persistent indexes need moving here.
  if (FMain.Run.SortColumn != SortNone) SortRows(rows, FMain.Run.SortColumn, FMain.Run.SortDirection);
  // Set before SetRows so the reset paints the rows with the right fonts.
  Model->SetShowViewed(s.ShowViewed);
  Model->SetRows(std::move(rows));
  UpdateSpamCommands();

  const QString status = " " + QString::fromStdString(a.Status);
  StatusPanels[0]->setText(status);
  // The status bar's tooltip carries the full status only when the text is wider than its panel.
  const bool wide = StatusPanels[0]->fontMetrics().horizontalAdvance(status) > StatusPanels[0]->width();
  StatusBar->setToolTip(wide ? QString::fromStdString(a.Status) : QString());
  StatusPanels[1]->setText(QString::fromStdString(MessageCountText(a, s.HideViewed, TrS)));
  StatusPanels[2]->setText(QString::fromStdString(TotalSizeText(a, TrS)));
}

void TMessageListPage::ClearList() {
  Model->Clear();
  UpdateSpamCommands();
}

std::vector<int> TMessageListPage::SelectedIndexes() const {
  std::vector<int> rows;
  for (const QModelIndex& index : lvMail->selectionModel()->selectedRows()) rows.push_back(index.row());
  // selectedRows gives the rows in selection order; sorting makes commands see them in list order.
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::vector<TMessageRow> TMessageListPage::SelectedRows() const {
  std::vector<TMessageRow> rows;
  for (int i : SelectedIndexes()) rows.push_back(Model->Row(i));
  return rows;
}

std::vector<TItemKey> TMessageListPage::SelectedKeys() const {
  std::vector<TItemKey> keys;
  for (int i : SelectedIndexes()) keys.push_back(Model->Row(i).Key);
  return keys;
}

void TMessageListPage::SelectRowsWithCaptions(const std::vector<std::string>& captions) {
  QItemSelection selection;
  for (int i = 0; i < Model->Count(); ++i)
    for (const std::string& c : captions)
      if (CompareIgnoreCase(Model->Row(i).Caption, c) == 0) {
        selection.select(Model->index(i, 0), Model->index(i, TMessageListModel::ColumnCount - 1));
        break;
      }
  // ClearAndSelect replaces the old selection, so an empty caption list or no match clears it.
  lvMail->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TMessageListPage::SelectSpamRows() {
  const int n = SelectedAccount();
  if (n < 1 || n > FMain.Accounts.Count() || !FMain.Account(n).Mail) return;
  TMailItems& mail = *FMain.Account(n).Mail;
  QItemSelection selection;
  for (int i = 0; i < Model->Count(); ++i) {
    const TMessageRow& row = Model->Row(i);
    // Rows reporting IsJunk are skipped; only rows found in the account's mail and marked as spam
    // are selected.
    if (row.IsJunk()) continue;
    const TMailItem* m = FindMessage(mail, row.Key);
    if (m && m->Spam)
      selection.select(Model->index(i, 0), Model->index(i, TMessageListModel::ColumnCount - 1));
  }
  // Select adds the spam rows to whatever is already selected.
  lvMail->selectionModel()->select(selection, QItemSelectionModel::Select);
}

void TMessageListPage::RefreshSelectedIcons() {
  const int n = SelectedAccount();
  if (n < 1 || n > FMain.Accounts.Count() || !FMain.Account(n).Mail) return;
  TMailItems& mail = *FMain.Account(n).Mail;
  for (int i : SelectedIndexes()) {
    const TMessageRow& row = Model->Row(i);
    if (row.IsJunk()) continue;
    // The icon is taken again from the message itself, so it shows the new spam mark; rows whose
    // message is not found keep theirs.
    if (const TMailItem* m = FindMessage(mail, row.Key)) Model->SetRowIcon(i, GetMessageIcon(*m));
  }
}

// ---- sort and columns ----

void TMessageListPage::ShowSortMark() {
  QHeaderView* header = lvMail->header();
  // The sort mark is shown only for a column number from 0 to 4; any other value hides it.
  if (FMain.Run.SortColumn >= 0 && FMain.Run.SortColumn < 5) {
    header->setSortIndicatorShown(true);
    header->setSortIndicator(FMain.Run.SortColumn,
                             FMain.Run.SortDirection > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
  } else {
    header->setSortIndicatorShown(false);
  }
}

void TMessageListPage::SetSortColumn(int column) {
  FMain.Run.SortColumn = column;
  // The rows shown now are reordered in place; later lists are sorted in ShowAccountMessages with
  // the same settings.
  Model->Sort(column, FMain.Run.SortDirection);
  ShowSortMark();
}

void TMessageListPage::ColumnClicked(int column) {
  // Clicking the sorted column reverses the direction, while another column starts ascending.
  // Example: Date ascending, clicking Date gives -1, then clicking Size gives 1.
  FMain.Run.SortDirection = column == FMain.Run.SortColumn ? -FMain.Run.SortDirection : 1;
  SetSortColumn(column);
}

int TMessageListPage::ColumnWidth(int column) const {
  // A hidden column counts as width 0, which is how StoreColumns saves it and ApplyColumns hides
  // it again.
  return lvMail->header()->isSectionHidden(column) ? 0 : lvMail->header()->sectionSize(column);
}

void TMessageListPage::SyncColumnMenu() {
  for (QAction* a : FColumnItems) a->setChecked(ColumnWidth(a->data().toInt()) != 0);
  for (QAction* a : FSortItems) a->setChecked(a->data().toInt() == FMain.Run.SortColumn);
  actNoSort->setChecked(FMain.Run.SortColumn == SortNone);
}

void TMessageListPage::ToggleColumn(int column) {
  if (column < 0 || column >= 5) return;
  QHeaderView* header = lvMail->header();
  if (ColumnWidth(column) != 0) {
    // The width is kept so that showing the column again restores it; without a kept width the
    // column comes back at 50.
    FColumnTag[column] = header->sectionSize(column);
    header->setSectionHidden(column, true);
  } else {
    header->setSectionHidden(column, false);
    header->resizeSection(column, FColumnTag[column] > 0 ? FColumnTag[column] : 50);
  }
  FitColumns();
  SyncColumnMenu();
}

void TMessageListPage::FitColumns(int resizedByUser) {
  QHeaderView* header = lvMail->header();
  // A list not shown yet has no width of its own to share.
  if (FFittingColumns || !lvMail->viewport()->isVisible()) return;
  // Date and Size keep their widths and are taken off the viewport first. Example: viewport 800
  // with Date 120 and Size 80 leaves 600 for the shared columns.
  int available = lvMail->viewport()->width();
  for (int i = kSharedColumns; i < TMessageListModel::ColumnCount; ++i)
    if (!header->isSectionHidden(i)) available -= header->sectionSize(i);
  const bool sharedResized = resizedByUser >= 0 && resizedByUser < kSharedColumns;
  // A shared column the user resized keeps its new width and leaves the share to the others.
  if (sharedResized) available -= header->sectionSize(resizedByUser);
  double shares = 0;
  int last = -1;
  for (int i = 0; i < kSharedColumns; ++i)
    if (!header->isSectionHidden(i) && i != resizedByUser) shares += FColumnShare[i], last = i;
  // Nothing to share when all shared columns are hidden or the only visible one is the one the
  // user resized.
  if (last < 0 || shares <= 0) return;
  FFittingColumns = true;
  int given = 0;
  for (int i = 0; i < kSharedColumns; ++i) {
    if (header->isSectionHidden(i) || i == resizedByUser) continue;
    const int width = i == last ? available - given : static_cast<int>(available * FColumnShare[i] / shares);
    // A shared column is never made narrower than kNarrowestShared, even when the space runs
    // short.
    header->resizeSection(i, std::max(width, kNarrowestShared));
    given += width;
  }
  FFittingColumns = false;
  // What the user set is the new split.
  if (sharedResized)
    for (int i = 0; i < kSharedColumns; ++i)
      if (!header->isSectionHidden(i)) FColumnShare[i] = header->sectionSize(i);
}

void TMessageListPage::ApplyColumns(const TSettings& s) {
  int widths[5] = {s.Column1, s.Column2, s.Column3, s.Column4, s.Column5};
  // A default TSettings is the reference: widths all equal to it mean the user never set them.
  const TSettings first;
  if (widths[0] == first.Column1 && widths[1] == first.Column2 && widths[2] == first.Column3 &&
      widths[3] == first.Column4 && widths[4] == first.Column5) {
    // Never set by the user: a first split that shows whole addresses and dates. From,
    // To and Subject share the rest as 4 : 2 : 5; Date and Size fit their texts.
    const QFontMetrics metrics = lvMail->fontMetrics();
    widths[0] = 320, widths[1] = 160, widths[2] = 400;
    widths[3] =
        std::max(first.Column4,
                 metrics.horizontalAdvance(QString::fromStdString(ShortDateText(46383)) + " 22:22") + 24);
    // Size fits the widest of its default width, a five-digit size text and the translated header
    // caption.
    widths[4] = std::max({first.Column5, metrics.horizontalAdvance("99999 KB") + 16,
                          lvMail->header()->fontMetrics().horizontalAdvance(Tr("Size")) + 24});
  }
  QHeaderView* header = lvMail->header();
  // Resizes done here must not each start a fit; a single fit runs after all five are set.
  FFittingColumns = true;
  for (int i = 0; i < 5; ++i) {
    if (widths[i] <= 0) {
      FColumnTag[i] = 0;
      header->setSectionHidden(i, true);
    } else {
      header->setSectionHidden(i, false);
      // A shown column is never narrower than its minimum width, but FColumnTag keeps the saved
      // width.
      header->resizeSection(i, std::max(widths[i], MinimumWidths[i]));
      FColumnTag[i] = widths[i];
    }
    // Saved widths of the shared columns become their proportions.
    if (i < kSharedColumns && widths[i] > 0) FColumnShare[i] = widths[i];
  }
  FFittingColumns = false;
  FitColumns();
  FMain.Run.SortColumn = s.SortColumn;
  // Any negative saved direction becomes -1; zero or positive becomes 1.
  FMain.Run.SortDirection = s.SortDirection < 0 ? -1 : 1;
  ShowSortMark();
}

void TMessageListPage::StoreColumns(TSettings& s) const {
  s.Column1 = ColumnWidth(0);
  s.Column2 = ColumnWidth(1);
  s.Column3 = ColumnWidth(2);
  s.Column4 = ColumnWidth(3);
  s.Column5 = ColumnWidth(4);
  s.SortColumn = FMain.Run.SortColumn;
  s.SortDirection = FMain.Run.SortDirection;
}

// ---- commands ----

void TMessageListPage::UpdateCommandStates() {
  const int selected = static_cast<int>(lvMail->selectionModel()->selectedRows().size());
  // Preview needs exactly one selected row; the other selection commands need at least one.
  actPreview->setEnabled(selected == 1);
  for (QAction* a : {actDelete, actReply, actRuleFrom, actRuleToMarkSpam, actAddWhiteList, actAddBlackList,
                     actMarkSpam, actUnmarkSpam, actHideViewed})
    a->setEnabled(selected >= 1);
  // The Spam button is usable when any of its three commands is.
  actSpam->setEnabled(actDeleteSpam->isEnabled() || actMarkSpam->isEnabled() || actUnmarkSpam->isEnabled());
}

void TMessageListPage::UpdateSpamCommands() {
  const int n = SelectedAccount();
  // No tab gives account 0, and then the spam commands are off.
  const bool spam = n >= 1 && CountSpam(FMain.Account(n)) > 0;
  actDeleteSpam->setEnabled(spam);
  actSelectSpam->setEnabled(spam);
  actSpam->setEnabled(actDeleteSpam->isEnabled() || actMarkSpam->isEnabled() || actUnmarkSpam->isEnabled());
}

void TMessageListPage::TranslatePage() {
  for (QAction* a : actions()) {
    const QString english = a->data().toString();
    // Translated from the English text kept in the data, so switching languages repeatedly works;
    // actions without it keep their text.
    if (!english.isEmpty()) a->setText(QString::fromStdString(Translate(english.toStdString())));
    const QString hint = a->property("hint").toString();
    if (!hint.isEmpty()) {
      a->setToolTip(QString::fromStdString(Translate(hint.toStdString())));
      a->setStatusTip(a->toolTip());
    }
  }
  QStringList captions;
  for (const char* c : ColumnCaptions) captions << Tr(c);
  // The header captions are set again in the new language.
  Model->SetCaptions(captions);
}

// ---- keys and dragging ----

bool TMessageListPage::eventFilter(QObject* watched, QEvent* event) {
  if (lvMail && watched == lvMail->viewport() &&
      (event->type() == QEvent::Resize || event->type() == QEvent::Show))
    FitColumns();
  // A mouse press on the tab strip is swallowed while the page or a check is busy, so the account
  // cannot change.
  if (watched == tabMail && event->type() == QEvent::MouseButtonPress && (FBusy || FMain.Run.Busy.Any()))
    return true;
  return QWidget::eventFilter(watched, event);
}

void TMessageListPage::keyReleaseEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers();
  // Ctrl+A on release selects all rows and moves the focus to the list.
  if (event->key() == Qt::Key_A && mods == Qt::ControlModifier) {
    lvMail->selectAll();
    lvMail->setFocus();
    return;
  }
  QWidget::keyReleaseEvent(event);
}
