// Push for IMAP accounts against a real Dovecot IMAP: the account's idle connection
// sees a delivery (into the Maildir, or appended by another mail program) and the check
// it starts brings the message into the account's list; it idles again afterwards; a
// connection the server drops comes back and looks for what arrived meanwhile; IDLE is
// renewed on time; a server without IDLE leaves the account to its interval.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "Dovecot.h"
#include "ImapAccount.h"
#include "RecordingUI.h"
#include "TestPaths.h"
#include "check/AccountCheck.h"
#include "check/AccountPush.h"
#include "check/CheckScheduler.h"
#include "mail/ImapPush.h"
#include "state/PopMain.h"

namespace fs = std::filesystem;

namespace {

std::string PushMessage(const std::string& subject) {
  return "From: Friend <friend@ok.example>\r\nTo: alice@example.org\r\nSubject: " + subject +
         "\r\nMessage-ID: <" + subject + "@push.test>\r\n\r\nHello.\r\n";
}

// Runs fn until it holds, for at most a minute (a bound on a broken test, not a
// measured time).
bool Eventually(const std::function<bool()>& fn) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    if (fn()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return fn();
}

// A Dovecot serving IMAP and the program state with one pushing IMAP account; the
// timers the program would run are fired by Pump.
struct TPushSide {
  testsupport::TempDir Dir;
  std::unique_ptr<testsupport::Dovecot> Server;
  TRecordingUI UI;
  TPopMain Main{UI};

  explicit TPushSide(const std::string& capability = std::string()) {
    testsupport::Dovecot::TOptions options;
    options.User = "alice@example.org";
    options.Imap = true;
    options.ImapCapability = capability;
    Server = std::make_unique<testsupport::Dovecot>(options);
    Main.Paths.DataFolder = Dir.Path() + "data/";
    Main.Paths.ProgramFolder = Dir.Path() + "prog/";
    fs::create_directories(Main.Paths.DataFolder);
    fs::create_directories(Main.Paths.ProgramFolder);
    Main.Paths.RulesLogFileName = Main.Paths.DataFolder + "Rules.log";
    Main.Settings.TimeOut = 20;
    Main.Run.AutoCheckEnabled = true;
    Main.Lists.Allow.Add("*@ok.example");
    testsupport::AddImapAccount(Main, "Pushed", Server->ImapPort(), Server->User(), Server->Password());
  }
  ~TPushSide() { StopPush(Main); }

  TAccountItem& Acc() { return Main.Account(1); }
  TImapPush* Push() { return AccountPush(Main, Acc().Id); }

  // One round of the event loop: the push timer and the queued checks.
  void Pump() {
    TimerFired(Main, kPushTimerId);
    TimerFired(Main, kQueuedCheckTimerId);
  }
  bool PumpUntil(const std::function<bool()>& done) {
    return Eventually([&] {
      Pump();
      return done();
    });
  }
  bool Idling() { return Push() && Push()->State() == TImapPushState::Idling; }
  bool Listed(const std::string& subject) {
    for (int i = 0; i < Acc().Mail->Count(); ++i)
      if (Acc().Mail->Items(i).Subject == subject) return true;
    return false;
  }
};

}  // namespace

TEST(ImapPushDovecot, ADeliveryStartsTheCheckAndTheConnectionIdlesAgain) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "dovecot not installed";
  TPushSide side;
  side.Server->AddMessage(PushMessage("before"));
  ASSERT_EQ(CheckAccount(side.Main, 1, true), 1) << side.Acc().Status;
  SetupAccountTimers(side.Main);
  EXPECT_NE(std::find(side.UI.Calls.begin(), side.UI.Calls.end(),
                      "StartTimer " + std::to_string(kPushTimerId) + " " + std::to_string(kPushTickMs)),
            side.UI.Calls.end());
  ASSERT_TRUE(side.PumpUntil([&] { return side.Idling(); })) << side.Push()->LastError();

  // A message delivered into the Maildir, then one appended by another mail program:
  // each reaches the list through the check the push started, and the connection goes
  // back to idling after each check.
  side.Server->AddMessage(PushMessage("delivered"));
  ASSERT_TRUE(side.PumpUntil([&] { return side.Listed("delivered"); })) << side.Acc().Status;
  ASSERT_TRUE(side.PumpUntil([&] { return side.Idling(); }));
  ASSERT_TRUE(testsupport::OtherImapClient(
      *side.Server, "m.append('INBOX', None, None, b'" +
                        std::string("From: x@ok.example\\r\\nSubject: appended\\r\\n\\r\\nHi\\r\\n") + "')"));
  ASSERT_TRUE(side.PumpUntil([&] { return side.Listed("appended"); })) << side.Acc().Status;
  EXPECT_EQ(side.Acc().Mail->Count(), 3);
  ASSERT_TRUE(side.PumpUntil([&] { return side.Idling(); }));
  EXPECT_EQ(side.Push()->Connections(), 1);

  // The account's Push option off (or the account disabled) ends its connection.
  side.Acc().Push = false;
  SetupAccountTimers(side.Main);
  EXPECT_EQ(side.Push(), nullptr);
  EXPECT_EQ(side.UI.Calls.back(), "StopTimer " + std::to_string(kPushTimerId));
}

TEST(ImapPushDovecot, ADroppedConnectionComesBackAndLooksForWhatCameMeanwhile) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "dovecot not installed";
  TPushSide side;
  SetupAccountTimers(side.Main);
  ASSERT_TRUE(side.PumpUntil([&] { return side.Idling(); })) << side.Push()->LastError();
  ASSERT_EQ(side.Push()->Connections(), 1);

  // The server goes away with the connection; a message arrives while it is away.
  side.Server->Restart();
  side.Server->AddMessage(PushMessage("while-away"));
  ASSERT_TRUE(side.PumpUntil([&] { return side.Push()->Connections() == 2; })) << side.Push()->LastError();
  ASSERT_TRUE(side.PumpUntil([&] { return side.Listed("while-away"); })) << side.Acc().Status;
  ASSERT_TRUE(side.PumpUntil([&] { return side.Idling(); }));

  // Asked to (the computer woke up), it connects again at once, and still pushes.
  ReconnectPush(side.Main);
  ASSERT_TRUE(side.PumpUntil([&] { return side.Push()->Connections() == 3 && side.Idling(); }));
  side.Server->AddMessage(PushMessage("after"));
  ASSERT_TRUE(side.PumpUntil([&] { return side.Listed("after"); })) << side.Acc().Status;
}

// The connection on its own: IDLE renewed (DONE, IDLE) many times still reports the
// next delivery; the transcript never shows the password.
TEST(ImapPushDovecot, RenewsIdleAndStillSeesTheNextDelivery) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "dovecot not installed";
  testsupport::Dovecot::TOptions options;
  options.Imap = true;
  testsupport::Dovecot server(options);
  TImapPushSettings settings;
  settings.Server = "127.0.0.1";
  settings.Port = server.ImapPort();
  settings.Login = server.User();
  settings.Security = TPop3Security::Off;
  settings.TimeoutMs = 20000;
  TImapPush push(settings);
  push.RenewMs = 20;
  std::mutex lock;
  std::vector<std::string> transcript;
  push.OnTranscript = [&](const std::string& line) {
    std::lock_guard<std::mutex> guard(lock);
    transcript.push_back(line);
  };
  auto count = [&](const std::string& text) {
    std::lock_guard<std::mutex> guard(lock);
    return std::count_if(transcript.begin(), transcript.end(),
                         [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  push.Start();
  bool refresh = true;
  ASSERT_TRUE(Eventually([&] { return push.WantsSecret(refresh); }));
  EXPECT_FALSE(refresh);
  push.GiveSecret(server.Password());
  ASSERT_TRUE(Eventually([&] { return count("C: DONE") >= 5 && push.State() == TImapPushState::Idling; }));
  EXPECT_FALSE(push.TakeChange());
  server.AddMessage(PushMessage("renewed"));
  ASSERT_TRUE(Eventually([&] { return push.TakeChange(); }));
  EXPECT_EQ(push.State(), TImapPushState::Changed);
  push.Resume();
  ASSERT_TRUE(Eventually([&] { return push.State() == TImapPushState::Idling; }));
  EXPECT_EQ(push.Connections(), 1);
  EXPECT_EQ(count(server.Password()), 0);
  push.Stop();
  EXPECT_EQ(push.State(), TImapPushState::Stopped);
}

// Without IDLE the connection ends and the account keeps its own timer.
TEST(ImapPushDovecot, AServerWithoutIdleLeavesTheAccountToItsInterval) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "dovecot not installed";
  TPushSide side("IMAP4rev1 LITERAL+ SASL-IR UIDPLUS MOVE SPECIAL-USE");
  side.Main.Settings.TimerAccount = true;
  side.Acc().Interval = 5;
  SetupAccountTimers(side.Main);
  ASSERT_TRUE(side.PumpUntil([&] { return side.Push() && side.Push()->State() == TImapPushState::NoIdle; }));
  EXPECT_NE(side.Push()->LastError().find("IDLE"), std::string::npos);
  EXPECT_NE(std::find(side.UI.Calls.begin(), side.UI.Calls.end(),
                      "StartTimer " + std::to_string(kAccountTimerBase + 1) + " 300000"),
            side.UI.Calls.end());
}
