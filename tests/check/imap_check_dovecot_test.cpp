// IMAP accounts against a real Dovecot IMAP: the same mailbox checked over POP3 and
// over IMAP gives the same list, junk archive, challenges and deletions; junk moved
// to the server's Junk folder instead; a message another program flagged \Deleted is
// never expunged by ours (with and without UIDPLUS); a new UIDVALIDITY makes every id
// new and a deletion by an old id refused; the quick check reads only new messages;
// nothing the check reads is marked \Seen.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "Dovecot.h"
#include "ImapAccount.h"
#include "Pop3Account.h"
#include "RecordingUI.h"
#include "SmtpSink.h"
#include "TestPaths.h"
#include "check/AccountCheck.h"
#include "check/AccountTest.h"
#include "check/DeleteMessages.h"
#include "mail/ImapPlugin.h"
#include "state/PopMain.h"
#include "store/FilterPaths.h"

namespace fs = std::filesystem;

namespace {

std::string ImapReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// 12 messages: allowed, blocked and unknown senders in turn, of growing size (small
// ones read whole, larger ones with three body lines), one with a dot-started line.
std::vector<std::string> ImapMailboxTexts() {
  std::vector<std::string> texts;
  for (int i = 0; i < 12; ++i) {
    const int kind = i % 3;
    const std::string from = kind == 0   ? "Friend <friend@ok.example>"
                             : kind == 1 ? "seller@blocked.example"
                                         : "Stranger <s" + std::to_string(i) + "@unknown.example>";
    std::string text = "From: " + from + "\r\nTo: alice@example.org\r\nSubject: Message " +
                       std::to_string(i) + "\r\nDate: Tue, 15 Dec 2026 10:" + (i < 10 ? "0" : "") +
                       std::to_string(i) + ":00 +0000\r\nMessage-ID: <m" + std::to_string(i) +
                       "@test>\r\n\r\n";
    for (int line = 0; line < i * 30; ++line)
      text += "Body line " + std::to_string(line) + " of message " + std::to_string(i) + "\r\n";
    text += ".starts with a dot\r\n";
    texts.push_back(text);
  }
  return texts;
}

// A Dovecot serving POP3 and IMAP with the mailbox, a sink, and the program state with
// one account of the chosen protocol.
struct TImapSide {
  testsupport::TempDir Dir;
  testsupport::SmtpSink Sink;
  std::unique_ptr<testsupport::Dovecot> Server;
  TRecordingUI UI;
  TPopMain Main{UI};

  explicit TImapSide(bool imap, const std::string& capability = std::string()) {
    testsupport::Dovecot::TOptions options;
    options.User = "alice@example.org";
    options.Imap = true;
    options.ImapCapability = capability;
    Server = std::make_unique<testsupport::Dovecot>(options);
    const auto texts = ImapMailboxTexts();
    for (size_t i = 0; i < texts.size(); ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "1765000000.M%04zuP1.imap", i);
      Server->AddMessage(texts[i], name);
    }
    Main.Paths.DataFolder = Dir.Path() + "data/";
    Main.Paths.ProgramFolder = Dir.Path() + "prog/";
    fs::create_directories(Main.Paths.DataFolder);
    fs::create_directories(Main.Paths.ProgramFolder);
    Main.Paths.RulesLogFileName = Main.Paths.DataFolder + "Rules.log";
    Main.Settings.TimeOut = 20;
    Main.Settings.GetBody = true;
    Main.Settings.GetBodySize = 2;
    Main.Settings.GetBodyLines = 3;
    Main.Lists.Allow.Add("friend@ok.example");
    Main.Lists.Block.Add("*@blocked.example");
    TAccountItem& a = imap ? testsupport::AddImapAccount(Main, "Dovecot", Server->ImapPort(), Server->User(),
                                                         Server->Password())
                           : testsupport::AddPop3Account(Main, "Dovecot", Server->PlainPort(), Server->User(),
                                                         Server->Password());
    a.SMTPServer = "127.0.0.1";
    a.SMTPPort = Sink.Port();
  }

  TPluginIMAP& Imap() { return dynamic_cast<TPluginIMAP&>(*Main.Mail.ProtocolList.at(1).Plugin); }

  // What the user sees after a check, without the message numbers and server ids that
  // differ between the protocols.
  std::string Outcome(int result) {
    std::ostringstream o;
    const TAccountItem& a = Main.Account(1);
    o << "result " << result << " error " << a.Error << "\n";
    for (int i = 0; i < a.Mail->Count(); ++i) {
      const TMailItem& m = a.Mail->Items(i);
      o << m.From << "|" << m.FromAddress << "|" << m.To << "|" << m.Subject << "|" << m.Date << "|" << m.Size
        << "|" << m.MsgKey << "|" << m.Viewed << m.New << m.Allowed << m.Spam << "\n";
    }
    for (const TJunkEntry& j : a.JunkList)
      o << "junk " << j.Sender << "|" << j.Subject << "|" << j.FileName << "|" << j.SizeKB << "\n"
        << ImapReadAll(JunkFolder(Main.Paths) + j.FileName) << "\n";
    for (const auto& m : Sink.Messages())
      o << "challenge " << m.RcptTo.at(0) << "|" << m.Header("Subject") << "\n";
    o << "left " << Server->MessageUids().size() << "\n";
    return o.str();
  }

  // The inbox's message files that carry the flag letter (Maildir info ":2,<flags>").
  int FilesFlagged(char flag) {
    int n = 0;
    for (const std::string& f : Server->FolderFiles("")) {
      const size_t info = f.find(":2,");
      if (info != std::string::npos && f.find(flag, info + 3) != std::string::npos) ++n;
    }
    return n;
  }
};

}  // namespace

TEST(ImapCheck, PopAndImapChecksOfOneMailboxAgreeAndNothingIsMarkedSeen) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  TImapSide pop(false), imap(true);
  for (bool quick : {false, true}) {
    for (TImapSide* side : {&pop, &imap}) side->Main.Settings.QuickCheck = quick;
    const int a = CheckAccount(pop.Main, 1, true);
    const int b = CheckAccount(imap.Main, 1, true);
    pop.Sink.WaitForMessages(4);
    imap.Sink.WaitForMessages(4);
    EXPECT_EQ(b, 4) << imap.Main.Account(1).Status << "\n" << imap.Server->LogText();
    EXPECT_EQ(pop.Outcome(a), imap.Outcome(b)) << (quick ? "quick check" : "full check");
  }
  // Four allowed messages stay, unread; the unknown senders were challenged once and
  // their messages archived; blocked and unknown ones left the server.
  EXPECT_EQ(imap.Server->MessageUids().size(), 4u);
  EXPECT_EQ(imap.Sink.Messages().size(), 4u);
  EXPECT_EQ(imap.FilesFlagged('S'), 0);
  EXPECT_EQ(imap.Main.Account(1).Status.rfind("Quick Checked:", 0), 0u) << imap.Main.Account(1).Status;
  // The ids are the folder's UIDVALIDITY and the message's UID.
  const std::string prefix = std::to_string(imap.Imap().UidValidity()) + ".";
  for (int i = 0; i < imap.Main.Account(1).Mail->Count(); ++i)
    EXPECT_EQ(imap.Main.Account(1).Mail->Items(i).UID.rfind(prefix, 0), 0u);
}

TEST(ImapCheck, JunkMovedToTheServersJunkOrTrashFolderKeepsItsArchiveCopy) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  struct TCase {
    const char* Action;
    const char* Folder;
    const char* Capability;  // empty: Dovecot's own (with MOVE)
  };
  const TCase cases[] = {
      {"junk", "Junk", ""},
      {"trash", "Trash", ""},
      // Without MOVE: COPY, then flagged and expunged by UID.
      {"junk", "Junk", "IMAP4rev1 LITERAL+ SASL-IR SPECIAL-USE UIDPLUS"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Action) + " " + c.Capability);
    TImapSide side(true, c.Capability);
    side.Main.Account(1).JunkAction = c.Action;
    EXPECT_EQ(CheckAccount(side.Main, 1, true), 4) << side.Main.Account(1).Status;
    EXPECT_EQ(side.Server->FolderFiles("").size(), 4u);
    EXPECT_EQ(side.Server->FolderFiles(c.Folder).size(), 8u);
    const TAccountItem& a = side.Main.Account(1);
    EXPECT_EQ(std::distance(a.JunkList.begin(), a.JunkList.end()), 4);
    for (const TJunkEntry& j : a.JunkList) EXPECT_TRUE(fs::exists(JunkFolder(side.Main.Paths) + j.FileName));
  }
}

// Another program flagged an allowed message \Deleted (and did not expunge): our
// deletion of the junk must leave it. Without UIDPLUS ours stay flagged and the check
// says why.
TEST(ImapCheck, AMessageAnotherProgramFlaggedIsNeverExpungedByOurDeletion) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  for (bool uidplus : {true, false}) {
    SCOPED_TRACE(uidplus ? "UIDPLUS" : "no UIDPLUS");
    TImapSide side(true, uidplus ? "" : "IMAP4rev1 LITERAL+ SASL-IR SPECIAL-USE MOVE");
    // Message 1 (uid 1) is from the allowed friend.
    ASSERT_TRUE(testsupport::OtherImapClient(*side.Server, "m.uid('STORE', '1', '+FLAGS', '(\\\\Deleted)')"));
    const int result = CheckAccount(side.Main, 1, true);
    EXPECT_EQ(side.FilesFlagged('T'), uidplus ? 1 : 9);  // Maildir's letter for \Deleted
    EXPECT_EQ(side.Server->FolderFiles("").size(), uidplus ? 4u : 12u);
    const TAccountItem& a = side.Main.Account(1);
    if (uidplus) {
      EXPECT_EQ(result, 4) << a.Status;
    } else {
      EXPECT_TRUE(a.Error);
      EXPECT_NE(a.Status.find("UIDPLUS"), std::string::npos) << a.Status;
    }
    // Once the other program expunges, the flagged junk goes with it; the next check
    // finds the four allowed messages minus the one it flagged.
    ASSERT_TRUE(testsupport::OtherImapClient(*side.Server, "m.expunge()"));
    side.Main.Settings.QuickCheck = true;
    EXPECT_EQ(CheckAccount(side.Main, 1, true), 3) << side.Main.Account(1).Status;
  }
}

TEST(ImapCheck, ANewUidValidityMakesEveryIdNewAndRefusesDeletionByAnOldId) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  TImapSide side(true);
  side.Main.Lists.Allow.Add("*");  // keep everything
  side.Main.Settings.QuickCheck = true;
  side.Main.Settings.SafeDelete = true;
  ASSERT_EQ(CheckAccount(side.Main, 1, true), 12) << side.Main.Account(1).Status;
  std::vector<std::string> before;
  for (int i = 0; i < 12; ++i) before.push_back(side.Main.Account(1).Mail->Items(i).UID);
  const std::string oldFirst = side.Main.Account(1).Mail->FindByNumber(1)->UID;

  side.Server->ChangeUidValidity();
  std::vector<std::string> read;
  side.Imap().OnTranscript = [&read](const std::string& line) {
    if (line.find("BODY.PEEK[") != std::string::npos) read.push_back(line);
  };
  ASSERT_EQ(CheckAccount(side.Main, 1, true), 12) << side.Main.Account(1).Status;
  side.Imap().OnTranscript = nullptr;
  EXPECT_FALSE(read.empty());  // every message is new again: its header is read
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(std::find(before.begin(), before.end(), side.Main.Account(1).Mail->Items(i).UID), before.end());
  // A deletion that still names the old id is refused by SafeDelete.
  EXPECT_FALSE(DeleteOneMessage(side.Main, 1, 1, oldFirst));
  EXPECT_EQ(side.Server->FolderFiles("").size(), 12u);
}

TEST(ImapCheck, TheQuickCheckReadsOnlyNewMessagesAndTheTestReportsTheFolder) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  TImapSide side(true);
  side.Main.Lists.Allow.Add("*");
  side.Main.Settings.QuickCheck = true;
  ASSERT_EQ(CheckAccount(side.Main, 1, true), 12) << side.Main.Account(1).Status;
  side.Server->AddMessage("From: late@ok.example\r\nSubject: Late\r\nMessage-ID: <late@test>\r\n\r\nhi\r\n");
  std::vector<std::string> commands;
  side.Imap().OnTranscript = [&commands](const std::string& line) {
    if (line.rfind("C: ", 0) == 0) commands.push_back(line);
  };
  ASSERT_EQ(CheckAccount(side.Main, 1, true), 13) << side.Main.Account(1).Status;
  side.Imap().OnTranscript = nullptr;
  int fetches = 0;
  for (const std::string& c : commands)
    if (c.find("BODY.PEEK[") != std::string::npos) {
      ++fetches;
      EXPECT_NE(c.find(" 13 "), std::string::npos) << c;  // the new message's UID alone
    }
  EXPECT_EQ(fetches, 1);
  EXPECT_EQ(side.Main.Account(1).Mail->FindByNumber(13)->Subject, "Late");
  for (const std::string& c : commands) EXPECT_EQ(c.find("EXPUNGE"), std::string::npos) << c;

  const TAccountTestResult test = TestAccount(side.Main, side.Main.Account(1));
  EXPECT_TRUE(test.LoggedIn) << test.Report;
  EXPECT_NE(test.Report.find("Message Count: 13"), std::string::npos) << test.Report;
  EXPECT_NE(test.Report.find("INBOX"), std::string::npos) << test.Report;
}

// TLS on connect (993's way) and STARTTLS, verified against the test CA; a TLS login
// is remembered, so a server that stops offering STARTTLS never sees the password.
TEST(ImapCheck, TlsOnConnectAndStartTlsAreVerified) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  TImapSide side(true);
  ::setenv("SSL_CERT_FILE", side.Server->CAFile().c_str(), 1);
  for (bool implicit : {true, false}) {
    TPluginIMAP imap;
    imap.Security = implicit ? TPop3Security::Implicit : TPop3Security::Auto;
    imap.Connect("127.0.0.1", implicit ? side.Server->ImapTlsPort() : side.Server->ImapPort(), "IMAP",
                 side.Server->User(), side.Server->Password(), 20000);
    EXPECT_TRUE(imap.Secured());
    EXPECT_EQ(imap.CheckMessages(), 12);
    std::vector<TImapFolder> folders = imap.ListFolders();
    EXPECT_TRUE(std::any_of(folders.begin(), folders.end(), [](const TImapFolder& f) {
      return f.Name == "Junk" && f.SpecialUse == "\\Junk";
    }));
    imap.Disconnect();
  }
  // Through the check: the first TLS login under "auto" is remembered for the server.
  side.Main.Account(1).TLS = "auto";
  side.Main.Lists.Allow.Add("*");
  EXPECT_EQ(CheckAccount(side.Main, 1, true), 12) << side.Main.Account(1).Status;
  EXPECT_EQ(side.Main.Account(1).TLSOfferedBy, "127.0.0.1");
  ::unsetenv("SSL_CERT_FILE");
}
