// The account check against the scripted POP3 server, for servers Dovecot cannot
// imitate: no UIDL command, refused retrievals, a connection that drops.
#include <gtest/gtest.h>

#include <algorithm>

#include "FakePop3Server.h"
#include "Pop3Account.h"
#include "RecordingUI.h"
#include "TestPaths.h"
#include "check/AccountCheck.h"
#include "state/PopMain.h"

using testsupport::FakePop3Server;

namespace {

const char* kHeader = "S: From: a@example.org\nS: Subject: One\nS: Message-ID: <1@example.org>\nS: .\n";
// A server that knows no CAPA: commands go one at a time.
const std::string kNoCapa = "C: CAPA\nS: -ERR unknown command\n";

class FakeServerCheck : public ::testing::Test {
 protected:
  testsupport::TempDir Dir;
  TRecordingUI UI;
  TPopMain Main{UI};

  void Use(FakePop3Server& server) {
    Main.Paths.DataFolder = Dir.Path();
    Main.Paths.ProgramFolder = Dir.Path();
    Main.Paths.RulesLogFileName = Dir.File("Rules.log");
    Main.Settings.TimeOut = 10;
    Main.Lists.Allow.Add("*");
    testsupport::AddPop3Account(Main, "Fake", server.Port(), "alice", "x");
  }
  TAccountItem& Acc() { return Main.Account(1); }
};

}  // namespace

TEST_F(FakeServerCheck, ServerWithoutUidlFallsBackToFullChecksForGood) {
  const std::string login = FakePop3Server::LoginScript();
  FakePop3Server server({
      login + "C: UIDL\nS: -ERR unknown command\nC: STAT\nS: +OK 1 120\n" + kNoCapa +
          "C: LIST\nS: +OK\nS: 1 120\nS: .\n"
          "C: TOP 1 0\nS: +OK\n" +
          kHeader + "C: QUIT\nS: +OK bye\n",
      login + "C: STAT\nS: +OK 1 120\n" + kNoCapa + "C: LIST\nS: +OK\nS: 1 120\nS: .\nC: TOP 1 0\nS: +OK\n" +
          kHeader + "C: QUIT\nS: +OK bye\n",
  });
  Use(server);
  EXPECT_EQ(CheckAccount(Main, 1, true), 1) << Acc().Status << server.Failures();
  EXPECT_FALSE(Acc().UIDLSupported);
  EXPECT_EQ(Acc().Status.rfind("Checked: ", 0), 0u) << Acc().Status;
  EXPECT_EQ(Acc().Mail->Items(0).UID.rfind("Error", 0), 0u);  // matches no stored id
  EXPECT_EQ(CheckAccount(Main, 1, true), 1) << Acc().Status;
  EXPECT_TRUE(server.WaitDone(5000));
  EXPECT_EQ(server.Failures(), "");
}

// A refused TOP with body lines: without IgnoreRetrieveErrors the check stops and
// reports; with it the message is listed with what could be read (nothing).
TEST_F(FakeServerCheck, RefusedRetrievalStopsTheCheckUnlessIgnored) {
  const std::string login = FakePop3Server::LoginScript();
  const std::string session = login + "C: STAT\nS: +OK 2 300\n" + kNoCapa +
                              "C: LIST\nS: +OK\nS: 1 150\nS: 2 150\nS: .\nC: TOP 1 5\nS: -ERR busy\n";
  FakePop3Server server({
      session + "C: QUIT\nS: +OK\n",
      session + "C: TOP 2 5\nS: +OK\n" + kHeader + "C: QUIT\nS: +OK\n",
  });
  Use(server);
  Main.Settings.QuickCheck = false;
  Main.Settings.SafeDelete = false;
  Main.Settings.GetBody = true;
  Main.Settings.GetBodyLines = 5;
  Main.Settings.GetBodySize = 0;

  EXPECT_EQ(CheckAccount(Main, 1, true), -1);
  EXPECT_EQ(Acc().Status.rfind("Retrieve Error: Unable to Retrieve Message -- ", 0), 0u) << Acc().Status;
  EXPECT_TRUE(Acc().Error);
  EXPECT_EQ(UI.With("ShowMessageDlg Retrieve Error:").size(), 1u);

  Main.Settings.IgnoreRetrieveErrors = true;
  UI.Calls.clear();
  EXPECT_EQ(CheckAccount(Main, 1, true), 2) << Acc().Status;
  EXPECT_FALSE(Acc().Error);
  EXPECT_EQ(Acc().Mail->Items(0).Subject, "");
  EXPECT_EQ(Acc().Mail->Items(1).Subject, "One");
  EXPECT_TRUE(UI.With("ShowMessageDlg").empty());
  EXPECT_TRUE(server.WaitDone(5000));
  EXPECT_EQ(server.Failures(), "");
}

TEST_F(FakeServerCheck, DroppedConnectionShowsTheErrorWindowAndEndsTheCheck) {
  FakePop3Server server({FakePop3Server::LoginScript() + "C: UIDL\nS: +OK\nS: 1 u1\nclose\n"});
  Use(server);
  EXPECT_EQ(CheckAccount(Main, 1, true), -1);
  EXPECT_TRUE(Acc().Error);
  EXPECT_EQ(UI.With("ShowConnectionError 1:").size(), 1u);
  EXPECT_FALSE(Main.Run.Busy.Any());
  EXPECT_FALSE(Main.Mail.ProtocolList[0].Plugin->Connected());
}

// With PIPELINING the retrievals go out together; a "-ERR" in the middle of the batch
// is that message's failed retrieval: under IgnoreRetrieveErrors it is listed with
// what could be read and the messages after it are still read and filtered.
TEST_F(FakeServerCheck, RefusalInThePipelinedBatchFailsOnlyItsMessage) {
  const std::string header2 =
      "S: +OK\nS: From: b@example.org\nS: Subject: Three\nS: Message-ID: <3@example.org>\nS: .\n";
  FakePop3Server server(
      {FakePop3Server::LoginScript() + "C: STAT\nS: +OK 3 300\n" +
       "C: CAPA\nS: +OK\nS: PIPELINING\nS: .\nC: LIST\nS: +OK\nS: 1 100\nS: 2 100\nS: 3 100\nS: .\n"
       "C: TOP 1 0\nC: TOP 2 0\nC: TOP 3 0\nS: +OK\n" +
       kHeader + "S: -ERR vanished\n" + header2 + "C: QUIT\nS: +OK\n"});
  Use(server);
  Main.Settings.QuickCheck = false;
  Main.Settings.SafeDelete = false;
  Main.Settings.IgnoreRetrieveErrors = true;
  EXPECT_EQ(CheckAccount(Main, 1, true), 3) << Acc().Status;
  ASSERT_EQ(Acc().Mail->Count(), 3);
  EXPECT_EQ(Acc().Mail->Items(0).Subject, "One");
  EXPECT_EQ(Acc().Mail->Items(1).Subject, "");
  EXPECT_EQ(Acc().Mail->Items(2).Subject, "Three");
  EXPECT_TRUE(server.WaitDone(5000));
  EXPECT_EQ(server.Failures(), "");
}
