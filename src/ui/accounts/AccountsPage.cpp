/*
 * Builds the accounts page from a tab bar, a tool bar, a TAccountFields in the page arrangement, a
 * sign-in row and the bottom buttons, and it copies the fields' widget pointers into its own
 * members. A tab switch goes through OnTabChanged, which asks about unsaved edits before
 * ShowAccountPage fills the fields. Edits arrive through Edited and set FAccountChanged by
 * comparing the page with the stored account. FFilling mutes those signals while the page fills
 * the fields itself, and FShownTab remembers which tab's account the fields hold. A pending added
 * account is the last account and the last tab until it is saved or removed.
 */
#include "ui/accounts/AccountsPage.h"
#include "ui/accounts/AccountTestRun.h"
#include "ui/common/QtText.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/FileLayer.h"
#include "check/AccountTest.h"
#include "commands/MailClient.h"
#include "model/Language.h"
#include "present/MessageRows.h"
#include "state/PopMain.h"
#include "store/AccountStore.h"
#include "store/SettingsStore.h"
#include "ui/accounts/SignInButton.h"
#include "ui/common/Icons.h"
#include "ui/common/TextWindow.h"

namespace {
// Shorthand for a translated string as a QString.
QString T(const char* text) { return Q(Translate(text)); }

}  // namespace

// Order matters: the signals are connected before the protocol list is filled, and that fill runs
// under FFilling, so it leaves no changed flag. The fields stay disabled until an account is
// shown, and Save and Cancel start disabled.
TAccountsPage::TAccountsPage(TPopMain& main, QWidget* parent) : QWidget(parent), FMain(main) {
  setObjectName("pgAccounts");
  CreateWidgets();
  ConnectEdits();
  ProtocolListChanged();
  EnableAccountFields(false);
  ApplyOptions();
  SetChanged(false);
}

void TAccountsPage::CreateWidgets() {
  auto* layout = new QVBoxLayout(this);
  tabAccounts = new QTabBar(this);
  tabAccounts->setObjectName("tabAccounts");
  tabAccounts->setExpanding(false);
  tabAccounts->setAccessibleName(T("Accounts"));
  layout->addWidget(tabAccounts);

  AccountToolBar = new QToolBar(this);
  AccountToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  actAddAccount = AccountToolBar->addAction(T("&Add Account"));
  actAddAccount->setObjectName("actAddAccount");
  actDeleteAccount = AccountToolBar->addAction(T("&Delete Account"));
  actDeleteAccount->setObjectName("actDeleteAccount");
  actTestAccount = AccountToolBar->addAction(T("&Test Account"));
  actTestAccount->setObjectName("actTestAccount");
  // The bar's buttons take part in the Tab order, and their marked letters work from
  // anywhere on the page (a tool bar's actions have no mnemonics of their own).
  for (QAction* action : {actAddAccount, actDeleteAccount, actTestAccount}) {
    if (QWidget* button = AccountToolBar->widgetForAction(action)) {
      button->setFocusPolicy(Qt::StrongFocus);
      button->setAccessibleName(action->text().remove('&'));
    }
    // "&Add Account" gives Alt+A. Because the action is also added to the page with this context,
    // the key works while focus is anywhere inside the page.
    action->setShortcut(QKeySequence::mnemonic(action->text()));
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
  }
  layout->addWidget(AccountToolBar);

  FFields = new TAccountFields(FMain, TAccountFieldsLayout::Page, this);
  // With no tab the index is -1, so this yields 0 and "Test" starts the default mail client.
  FFields->ProgramTestAccount = [this] { return SelectedTab() + 1; };
  chkAccEnabled = FFields->chkEnabled;
  edName = FFields->edName;
  edServer = FFields->edServer;
  edPort = FFields->edPort;
  edSMTP = FFields->edSMTP;
  edSMTPPort = FFields->edSMTPPort;
  cmbProtocol = FFields->cmbProtocol;
  cmbSecurity = FFields->cmbSecurity;
  cmbSMTPSecurity = FFields->cmbSMTPSecurity;
  chkSMTPAuth = FFields->chkSMTPAuth;
  edLogin = FFields->edLogin;
  edPassword = FFields->edPassword;
  colAccount = FFields->colAccount;
  edAccountProgram = FFields->edProgram;
  btnEdAccountProgram = FFields->btnPickProgram;
  btnAccountProgramTest = FFields->btnTestProgram;
  edSound = FFields->edSound;
  btnEdSound = FFields->btnPickSound;
  btnAccountSoundTest = FFields->btnTestSound;
  IntervalPanel = FFields->IntervalPanel;
  UpDownAccount = FFields->UpDownAccount;
  btnNeverAccount = FFields->btnNeverAccount;
  UpDownChallengeLimit = FFields->UpDownChallengeLimit;
  edAuthServId = FFields->edAuthServId;
  layout->addWidget(FFields);
  // The sign-in sits on a row of its own under the fields it replaces the password of,
  // so the page's button row stays as wide as it was in every language.
  auto* signIn = new QHBoxLayout;
  btnSignIn = new TSignInButton(
      FMain, [this] { return SelectedTab() + 1; }, this);
  signIn->addWidget(btnSignIn);
  signIn->addStretch(1);
  layout->addLayout(signIn);
  layout->addStretch(1);

  auto* bottom = new QHBoxLayout;
  btnHelp = new QPushButton(T("&Help"), this);
  btnWizard = new QPushButton(T("Account Wizard"), this);
  btnWizard->setObjectName("btnWizard");
  btnImport = new QPushButton(T("Import Accounts..."), this);
  btnImport->setObjectName("btnImport");
  btnSave = new QPushButton(T("Save Account"), this);
  btnSave->setObjectName("btnSave");
  btnCancelAccount = new QPushButton(T("Cancel"), this);
  btnCancelAccount->setObjectName("btnCancelAccount");
  bottom->addWidget(btnHelp);
  bottom->addWidget(btnWizard);
  bottom->addWidget(btnImport);
  bottom->addStretch(1);
  bottom->addWidget(btnSave);
  bottom->addWidget(btnCancelAccount);
  layout->addLayout(bottom);
}

void TAccountsPage::ConnectEdits() {
  connect(FFields, &TAccountFields::Edited, this, &TAccountsPage::AccountEdited);
  connect(FFields, &TAccountFields::ProtocolChosen, this, &TAccountsPage::OnProtocolChosen);
  connect(tabAccounts, &QTabBar::currentChanged, this, &TAccountsPage::OnTabChanged);
  connect(actAddAccount, &QAction::triggered, this, [this] { AddAccount(); });
  connect(actDeleteAccount, &QAction::triggered, this, &TAccountsPage::DeleteAccountCommand);
  connect(actTestAccount, &QAction::triggered, this, &TAccountsPage::TestAccountCommand);
  connect(btnSave, &QPushButton::clicked, this, [this] { SaveAccount(); });
  connect(btnCancelAccount, &QPushButton::clicked, this, &TAccountsPage::CancelEdit);
  connect(btnWizard, &QPushButton::clicked, this, &TAccountsPage::WizardRequested);
  connect(btnImport, &QPushButton::clicked, this, &TAccountsPage::ImportRequested);
  connect(btnHelp, &QPushButton::clicked, this, &TAccountsPage::HelpRequested);
}

int TAccountsPage::SelectedTab() const { return tabAccounts->currentIndex(); }

void TAccountsPage::RebuildTabs() {
  // Blocked so that removing and re-adding tabs does not reach OnTabChanged, which would ask about
  // edits or show accounts mid-rebuild; FShownTab is set by hand instead.
  const QSignalBlocker block(tabAccounts);
  const int selected = tabAccounts->currentIndex();
  while (tabAccounts->count() > 0) tabAccounts->removeTab(tabAccounts->count() - 1);
  for (int n = 1; n <= FMain.Accounts.Count(); ++n)
    tabAccounts->addTab(Icons::PopIcon(FMain.Account(n).Enabled ? popNoMail : popDisabled),
                        Q(FMain.Account(n).Name));
  if (tabAccounts->count() > 0)
    tabAccounts->setCurrentIndex(selected >= 0 && selected < tabAccounts->count() ? selected : 0);
  FShownTab = tabAccounts->currentIndex();
  // With no tabs there is nothing to delete or test.
  actDeleteAccount->setEnabled(tabAccounts->count() > 0);
  actTestAccount->setEnabled(tabAccounts->count() > 0);
  // A tab bar that gets its tabs while hidden (the page is built before the accounts are
  // read, and is not the page shown at start) does not tell the layout that its height
  // changed: the layout kept the height of the empty bar, zero, and the tabs could not be
  // seen or clicked. Tell it.
  tabAccounts->updateGeometry();
}

void TAccountsPage::SetPageValues(const TAccountPageValues& v) {
  // While set, AccountEdited ignores the Edited signals that SetValues triggers.
  FFilling = true;
  FFields->SetValues(v);
  FFilling = false;
}

TAccountPageValues TAccountsPage::PageValues() const { return FFields->Values(); }

void TAccountsPage::ShowAccountPage(int account) {
  if (account < 1 || account > FMain.Accounts.Count()) return;
  const TAccountPageValues v = AccountPageValues(FMain.Account(account));
  SetPageValues(v);
  btnSignIn->ShowAccount(account);
  // A negative port: the protocol needs no server and port.
  const bool hasServer = FMain.Account(account).Port >= 0;
  if (!hasServer) {
    edServer->clear();
    edPort->clear();
  }
  // Server and port follow the Enabled checkbox's enabled state, so they stay off while the
  // account's fields are disabled.
  edServer->setEnabled(hasServer && chkAccEnabled->isEnabled());
  edPort->setEnabled(hasServer && chkAccEnabled->isEnabled());
  // A freshly shown account has no edits.
  SetChanged(false);
}

void TAccountsPage::EnableAccountFields(bool enabled) { FFields->EnableFields(enabled); }

void TAccountsPage::ProtocolListChanged() {
  FFilling = true;
  FFields->FillProtocols();
  FFilling = false;
}

void TAccountsPage::ApplyOptions() { IntervalPanel->setVisible(FMain.Settings.TimerAccount); }

void TAccountsPage::SetChanged(bool changed) {
  FAccountChanged = changed;
  btnSave->setEnabled(changed);
  btnCancelAccount->setEnabled(changed);
}

void TAccountsPage::AccountEdited() {
  if (FFilling) return;
  // A pending account always counts as changed, so Save and Cancel stay usable even when its
  // values match the defaults.
  SetChanged(AccountPageDiffers(FMain, SelectedTab(), PageValues()) || FAddingAccount);
}

void TAccountsPage::OnProtocolChosen(int row) {
  // A row outside the protocol table leaves server and port alone, but it still counts as an edit.
  if (row >= 0 && row < static_cast<int>(FMain.Mail.ProtocolList.size())) {
    const int port = FMain.Mail.ProtocolList[row].DefaultPort;
    // A negative default port marks a protocol without a server, so both fields are emptied and
    // locked.
    if (port < 0) {
      edServer->clear();
      edPort->clear();
      edServer->setEnabled(false);
      edPort->setEnabled(false);
    } else {
      edServer->setEnabled(true);
      edPort->setEnabled(true);
      edPort->setText(QString::number(port));
    }
  }
  AccountEdited();
}

void TAccountsPage::OnTabChanged(int index) {
  // Programmatic selections set FShownTab themselves, so a signal for the tab already shown needs
  // nothing done.
  if (index == FShownTab) return;
  // The question comes only when edits are pending. When the user cancels, the bar goes back under
  // a blocker, so this handler is not re-entered.
  if (FShownTab >= 0 && !OnTabChanging(FShownTab)) {
    const QSignalBlocker block(tabAccounts);
    tabAccounts->setCurrentIndex(FShownTab);  // Cancel: the switch does not happen
    return;
  }
  // Answering "No" for a pending account removed its tab: the index may have moved.
  index = tabAccounts->currentIndex();
  FShownTab = index;
  ShowAccountPage(index + 1);
  // The index is -1 when removing a pending account left no tabs.
  actDeleteAccount->setEnabled(index >= 0);
}

bool TAccountsPage::OnTabChanging(int from) {
  if (!FAccountChanged) return true;
  return AskSaveChanges();
}

bool TAccountsPage::AskSaveChanges() {
  const int answer = FMain.UI.ShowMessageDlg(
      Translate("Account Info changed.") + "\r\n" + Translate("Do you want to save it?"),
      TMsgDlgType::Confirmation, mbYes | mbNo | mbCancel);
  if (answer == mrYes) {
    // Save what the fields show for the account they belong to.
    const int selected = tabAccounts->currentIndex();
    {
      const QSignalBlocker block(tabAccounts);
      // SaveAccount saves the selected tab, but the bar already shows the new one. For example,
      // with the fields showing tab 0 and a click on tab 2, the bar goes to 0, account 1 is
      // stored, then the bar returns to 2.
      tabAccounts->setCurrentIndex(FShownTab);
    }
    const bool saved = SaveAccount();
    const QSignalBlocker block(tabAccounts);
    tabAccounts->setCurrentIndex(selected);
    return saved;
  }
  if (answer == mrNo) {
    // No throws away a pending account as well as the edits.
    if (FAddingAccount) RemovePending();
    SetChanged(false);
    return true;
  }
  // Cancel: the caller keeps the current state.
  return false;
}

bool TAccountsPage::LeavePage() {
  if (!FAccountChanged) return true;
  if (!AskSaveChanges()) return false;
  // After No this puts the stored values back in the fields, and after Yes it shows what was
  // saved.
  ShowAccountPage(SelectedTab() + 1);
  return true;
}

void TAccountsPage::RemovePending() {
  RemovePendingAccount(FMain);
  FAddingAccount = false;
  {
    const QSignalBlocker block(tabAccounts);
    // The pending account is always the last, so its tab is the last one.
    tabAccounts->removeTab(tabAccounts->count() - 1);
  }
  // The bar picks a neighbour when the current tab goes, and FShownTab follows it.
  FShownTab = tabAccounts->currentIndex();
  emit AccountsChanged();
}

bool TAccountsPage::AddAccount() {
  // Unsaved edits of the shown account are settled first; Cancel leaves everything as it was.
  if (FAccountChanged && !AskSaveChanges()) return false;
  const int n = AddPendingAccount(FMain);
  FAddingAccount = true;
  {
    const QSignalBlocker block(tabAccounts);
    // Added under a blocker so OnTabChanged does not ask or show; n is the new account's number,
    // so n - 1 is the new last tab.
    tabAccounts->addTab(Icons::PopIcon(popNoMail), Q(Translate("NoName")));
    tabAccounts->setCurrentIndex(n - 1);
  }
  tabAccounts->updateGeometry();  // the first tab of an empty bar (see RebuildTabs)
  FShownTab = n - 1;
  // The fields may have been disabled while no account existed.
  EnableAccountFields(true);
  SetPageValues(NewAccountValues());
  edServer->setEnabled(true);
  edPort->setEnabled(true);
  SetChanged(true);
  actDeleteAccount->setEnabled(true);
  actTestAccount->setEnabled(true);
  edName->setFocus();
  edName->selectAll();
  emit AccountsChanged();
  return true;
}

bool TAccountsPage::ConfirmClearText(int account, const TAccountPageValues& v) {
  // Only a choice of no security can need the question.
  if (v.TLS != "off") return true;
  const TAccountItem& stored = FMain.Account(account);
  // A pending account is asked even when its stored item already says off.
  if (!FAddingAccount && stored.TLS == "off") return true;  // asked when it was chosen
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The probe waits at most the timeout setting in seconds, and never less than one second: 0
  // gives 1000 ms and 30 gives 30000 ms. The wait cursor covers the network wait.
  const bool offered = ServerOffersStls(v.Server, PortFromText(v.PortText),
                                        std::max(1, FMain.Settings.TimeOut) * 1000, &FMain.UI);
  QApplication::restoreOverrideCursor();
  // When no STLS offer is seen, no question is asked.
  if (!offered) return true;
  const std::string question =
      Translate("The server offers a secure connection (STLS), but the connection security is set to none.") +
      "\r\n" + Translate("Send the password in clear text anyway?");
  return FMain.UI.ShowMessageDlg(question, TMsgDlgType::Warning, mbYes | mbNo) == mrYes;
}

bool TAccountsPage::SaveAccount() {
  const int n = SelectedTab() + 1;
  if (n < 1 || n > FMain.Accounts.Count()) return false;
  const TAccountPageValues v = PageValues();
  if (!ConfirmClearText(n, v)) {
    // On refusal the security becomes STARTTLS, and the changed flag is worked out again, so the
    // page shows an unsaved edit and nothing is stored.
    FFields->SelectSecurity("starttls");
    AccountEdited();
    return false;
  }
  // The memory copy is updated first and the account stops being pending; the settings file is
  // written after.
  ApplyAccountPage(FMain, n, v);
  FAddingAccount = false;
  const bool saved = ::SaveAccount(FMain, n);
  FMain.Changed(TStateChange::Accounts);
  tabAccounts->setTabText(n - 1, Q(FMain.Account(n).Name));
  tabAccounts->setTabIcon(n - 1, Icons::PopIcon(FMain.Account(n).Enabled ? popNoMail : popDisabled));
  emit AccountsChanged();
  // The tab's caption and icon take the saved name and enabled state.
  FMain.UI.UpdateAccountTab(n, false);
  SetChanged(false);
  // The memory already holds the values even when writing the file failed.
  return saved;
}

void TAccountsPage::CancelEdit() {
  if (FAddingAccount) {
    RemovePending();
    const QSignalBlocker block(tabAccounts);
    // With the pending account gone, the last remaining account is selected.
    tabAccounts->setCurrentIndex(tabAccounts->count() - 1);
    FShownTab = tabAccounts->currentIndex();
  } else if (SelectedTab() >= 0) {
    // The selected account is read again from the settings file, dropping in-memory changes.
    LoadAccount(FMain, SelectedTab() + 1);
  }
  // With no tabs this passes 0 and is ignored, and the fields are disabled below.
  ShowAccountPage(SelectedTab() + 1);
  SetChanged(false);
  if (FMain.Accounts.Count() == 0) EnableAccountFields(false);
}

void TAccountsPage::DeleteAccountCommand() {
  // Deleting a pending account just drops it, as Cancel does.
  if (FAddingAccount) {
    RemovePending();
    {
      const QSignalBlocker block(tabAccounts);
      tabAccounts->setCurrentIndex(tabAccounts->count() - 1);
    }
    FShownTab = tabAccounts->currentIndex();
    ShowAccountPage(SelectedTab() + 1);
    SetChanged(false);
    if (FMain.Accounts.Count() == 0) EnableAccountFields(false);
    return;
  }
  if (SelectedTab() < 0) return;
  // When the delete reports false, the tabs and the page stay as they are.
  if (!::DeleteAccount(FMain, SelectedTab() + 1)) return;
  RebuildTabs();
  {
    const QSignalBlocker block(tabAccounts);
    tabAccounts->setCurrentIndex(0);
  }
  FShownTab = 0;
  // The first account is shown after a deletion; with none left the call is ignored.
  ShowAccountPage(1);
  emit AccountsChanged();
  emit AccountDeleted();
}

void TAccountsPage::TestAccountCommand() {
  const int n = SelectedTab() + 1;
  if (n < 1 || n > FMain.Accounts.Count()) return;
  // The page's values are tested on a copy: the stored account stays as it is.
  TAccountItem account;
  FMain.Account(n).AssignTo(account);
  StoreAccountValues(PageValues(), account);
  // The id is kept because the test runs the event loop, and the account's number may change or
  // vanish meanwhile.
  const int id = FMain.Account(n).Id;
  const std::string trusted = RunAccountTest(FMain, account, this);
  // The account may have moved or gone while the test waited.
  TrustAccountCertificate(FMain, FMain.Accounts.NumberOf(id), trusted,
                          FAddingAccount && FMain.Accounts.NumberOf(id) == FMain.Accounts.Count());
}
