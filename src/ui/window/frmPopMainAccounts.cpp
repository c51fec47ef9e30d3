// The main window's side of the accounts page (page 1) and of the account wizard.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QStackedWidget>
#include <QTabBar>

#include "check/CheckScheduler.h"
#include "commands/HelpCommand.h"
#include "state/PopMain.h"
#include "ui/accounts/AccountsPage.h"
#include "ui/messages/MessageListPage.h"
#include "ui/tray/TrayManager.h"
#include "ui/window/frmPopMain.h"
#include "ui/accounts/ImportWizard.h"
#include "ui/accounts/frmSetup.h"

void TfrmPopMain::CreateAccountsPage() {
  FAccountsPage = new TAccountsPage(FMain);
  SetPage(pgAccounts, FAccountsPage);
  connect(FAccountsPage, &TAccountsPage::AccountsChanged, this, [this] {
    if (FMailPage) FMailPage->RebuildTabs();
    UpdateTrayIcon();
  });
  connect(FAccountsPage, &TAccountsPage::AccountDeleted, this, [this] {
    if (FMailPage) FMailPage->SelectAccount(1);
    ShowAccountMessages(1);
  });
  connect(FAccountsPage, &TAccountsPage::WizardRequested, this, &TfrmPopMain::RunAccountWizard);
  connect(FAccountsPage, &TAccountsPage::ImportRequested, this, &TfrmPopMain::RunImportWizard);
  connect(FAccountsPage, &TAccountsPage::HelpRequested, this, [this] { HelpCommand(FMain, "accounts.html"); });
  // Reordering on the message list renumbers the accounts: the page follows.
  connect(FMailPage, &TMessageListPage::AccountMoved, this, [this](int, int) {
    FAccountsPage->RebuildTabs();
    if (!FAccountsPage->AccountChanged()) FAccountsPage->ShowAccountPage(FAccountsPage->SelectedTab() + 1);
  });
}

bool TfrmPopMain::LeaveAccountsPage(int index) {
  if (!FAccountsPage || pgMain->currentIndex() != pgAccounts || index == pgAccounts) return true;
  if (FAccountsPage->LeavePage()) return true;
  // The button of the page that was asked for must not stay pressed.
  if (QAbstractButton* button = FPageButtons->button(pgAccounts)) button->setChecked(true);
  return false;
}

void TfrmPopMain::ShowAccountPage(int account) {
  if (FAccountsPage) FAccountsPage->ShowAccountPage(account);
}

void TfrmPopMain::EnableAccountFields(bool enabled) {
  if (FAccountsPage) FAccountsPage->EnableAccountFields(enabled);
}

void TfrmPopMain::ProtocolListChanged() {
  if (FAccountsPage) FAccountsPage->ProtocolListChanged();
}

void TfrmPopMain::RunAccountWizard() {
  if (!FAccountsPage) return;
  {
    TformSetup wizard(FMain, *FAccountsPage, this);
    wizard.exec();
  }
  ShowPage(pgMessages);
}

void TfrmPopMain::RunImportWizard() {
  // The import appends accounts: unsaved edits and a pending new account are settled first.
  if (FAccountsPage && !FAccountsPage->LeavePage()) return;
  TImportWizardForm wizard(FMain, this);
  wizard.exec();
}
