// The commands of the message list against a real Dovecot and a real SMTP sink,
// driven through the page's actions as a user would: deleting two selected
// messages with SafeDelete, blocking a sender, allowing a junk sender (its
// archived copy is mailed back to the account's own address), and DELSPAM over
// two accounts.
#include <gtest/gtest.h>

#include <QAction>
#include <QTreeView>
#include <fstream>
#include <functional>

#include "Dovecot.h"
#include "SmtpSink.h"
#include "TestPaths.h"
#include "UiTestSupport.h"
#include "app/Actions.h"
#include "check/AccountCheck.h"
#include "check/CheckScheduler.h"
#include "filter/Autoresponder.h"
#include "filter/JunkArchive.h"
#include "model/MailCounts.h"
#include "store/FilterPaths.h"
#include "ui/messages/MailCommands.h"
#include "ui/messages/MessageListModel.h"
#include "ui/messages/MessageListPage.h"

using namespace uitest;

namespace {

// The test's user interface shows the core's rebuilds on the real page.
class TPageUI : public TTestUI {
 public:
  TMessageListPage* Page = nullptr;
  void ShowAccountMessages(int account) override {
    TTestUI::ShowAccountMessages(account);
    if (Page) Page->ShowAccountMessages(account);
  }
  void ClearMessageList() override {
    TTestUI::ClearMessageList();
    if (Page) Page->ClearList();
  }
  int SelectedAccountTab() const override { return Page ? Page->SelectedAccount() - 1 : -1; }
  // Runs while a network call waits, as the window's event loop would.
  std::function<void()> OnPump;
  void ProcessMessages() override {
    TTestUI::ProcessMessages();
    if (OnPump) OnPump();
  }
  // Runs while a question is open (a modal dialog runs events too).
  std::function<void()> OnDialog;
  int ShowMessageDlg(const std::string& text, TMsgDlgType type, int buttons) override {
    if (OnDialog) OnDialog();
    return TTestUI::ShowMessageDlg(text, type, buttons);
  }
};

std::string Message(const std::string& fromName, const std::string& address, const std::string& subject,
                    int n) {
  return "From: " + fromName + " <" + address + ">\r\nTo: Alice <alice@example.test>\r\nSubject: " + subject +
         "\r\nDate: Tue, 15 Dec 2026 10:0" + std::to_string(n % 10) + ":00 +0000\r\nMessage-ID: <m" +
         std::to_string(n) + "@example.org>\r\n\r\nBody " + std::to_string(n) + "\r\n";
}

}  // namespace

class ServerCommands : public ::testing::Test {
 protected:
  std::vector<std::unique_ptr<testsupport::Dovecot>> Servers;
  std::unique_ptr<testsupport::SmtpSink> Sink;
  testsupport::TempDir Dir;
  TPageUI UI;
  TPopMain Main{UI};
  std::unique_ptr<TMessageListPage> Page;
  std::unique_ptr<TMailCommands> Commands;

  void SetUp() override {
    if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
    App();
    Sink = std::make_unique<testsupport::SmtpSink>();
    Main.Paths.DataFolder = Main.Paths.ProgramFolder = Dir.Path();
    Main.Paths.IniFileName = Dir.File("Tarnwell 1.0.ini");
    Main.Paths.RulesFileName = Dir.File("Rules.ini");
    Main.Paths.RulesLogFileName = Dir.File("Rules.log");
    Main.Settings.TimeOut = 20;
    Main.Settings.SafeDelete = true;
    Main.Settings.DeleteConfirm = false;
    // Unknown senders would be archived and deleted at once; with every sender
    // on the block list and BlackListSpam on, all mail stays on the server and
    // is listed, marked as spam.
    Main.Settings.BlackListSpam = true;
    Main.Lists.Block.Add("*");
  }

  int AddServerAccount(const std::string& name) {
    Servers.push_back(std::make_unique<testsupport::Dovecot>());
    testsupport::Dovecot& server = *Servers.back();
    TAccountItem& a = AddAccount(Main, name);
    a.Server = "127.0.0.1";
    a.Port = server.PlainPort();
    a.Login = server.User();
    a.Password = server.Password();
    a.TLS = "off";
    a.SMTPServer = "127.0.0.1";
    a.SMTPPort = Sink->Port();
    a.SMTPSecurity = "none";
    a.ProtocolObj = Main.Mail.ProtocolList[0].Plugin;
    return Main.Accounts.Count();
  }

  void ShowPage() {
    Page = std::make_unique<TMessageListPage>(Main);
    UI.Page = Page.get();
    Commands = std::make_unique<TMailCommands>(Main, Page.get());
    Page->RebuildTabs();
    Page->ShowAccountMessages(1);
  }

  void Select(const std::vector<std::string>& subjects) {
    Page->lvMail->clearSelection();
    for (int i = 0; i < Page->Model->Count(); ++i)
      for (const std::string& s : subjects)
        if (Page->Model->Row(i).Subject == s)
          Page->lvMail->selectionModel()->select(Page->Model->index(i, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }

  std::string ListedSubjects() {
    std::vector<std::string> s;
    for (const TMessageRow& r : Page->Model->Rows()) s.push_back(r.Subject);
    std::sort(s.begin(), s.end());
    std::string out;
    for (const std::string& x : s) out += (out.empty() ? "" : "|") + x;
    return out;
  }
};

TEST_F(ServerCommands, DeleteTwoSelectedMessagesWithSafeDelete) {
  const int n = AddServerAccount("Home");
  for (int i = 1; i <= 5; ++i)
    Servers[0]->AddMessage(
        Message("Sender", "s" + std::to_string(i) + "@example.org", "Message " + std::to_string(i), i));
  ASSERT_EQ(CheckAccount(Main, n, true), 5) << Main.Account(n).Status;
  ShowPage();
  ASSERT_EQ(Page->Model->Count(), 5);
  Select({"Message 2", "Message 4"});
  Page->actDelete->trigger();
  EXPECT_EQ(Main.Account(n).Status, "2 message(s) deleted.");
  EXPECT_EQ(ListedSubjects(), "Message 1|Message 3|Message 5");
  EXPECT_FALSE(Main.Run.Busy.Deleting());
  // The server agrees: a fresh check finds three.
  EXPECT_EQ(CheckAccount(Main, n, false), 3);
}

TEST_F(ServerCommands, TabDragDuringADeletionIsRefusedAndTheResultLandsOnItsAccount) {
  const int home = AddServerAccount("Home");
  const int work = AddServerAccount("Work");
  Servers[0]->AddMessage(Message("Sender", "a@example.org", "Home 1", 1));
  Servers[0]->AddMessage(Message("Sender", "b@example.org", "Home 2", 2));
  Servers[1]->AddMessage(Message("Sender", "c@example.org", "Work 1", 3));
  ASSERT_EQ(CheckAccount(Main, home, true), 2);
  ASSERT_EQ(CheckAccount(Main, work, true), 1);
  const std::string workStatus = Main.Account(work).Status;
  ShowPage();
  // The user drags Work's tab in front of Home's while Home's deletion waits on its server.
  bool dragged = false;
  UI.OnPump = [&] {
    if (dragged || !Main.Run.Busy.Deleting()) return;
    dragged = true;
    Page->tabMail->moveTab(1, 0);
  };
  Select({"Home 2"});
  Page->actDelete->trigger();
  ASSERT_TRUE(dragged);
  EXPECT_EQ(Main.Account(1).Name, "Home");
  EXPECT_EQ(Main.Account(2).Name, "Work");
  EXPECT_EQ(Page->tabMail->tabText(0).left(4), "Home");
  EXPECT_EQ(Main.Account(home).Status, "1 message deleted.");
  EXPECT_EQ(Main.Account(work).Status, workStatus);
  UI.OnPump = nullptr;
  EXPECT_EQ(CheckAccount(Main, home, false), 1);
  EXPECT_EQ(CheckAccount(Main, work, false), 1);
}

TEST_F(ServerCommands, ATabDraggedWhileTheDeleteQuestionIsOpenMovesTheAccountNotTheDeletion) {
  const int home = AddServerAccount("Home");
  AddServerAccount("Work");
  Servers[0]->AddMessage(Message("Sender", "a@example.org", "Home 1", 1));
  Servers[0]->AddMessage(Message("Sender", "b@example.org", "Home 2", 2));
  Servers[1]->AddMessage(Message("Sender", "c@example.org", "Work 1", 3));
  ASSERT_EQ(CheckAccount(Main, 1, true), 2);
  ASSERT_EQ(CheckAccount(Main, 2, true), 1);
  ShowPage();
  Main.Settings.DeleteConfirm = true;
  // Nothing runs yet while the question is open, so the drag is allowed: Home
  // becomes account 2, and the deletion must follow it there.
  UI.OnDialog = [&] {
    UI.OnDialog = nullptr;
    Page->tabMail->moveTab(0, 1);
  };
  UI.DialogAnswers = {mrYes};
  Select({"Home 2"});
  ASSERT_EQ(home, Page->SelectedAccount());
  Page->actDelete->trigger();
  ASSERT_EQ(Main.Account(1).Name, "Work");
  ASSERT_EQ(Main.Account(2).Name, "Home");
  EXPECT_EQ(UI.Dialogs().front(), "Delete Message from Server? \r\n\r\nFrom: Sender\r\nSubject: Home 2");
  EXPECT_EQ(Main.Account(2).Status, "1 message deleted.");
  EXPECT_FALSE(Main.Account(1).Error);
  EXPECT_EQ(CheckAccount(Main, 1, false), 1);  // Work keeps its message
  ASSERT_EQ(CheckAccount(Main, 2, false), 1);  // Home lost the one chosen
  EXPECT_EQ(Main.Account(2).Mail->Items(0).Subject, "Home 1");
}

TEST_F(ServerCommands, QueuedChecksFindTheirAccountsAfterATabDragBetweenThem) {
  AddServerAccount("Home");
  AddServerAccount("Work");
  Servers[0]->AddMessage(Message("Sender", "a@example.org", "Home 1", 1));
  Servers[0]->AddMessage(Message("Sender", "b@example.org", "Home 2", 2));
  Servers[1]->AddMessage(Message("Sender", "c@example.org", "Work 1", 3));
  ShowPage();
  Main.Run.AutoCheckEnabled = true;
  {
    TBusyScope checking(Main.Run.Busy, TBusyKind::Check);  // a check runs: both timers queue
    AccountTimerTick(Main, 1);
    AccountTimerTick(Main, 2);
  }
  ASSERT_EQ(Main.Run.CheckQueue.Count(), 2);
  // Between the two queued checks nothing runs, so a drag is allowed: Work moves
  // in front of Home, and the second queued check must still be Work's.
  bool dragged = false;
  UI.OnPump = [&] {
    if (dragged || Main.Run.Busy.Any()) return;
    dragged = true;
    Page->tabMail->moveTab(1, 0);
  };
  ProcessCheckQueue(Main);
  ASSERT_TRUE(dragged);
  ASSERT_EQ(Main.Account(1).Name, "Work");
  ASSERT_EQ(Main.Account(2).Name, "Home");
  ASSERT_EQ(Main.Account(1).Mail->Count(), 1);
  EXPECT_EQ(Main.Account(1).Mail->Items(0).Subject, "Work 1");
  EXPECT_EQ(Main.Account(2).Mail->Count(), 2);
  EXPECT_TRUE(Main.Run.CheckQueue.Empty());
}

TEST_F(ServerCommands, SafeDeleteRefusesAMessageRemovedElsewhere) {
  const int n = AddServerAccount("Home");
  std::vector<std::string> uids;
  for (int i = 1; i <= 3; ++i)
    uids.push_back(Servers[0]->AddMessage(Message("S", "s@example.org", "Message " + std::to_string(i), i)));
  ASSERT_EQ(CheckAccount(Main, n, true), 3);
  ShowPage();
  // Another program removes message 1: number 2 now names message 3 on the server.
  const TMailItem* first = Main.Account(n).Mail->FindByNumber(1);
  ASSERT_TRUE(first);
  ASSERT_TRUE(Servers[0]->RemoveMessage(first->UID));
  Select({"Message 2"});
  Page->actDelete->trigger();
  EXPECT_NE(Main.Account(n).Status.find("Message identifiers don't match."), std::string::npos);
  EXPECT_TRUE(Main.Account(n).Error);
  // Nothing was deleted: both remaining messages are still on the server.
  ASSERT_EQ(CheckAccount(Main, n, false), 2);
  Page->ShowAccountMessages(n);
  EXPECT_EQ(ListedSubjects(), "Message 2|Message 3");
}

TEST_F(ServerCommands, BlockDeletesEveryMessageOfTheSender) {
  const int n = AddServerAccount("Home");
  Servers[0]->AddMessage(Message("Pushy Seller", "seller@bad.test", "Buy now", 1));
  Servers[0]->AddMessage(Message("Friend", "friend@ok.test", "Lunch?", 2));
  Servers[0]->AddMessage(Message("Pushy Seller", "seller@bad.test", "Last chance", 3));
  ASSERT_EQ(CheckAccount(Main, n, true), 3);
  ShowPage();
  Select({"Buy now"});
  UI.YesNoAnswers = {true};
  Page->actHideViewed->trigger();
  EXPECT_EQ(testsupport::ReadFile(Dir.File("BlackList.dat")), "*\r\nseller@bad.test\r\n");
  EXPECT_EQ(ListedSubjects(), "Lunch?");
  EXPECT_EQ(CheckAccount(Main, n, false), 1);
}

TEST_F(ServerCommands, AllowAJunkSenderMailsTheArchivedCopyHome) {
  const int n = AddServerAccount("Home");
  Servers[0]->AddMessage(Message("Friend", "friend@ok.test", "Lunch?", 1));
  ASSERT_EQ(CheckAccount(Main, n, true), 1);
  // A message archived earlier as junk.
  EnsureJunkFolder(Main);
  std::ofstream(JunkFolder(Main.Paths) + "Hello.txt", std::ios::binary)
      << "Return-Path: <newfriend@new.test>\r\nFrom: New Friend <newfriend@new.test>\r\nSubject: Hello "
         "there\r\n"
         "\r\nNice to meet you.\r\nSee you.\r\n.\r\n";
  AddJunk(Main.Account(n), "newfriend@new.test", "Hello there", 1, "Hello.txt");
  ShowPage();
  Select({"Hello there"});
  ASSERT_TRUE(Page->SelectedRows().at(0).IsJunk());
  UI.YesNoAnswers = {true};
  Page->actReply->trigger();

  const std::vector<testsupport::SinkMessage> got = Sink->WaitForMessages(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].RcptTo, (std::vector<std::string>{OwnAddress(Main.Account(n))}));
  EXPECT_NE(got[0].Header("From").find("newfriend@new.test"), std::string::npos);
  EXPECT_EQ(got[0].Header("Subject"), "Hello there");
  EXPECT_NE(got[0].Body().find("Nice to meet you.\r\nSee you.\r\n"), std::string::npos);
  EXPECT_EQ(got[0].Body().find("\r\n.\r\n"), std::string::npos);
  EXPECT_TRUE(Main.Lists.Allow.ContainsIgnoreCase("newfriend@new.test"));
  EXPECT_TRUE(Main.Account(n).JunkList.empty());
  EXPECT_FALSE(std::ifstream(JunkFolder(Main.Paths) + "Hello.txt").good());
  EXPECT_EQ(ListedSubjects(), "Lunch?");
}

TEST_F(ServerCommands, DelSpamEmptiesTheSpamOfEveryAccountWithoutAsking) {
  Main.Settings.DeleteConfirm = true;
  // The friend is allowed: kept on the server, never counted as spam.
  Main.Lists.Allow.Add("*@ok.test");
  for (const char* name : {"Home", "Work"}) {
    const int n = AddServerAccount(name);
    Servers.back()->AddMessage(Message("Seller", "seller@bad.test", "Spam for " + std::string(name), 1));
    Servers.back()->AddMessage(Message("Friend", "friend@ok.test", "Mail for " + std::string(name), 2));
    ASSERT_EQ(CheckAccount(Main, n, true), 2);
    ASSERT_EQ(CountSpam(Main.Account(n)), 1);
  }
  ExecuteAction(Main, acDelSpam);
  EXPECT_TRUE(UI.Dialogs().empty());  // no question although DeleteConfirm is on
  for (int n = 1; n <= 2; ++n) {
    EXPECT_EQ(CheckAccount(Main, n, false), 1) << n;
    EXPECT_EQ(Main.Account(n).Mail->Items(0).Subject.substr(0, 4), "Mail") << n;
  }
}
