// A check deletes the messages it challenged while the challenges are still going out.
// Killed in between, it leaves them pending, and the next check sends them: a sender who
// was archived and deleted always gets the challenge that lets them in.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "CheckFixture.h"
#include "Dovecot.h"
#include "LoopbackSocket.h"
#include "Pop3Account.h"
#include "SmtpSink.h"
#include "check/AccountCheck.h"
#include "store/FilterPaths.h"
#include "store/PendingChallenges.h"

namespace {

// An SMTP server that takes the connection and never says a word: the check's challenge
// session waits for its greeting while the check goes on and deletes.
class TSilentSmtp {
 public:
  TSilentSmtp() { FSocket = testsupport::ListenOnLoopback(FPort, 8); }
  ~TSilentSmtp() { ::close(FSocket); }
  int Port() const { return FPort; }

 private:
  int FSocket = -1;
  int FPort = 0;
};

struct TRestartingSide {
  testsupport::TempDir Dir;
  TRecordingUI UI;
  std::unique_ptr<TPopMain> Main;
  // A fresh program state on the same folders, as after a restart, sending by smtpPort.
  void Start(const testsupport::Dovecot& server, int smtpPort) {
    Main = std::make_unique<TPopMain>(UI);
    Main->Paths.DataFolder = Main->Paths.ProgramFolder = Dir.Path();
    Main->Paths.RulesLogFileName = Dir.File("Rules.log");
    Main->Settings.TimeOut = 30;
    Main->Settings.QuickCheck = false;
    TAccountItem& a =
        testsupport::AddPop3Account(*Main, "Dovecot", server.PlainPort(), server.User(), server.Password());
    a.SMTPServer = "127.0.0.1";
    a.SMTPPort = smtpPort;
    LoadJunkList(*Main, 1);
  }
};

}  // namespace

TEST(PendingChallenges, AKilledCheckLeavesThemAndTheNextSendsThemOnce) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  testsupport::Dovecot server;
  // A subject with a tab and a sender with a line break in its name: each stays one field.
  server.AddMessage(
      "From: \"Stranger\" <stranger@unknown.example>\r\nSubject: Hello\tthere\r\n"
      "Message-ID: <1@unknown.example>\r\n\r\nbody\r\n");
  server.AddMessage("From: Other <other@unknown.example>\r\nSubject: Second\r\n\r\nbody\r\n");
  TRestartingSide side;
  {
    TSilentSmtp silent;
    side.Start(server, silent.Port());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      CheckAccount(*side.Main, 1, true);
      ::_exit(0);
    }
    // Killed once the server no longer holds the messages, the challenges still unsent.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(25);
    while (!server.MessageUids().empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(server.MessageUids().empty()) << "the check did not delete";
  }
  EXPECT_EQ(PendingChallenges(side.Main->Paths, "Dovecot").size(), 2u);
  EXPECT_TRUE(PendingChallenges(side.Main->Paths, "Other account").empty());

  testsupport::SmtpSink sink;
  side.Start(server, sink.Port());
  CheckAccount(*side.Main, 1, true);
  const auto got = sink.WaitForMessages(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].RcptTo, (std::vector<std::string>{"stranger@unknown.example"}));
  EXPECT_EQ(got[1].RcptTo, (std::vector<std::string>{"other@unknown.example"}));
  EXPECT_EQ(got[0].Header("Auto-Submitted"), "auto-replied");
  EXPECT_FALSE(std::filesystem::exists(PendingChallengesFileName(side.Main->Paths)));

  // Sent once: the check after that sends nothing again.
  side.Start(server, sink.Port());
  CheckAccount(*side.Main, 1, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(sink.Messages().size(), 2u);
}
