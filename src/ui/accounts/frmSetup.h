#pragma once
// TformSetup: the four-step account wizard. It adds a pending "NoName" account on the
// accounts page, lets the user fill it in (and test it) and edit the allow and block
// lists, and on Finish saves the account and the lists and checks the new account.
// Closing it on any other page asks, and removes the pending account.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TAccountFields;
class TAccountsPage;
class TSignInButton;
class TPopMain;
struct TAccountPageValues;

class TformSetup : public QDialog {
  Q_OBJECT
 public:
  TformSetup(TPopMain& main, TAccountsPage& page, QWidget* parent = nullptr);

  QStackedWidget* Pages = nullptr;
  QLabel* lblTitle = nullptr;
  QPushButton* btnHelp = nullptr;
  QPushButton* btnBack = nullptr;
  QPushButton* btnNext = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnTest = nullptr;
  // "Sign in..." for providers that take OAuth2 only, as on the accounts page.
  TSignInButton* btnSignIn = nullptr;
  // The account's fields (TAccountFields, as on the accounts page).
  QLineEdit* edName = nullptr;
  QLineEdit* edServer = nullptr;
  QLineEdit* edPort = nullptr;
  QLineEdit* edSMTP = nullptr;
  QLineEdit* edSMTPPort = nullptr;
  QComboBox* cmbProtocol = nullptr;
  QComboBox* cmbSecurity = nullptr;
  QLineEdit* edLogin = nullptr;
  QLineEdit* edPassword = nullptr;
  QComboBox* colAccount = nullptr;
  QLineEdit* edProgram = nullptr;
  QLineEdit* edSound = nullptr;
  QCheckBox* chkEnabled = nullptr;
  QPlainTextEdit* memAllow = nullptr;
  QPlainTextEdit* memBlock = nullptr;

  int PageIndex() const;
  // "Next" (on the last page: Finish) and "Back".
  void NextClick();
  void BackClick();
  // "Test": Test Account on what the fields hold now.
  void TestClick();

 protected:
  void reject() override;  // Cancel, Esc and the close box

 private:
  void CreateWidgets();
  void ShowPageIndex(int index);
  TAccountPageValues Values() const;
  void Finish();

  TPopMain& FMain;
  TAccountsPage& FPage;
  TAccountFields* FFields = nullptr;
  bool FClosing = false;
};
