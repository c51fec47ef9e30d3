// The filter inside a real account check: a private Dovecot on loopback, the
// built-in POP3 object, an SMTP sink for challenges.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "Dovecot.h"
#include "FilterFixture.h"
#include "Pop3Account.h"
#include "SmtpSink.h"
#include "check/AccountCheck.h"
#include "filter/FilterEngine.h"
#include "mail/PluginPOP3.h"
#include "model/CurrentMessage.h"
#include "state/CheckRun.h"
#include "state/PopMain.h"
#include "store/FilterPaths.h"
#include "store/Lists.h"

using testsupport::ReadFile;
namespace fs = std::filesystem;

class FilterDovecot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
    testsupport::Dovecot::TOptions options;
    options.User = "alice@example.org";  // the login holds "@": challenges come from it
    Server = std::make_unique<testsupport::Dovecot>(options);
    Main.Paths.DataFolder = Dir.Path() + "data/";
    Main.Paths.ProgramFolder = Dir.Path() + "prog/";
    fs::create_directories(Main.Paths.DataFolder);
    fs::create_directories(Main.Paths.ProgramFolder);
    Main.Paths.RulesLogFileName = Main.Paths.DataFolder + "Rules.log";
    Main.Settings.TimeOut = 20;
    Main.Settings.SafeDelete = false;
    TAccountItem& a =
        testsupport::AddPop3Account(Main, "Dovecot", Server->PlainPort(), Server->User(), Server->Password());
    a.SMTPServer = "127.0.0.1";
    a.SMTPPort = Sink.Port();
  }

  static std::string Mail(const std::string& from, const std::string& subject, const std::string& id) {
    return "From: " + from + "\r\nTo: alice@example.org\r\nSubject: " + subject +
           "\r\nDate: Tue, 15 Dec 2026 10:00:00 +0000\r\nMessage-ID: <" + id + "@test>\r\n\r\nBody of " + id +
           "\r\n.starts with a dot\r\n";
  }

  std::vector<std::string> JunkFiles() {
    std::vector<std::string> names;
    if (fs::exists(JunkFolder(Main.Paths)))
      for (const auto& e : fs::directory_iterator(JunkFolder(Main.Paths)))
        names.push_back(e.path().filename().string());
    return names;
  }

  testsupport::TempDir Dir;
  testsupport::SmtpSink Sink;
  std::unique_ptr<testsupport::Dovecot> Server;
  TRecordingUI UI;
  TPopMain Main{UI};
};

TEST_F(FilterDovecot, AnUnknownSendersMessageIsFetchedWholeThroughTheOpenConnection) {
  const std::string text = Mail("Stranger <stranger@spam.example>", "Hello", "s1");
  Server->AddMessage(text);
  TPluginPOP3 pop3;
  pop3.Security = TPop3Security::Off;
  pop3.Connect("127.0.0.1", Server->PlainPort(), "POP3", Server->User(), Server->Password(), 20000);
  Main.Account(1).ProtocolObj = &pop3;
  char* header = nullptr;
  ASSERT_TRUE(pop3.RetrieveHeader(1, header));
  TCheckRun Check(true);
  Check.CurrentMessage.LoadText(pop3.TakeText(header), false);
  Check.CurrentMessage.ParseHeader();
  Main.Account(1).Mail->Add().MsgNum = 1;
  FilterMessage(Main, Check, 1, 1);
  pop3.Disconnect();
  EXPECT_EQ(Check.DeleteList, (std::vector<int>{1}));
  const auto files = JunkFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ReadFile(JunkFolder(Main.Paths) + files[0]), text + ".\r\n");
  EXPECT_EQ(Sink.WaitForMessages(1).size(), 1u);
}

// The account check with the filter inside it: headers through the built-in POP3
// object, FilterMessage for each new message, the queued deletions on the server.
class FilterDovecotPass : public FilterDovecot {
 protected:
  void Pass() {
    Main.Account(1).ProtocolObj = Main.Mail.ProtocolList[0].Plugin;
    ASSERT_GE(CheckAccount(Main, 1, false), 0) << Main.Account(1).Status;
  }
};

TEST_F(FilterDovecotPass, UnknownSenderChallengedArchivedDeletedAnswerAllowedBlockedSenderDeleted) {
  Main.Lists.Block.Add("*@blocked.example");
  const std::string strangerText = Mail("Stranger <stranger@spam.example>", "Cheap: offer?/now", "s1");
  Server->AddMessage(strangerText);
  const std::string answerUid = Server->AddMessage(Mail("Bob <bob@x.org>", "0123456789", "a1"));
  Server->AddMessage(Mail("spam@blocked.example", "Buy", "b1"));
  Pass();

  // One challenge, to the stranger only, from the account's own address.
  const auto sent = Sink.WaitForMessages(1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].RcptTo, (std::vector<std::string>{"stranger@spam.example"}));
  EXPECT_EQ(sent[0].MailFrom, "alice@example.org");
  EXPECT_EQ(sent[0].Header("Subject"), "You have been processed by Dovecot's Tarnwell, please reply.");
  EXPECT_NE(sent[0].Body().find("Number to respond with as subject: 0123456789"), std::string::npos);

  // The stranger's message is archived whole under a legal name, with its junk entry.
  const auto files = JunkFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].find_first_of("/:?"), std::string::npos);
  EXPECT_EQ(ReadFile(JunkFolder(Main.Paths) + files[0]), strangerText + ".\r\n");
  ASSERT_FALSE(Main.Account(1).JunkList.empty());
  EXPECT_EQ(Main.Account(1).JunkList.front().FileName, files[0]);
  EXPECT_EQ(Main.Account(1).JunkList.front().Sender, "stranger@spam.example");

  // The answer put Bob on the allow list and stays; the other two are gone.
  EXPECT_EQ(ReadFile(AllowListFileName(Main.Paths)), "bob@x.org\r\n");
  EXPECT_EQ(Server->MessageUids(), (std::vector<std::string>{answerUid}));

  // Bob's next message is left alone; nothing more is sent.
  Server->AddMessage(Mail("bob@x.org", "Lunch?", "a2"));
  Pass();
  EXPECT_EQ(Server->MessageUids().size(), 2u);
  EXPECT_EQ(Sink.Messages().size(), 1u);
}

TEST_F(FilterDovecotPass, UnreachableSmtpAndSharedListNeverStopTheCheck) {
  Main.Account(1).SMTPPort = 1;  // refused
  Main.Settings.AutoUpdate = true;
  Main.Settings.SharedListHost = "http://127.0.0.1:1";  // refused
  Main.Lists.PendingBlocked.push_back("pending@x.org");
  Server->AddMessage(Mail("stranger@spam.example", "Hello", "s1"));
  Server->AddMessage(Mail("bob@x.org", "0123456789", "a1"));  // saves the lists: tries the post
  Pass();
  EXPECT_EQ(JunkFiles().size(), 1u);
  EXPECT_EQ(Server->MessageUids().size(), 1u);
  EXPECT_EQ(Main.Lists.PendingBlocked,
            (std::vector<std::string>{"pending@x.org"}));  // kept for the next save
}

// The challenges of a whole check share one SMTP session; a session the server cuts
// after the first challenge loses the other challenges (logged) but no message: all
// three are archived and leave the server as before.
TEST_F(FilterDovecotPass, ChallengesShareOneSessionAndACutOneStillArchivesAndDeletes) {
  for (const int dropAfter : {0, 1}) {
    testsupport::SmtpSinkOptions options;
    options.Pipelining = true;
    options.DropAfter = dropAfter;
    testsupport::SmtpSink sink(options);
    Main.Account(1).SMTPPort = sink.Port();
    Main.Settings.LogRules = true;
    fs::remove(Main.Paths.RulesLogFileName);
    for (int i = 1; i <= 3; ++i)
      Server->AddMessage(Mail("s" + std::to_string(i) + "@spam.example", "Offer",
                              "d" + std::to_string(dropAfter) + "-" + std::to_string(i)));
    Pass();
    EXPECT_EQ(sink.Sessions(), 1);
    EXPECT_EQ(sink.Messages().size(), dropAfter ? 1u : 3u);
    EXPECT_TRUE(Server->MessageUids().empty());
    const std::string log =
        fs::exists(Main.Paths.RulesLogFileName) ? ReadFile(Main.Paths.RulesLogFileName) : "";
    EXPECT_EQ(log.find("Challenge not sent") != std::string::npos, dropAfter != 0) << log;
  }
  EXPECT_EQ(JunkFiles().size(), 6u);
}

TEST_F(FilterDovecotPass, WithBlackListSpamABlockedSendersMessageIsMarkedAndKept) {
  Main.Settings.BlackListSpam = true;
  Main.Lists.Block.Add("spam@blocked.example");
  Server->AddMessage(Mail("spam@blocked.example", "Buy", "b1"));
  Pass();
  ASSERT_EQ(Main.Account(1).Mail->Count(), 1);
  EXPECT_TRUE(Main.Account(1).Mail->Items(0).Spam);
  EXPECT_TRUE(Main.Account(1).Mail->Items(0).Ignored);
  EXPECT_EQ(Server->MessageUids().size(), 1u);
  EXPECT_TRUE(Sink.Messages().empty());
}
