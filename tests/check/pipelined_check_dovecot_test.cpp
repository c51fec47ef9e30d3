// The fast path of the account check against real Dovecots: the same mailbox
// checked through the per-message operations alone and through the POP3 batch
// (listings once, pipelined retrieval, archive copies in the stream, pipelined
// deletion) gives the same list, flags, junk entries and files, challenges and
// deletions; and a Stop in the middle of the stream leaves the mailbox untouched.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "Dovecot.h"
#include "Pop3Account.h"
#include "RecordingUI.h"
#include "SmtpSink.h"
#include "TestPaths.h"
#include "check/AccountCheck.h"
#include "check/AccountStatus.h"
#include "mail/PluginPOP3.h"
#include "state/PopMain.h"
#include "store/FilterPaths.h"

namespace fs = std::filesystem;

namespace {

// The built-in POP3 without its batch: every message through the per-message calls.
class TSequentialPOP3 : public TPluginPOP3 {
 public:
  using TPluginPOP3::TPluginPOP3;
  TMessageBatch* Batch() override { return nullptr; }
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// 30 messages: allowed, blocked and unknown senders in turn, of growing size (so
// that whole messages and body lines are both read), one with an attachment.
std::vector<std::string> MailboxTexts() {
  std::vector<std::string> texts;
  for (int i = 0; i < 30; ++i) {
    const char* from = i % 3 == 0   ? "Friend <friend@ok.example>"
                       : i % 3 == 1 ? "seller@blocked.example"
                                    : "Stranger <s";
    std::string sender = i % 3 == 2 ? std::string(from) + std::to_string(i) + "@unknown.example>" : from;
    std::string text = "From: " + sender + "\r\nTo: alice@example.org\r\nSubject: Message " +
                       std::to_string(i) + "\r\nDate: Tue, 15 Dec 2026 10:" + (i < 10 ? "0" : "") +
                       std::to_string(i) + ":00 +0000\r\nMessage-ID: <m" + std::to_string(i) + "@test>\r\n";
    if (i == 4) text += "X-Priority: 1\r\n";
    if (i == 7) text += "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n";
    text += "\r\n";
    for (int line = 0; line < i * 12; ++line)
      text += "Body line " + std::to_string(line) + " of message " + std::to_string(i) + "\r\n";
    text += ".starts with a dot\r\n";
    texts.push_back(text);
  }
  return texts;
}

// One side of the comparison: a Dovecot with the mailbox, a sink, the program state.
struct TSide {
  testsupport::TempDir Dir;
  testsupport::SmtpSink Sink;
  std::unique_ptr<testsupport::Dovecot> Server;
  TRecordingUI UI;
  TPopMain Main{UI};
  std::unique_ptr<TSequentialPOP3> Sequential;

  explicit TSide(bool pipelined) {
    testsupport::Dovecot::TOptions options;
    options.User = "alice@example.org";
    Server = std::make_unique<testsupport::Dovecot>(options);
    // The same file names on both servers give the same unique ids and order.
    const auto texts = MailboxTexts();
    for (size_t i = 0; i < texts.size(); ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "1765000000.M%04zuP1.equivalence", i);
      Server->AddMessage(texts[i], name);
    }
    Main.Paths.DataFolder = Dir.Path() + "data/";
    Main.Paths.ProgramFolder = Dir.Path() + "prog/";
    fs::create_directories(Main.Paths.DataFolder);
    fs::create_directories(Main.Paths.ProgramFolder);
    Main.Paths.RulesLogFileName = Main.Paths.DataFolder + "Rules.log";
    Main.Settings.TimeOut = 20;
    Main.Settings.GetBody = true;
    Main.Settings.GetBodySize = 2;   // KB: the small messages whole
    Main.Settings.GetBodyLines = 3;  // the others with three body lines
    Main.Lists.Allow.Add("friend@ok.example");
    Main.Lists.Block.Add("*@blocked.example");
    TAccountItem& a =
        testsupport::AddPop3Account(Main, "Dovecot", Server->PlainPort(), Server->User(), Server->Password());
    a.SMTPServer = "127.0.0.1";
    a.SMTPPort = Sink.Port();
    if (!pipelined) {
      Sequential = std::make_unique<TSequentialPOP3>(&UI);
      a.ProtocolObj = Sequential.get();
    }
  }

  // Everything a check leaves that the user can see, as one text.
  std::string Outcome(int result) {
    std::ostringstream o;
    const TAccountItem& a = Main.Account(1);
    o << "result " << result << " error " << a.Error << "\n";
    for (int i = 0; i < a.Mail->Count(); ++i) {
      const TMailItem& m = a.Mail->Items(i);
      o << m.MsgNum << "|" << m.From << "|" << m.FromAddress << "|" << m.ReplyTo << "|" << m.To << "|"
        << m.Subject << "|" << m.Date << "|" << m.Size << "|" << int(m.Priority) << "|" << m.Attachment << "|"
        << m.MsgKey << "|" << m.UID << "|" << m.Viewed << m.New << m.Allowed << m.Protected << m.Important
        << m.Spam << m.Ignored << "\n";
    }
    for (const TJunkEntry& j : a.JunkList)
      o << "junk " << j.Sender << "|" << j.Subject << "|" << j.Recipients << "|" << j.FileName << "|"
        << j.Date << "|" << j.SizeKB << "\n"
        << ReadAll(JunkFolder(Main.Paths) + j.FileName) << "\n";
    for (const auto& m : Sink.Messages())
      o << "challenge " << m.RcptTo.at(0) << "|" << m.Header("Subject") << "\n";
    for (const auto& uid : Server->MessageUids()) o << "left " << uid << "\n";
    o << "rule log\n" << ReadAll(Main.Paths.RulesLogFileName);
    return o.str();
  }
};

}  // namespace

TEST(PipelinedCheck, SequentialAndPipelinedChecksOfOneMailboxAgree) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  TSide sequential(false), pipelined(true);
  for (bool quick : {false, true}) {
    for (TSide* side : {&sequential, &pipelined}) side->Main.Settings.QuickCheck = quick;
    const int a = CheckAccount(sequential.Main, 1, true);
    const int b = CheckAccount(pipelined.Main, 1, true);
    sequential.Sink.WaitForMessages(10);
    pipelined.Sink.WaitForMessages(10);
    EXPECT_EQ(a, 10) << sequential.Main.Account(1).Status;
    EXPECT_EQ(sequential.Outcome(a), pipelined.Outcome(b)) << (quick ? "quick check" : "full check");
  }
  // Ten allowed messages stay; the blocked and unknown ones were deleted, the unknown
  // senders challenged once and their messages archived.
  EXPECT_EQ(pipelined.Server->MessageUids().size(), 10u);
  EXPECT_EQ(pipelined.Sink.Messages().size(), 10u);
  EXPECT_EQ(
      std::distance(pipelined.Main.Account(1).JunkList.begin(), pipelined.Main.Account(1).JunkList.end()),
      10);
}

// Stop while the stream runs: the check ends as "User Aborted.", and the messages
// the filter had already queued for deletion stay on the server.
TEST(PipelinedCheck, StopDuringTheStreamLeavesTheMailboxUntouched) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  TSide side(true);
  const auto before = side.Server->MessageUids();
  side.UI.OnIdle = [&] {
    if (side.Main.Run.Busy.Checking() && side.Main.Account(1).Mail->Count() == 5) StopChecking(side.Main);
  };
  side.Main.Settings.QuickCheck = false;
  EXPECT_EQ(CheckAccount(side.Main, 1, true), -1);
  EXPECT_EQ(side.Main.Account(1).Status.rfind("User Aborted. -- ", 0), 0u) << side.Main.Account(1).Status;
  EXPECT_LT(side.Main.Account(1).Mail->Count(), 30);  // the stream ended early
  EXPECT_FALSE(side.Main.Mail.ProtocolList[0].Plugin->Connected());
  EXPECT_EQ(side.Server->MessageUids(), before);
  side.UI.OnIdle = nullptr;
  EXPECT_EQ(CheckAccount(side.Main, 1, true), 10);  // the next check starts afresh
}
