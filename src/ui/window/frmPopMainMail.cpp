// The main window's side of the message list page: page 0, its commands, and
// the account tabs shown in their normal, checking and busy states.
#include <QAction>
#include <QApplication>
#include <QStackedWidget>

#include "model/Language.h"
#include "state/PopMain.h"
#include "commands/ViewedCommands.h"
#include "check/CheckScheduler.h"
#include "commands/HelpCommand.h"
#include "present/TrayState.h"
#include "ui/accounts/AccountsPage.h"
#include "ui/messages/MailCommands.h"
#include "ui/messages/MessageListPage.h"
#include "ui/tray/TrayIcon.h"
#include "ui/tray/TrayManager.h"
#include "ui/messages/frmPreview.h"
#include "ui/window/frmPopMain.h"

void TfrmPopMain::CreateMailPage() {
  FMailPage = new TMessageListPage(FMain);
  FMailCommands = new TMailCommands(FMain, FMailPage);
  SetPage(pgMessages, FMailPage);
  // The window's own "New" carries Ctrl+N; the page's item runs the same command.
  FMailPage->actNewMail->setShortcut(QKeySequence());
  connect(FMailPage->actCheck, &QAction::triggered, this, [this] {
    CheckCommand(FMain, QApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
  });
  connect(FMailPage->actCheckAll, &QAction::triggered, this, [this] { CheckAllCommand(FMain); });
  // Preview (tool bar, Space, double click, list menu): the first selected row.
  connect(FMailPage->actPreview, &QAction::triggered, this, [this] {
    const std::vector<TItemKey> keys = FMailPage->SelectedKeys();
    if (keys.empty()) ShowMessageDlg(Translate("No message selected."), TMsgDlgType::Error, mbOK);
    else TfrmPreview::OpenPreview(FMain, FMailPage->SelectedAccount(), keys.front(), this);
  });
  connect(FMailPage, &TMessageListPage::HelpRequested, this, [this](bool topic) {
    HelpCommand(FMain, topic ? "::/mail.htm" : "");
  });
  connect(FMailPage, &TMessageListPage::AccountSelected, this, [this](int) {
    if (!FMain.FInTray && ActivePage() == pgMessages) MarkAccountViewed(FMain, -1);
    UpdateTrayIcon();
  });
  connect(FMailPage, &TMessageListPage::AccountMoved, this, [this](int, int) {
    FillRuleAccountChoice();
    ShowRules(false);
  });
}

void TfrmPopMain::AddAccountTab(int account) {
  if (FMailPage) FMailPage->RebuildTabs();
  if (FAccountsPage) FAccountsPage->RebuildTabs();
}

void TfrmPopMain::UpdateAccountTab(int account, bool checking) {
  if (account < 1 || account > FMain.NumAccounts || account > FMain.Accounts.Count()) return;
  if (FMailPage) FMailPage->UpdateAccountTab(account, checking ? 1 : 0);
  if (checking) {
    FTrayManager->ShowCheckingIcon(account);
    FTrayManager->Tray()->SetHint(CheckingHint(FMain.Account(account).Name, Translate));
  } else {
    UpdateTrayIcon();
  }
  // Let the change show during a long check.
  QApplication::processEvents();
}

void TfrmPopMain::ShowDeletingTab(int account) {
  if (account < 1 || account > FMain.NumAccounts || account > FMain.Accounts.Count()) return;
  if (FMailPage) FMailPage->UpdateAccountTab(account, 2);
  FTrayManager->ShowBusyIcon();
  QApplication::processEvents();
}

void TfrmPopMain::ShowAccountMessages(int account) {
  if (!FMailPage) return;
  FMailPage->ShowAccountMessages(account);
  UpdateTrayIcon();
  // Shown on the Mail page of a visible window: the user has now seen them.
  if (!FMain.FInTray && ActivePage() == pgMessages) MarkAccountViewed(FMain, -1);
}

void TfrmPopMain::ClearMessageList() {
  if (FMailPage) FMailPage->ClearList();
}

int TfrmPopMain::SelectedAccountTab() const { return FMailPage ? FMailPage->SelectedAccount() - 1 : -1; }

bool TfrmPopMain::MessagesPageActive() const { return ActivePage() == pgMessages; }
