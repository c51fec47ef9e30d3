// The account check against servers and disks that misbehave: refused or broken
// retrievals, a server that keeps deleted mail, a junk list that cannot be saved, a
// stripped STLS, a time-out set to nothing, a server text meant for the terminal; and
// the release of junk copies when no mail can be sent. Nothing may be lost, loop or hang.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>

#include "CheckFixture.h"
#include "DovecotAccount.h"
#include "FakePop3Server.h"
#include "base/IniFile.h"
#include "check/AccountCheck.h"
#include "check/ConnectAccount.h"
#include "commands/AllowBlockCommands.h"
#include "filter/JunkArchive.h"
#include "model/ItemKey.h"
#include "platform/Folders.h"
#include "store/AccountStore.h"
#include "store/FilterPaths.h"
#include "store/Lists.h"

namespace fs = std::filesystem;
using testsupport::FakePop3Server;
using testsupport::ReadFile;

namespace {

size_t JunkCount(const TAccountItem& a) { return std::distance(a.JunkList.begin(), a.JunkList.end()); }

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (fs::exists(folder))
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

size_t CountOf(const std::vector<std::string>& commands, const std::string& command) {
  return std::count(commands.begin(), commands.end(), command);
}

// A mailbox whose server refuses RETR for some messages (its TOP still works).
class TRefusingRetr : public TMemoryProtocol {
 public:
  std::vector<int> Refused;
  bool RetrieveRaw(int32_t n, char*& text) override {
    if (std::find(Refused.begin(), Refused.end(), n) == Refused.end())
      return TMemoryProtocol::RetrieveRaw(n, text);
    Commands.push_back("RETR " + std::to_string(n));
    text = strdup("");
    return false;
  }
};

// Remembers the time-out the check connects with.
class TTimeoutProbe : public TMemoryProtocol {
 public:
  int32_t Timeout = -1;
  void Connect(const std::string& s, int32_t p, const std::string& pr, const std::string& l,
               const std::string& pw, int32_t timeoutMs) override {
    Timeout = timeoutMs;
    TMemoryProtocol::Connect(s, p, pr, l, pw, timeoutMs);
  }
};

class HostileCheck : public CheckFixture {
 protected:
  void SetUp() override {
    CheckFixture::SetUp();
    Main.Settings.QuickCheck = false;
    Main.Settings.SafeDelete = false;  // every sender is unknown: every message is archived
  }
  TAccountItem& Acc() { return Main.Account(1); }
};

}  // namespace

// A message whose archive copy cannot be had stays on the server without a junk entry,
// the status says why, and the messages after it are archived and deleted as usual.
TEST_F(HostileCheck, AMessageIsDeletedOnlyAfterItsArchiveCopyIsWritten) {
  AddAccount(0);
  TRefusingRetr box;
  for (int i = 1; i <= 3; ++i) box.Messages.push_back({"uid-" + std::to_string(i), SampleMessage(i)});
  box.Refused = {1};
  Acc().ProtocolObj = &box;

  EXPECT_EQ(CheckAccount(Main, 1, true), 3) << Acc().Status;  // nothing was taken off the server
  EXPECT_EQ(CountOf(box.Commands, "DELE 1"), 0u);
  EXPECT_EQ(CountOf(box.Commands, "DELE 2"), 1u);
  EXPECT_EQ(CountOf(box.Commands, "DELE 3"), 1u);
  ASSERT_EQ(JunkCount(Acc()), 2u);
  for (const TJunkEntry& e : Acc().JunkList) {
    EXPECT_NE(e.Sender, "s1@example.org");
    const std::string text = ReadFile(JunkFolder(Main.Paths) + e.FileName);
    EXPECT_NE(text.find("Body of message"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 3), ".\r\n");
  }
  EXPECT_EQ(FilesIn(JunkFolder(Main.Paths)).size(), 2u);  // no file for the refused one
  EXPECT_TRUE(Acc().Error);
  EXPECT_NE(Acc().Status.find("Message 1 could not be archived (the server refused to send it); it stays on "
                              "the server."),
            std::string::npos)
      << Acc().Status;
}

// A server that answers DELE with +OK and keeps the message: one deletion and one
// quiet re-check per check, the message reported, never archived or deleted again.
TEST_F(HostileCheck, AServerThatKeepsDeletedMailIsReportedNotLoopedOn) {
  TMemoryProtocol& box = AddAccount(1);  // its DELE changes nothing
  EXPECT_EQ(CheckAccount(Main, 1, true), 1) << Acc().Status;
  EXPECT_EQ(CountOf(box.Commands, "DELE 1"), 1u);
  EXPECT_EQ(CountOf(box.Commands, "CONNECT"), 3u);  // check, deletion, re-check
  EXPECT_EQ(CountOf(box.Commands, "RETR 1"), 1u);
  EXPECT_EQ(JunkCount(Acc()), 1u);
  EXPECT_EQ(FilesIn(JunkFolder(Main.Paths)).size(), 1u);
  EXPECT_TRUE(Acc().Error);
  EXPECT_NE(Acc().Status.find("1 message(s) queued for deletion are still on the server."), std::string::npos)
      << Acc().Status;
  EXPECT_EQ(UI.With("ShowMessageDlg Error:").size(), 1u);

  // The next check tries once more, as it should, and stops again.
  box.Commands.clear();
  CheckAccount(Main, 1, true);
  EXPECT_EQ(CountOf(box.Commands, "DELE 1"), 1u);
  EXPECT_EQ(CountOf(box.Commands, "CONNECT"), 3u);
}

// A mailbox whose deletions take effect at QUIT, as on a POP3 server.
class TDeletingBox : public TMemoryProtocol {
 public:
  std::vector<int32_t> Marked;
  bool Delete(int32_t n) override {
    Marked.push_back(n);
    return TMemoryProtocol::Delete(n);
  }
  void Disconnect() override {
    std::sort(Marked.rbegin(), Marked.rend());
    for (int32_t n : Marked) Messages.erase(Messages.begin() + (n - 1));
    Marked.clear();
    TMemoryProtocol::Disconnect();
  }
};

// The re-check after the deletion knows every remaining message from the check itself:
// with their ids (SafeDelete) it reads only the listing, even with quick checks off.
TEST_F(HostileCheck, TheReCheckAfterADeletionReadsOnlyTheListing) {
  Main.Settings.SafeDelete = true;
  AddAccount(0);
  TDeletingBox box;
  for (int i = 1; i <= 3; ++i) box.Messages.push_back({"uid-" + std::to_string(i), SampleMessage(i)});
  Acc().ProtocolObj = &box;
  Main.Lists.Allow.Clear();
  Main.Lists.Allow.Add("s2@example.org");
  Main.Lists.Allow.Add("s3@example.org");

  EXPECT_EQ(CheckAccount(Main, 1, true), 2) << Acc().Status;
  EXPECT_EQ(CountOf(box.Commands, "DELE 1"), 1u);
  const auto recheck = std::find(box.Commands.rbegin(), box.Commands.rend(), "CONNECT").base();
  EXPECT_EQ(std::vector<std::string>(recheck, box.Commands.end()),
            (std::vector<std::string>{"UIDL", "QUIT"}));
  EXPECT_EQ(CountOf(box.Commands, "CONNECT"), 3u);  // check, deletion, re-check
  ASSERT_EQ(Acc().Mail->Count(), 2);
  EXPECT_EQ(Acc().Mail->Items(0).MsgNum, 1);  // renumbered from the listing
  EXPECT_EQ(Acc().Mail->Items(0).Subject, "Message 2");
  EXPECT_FALSE(Acc().Error) << Acc().Status;
}

// A junk list that cannot be saved (the disk is full, the folder is in the way) is an
// error of the check, and the archived messages stay on the server.
TEST_F(HostileCheck, AJunkListThatCannotBeSavedKeepsTheMessagesOnTheServer) {
  TMemoryProtocol& box = AddAccount(2);
  testsupport::WriteFile(Main.Paths.ProgramFolder + "Accounts", "a file where the folder belongs");
  EXPECT_EQ(CheckAccount(Main, 1, true), -1);
  EXPECT_EQ(CountOf(box.Commands, "DELE 1") + CountOf(box.Commands, "DELE 2"), 0u);
  EXPECT_EQ(CountOf(box.Commands, "CONNECT"), 1u);
  EXPECT_TRUE(Acc().Error);
  EXPECT_NE(Acc().Status.find("The junk list could not be saved:"), std::string::npos) << Acc().Status;
  EXPECT_EQ(UI.With("ShowMessageDlg Error:").size(), 1u);
}

// A time-out of zero or less does not turn the time-out off.
TEST_F(HostileCheck, ATimeOutOfNothingMeansTheDefault) {
  AddAccount(0);
  TTimeoutProbe probe;
  Acc().ProtocolObj = &probe;
  for (int seconds : {0, -5, 7}) {
    Main.Settings.TimeOut = seconds;
    ConnectAccount(Main, 1);
    probe.Disconnect();
    EXPECT_EQ(probe.Timeout, seconds > 0 ? seconds * 1000 : TSettings{}.TimeOut * 1000) << seconds;
  }
}

// "&Allow" on a junk row whose copy cannot be mailed back keeps the row and its file.
TEST_F(HostileCheck, AJunkCopyThatCannotBeReleasedKeepsItsRowAndFile) {
  AddAccount(0);
  Acc().SMTPServer = "127.0.0.1";
  Acc().SMTPPort = 1;  // nothing listens there
  Acc().Login = "me@example.test";
  TJunkEntry entry;
  entry.Sender = "bob@example.org";
  entry.Subject = "Hello";
  entry.FileName = "Hello - bob@example.org.txt";
  WriteJunkFile(Main, entry, {"From: bob@example.org", "Subject: Hello", "", "Hi", "."});
  Acc().JunkList.push_front(entry);
  UI.YesNoAnswers = {true};
  UI.DialogAnswer = mrOk;

  EXPECT_TRUE(AllowCommand(Main, 1, JunkKeysOf(Acc().JunkList)));
  EXPECT_EQ(JunkCount(Acc()), 1u);
  EXPECT_TRUE(fs::exists(JunkFolder(Main.Paths) + entry.FileName));
  EXPECT_TRUE(InList(Main.Lists.Allow, "bob@example.org"));
  ASSERT_EQ(UI.With("ShowMessageDlg Allow List").size(), 1u);
  EXPECT_NE(UI.With("ShowMessageDlg Allow List")[0].find("could not be sent"), std::string::npos);
}

// Large lines in real mail on a real server: an HTML newsletter with one 22 KB body
// line and a message with a 1 MB header line, both from unknown senders, are archived
// whole and deleted, and neither stops the check.
TEST_F(DovecotAccount, MessagesWithVeryLongLinesAreArchivedWholeAndDeleted) {
  const std::string html(22 * 1024, 'x');
  const std::string header(1024 * 1024, 'h');
  Server->AddMessage(
      "From: news@shop.example\r\nSubject: News\r\nMessage-ID: <n@shop>\r\n"
      "Content-Type: text/html\r\n\r\n<p>" +
      html + "</p>\r\n");
  Server->AddMessage("From: big@example.org\r\nSubject: Big\r\nMessage-ID: <b@x>\r\nX-Long: " + header +
                     "\r\n\r\nbody\r\n");
  Main.Lists.Allow.Clear();
  EXPECT_EQ(CheckAccount(Main, 1, true), 0) << Acc().Status;
  EXPECT_FALSE(Acc().Error) << Acc().Status;
  EXPECT_TRUE(Server->MessageUids().empty());
  ASSERT_EQ(std::distance(Acc().JunkList.begin(), Acc().JunkList.end()), 2);
  for (const TJunkEntry& e : Acc().JunkList) {
    const std::string text = ReadFile(JunkFolder(Main.Paths) + e.FileName);
    EXPECT_NE(text.find(e.Sender == "news@shop.example" ? "<p>" + html + "</p>\r\n.\r\n" : header + "\r\n"),
              std::string::npos)
        << e.Sender;
  }
}

// The first TLS login under "auto" is remembered with the account; a server by that
// name that no longer offers STLS (someone stripped it) never gets the password.
TEST_F(DovecotAccount, AutoRemembersTlsAndRefusesAStrippedStls) {
  struct TTrust {
    explicit TTrust(const std::string& file) { setenv("SSL_CERT_FILE", file.c_str(), 1); }
    ~TTrust() { unsetenv("SSL_CERT_FILE"); }
  } trust(Server->CAFile());
  Acc().TLS = "auto";
  EXPECT_GE(CheckAccount(Main, 1, true), 0) << Acc().Status;
  EXPECT_EQ(Acc().TLSOfferedBy, "127.0.0.1");
  TIniFile ini(Main.Paths.IniFileName);
  EXPECT_EQ(ini.ReadString("Account1", "TLSOfferedBy", ""), "127.0.0.1");
  // Dovecot takes pipelined commands: the next login skips CAPA and starts with STLS.
  EXPECT_EQ(ini.ReadString("Account1", "PipeliningBy", ""), "127.0.0.1");
  EXPECT_GE(CheckAccount(Main, 1, true), 0) << Acc().Status;
  EXPECT_FALSE(Acc().Error) << Acc().Status;
  EXPECT_EQ(Acc().PipeliningBy, "127.0.0.1");

  // Stripped from a login that asks STLS at once, then (the pipelining forgotten after
  // that failure) from the CAPA answer.
  FakePop3Server stripped(
      {"S: +OK\nC: STLS\nS: -ERR unknown command\n", "S: +OK\nC: CAPA\nS: +OK\nS: UIDL\nS: .\n"});
  Acc().Port = stripped.Port();
  for (int i = 0; i < 2; ++i) EXPECT_EQ(CheckAccount(Main, 1, true), -1);
  ASSERT_EQ(UI.With("ShowConnectionError").size(), 2u);
  for (const std::string& error : UI.With("ShowConnectionError"))
    EXPECT_NE(error.find("no longer offers TLS"), std::string::npos) << error;
  ASSERT_TRUE(stripped.WaitDone(3000));
  EXPECT_EQ(stripped.Failures(), "");
  for (const std::string& line : stripped.Received()) EXPECT_EQ(line.rfind("USER", 0), std::string::npos);
}

// The headless program prints a server's error text with its control characters escaped.
TEST(HeadlessProgram, AServerTextCannotDriveTheTerminal) {
  FakePop3Server server({"S: -ERR \x1b]0;owned\x07\x1b[2J\x1b[1;1Hall fine"});
  testsupport::TempDir dir;
  {
    TAccountItem a;
    a.Name = "Evil";
    a.Server = "127.0.0.1";
    a.Port = server.Port();
    a.Protocol = "POP3";
    a.Login = "alice";
    a.Password = "x";
    a.TLS = "off";
    a.Enabled = true;
    TIniFile ini(dir.File(IniFileBaseName));
    WriteAccountSection(ini, 1, a);
    ini.WriteInteger("Options", "NumAccounts", 1);
    ini.WriteInteger("Options", "TimeOut", 10);
    ASSERT_TRUE(ini.UpdateFile(true));
  }
  const std::string errFile = dir.File("stderr");
  const pid_t pid = fork();
  if (pid == 0) {
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(err, 2);
    ::dup2(null, 1);
    const std::string cli = testsupport::BinaryDir() + "/bin/tarnwell-cli";
    ::execl(cli.c_str(), cli.c_str(), "check", dir.Path().c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string err = ReadFile(errFile);
  EXPECT_NE(err.find("\\x1b]0;owned\\x07\\x1b[2J\\x1b[1;1Hall fine"), std::string::npos) << err;
  EXPECT_EQ(err.find('\x1b'), std::string::npos);
  EXPECT_EQ(err.find('\x07'), std::string::npos);
}
