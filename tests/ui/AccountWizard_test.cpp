// The account wizard end to end in the main window: a fresh data folder, the welcome
// dialog's second choice, the wizard's four pages with an account for a real Dovecot
// (tested with "Test" before Finish), Finish, and the first check listing the messages.
// CTest also runs it under Xvfb on the real window system (AccountWizardXvfb).
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include "Dovecot.h"
#include "TestPaths.h"
#include "UiTestSupport.h"
#include "base/IniFile.h"
#include "ui/accounts/AccountsPage.h"
#include "ui/accounts/frmSetup.h"
#include "ui/common/TextWindow.h"
#include "ui/messages/MessageListPage.h"
#include "ui/window/WelcomeForm.h"
#include "ui/window/frmPopMain.h"

using uitest::WaitFor;
using uitest::WhenShown;

namespace {
void Type(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

TEST(AccountWizard, FreshDataFolderWelcomeWizardFinishAndTheFirstCheckListsTheMessages) {
  uitest::App();
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  testsupport::Dovecot server;
  server.AddMessage("From: a@example.org\r\nSubject: first\r\n\r\nbody\r\n");
  server.AddMessage("From: b@example.org\r\nSubject: second\r\n\r\nbody\r\n");
  setenv("SSL_CERT_FILE", server.CAFile().c_str(), 1);  // trust the test server's certificate
  testsupport::TempDir data;

  std::string report;
  bool finished = false;
  WhenShown<TWelcomeForm>([&](TWelcomeForm* welcome) {
    welcome->rbManual->setChecked(true);  // "I use another e-mail client"
    WhenShown<TformSetup>([&](TformSetup* wizard) {
      EXPECT_EQ(wizard->windowTitle(), "Account Wizard");
      EXPECT_FALSE(wizard->btnBack->isEnabled());
      wizard->btnNext->click();
      EXPECT_EQ(wizard->PageIndex(), 1);
      Type(wizard->edName, "Test Dovecot");
      Type(wizard->edServer, "127.0.0.1");
      Type(wizard->edPort, QString::number(server.PlainPort()));
      Type(wizard->edLogin, QString::fromStdString(server.User()));
      Type(wizard->edPassword, QString::fromStdString(server.Password()));
      EXPECT_EQ(wizard->cmbSecurity->currentData().toString(), "starttls");
      // "Test" before Finish: the Connection Info window reports the login.
      WhenShown<TTextWindow>([&](TTextWindow* info) {
        EXPECT_EQ(info->windowTitle(), "Connection Info");
        report = info->memText->toPlainText().toStdString();
        info->btnClose->click();
      });
      wizard->btnTest->click();
      wizard->btnNext->click();
      wizard->memAllow->setPlainText("*@example.org");  // the senders are known: no junk
      wizard->btnNext->click();
      EXPECT_EQ(wizard->btnNext->text(), "Finish");
      EXPECT_FALSE(wizard->btnCancel->isEnabled());
      wizard->btnNext->click();
      finished = true;
    });
    welcome->accept();
  });

  TfrmPopMain window;
  window.FormCreate({data.Path()});
  ASSERT_TRUE(WaitFor([&] { return finished && !window.Main().Run.Busy.Any(); }, 60000));
  EXPECT_NE(report.find("Login OK\nMessage Count: 2"), std::string::npos) << report;
  EXPECT_NE(report.find("Security: TLSv1."), std::string::npos) << report;

  TPopMain& main = window.Main();
  ASSERT_EQ(main.Accounts.Count(), 1);
  EXPECT_FALSE(main.Run.FirstRun);
  EXPECT_EQ(main.Account(1).Name, "Test Dovecot");
  ASSERT_TRUE(WaitFor([&] { return main.Account(1).Mail->Count() == 2; }, 30000)) << main.Account(1).Status;
  EXPECT_TRUE(window.MailPage()->tabMail->tabText(0).startsWith("Test Dovecot"));  // with its count
  EXPECT_EQ(window.AccountsPage()->tabAccounts->tabText(0), "Test Dovecot");
  EXPECT_EQ(window.ActivePage(), pgMessages);
  const TIniFile ini(main.Paths.IniFileName);
  EXPECT_EQ(ini.ReadInteger("Options", "NumAccounts", 0), 1);
  EXPECT_EQ(ini.ReadString("Account1", "Server", ""), "127.0.0.1");
  EXPECT_EQ(ini.ReadString("Account1", "TLS", ""), "starttls");
  EXPECT_EQ(testsupport::ReadFile(data.File("WhiteList.dat")).find("*@example.org"), 0u);
  unsetenv("SSL_CERT_FILE");
  window.QuitProgram();
}

TEST(AccountWizard, CancellingAsksAndRemovesThePendingAccount) {
  uitest::App();
  testsupport::TempDir data;
  testsupport::WriteFile(data.File("Tarnwell 1.0.ini"),
                         "[Options]\nNumAccounts=1\n[Account1]\nName=Home\nServer=localhost\n");
  TfrmPopMain window;
  window.FormCreate({data.Path()});
  TAccountsPage& page = *window.AccountsPage();
  int questions = 0;
  // "No" keeps the wizard open; "Yes" closes it and the pending account goes.
  auto answer = [&](QMessageBox::StandardButton button) {
    WhenShown<QMessageBox>([&, button](QMessageBox* box) {
      ++questions;
      EXPECT_EQ(box->windowTitle(), "Wizard Not Complete");
      EXPECT_EQ(box->text(), "Are you sure you want to close the wizard?");
      box->button(button)->click();
    });
  };
  WhenShown<TformSetup>([&](TformSetup* wizard) {
    EXPECT_EQ(window.Main().Accounts.Count(), 2);  // the pending "NoName"
    answer(QMessageBox::No);
    wizard->btnCancel->click();
    EXPECT_TRUE(wizard->isVisible());
    answer(QMessageBox::Yes);
    wizard->btnCancel->click();
  });
  page.btnWizard->click();
  EXPECT_EQ(questions, 2);
  EXPECT_EQ(window.Main().Accounts.Count(), 1);
  EXPECT_EQ(page.tabAccounts->count(), 1);
  EXPECT_EQ(window.MailPage()->tabMail->count(), 1);
  EXPECT_EQ(window.ActivePage(), pgMessages);
  window.QuitProgram();
}
}  // namespace
