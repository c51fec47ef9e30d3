// The challenges of one check travel over one SMTP session to the real sink: pipelined
// where the server offers it, one at a time where it does not. A refused recipient or a
// cut connection costs only the challenges it touches; every message is archived and
// queued for deletion all the same, and each challenge not sent is logged.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "FilterFixture.h"
#include "SmtpSink.h"
#include "filter/Autoresponder.h"
#include "filter/FilterEngine.h"
#include "mail/Smtp.h"
#include "store/FilterPaths.h"

using testsupport::ReadFile;
using testsupport::SmtpSink;
using testsupport::SmtpSinkOptions;
namespace fs = std::filesystem;

namespace {
std::string Stranger(int i) { return "s" + std::to_string(i) + "@spam.example"; }

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}
}  // namespace

class ChallengeSession : public FilterFixture {
 protected:
  ChallengeSession() {
    Main.Account(1).ProtocolObj = &Server;  // delivers each message whole for its archive copy
    Main.Paths.RulesLogFileName = Main.Paths.DataFolder + "Rules.log";
    Main.Settings.LogRules = true;
  }

  // A new check over an empty list, junk list, rule log and record of calls.
  void StartAfresh() {
    Check = TCheckRun(true);
    Main.Account(1).Mail->Clear();
    Main.Account(1).JunkList.clear();
    fs::remove(Main.Paths.RulesLogFileName);
    UI.Calls.clear();
  }

  // Five unknown senders filtered in one check run, their challenges finished.
  void FilterFiveStrangers(const SmtpSink& sink) {
    Main.Account(1).SMTPServer = "127.0.0.1";
    Main.Account(1).SMTPPort = sink.Port();
    for (int i = 1; i <= 5; ++i) {
      Message(i, Header("Stranger " + std::to_string(i) + " <" + Stranger(i) + ">",
                        "Offer " + std::to_string(i)));
      FilterMessage(Main, Check, 1, i);
    }
    FinishChallenges(Main, Check);
  }

  // Every message was archived (a file for each entry) and queued for deletion.
  void ExpectAllArchivedAndQueued() {
    EXPECT_EQ(Check.DeleteList, (std::vector<int>{1, 2, 3, 4, 5}));
    int entries = 0;
    for (const TJunkEntry& e : Main.Account(1).JunkList) {
      EXPECT_TRUE(fs::exists(JunkFolder(Main.Paths) + e.FileName)) << e.FileName;
      ++entries;
    }
    EXPECT_EQ(entries, 5);
  }

  std::string Log() {
    return fs::exists(Main.Paths.RulesLogFileName) ? ReadFile(Main.Paths.RulesLogFileName) : "";
  }

  TDeliversText Server;
};

TEST_F(ChallengeSession, AllChallengesOfACheckGoOverOneConnectionInOrder) {
  for (const bool pipelining : {false, true}) {
    SmtpSinkOptions options;
    options.Pipelining = pipelining;
    SmtpSink sink(options);
    StartAfresh();
    FilterFiveStrangers(sink);
    const auto got = sink.Messages();
    ASSERT_EQ(got.size(), 5u) << pipelining;
    EXPECT_EQ(sink.Sessions(), 1) << pipelining;
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(got[i].Session, 1);
      EXPECT_EQ(got[i].RcptTo, (std::vector<std::string>{Stranger(i + 1)}));
      EXPECT_EQ(got[i].MailFrom, "alice@example.org");
      EXPECT_EQ(got[i].Header("Auto-Submitted"), "auto-replied");
    }
    ExpectAllArchivedAndQueued();
    EXPECT_EQ(Log().find("Challenge not sent"), std::string::npos);
    EXPECT_TRUE(UI.Balloons().empty());
    // A later check makes its own session.
    Message(6, Header(Stranger(6), "Again"));
    FilterMessage(Main, Check, 1, 6);
    FinishChallenges(Main, Check);
    EXPECT_EQ(sink.Messages().size(), 6u);
    EXPECT_EQ(sink.Sessions(), 2);
  }
}

TEST_F(ChallengeSession, ARefusedRecipientCostsOnlyItsOwnChallenge) {
  for (const bool pipelining : {false, true}) {
    SmtpSinkOptions options;
    options.Pipelining = pipelining;
    options.RefuseRcpt = {Stranger(3)};
    SmtpSink sink(options);
    StartAfresh();
    FilterFiveStrangers(sink);
    const auto got = sink.Messages();
    std::vector<std::string> to;
    for (const auto& m : got) to.insert(to.end(), m.RcptTo.begin(), m.RcptTo.end());
    EXPECT_EQ(to, (std::vector<std::string>{Stranger(1), Stranger(2), Stranger(4), Stranger(5)}))
        << pipelining;
    EXPECT_EQ(sink.Sessions(), 1);
    ExpectAllArchivedAndQueued();
    const std::string log = Log();
    EXPECT_EQ(Count(log, "Challenge not sent"), 1u) << log;
    EXPECT_NE(log.find("RCPT TO was refused"), std::string::npos) << log;
    EXPECT_NE(log.find(Stranger(3)), std::string::npos);
    ASSERT_EQ(UI.Balloons().size(), 1u);
    EXPECT_NE(UI.Balloons()[0].find("550"), std::string::npos) << UI.Balloons()[0];
  }
}

TEST_F(ChallengeSession, ACutConnectionIsLoggedAndLosesNoMessage) {
  for (const bool pipelining : {false, true}) {
    SmtpSinkOptions options;
    options.Pipelining = pipelining;
    options.DropAfter = 2;
    SmtpSink sink(options);
    StartAfresh();
    FilterFiveStrangers(sink);
    EXPECT_EQ(sink.Messages().size(), 2u) << pipelining;
    EXPECT_EQ(sink.Sessions(), 1);  // no second connection to a server that cut the first
    ExpectAllArchivedAndQueued();
    const std::string log = Log();
    EXPECT_EQ(Count(log, "Challenge not sent"), 3u) << log;
    for (int i = 3; i <= 5; ++i) EXPECT_NE(log.find("(to " + Stranger(i) + ")"), std::string::npos) << log;
    EXPECT_EQ(UI.Balloons().size(), 1u);
  }
  // No server at all: every challenge fails alone, the messages are still archived.
  StartAfresh();
  Main.Account(1).SMTPServer = "127.0.0.1";
  Main.Account(1).SMTPPort = 1;
  for (int i = 1; i <= 5; ++i) {
    Message(i, Header(Stranger(i), "Offer"));
    FilterMessage(Main, Check, 1, i);
  }
  FinishChallenges(Main, Check);
  ExpectAllArchivedAndQueued();
  EXPECT_EQ(Count(Log(), "Challenge not sent"), 5u);
}

// The session itself: a mail that cannot go to this server (a bad envelope, 8-bit text
// without a 7-bit form for a 7-bit server) fails alone; the others arrive in order.
TEST(SmtpSessionTest, AMailThatCannotGoFailsAloneInTheSession) {
  for (const bool pipelining : {false, true}) {
    SmtpSinkOptions options;
    options.Pipelining = pipelining;
    options.EightBitMime = false;
    SmtpSink sink(options);
    TSmtpTransfer server;
    server.Server = "127.0.0.1";
    server.Port = sink.Port();
    std::vector<TSmtpMail> mails(4);
    for (size_t i = 0; i < mails.size(); ++i) {
      mails[i].EnvelopeSender = "me@x.org";
      mails[i].Recipient = "r" + std::to_string(i) + "@y.org";
      mails[i].Data = "Subject: " + std::to_string(i) + "\r\n\r\n.dot line\r\n";
    }
    mails[1].Recipient = "bad address@y.org";
    mails[2].Data = "Subject: 8\r\n\r\nGr\xC3\xBC\xC3\x9F\r\n";  // and no 7-bit form
    TSmtpSession session(server, nullptr);
    const std::vector<TSmtpResult> results = session.Send(mails);
    session.Close();
    ASSERT_EQ(results.size(), 4u);
    EXPECT_TRUE(results[0].Sent);
    EXPECT_FALSE(results[1].Sent);
    EXPECT_NE(results[1].Error.find("envelope"), std::string::npos);
    EXPECT_FALSE(results[2].Sent);
    EXPECT_NE(results[2].Error.find("8BITMIME"), std::string::npos);
    EXPECT_TRUE(results[3].Sent) << results[3].Error;
    const auto got = sink.WaitForMessages(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].RcptTo, (std::vector<std::string>{"r0@y.org"}));
    EXPECT_EQ(got[1].RcptTo, (std::vector<std::string>{"r3@y.org"}));
    EXPECT_EQ(got[1].Body(), ".dot line\r\n");
    EXPECT_EQ(session.Connections(), 1);
    EXPECT_EQ(sink.Sessions(), 1);
  }
}
