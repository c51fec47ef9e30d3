// The accounts page on the offscreen platform: the unsaved-changes question, the pending
// account, deleting, renaming with the junk file, the port that is not a number, and
// the typing limits of the name field.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include "LoopbackSocket.h"

#include <cstdlib>

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "Dovecot.h"
#include "TestPaths.h"
#include "UiTestSupport.h"
#include "base/IniFile.h"
#include "check/CheckScheduler.h"
#include "store/AccountStore.h"
#include "ui/accounts/AccountsPage.h"
#include "ui/accounts/ImportWizard.h"
#include "ui/accounts/frmSetup.h"
#include "ui/common/TextWindow.h"

namespace {
class AccountsPageTest : public ::testing::Test {
 public:
  AccountsPageTest() {
    Main.Paths.DataFolder = Dir.Path();
    Main.Paths.ProgramFolder = Dir.Path();
    Main.Paths.IniFileName = Dir.File("Tarnwell 1.0.ini");
    Main.Paths.RulesFileName = Dir.File("Rules.ini");
    for (const char* name : {"one", "two", "three"}) {
      TAccountItem& a = uitest::AddAccount(Main, name);
      a.Server = std::string(name) + ".example.org";
      a.Port = 110;
      a.SMTPPort = 25;
      a.Protocol = "POP3";
      a.Login = name;
      a.Color = "clRed";
      a.TLS = "starttls";
      a.SMTPSecurity = "none";
      a.Interval = 2;
    }
    for (int n = 1; n <= 3; ++n) SaveAccount(Main, n);
    Page.RebuildTabs();
    Page.EnableAccountFields(true);
    Page.ShowAccountPage(1);
  }
  // Types text into a field as the user would (an edit, not a fill).
  void Type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  std::string IniValue(const std::string& section, const std::string& key) {
    return TIniFile(Main.Paths.IniFileName).ReadString(section, key, "");
  }

  QApplication& App = uitest::App();  // before the page's widgets
  testsupport::TempDir Dir;
  uitest::TTestUI UI;
  TPopMain Main{UI};
  TAccountsPage Page{Main};
};

TEST_F(AccountsPageTest, TheUnsavedChangesQuestionOnTabChangeHasThreeAnswers) {
  struct TCase {
    int Answer;
    int TabAfter;
    const char* StoredName;  // account 1 in the file afterwards
    const char* ShownName;   // the field afterwards
  };
  const TCase cases[] = {
      {mrCancel, 0, "one", "renamed"}, {mrNo, 1, "one", "two"}, {mrYes, 1, "renamed", "two"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Answer);
    Page.tabAccounts->setCurrentIndex(0);
    Page.ShowAccountPage(1);
    Type(Page.edName, "renamed");
    ASSERT_TRUE(Page.AccountChanged());
    ASSERT_TRUE(Page.btnSave->isEnabled());
    UI.Calls.clear();
    UI.DialogAnswers = {c.Answer};
    Page.tabAccounts->setCurrentIndex(1);
    EXPECT_EQ(UI.Dialogs(), std::vector<std::string>{"Account Info changed.\r\nDo you want to save it?"});
    EXPECT_EQ(Page.tabAccounts->currentIndex(), c.TabAfter);
    EXPECT_EQ(IniValue("Account1", "Name"), c.StoredName);
    EXPECT_EQ(Page.edName->text().toStdString(), c.ShownName);
    if (c.Answer == mrCancel) {
      // The edit stays on the page; "No" drops it for the next case.
      UI.DialogAnswers = {mrNo};
      Page.tabAccounts->setCurrentIndex(1);
    }
  }
  EXPECT_EQ(Page.tabAccounts->tabText(0), "renamed");
}

TEST_F(AccountsPageTest, APendingAccountGoesWithNoCancelOrDelete) {
  struct TCase {
    const char* How;
    void (*Drop)(AccountsPageTest&);
  };
  const TCase cases[] = {
      {"No to the question",
       [](AccountsPageTest& t) {
         t.UI.DialogAnswers = {mrNo};
         t.Page.tabAccounts->setCurrentIndex(0);
       }},
      {"Cancel", [](AccountsPageTest& t) { t.Page.btnCancelAccount->click(); }},
      {"Delete without asking", [](AccountsPageTest& t) { t.Page.actDeleteAccount->trigger(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.How);
    UI.Calls.clear();
    ASSERT_TRUE(Page.AddAccount());
    EXPECT_TRUE(Page.AddingAccount());
    EXPECT_EQ(Main.Accounts.Count(), 4);
    EXPECT_EQ(Page.tabAccounts->count(), 4);
    EXPECT_EQ(Page.tabAccounts->tabText(3), "NoName");
    EXPECT_EQ(Page.edPort->text(), "110");
    EXPECT_EQ(Page.cmbSecurity->currentData().toString(), "starttls");
    EXPECT_TRUE(Page.btnSave->isEnabled());
    c.Drop(*this);
    EXPECT_FALSE(Page.AddingAccount());
    EXPECT_EQ(Main.Accounts.Count(), 3);
    EXPECT_EQ(Page.tabAccounts->count(), 3);
    EXPECT_FALSE(Page.btnSave->isEnabled());
    EXPECT_EQ(IniValue("Options", "NumAccounts"), "3");
  }
}

TEST_F(AccountsPageTest, SavingANewAccountWritesItAndDeletingAccountTwoRenumbers) {
  ASSERT_TRUE(Page.AddAccount());
  Type(Page.edName, "four");
  Type(Page.edServer, "four.example.org");
  Type(Page.edPassword, "pw");
  EXPECT_EQ(Page.edPassword->echoMode(), QLineEdit::Password);
  ASSERT_TRUE(Page.SaveAccount());
  EXPECT_EQ(IniValue("Options", "NumAccounts"), "4");
  EXPECT_EQ(IniValue("Account4", "Name"), "four");
  EXPECT_EQ(IniValue("Account4", "TLS"), "starttls");
  EXPECT_NE(IniValue("Account4", "Password"), "pw");  // stored scrambled
  EXPECT_EQ(UI.Count("Changed Accounts"), 1);

  TRuleItem& rule = Main.Rules.Add();
  rule.Account = 3;
  Page.tabAccounts->setCurrentIndex(1);
  UI.DialogAnswers = {mrYes};
  Page.actDeleteAccount->trigger();
  EXPECT_EQ(UI.Dialogs().back(), "Delete Account: two ?");
  EXPECT_EQ(Page.tabAccounts->count(), 3);
  EXPECT_EQ(Page.tabAccounts->tabText(1), "three");
  EXPECT_EQ(Page.tabAccounts->currentIndex(), 0);
  EXPECT_EQ(Page.edName->text(), "one");
  EXPECT_EQ(Main.Rules.Items(0).Account, 2);
  EXPECT_EQ(IniValue("Account3", "Name"), "four");
}

TEST_F(AccountsPageTest, RenamingMovesTheJunkFileAndAPortThatIsNotANumberStoresMinusOne) {
  TJunkEntry e;
  e.Sender = "x@example.org";
  Main.Account(1).JunkList.push_front(e);
  SaveJunkList(Main, 1);
  Type(Page.edName, "first: renamed");  // ':' cannot be typed
  EXPECT_EQ(Page.edName->text(), "first renamed");
  Type(Page.edPort, "11o");
  ASSERT_TRUE(Page.SaveAccount());
  EXPECT_EQ(Main.Account(1).Port, -1);
  EXPECT_EQ(IniValue("Account1", "Port"), "-1");
  EXPECT_EQ(testsupport::ReadFile(Dir.File("Accounts/first renamed.dat")).size(), 1040u);
  EXPECT_TRUE(testsupport::ReadFile(Dir.File("Accounts/one.dat")).empty());
  // The stored -1 shows as an empty port, which compares as 110: any edit is a change.
  Page.ShowAccountPage(1);
  EXPECT_EQ(Page.edPort->text(), "");
  EXPECT_FALSE(Page.AccountChanged());
  Type(Page.edLogin, "one");
  EXPECT_TRUE(Page.AccountChanged());
}

TEST_F(AccountsPageTest, OnlyARealEditEnablesSaveAndLoginCaseCounts) {
  Type(Page.edLogin, "one");
  EXPECT_FALSE(Page.btnSave->isEnabled());
  Type(Page.edLogin, "One");
  EXPECT_TRUE(Page.btnSave->isEnabled());
  EXPECT_TRUE(Page.btnCancelAccount->isEnabled());
  Page.btnCancelAccount->click();
  EXPECT_EQ(Page.edLogin->text(), "one");
  EXPECT_FALSE(Page.btnSave->isEnabled());
}
}  // namespace

namespace {
// Turning TLS off for a server that offers STLS asks once whether to send the password
// in clear text; No keeps the account as it was and sets the choice back to STARTTLS.
TEST_F(AccountsPageTest, ClearTextForAServerThatOffersTlsIsAskedOnce) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  testsupport::Dovecot server;
  Main.Settings.TimeOut = 10;
  Type(Page.edServer, "127.0.0.1");
  Type(Page.edPort, QString::number(server.PlainPort()));
  ASSERT_TRUE(Page.SaveAccount());
  const int off = Page.cmbSecurity->findData("off");
  struct TCase {
    int Answer;
    bool Saved;
    const char* Stored;
    int Questions;
  };
  const TCase cases[] = {{mrNo, false, "starttls", 1}, {mrYes, true, "off", 1}, {mrYes, true, "off", 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Answer);
    UI.Calls.clear();
    UI.DialogAnswers = {c.Answer};
    Page.cmbSecurity->setCurrentIndex(off);
    Type(Page.edLogin, "someone");  // an edit, so the page has something to save
    EXPECT_EQ(Page.SaveAccount(), c.Saved);
    EXPECT_EQ(static_cast<int>(UI.Dialogs().size()), c.Questions);
    if (c.Questions) {
      EXPECT_NE(UI.Dialogs()[0].find("Send the password in clear text anyway?"), std::string::npos);
    }
    EXPECT_EQ(IniValue("Account1", "TLS"), c.Stored);
    if (!c.Saved) {
      EXPECT_EQ(Page.cmbSecurity->currentData().toString(), "starttls");
    }
  }
}
}  // namespace

namespace {
TEST_F(AccountsPageTest, AProtocolWithoutServerGreysServerAndPortAndTheIntervalFollowsTheOption) {
  Main.Mail.ProtocolList.push_back(TProtocol{"LOCAL", -1, nullptr});
  Page.ProtocolListChanged();
  ASSERT_EQ(Page.cmbProtocol->count(), 3);
  EXPECT_EQ(Page.cmbProtocol->currentText(), "POP3");  // the choice survives the refill
  // IMAP: its port, and the folder and junk fields appear (only) for it.
  auto* folder = Page.findChild<QLineEdit*>("edFolder");
  ASSERT_NE(folder, nullptr);
  EXPECT_TRUE(folder->parentWidget()->isHidden());
  Page.cmbProtocol->setCurrentIndex(1);
  emit Page.cmbProtocol->activated(1);
  EXPECT_EQ(Page.edPort->text(), "143");
  EXPECT_FALSE(folder->parentWidget()->isHidden());
  Page.cmbProtocol->setCurrentIndex(2);  // the user picks LOCAL
  emit Page.cmbProtocol->activated(2);
  EXPECT_TRUE(folder->parentWidget()->isHidden());
  EXPECT_TRUE(Page.edServer->text().isEmpty());
  EXPECT_FALSE(Page.edServer->isEnabled());
  EXPECT_FALSE(Page.edPort->isEnabled());
  EXPECT_TRUE(Page.AccountChanged());
  Page.cmbProtocol->setCurrentIndex(0);
  emit Page.cmbProtocol->activated(0);
  EXPECT_EQ(Page.edPort->text(), "110");
  EXPECT_TRUE(Page.edServer->isEnabled());

  Main.Settings.TimerAccount = false;
  Page.ApplyOptions();
  EXPECT_TRUE(Page.IntervalPanel->isHidden());
  Main.Settings.TimerAccount = true;
  Page.ApplyOptions();
  EXPECT_FALSE(Page.IntervalPanel->isHidden());
  Page.btnNeverAccount->click();
  EXPECT_EQ(Page.UpDownAccount->value(), 0);
}
}  // namespace

namespace {
// The page is built before the accounts are read and is not the page shown at start: its
// tab strip gets its tabs while hidden, and must still be as high as its tabs once shown.
TEST_F(AccountsPageTest, TheTabStripFilledWhileHiddenHasItsHeightWhenShown) {
  uitest::TTestUI ui;
  TPopMain main{ui};
  main.Paths.DataFolder = Dir.Path();
  main.Paths.ProgramFolder = Dir.Path();
  main.Paths.IniFileName = Dir.File("Tarnwell 1.0.ini");
  QStackedWidget stack;
  stack.addWidget(new QWidget);
  auto* page = new TAccountsPage(main);
  stack.addWidget(page);
  stack.resize(800, 600);
  stack.show();
  QApplication::processEvents();
  for (const char* name : {"one", "two"}) uitest::AddAccount(main, name).Server = "example.org";
  page->RebuildTabs();
  stack.setCurrentIndex(1);
  QApplication::processEvents();
  ASSERT_EQ(page->tabAccounts->count(), 2);
  EXPECT_GE(page->tabAccounts->height(), page->tabAccounts->sizeHint().height());
  // The second account can be picked with the mouse.
  QTest::mouseClick(page->tabAccounts, Qt::LeftButton, {}, page->tabAccounts->tabRect(1).center());
  EXPECT_EQ(page->tabAccounts->currentIndex(), 1);
  EXPECT_EQ(page->edName->text(), "two");
}

// Text put into a field without typing (an input method, a paste through the
// accessibility interface, an automation tool) is an edit like any other: Save is
// enabled and what was put in is stored.
TEST_F(AccountsPageTest, TextSetWithoutTypingEnablesSaveAndIsStored) {
  struct TCase {
    QLineEdit* Field;
    const char* Key;
    const char* Text;
  };
  const TCase cases[] = {{Page.edName, "Name", "renamed"},
                         {Page.edServer, "Server", "mail.example.net"},
                         {Page.edLogin, "Login", "someone"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Key);
    ASSERT_FALSE(Page.btnSave->isEnabled());
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(c.Field);
    ASSERT_NE(field, nullptr);
    field->setText(QAccessible::Value, c.Text);
    EXPECT_EQ(c.Field->text(), c.Text);
    EXPECT_TRUE(Page.btnSave->isEnabled());
    ASSERT_TRUE(Page.SaveAccount());
    EXPECT_EQ(IniValue("Account1", c.Key), c.Text);
  }
}

// The autoresponder's limits of an account: the most challenges per check and the
// server whose Authentication-Results count are shown, saved, kept apart per account and
// put back by Cancel.
TEST_F(AccountsPageTest, TheChallengeLimitAndAuthServIdAreEditedPerAccount) {
  QSpinBox* limit = Page.UpDownChallengeLimit;
  QLineEdit* servId = Page.edAuthServId;
  ASSERT_NE(limit, nullptr);
  ASSERT_NE(servId, nullptr);
  EXPECT_EQ(limit->value(), 50);
  EXPECT_EQ(servId->text(), "");
  EXPECT_FALSE(Page.btnSave->isEnabled());
  limit->setValue(5);
  EXPECT_TRUE(Page.btnSave->isEnabled());
  QAccessible::queryAccessibleInterface(servId)->setText(QAccessible::Value, "mx.example.org");
  ASSERT_TRUE(Page.SaveAccount());
  EXPECT_EQ(IniValue("Account1", "ChallengeLimit"), "5");
  EXPECT_EQ(IniValue("Account1", "AuthServId"), "mx.example.org");
  EXPECT_EQ(Main.Account(1).ChallengeLimit, 5);

  Page.tabAccounts->setCurrentIndex(1);
  EXPECT_EQ(limit->value(), 50);
  EXPECT_EQ(servId->text(), "");
  EXPECT_FALSE(Page.btnSave->isEnabled());
  Page.tabAccounts->setCurrentIndex(0);
  EXPECT_EQ(limit->value(), 5);
  EXPECT_EQ(servId->text(), "mx.example.org");

  limit->setValue(0);  // no challenge at all from this account
  servId->setText("other.example.org");
  Page.btnCancelAccount->click();
  EXPECT_EQ(limit->value(), 5);
  EXPECT_EQ(servId->text(), "mx.example.org");
  EXPECT_FALSE(Page.btnSave->isEnabled());
}

// The account toolbar's buttons are reached with Tab and pressed with their Alt keys.
TEST_F(AccountsPageTest, ToolbarButtonsTakeFocusAndAnswerTheirAltKeys) {
  for (QAction* action : {Page.actAddAccount, Page.actDeleteAccount, Page.actTestAccount}) {
    SCOPED_TRACE(action->text().toStdString());
    QWidget* button = Page.AccountToolBar->widgetForAction(action);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(action->shortcut(), QKeySequence::mnemonic(action->text()));
    EXPECT_FALSE(action->shortcut().isEmpty());
  }
  Page.show();
  Page.activateWindow();
  Page.edName->setFocus();
  QApplication::processEvents();
  QTest::keyClick(Page.edName, Qt::Key_A, Qt::AltModifier);  // Add Account
  EXPECT_TRUE(Page.AddingAccount());
  EXPECT_EQ(Page.tabAccounts->count(), 4);
  QTest::keyClick(Page.edName, Qt::Key_D, Qt::AltModifier);  // Delete Account drops the pending one
  EXPECT_FALSE(Page.AddingAccount());
  EXPECT_EQ(Page.tabAccounts->count(), 3);
}
}  // namespace

namespace {
// Closes the "Connection Info" window once it is shown, keeping its text.
void KeepReport(std::string& report) {
  uitest::WhenShown<TTextWindow>([&report](TTextWindow* window) {
    report = window->memText->toPlainText().toStdString();
    window->close();
  });
}

// Test Account against a server that takes the connection and never answers runs with a
// progress window whose Stop ends it at once, the window answering meanwhile.
TEST_F(AccountsPageTest, TestAccountShowsProgressAndStopEndsIt) {
  int silentPort = 0;
  const int silent = testsupport::ListenOnLoopback(silentPort);  // nothing is ever sent
  ASSERT_GE(silent, 0);
  UI.OnIdle = [] { QApplication::processEvents(); };  // the window's idle hook
  Main.Settings.TimeOut = 120;
  Type(Page.edServer, "127.0.0.1");
  Type(Page.edPort, QString::number(silentPort));
  std::string step;
  uitest::WhenShown<QProgressDialog>([&step](QProgressDialog* progress) {
    QTimer::singleShot(300, progress, [progress, &step] {
      step = progress->labelText().toStdString();
      auto* stop = progress->findChild<QPushButton*>("btnStop");
      ASSERT_NE(stop, nullptr);
      stop->click();
    });
  });
  std::string report;
  KeepReport(report);
  Page.actTestAccount->trigger();
  ::close(silent);
  EXPECT_NE(step.find("127.0.0.1"), std::string::npos) << step;
  EXPECT_NE(report.find("User Aborted."), std::string::npos) << report;
  EXPECT_TRUE(UI.Dialogs().empty());  // no certificate question
}

// A certificate the system does not trust: Test Account shows it and asks; Yes trusts it
// for the account (stored at once), and the next test logs in over it.
TEST_F(AccountsPageTest, TestAccountOffersToTrustAnUntrustedCertificate) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  unsetenv("SSL_CERT_FILE");
  testsupport::Dovecot server;
  UI.OnIdle = [] { QApplication::processEvents(); };  // the window's idle hook
  Main.Settings.TimeOut = 20;
  Type(Page.edServer, "127.0.0.1");
  Type(Page.edPort, QString::number(server.TlsPort()));
  Type(Page.edLogin, QString::fromStdString(server.User()));
  Type(Page.edPassword, QString::fromStdString(server.Password()));
  Page.cmbSecurity->setCurrentIndex(Page.cmbSecurity->findData("implicit"));
  struct TCase {
    int Answer;
    bool Trusted;
  };
  for (const TCase c : {TCase{mrNo, false}, TCase{mrYes, true}}) {
    SCOPED_TRACE(c.Answer);
    UI.Calls.clear();
    UI.DialogAnswers = {c.Answer};
    std::string report;
    KeepReport(report);
    Page.actTestAccount->trigger();
    EXPECT_NE(report.find("SHA-256 fingerprint: "), std::string::npos) << report;
    ASSERT_EQ(UI.Dialogs().size(), 1u);
    EXPECT_NE(UI.Dialogs()[0].find("Trust this certificate"), std::string::npos) << UI.Dialogs()[0];
    EXPECT_EQ(Main.Account(1).TrustedCertificate.empty(), !c.Trusted);
    EXPECT_EQ(IniValue("Account1", "TrustedCertificate"), Main.Account(1).TrustedCertificate);
  }
  UI.Calls.clear();
  std::string report;
  KeepReport(report);
  Page.actTestAccount->trigger();
  EXPECT_NE(report.find("Login OK"), std::string::npos) << report;
  EXPECT_NE(report.find(Main.Account(1).TrustedCertificate), std::string::npos) << report;
  EXPECT_TRUE(UI.Dialogs().empty());
}
}  // namespace

namespace {
// In both wizards Enter presses Next wherever the focus is, Help included.
TEST_F(AccountsPageTest, EnterPressesNextInTheWizards) {
  TformSetup wizard(Main, Page);
  wizard.show();
  wizard.btnHelp->setFocus();
  QTest::keyClick(wizard.btnHelp, Qt::Key_Return);
  EXPECT_EQ(wizard.Pages->currentIndex(), 1);
  QTest::keyClick(wizard.edName, Qt::Key_Return);
  EXPECT_EQ(wizard.Pages->currentIndex(), 2);

  TImportWizardForm import(Main);
  import.show();
  import.btnHelp->setFocus();
  const int before = import.pages->currentIndex();
  QTest::keyClick(import.btnHelp, Qt::Key_Return);
  EXPECT_EQ(import.pages->currentIndex(), before + 1);
}

// A check pass leaves out a POP3 account without a server (the one the wizard is still
// filling in): no connection, no error window about it; the others are checked.
TEST(CheckPass, AnAccountWithoutAServerIsLeftOut) {
  uitest::App();
  testsupport::TempDir dir;
  uitest::TTestUI ui;
  TPopMain main{ui};
  main.Paths.DataFolder = dir.Path();
  main.Paths.ProgramFolder = dir.Path();
  main.Paths.IniFileName = dir.File("Tarnwell 1.0.ini");
  main.Settings.CheckOnline = false;
  main.Settings.TimeOut = 10;
  // A port that refuses: bound once, then closed.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(probe);
  TAccountItem& pending = uitest::AddAccount(main, "NoName");
  pending.Port = 110;
  pending.ProtocolObj = main.Mail.ProtocolList[0].Plugin;
  TAccountItem& other = uitest::AddAccount(main, "Other");
  other.Server = "127.0.0.1";
  other.Port = ntohs(address.sin_port);
  other.TLS = "off";
  other.ProtocolObj = main.Mail.ProtocolList[0].Plugin;
  CheckAllAccounts(main);
  const std::vector<std::string> errors = ui.With("ShowConnectionError");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("ShowConnectionError 2: ", 0), 0u) << errors[0];
  EXPECT_FALSE(main.Account(1).Error);
}
}  // namespace
