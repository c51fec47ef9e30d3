#pragma once
// The first page of the main window, "Review Spam & Junk E-Mail": one tab per
// account (tabMail), the message list of the selected account (lvMail), the
// status bar with its three panels, the mail tool bar, the three buttons below,
// the list's pop-up menu and the column chooser. The page shows the core's rows
// and forwards commands; the commands' work is done in the core.
#include <QWidget>
#include <string>
#include <vector>

#include "present/MessageRows.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QTabBar;
class TTabRows;
class QToolBar;
class QToolButton;
class QTreeView;
class TMessageListModel;
class TPopMain;
struct TSettings;

class TMessageListPage : public QWidget {
  Q_OBJECT
 public:
  explicit TMessageListPage(TPopMain& main, QWidget* parent = nullptr);

  // ---- widgets ----
  QTabBar* tabMail = nullptr;
  TTabRows* tabRows = nullptr;  // the tabs on several rows, shown instead of tabMail
  QTreeView* lvMail = nullptr;
  TMessageListModel* Model = nullptr;
  QStatusBar* StatusBar = nullptr;
  QLabel* StatusPanels[3] = {};
  QToolBar* MailToolBar = nullptr;
  QToolButton* btnSpam = nullptr;
  QPushButton* btnStartProgram = nullptr;
  QPushButton* btnCheckAll = nullptr;
  QPushButton* btnToTray = nullptr;
  QMenu* mnuMail = nullptr;
  QMenu* mnuColumns = nullptr;
  QMenu* mnuSpamDrop = nullptr;

  // ---- commands (the window connects the ones whose work lies elsewhere) ----
  QAction* actPreview = nullptr;
  QAction* actDelete = nullptr;
  QAction* actReply = nullptr;       // "&Allow"
  QAction* actHideViewed = nullptr;  // "&Block"
  QAction* actNewMail = nullptr;
  QAction* actSpam = nullptr;
  QAction* actDeleteSpam = nullptr;
  QAction* actMarkSpam = nullptr;
  QAction* actUnmarkSpam = nullptr;
  QAction* actSelectSpam = nullptr;
  QAction* actRuleFrom = nullptr;
  QAction* actRuleToMarkSpam = nullptr;
  QAction* actAddWhiteList = nullptr;
  QAction* actAddBlackList = nullptr;
  QAction* actCheck = nullptr;
  QAction* actCheckAll = nullptr;
  QAction* actToTray = nullptr;
  QAction* actStartProgram = nullptr;
  QAction* actMarkViewed = nullptr;
  QAction* actNoSort = nullptr;

  // One tab per account, in account order, each with its tab icon.
  void RebuildTabs();
  // Rebuilds the list, status bar and spam commands for account n (from 1).
  void ShowAccountMessages(int account);
  // Captions and icon of account n's tab; mode 1 checking (tray work is the caller's).
  void UpdateAccountTab(int account, int mode);
  // Account of the selected tab (from 1); 0 when there is no tab.
  int SelectedAccount() const;
  void SelectAccount(int account);
  // "Multi-line Account Tabs": the tabs wrap onto more rows instead of scrolling.
  void SetMultilineTabs(bool multiline);
  // Ctrl+F6 / Ctrl+Shift+F6: the next or previous tab, wrapping around.
  void CycleTab(bool backwards);

  // Selected rows in list order, and their positions in the list.
  std::vector<TMessageRow> SelectedRows() const;
  // The keys of the selected rows, in list order: what the commands act on.
  std::vector<TItemKey> SelectedKeys() const;
  std::vector<int> SelectedIndexes() const;
  // Selects exactly the rows whose caption equals one of captions ignoring case.
  void SelectRowsWithCaptions(const std::vector<std::string>& captions);
  // Adds every spam-marked message row to the selection.
  void SelectSpamRows();
  // Gives each selected message row its message's current icon.
  void RefreshSelectedIcons();
  // Empties the list (the shown account is being checked or failed).
  void ClearList();

  // Sort and columns.
  void SetSortColumn(int column);
  void ColumnClicked(int column);
  void SyncColumnMenu();
  void ToggleColumn(int column);
  int ColumnWidth(int column) const;
  void ApplyColumns(const TSettings& settings);
  void StoreColumns(TSettings& settings) const;

  // Enabling of the mail commands by the selection, and of the spam commands.
  void UpdateCommandStates();
  void UpdateSpamCommands();
  // Refuses tab dragging while the busy cursor is shown.
  void SetBusy(bool busy);
  // Texts of the page in the current language.
  void TranslatePage();

 signals:
  // The user moved account from to position to (both from 1); the core has moved it.
  void AccountMoved(int from, int to);
  // The selected tab changed to account n.
  void AccountSelected(int account);
  // F1 (topic false) and Shift+F1 (topic true).
  void HelpRequested(bool topic);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  void CreateActions();
  void CreateWidgets();
  void CreateMenus();
  void OnTabChanged(int index);
  void OnTabMoved(int from, int to);
  void ShowSortMark();

  TPopMain& FMain;
  int FShownTab = -1;
  int FColumnTag[5] = {80, 25, 175, 100, 50};
  // The list's width is shared: From, To and Subject take what Date and Size leave, each
  // by its share (its width as the user last set it), so no space is left empty and the
  // three grow with the window.
  double FColumnShare[3] = {4, 2, 5};
  bool FFittingColumns = false;
  void FitColumns(int resizedByUser = -1);
  bool FBusy = false;
  bool FRebuildingTabs = false;
  QList<QAction*> FColumnItems;
  QList<QAction*> FSortItems;
};
