// The accounts page on the offscreen platform: the unsaved-changes question, the pending
// account, deleting, renaming with the junk file, the port that is not a number, and
// the typing limits of the name field.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>

#include "Dovecot.h"
#include "TestPaths.h"
#include "UiTestSupport.h"
#include "base/IniFile.h"
#include "store/AccountStore.h"
#include "ui/accounts/AccountsPage.h"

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
  ASSERT_EQ(Page.cmbProtocol->count(), 2);
  EXPECT_EQ(Page.cmbProtocol->currentText(), "POP3");  // the choice survives the refill
  Page.cmbProtocol->setCurrentIndex(1);                // the user picks LOCAL
  emit Page.cmbProtocol->activated(1);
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
