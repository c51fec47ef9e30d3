#pragma once
// TAccountsPage: page 1 of the main window, "Account Settings". A strip of tabs
// (tabAccounts, one per account in account order) selects the account shown in the
// fields; "&Add Account", "&Delete Account" and "&Test Account" act on it; "Save
// Account" stores the page, "Cancel" drops the edits. The data side lives in
// commands/AccountEdit; this class moves values between it and the widgets and keeps
// the page's two flags, FAccountChanged and FAddingAccount.
#include <QWidget>

#include "commands/AccountEdit.h"
#include "ui/accounts/AccountFields.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TSignInButton;
class QSpinBox;
class QTabBar;
class QToolBar;
class QToolButton;
class TPopMain;

class TAccountsPage : public QWidget {
  Q_OBJECT
 public:
  explicit TAccountsPage(TPopMain& main, QWidget* parent = nullptr);

  // ---- widgets (the account's fields are those of TAccountFields) ----
  QTabBar* tabAccounts = nullptr;
  QToolBar* AccountToolBar = nullptr;
  QAction* actAddAccount = nullptr;
  QAction* actDeleteAccount = nullptr;
  QAction* actTestAccount = nullptr;
  QCheckBox* chkAccEnabled = nullptr;
  QLineEdit* edName = nullptr;
  QLineEdit* edServer = nullptr;
  QLineEdit* edPort = nullptr;
  QLineEdit* edSMTP = nullptr;
  QLineEdit* edSMTPPort = nullptr;
  QComboBox* cmbProtocol = nullptr;
  QComboBox* cmbSecurity = nullptr;
  QComboBox* cmbSMTPSecurity = nullptr;
  QCheckBox* chkSMTPAuth = nullptr;
  QLineEdit* edLogin = nullptr;
  QLineEdit* edPassword = nullptr;
  QComboBox* colAccount = nullptr;
  QLineEdit* edAccountProgram = nullptr;
  QToolButton* btnEdAccountProgram = nullptr;
  QToolButton* btnAccountProgramTest = nullptr;
  QLineEdit* edSound = nullptr;
  QToolButton* btnEdSound = nullptr;
  QToolButton* btnAccountSoundTest = nullptr;
  QWidget* IntervalPanel = nullptr;
  QSpinBox* UpDownAccount = nullptr;
  QPushButton* btnNeverAccount = nullptr;
  QSpinBox* UpDownChallengeLimit = nullptr;  // the most challenges one check sends
  QLineEdit* edAuthServId = nullptr;         // whose Authentication-Results count
  QPushButton* btnHelp = nullptr;
  QPushButton* btnWizard = nullptr;
  QPushButton* btnImport = nullptr;    // emits ImportRequested
  TSignInButton* btnSignIn = nullptr;  // OAuth2 sign-in of the shown account
  QPushButton* btnSave = nullptr;
  QPushButton* btnCancelAccount = nullptr;

  // ---- state ----
  bool AccountChanged() const { return FAccountChanged; }
  bool AddingAccount() const { return FAddingAccount; }
  // The selected account tab from 0; -1 when there is none.
  int SelectedTab() const;

  // ---- operations of the page ----
  // Rebuilds the tabs from the accounts, keeping the selection where it can.
  void RebuildTabs();
  // Fills the page from account n (from 1); nothing outside the accounts.
  void ShowAccountPage(int account);
  // Enables or disables the fields (not the interval).
  void EnableAccountFields(bool enabled);
  // Refills the protocol pick list from the protocol table.
  void ProtocolListChanged();
  // The values the page shows now.
  TAccountPageValues PageValues() const;
  // Shows values in the fields (used by ShowAccountPage and the wizard).
  void SetPageValues(const TAccountPageValues& values);
  // Before the page is left: the unsaved-changes question; false when the user cancels.
  bool LeavePage();
  // "&Add Account": asks about unsaved changes first; false when that was cancelled.
  bool AddAccount();
  // "Save Account": stores the page into the selected account and the settings file.
  // False when nothing was stored (the user kept the secure connection) or the file
  // could not be written.
  bool SaveAccount();
  // "Cancel": drops a pending account, or reads the selected account again.
  void CancelEdit();
  // "&Delete Account".
  void DeleteAccountCommand();
  // "&Test Account": the report in the "Connection Info" window.
  void TestAccountCommand();
  // Forgets unsaved edits without asking (the wizard, when there is no account yet).
  void ForgetChanges() { SetChanged(false); }
  // Field edits: FAccountChanged and the two buttons follow AccountPageDiffers.
  void AccountEdited();
  // The autoresponder's limits of account (kept beside the page's values).
  // Shows or hides the interval as the option TimerAccount says.
  void ApplyOptions();

 signals:
  // Accounts were added, removed or renamed: the message list's tabs and the tray follow.
  void AccountsChanged();
  // After a deletion the first account is shown in both strips.
  void AccountDeleted();
  void WizardRequested();
  void ImportRequested();
  void HelpRequested();

 private:
  void CreateWidgets();
  void ConnectEdits();
  void OnTabChanged(int index);
  bool OnTabChanging(int from);
  void OnProtocolChosen(int row);
  // The unsaved-changes question; false for Cancel (nothing happens then).
  bool AskSaveChanges();
  void RemovePending();
  void SetChanged(bool changed);
  // Whether the user agrees to send the password in clear text where the server offers
  // TLS; asked only when the page turns TLS off.
  bool ConfirmClearText(int account, const TAccountPageValues& values);

  TPopMain& FMain;
  TAccountFields* FFields = nullptr;  // the account's fields, shared with the wizard
  bool FAccountChanged = false;
  bool FAddingAccount = false;
  bool FFilling = false;  // the page is being filled: edits are not the user's
  int FShownTab = -1;     // the tab whose account the fields show
};
