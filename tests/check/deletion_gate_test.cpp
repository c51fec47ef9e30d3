// The promise of the check: a message leaves the server only when its sender was
// blocked, or a complete, byte-identical copy of it is in the junk folder under a
// name exactly one saved junk entry holds. Proved as a property over generated
// mailboxes (same subjects and senders on one day, missing Message-IDs, duplicates,
// no sender, "From: <>", CJK and over-long subjects, 8-bit bodies, empty and large
// messages), against an in-memory mailbox and a real Dovecot, sequential and
// pipelined, with faults injected: a full disk, a dropped connection, a kill.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "CheckFixture.h"
#include "Dovecot.h"
#include "LoopbackSocket.h"
#include "Pop3Account.h"
#include "base/FileLayer.h"
#include "check/AccountCheck.h"
#include "filter/JunkArchive.h"
#include "mail/PluginPOP3.h"
#include "state/CheckRun.h"
#include "store/AccountStore.h"
#include "store/FilterPaths.h"

namespace fs = std::filesystem;

namespace {

enum class TSender { Allowed, Blocked, Unknown, None };

struct TMailbox {
  std::vector<std::string> Texts;
  std::map<std::string, TSender> Kinds;  // by text
};

// A mailbox of count messages drawn from few subjects, senders and one day, so names
// and keys collide; bigBytes > 0 adds one message of about that size.
TMailbox Generate(std::mt19937& rng, int count, size_t bigBytes) {
  static const char* const subjects[] = {"Offer", "Hello", "Re: Offer", "DELRULE deal", ""};
  std::string cjk;
  for (int i = 0; i < 72; ++i) cjk += "\xE4\xBB\xB6";  // 72 CJK characters: 216 bytes
  TMailbox box;
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int i = 0; i < count; ++i) {
    if (i > 0 && pick(8) == 0) {  // a duplicate of an earlier message
      box.Texts.push_back(box.Texts[pick(i)]);
      continue;
    }
    TSender kind = static_cast<TSender>(pick(4));
    std::string text;
    switch (kind) {
      case TSender::Allowed: text = "From: Friend <friend@ok.example>\r\n"; break;
      case TSender::Blocked: text = "From: seller@bad.example\r\n"; break;
      case TSender::Unknown:
        text = "From: Stranger <s" + std::to_string(pick(3)) + "@unknown.example>\r\n";
        break;
      case TSender::None: {
        const int how = pick(3);
        text = how == 0 ? "" : how == 1 ? "From: <>\r\n" : "From: not an address\r\n";
        break;
      }
    }
    const int s = pick(7);
    const std::string subject = s < 5 ? subjects[s] : s == 5 ? cjk : std::string(300, 'x');
    text += "To: alice@example.org\r\nSubject: " + subject + "\r\nDate: Tue, 15 Dec 2026 10:00:00 +0000\r\n";
    if (pick(2)) text += "Message-ID: <" + std::to_string(rng()) + "@gen.example>\r\n";
    text += "\r\n";
    const int body = pick(4);
    if (body == 1) text += "Caf\xE9 \xFC\xE4 8-bit\r\n.a line with a dot\r\n";
    if (body == 2) text += std::string(1500, 'b') + "\r\n";
    if (i == 0 && bigBytes > 0) {
      const std::string line(998, 'L');
      while (text.size() < bigBytes) text += line + "\r\n";
    }
    box.Kinds[text] = kind;
    box.Texts.push_back(text);
  }
  return box;
}

// The allow list, block list and the delete rule every generated check runs with;
// variant 1 keeps a blank line between entries, variant 2 allows everybody.
void UseLists(TPopMain& main, int variant) {
  main.Lists.Allow.Add("friend@ok.example");
  if (variant == 1) main.Lists.Allow.Add("");
  if (variant == 2) main.Lists.Allow.Add("*");
  main.Lists.Block.Add("*@bad.example");
  TRuleItem& rule = main.Rules.Add();
  rule.Name = "deals";
  rule.Enabled = true;
  rule.Area = RuleArea::Subject;
  rule.Compare = RuleCompare::Contains;
  rule.Text = "DELRULE";
  rule.Delete = true;
}

std::vector<TJunkEntry> SavedJunk(const TPopMain& main, const std::string& accountName) {
  std::vector<TJunkEntry> entries;
  const std::string data = testsupport::ReadFile(JunkFileName(main.Paths, accountName));
  for (size_t at = 0; at + TJunkEntry::RecordSize <= data.size(); at += TJunkEntry::RecordSize)
    entries.push_back(TJunkEntry::FromRecord(reinterpret_cast<const uint8_t*>(data.data() + at)));
  return entries;
}

// The property, checked after every check. before and after are the server's texts.
void ExpectNothingLost(const TPopMain& main, const std::string& accountName, const TMailbox& box,
                       std::vector<std::string> after, bool noDuplicates) {
  std::multiset<std::string> gone(box.Texts.begin(), box.Texts.end());
  for (const std::string& t : after) {
    auto it = gone.find(t);
    if (it != gone.end()) gone.erase(it);
  }
  const std::string folder = JunkFolder(main.Paths);
  std::map<std::string, std::string> files;  // name -> content
  if (fs::exists(folder))
    for (const auto& f : fs::directory_iterator(folder))
      files[f.path().filename().string()] = testsupport::ReadFile(f.path().string());
  const std::vector<TJunkEntry> saved = SavedJunk(main, accountName);
  std::map<std::string, int> named;
  std::multiset<std::string> copies;  // the message texts the saved entries hold
  for (const TJunkEntry& e : saved) {
    EXPECT_EQ(++named[e.FileName], 1) << "two entries name " << e.FileName;
    auto f = files.find(e.FileName);
    if (f == files.end()) {
      ADD_FAILURE() << "entry without its file: " << e.FileName;
      continue;
    }
    ASSERT_GE(f->second.size(), 3u);
    copies.insert(f->second.substr(0, f->second.size() - 3));  // without the "." line
  }
  for (const auto& [name, content] : files)
    EXPECT_EQ(named.count(name), 1u) << "file without an entry: " << name;
  for (const std::string& text : std::set<std::string>(gone.begin(), gone.end())) {
    if (box.Kinds.at(text) == TSender::Blocked) continue;
    EXPECT_GE(copies.count(text), gone.count(text)) << "deleted without its copy:\n" << text.substr(0, 300);
  }
  if (noDuplicates) {
    for (const std::string& text : std::set<std::string>(copies.begin(), copies.end()))
      EXPECT_LE(copies.count(text), static_cast<size_t>(std::count(box.Texts.begin(), box.Texts.end(), text)))
          << "archived twice:\n"
          << text.substr(0, 300);
  }
}

// A full disk: every write fails once limit bytes were written in all.
class TFullDisk : public TFileLayer {
 public:
  explicit TFullDisk(size_t limit) : FLeft(limit) {}
  bool WriteAll(int fd, const std::string& data, std::string& error) override {
    if (data.size() > FLeft) {
      error = "No space left on device";
      return false;
    }
    FLeft -= data.size();
    return TFileLayer::WriteAll(fd, data, error);
  }

 private:
  size_t FLeft;
};

struct TLayerScope {
  explicit TLayerScope(TFileLayer* layer) { TFileLayer::SetCurrent(layer); }
  ~TLayerScope() { TFileLayer::SetCurrent(nullptr); }
};

// A mailbox in memory with POP3's deletion: DELE marks, QUIT removes.
class TPop3MemoryBox : public TMemoryProtocol {
 public:
  bool Delete(int32_t n) override {
    TMemoryProtocol::Delete(n);
    FMarked.insert(n);
    return true;
  }
  void Disconnect() override {
    for (auto it = FMarked.rbegin(); it != FMarked.rend(); ++it) Messages.erase(Messages.begin() + (*it - 1));
    FMarked.clear();
    TMemoryProtocol::Disconnect();
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& m : Messages) t.push_back(m.Text);
    return t;
  }

 private:
  std::set<int32_t> FMarked;
};

class DeletionGate : public CheckFixture {};

}  // namespace

// Many generated mailboxes through the per-message path, with SafeDelete on and off,
// the three allow lists, and in every third check a disk that fills up part way.
TEST_F(DeletionGate, GeneratedMailboxesLoseNothing) {
  for (unsigned seed = 1; seed <= 120; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    testsupport::TempDir dir;
    TRecordingUI ui;
    ui.DialogAnswer = mrNo;
    TPopMain main{ui};
    main.Paths.DataFolder = main.Paths.ProgramFolder = dir.Path();
    main.Paths.RulesLogFileName = dir.File("Rules.log");
    main.Settings.QuickCheck = seed % 2 == 0;
    main.Settings.SafeDelete = seed % 3 != 0;
    UseLists(main, static_cast<int>(seed % 3));
    std::mt19937 rng(seed);
    const TMailbox box = Generate(rng, 10 + static_cast<int>(seed % 30), seed % 10 == 0 ? 300000 : 0);
    TPop3MemoryBox server;
    for (size_t i = 0; i < box.Texts.size(); ++i)
      server.Messages.push_back({"u" + std::to_string(i), box.Texts[i]});
    TAccountItem& a = main.Accounts.Add();
    a.Name = "Gen";
    a.Enabled = true;
    a.ProtocolObj = &server;
    TFullDisk full(rng() % 20000);
    {
      TLayerScope scope(seed % 3 == 1 ? &full : nullptr);
      CheckAccount(main, 1, true);
    }
    ExpectNothingLost(main, "Gen", box, server.Texts(), true);
    // A second check on a disk with room finishes the work and still loses nothing.
    CheckAccount(main, 1, true);
    ExpectNothingLost(main, "Gen", box, server.Texts(), true);
  }
}

// Same subject, sender and day: the names are reserved before any file exists, so
// each message gets its own ("Base.txt", "Base 0.txt", ...), pipelined or not.
TEST_F(DeletionGate, SameNameMessagesGetTheirOwnCopies) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  testsupport::Dovecot server;
  for (bool pipelined : {true, false}) {
    SCOPED_TRACE(pipelined ? "pipelined" : "sequential");
    testsupport::TempDir dir;
    TRecordingUI ui;
    TPopMain main{ui};
    main.Paths.DataFolder = main.Paths.ProgramFolder = dir.Path();
    main.Paths.RulesLogFileName = dir.File("Rules.log");
    main.Settings.TimeOut = 20;
    TMailbox box;
    for (int i = 0; i < 12; ++i) {
      const std::string text =
          "From: s@unknown.example\r\nSubject: Same\r\nDate: Tue, 15 Dec 2026 10:00:00 +0000\r\n\r\n"
          "Body " +
          std::to_string(i) + "\r\n";
      box.Texts.push_back(text);
      box.Kinds[text] = TSender::Unknown;
      server.AddMessage(text);
    }
    testsupport::AddPop3Account(main, "Dovecot", server.PlainPort(), server.User(), server.Password());
    TPluginPOP3 sequential(&ui);
    if (!pipelined) main.Account(1).ProtocolObj = &sequential;
    EXPECT_EQ(CheckAccount(main, 1, true), 0) << main.Account(1).Status;
    EXPECT_TRUE(server.MessageUids().empty());
    ExpectNothingLost(main, "Dovecot", box, {}, true);
    EXPECT_EQ(SavedJunk(main, "Dovecot").size(), 12u);
    server.ClearMessages();
  }
}

namespace {

// A proxy on loopback that passes a connection to the server and drops it once the
// server has sent cutAfter bytes (0: never).
class TDroppingProxy {
 public:
  TDroppingProxy(int serverPort, size_t cutAfter) : FServerPort(serverPort), FCut(cutAfter) {
    FListen = testsupport::ListenOnLoopback(FPort);
    FThread = std::thread([this] { Run(); });
  }
  ~TDroppingProxy() {
    FStop = true;
    ::shutdown(FListen, SHUT_RDWR);
    ::close(FListen);
    FThread.join();
  }
  int Port() const { return FPort; }

 private:
  void Run() {
    while (!FStop) {
      const int client = ::accept(FListen, nullptr, nullptr);
      if (client < 0) return;
      const int server = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<uint16_t>(FServerPort));
      ::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a);
      std::thread up([client, server] {
        char b[8192];
        ssize_t n;
        while ((n = ::recv(client, b, sizeof b, 0)) > 0)
          ::send(server, b, static_cast<size_t>(n), MSG_NOSIGNAL);
        ::shutdown(server, SHUT_WR);
      });
      char b[8192];
      size_t sent = 0;
      ssize_t n;
      while ((n = ::recv(server, b, sizeof b, 0)) > 0) {
        size_t take = static_cast<size_t>(n);
        if (FCut > 0 && sent + take >= FCut) take = FCut - sent;
        ::send(client, b, take, MSG_NOSIGNAL);
        sent += take;
        if (FCut > 0 && sent >= FCut) break;
      }
      ::shutdown(client, SHUT_RDWR);
      ::shutdown(server, SHUT_RDWR);
      up.join();
      ::close(client);
      ::close(server);
    }
  }
  int FServerPort;
  size_t FCut;
  int FListen = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

struct TDovecotSide {
  testsupport::TempDir Dir;
  TRecordingUI UI;
  std::unique_ptr<TPopMain> Main;
  // A fresh program state on the same folders, as after a restart.
  void Start(int port, const testsupport::Dovecot& server, int listVariant) {
    Main = std::make_unique<TPopMain>(UI);
    Main->Paths.DataFolder = Main->Paths.ProgramFolder = Dir.Path();
    Main->Paths.RulesLogFileName = Dir.File("Rules.log");
    Main->Settings.TimeOut = 10;
    Main->Settings.QuickCheck = false;
    Main->Settings.SafeDelete = true;
    UseLists(*Main, listVariant);
    testsupport::AddPop3Account(*Main, "Dovecot", port, server.User(), server.Password());
    LoadJunkList(*Main, 1);
  }
};

}  // namespace

// The connection dropped at points all through the pipelined batch, then a clean
// check: nothing is lost and nothing is archived twice.
TEST(DeletionGateFaults, DroppedConnectionsLoseNothing) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  testsupport::Dovecot server;
  for (size_t cut : {300u, 900u, 2500u, 6000u, 15000u, 40000u}) {
    SCOPED_TRACE("cut after " + std::to_string(cut));
    server.ClearMessages();
    std::mt19937 rng(static_cast<unsigned>(cut));
    const TMailbox box = Generate(rng, 30, 0);
    for (const std::string& t : box.Texts) server.AddMessage(t);
    TDovecotSide side;
    {
      TDroppingProxy proxy(server.PlainPort(), cut);
      side.Start(proxy.Port(), server, static_cast<int>(cut % 3));
      CheckAccount(*side.Main, 1, true);
      ExpectNothingLost(*side.Main, "Dovecot", box, server.MessageTexts(), true);
    }
    side.Start(server.PlainPort(), server, static_cast<int>(cut % 3));
    CheckAccount(*side.Main, 1, true);
    ExpectNothingLost(*side.Main, "Dovecot", box, server.MessageTexts(), true);
  }
}

// Generated mailboxes on a real Dovecot through the pipelined path (copies written to
// disk as they arrive, in several writes for a large message; the deletion on the
// check's own connection), in every other round on a disk that fills up part way,
// then a check on a disk with room: nothing is lost, nothing archived twice, and a
// check that deletes logs in twice (the check with its deletions, the re-check).
TEST(DeletionGateFaults, PipelinedChecksOnAFillingDiskLoseNothing) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  testsupport::Dovecot server;
  for (unsigned seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    server.ClearMessages();
    std::mt19937 rng(seed);
    const TMailbox box = Generate(rng, 12 + static_cast<int>(seed % 10), seed % 2 ? 2500000 : 0);
    for (const std::string& t : box.Texts) server.AddMessage(t);
    TDovecotSide side;
    side.Start(server.PlainPort(), server, static_cast<int>(seed % 3));
    int logins = 0;
    auto* pop3 = dynamic_cast<TPluginPOP3*>(side.Main->Account(1).ProtocolObj);
    ASSERT_NE(pop3, nullptr);
    pop3->OnTranscript = [&logins](const std::string& line) {
      if (line.rfind("C: PASS", 0) == 0) ++logins;
    };
    TFullDisk full(seed % 2 ? rng() % 3000000 : rng() % 20000);
    {
      TLayerScope scope(seed % 4 < 2 ? &full : nullptr);
      CheckAccount(*side.Main, 1, true);
    }
    const std::vector<std::string> left = server.MessageTexts();
    ExpectNothingLost(*side.Main, "Dovecot", box, left, true);
    EXPECT_EQ(logins, left.size() < box.Texts.size() ? 2 : 1);
    pop3->OnTranscript = nullptr;
    side.Start(server.PlainPort(), server, static_cast<int>(seed % 3));
    CheckAccount(*side.Main, 1, true);
    ExpectNothingLost(*side.Main, "Dovecot", box, server.MessageTexts(), true);
  }
}

// The check killed at random moments, then a check after a restart: nothing lost, no
// entry twice, no copy without its entry, no temporary file left.
TEST(DeletionGateFaults, AKilledCheckIsFinishedByTheNext) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  testsupport::Dovecot server;
  std::mt19937 rng(7);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    server.ClearMessages();
    const TMailbox box = Generate(rng, 40, 0);
    for (const std::string& t : box.Texts) server.AddMessage(t);
    TDovecotSide side;
    side.Start(server.PlainPort(), server, round % 3);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      CheckAccount(*side.Main, 1, true);
      ::_exit(0);
    }
    ::usleep(static_cast<useconds_t>(20000 + rng() % 400000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    side.Start(server.PlainPort(), server, round % 3);
    CheckAccount(*side.Main, 1, true);
    ExpectNothingLost(*side.Main, "Dovecot", box, server.MessageTexts(), true);
  }
}

// Messages without a Message-ID that share a date share a key: with SafeDelete the
// re-check tells them apart by their unique ids, so no false alarm.
TEST(DeletionGateFaults, SharedKeysGiveNoFalseAlarm) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  testsupport::Dovecot server;
  for (int i = 0; i < 3; ++i) {
    const std::string day = "Date: Tue, 15 Dec 2026 10:00:00 +0000\r\n";
    server.AddMessage("From: friend@ok.example\r\nSubject: Scan\r\n" + day + "\r\nkept " + std::to_string(i) +
                      "\r\n");
    server.AddMessage("From: s@unknown.example\r\nSubject: Scan\r\n" + day + "\r\ngone " + std::to_string(i) +
                      "\r\n");
  }
  TDovecotSide side;
  side.Start(server.PlainPort(), server, 0);
  EXPECT_EQ(CheckAccount(*side.Main, 1, true), 3) << side.Main->Account(1).Status;
  EXPECT_FALSE(side.Main->Account(1).Error) << side.Main->Account(1).Status;
  EXPECT_EQ(server.MessageUids().size(), 3u);
}

// A copy shorter than the server listed (a stream shifted by stray lines) or one
// that cannot be written is refused: no file, the message stays.
TEST_F(DeletionGate, IncompleteOrUnwritableCopiesAreRefused) {
  AddAccount(0);
  TArchiveCopy copy;
  copy.Base = "Offer - s@x.example (12152026)";
  copy.FileName = copy.Base + ".txt";
  copy.ListedSize = 400;
  EXPECT_NE(StoreJunkCopy(Main, 1, copy, "stray line\r\n.\r\n"), "");
  EXPECT_EQ(copy.State, TArchiveCopy::TState::Failed);
  EXPECT_FALSE(fs::exists(JunkFolder(Main.Paths) + copy.FileName));

  const std::string text = std::string(398, 'a') + "\r\n";
  TFullDisk full(100);
  {
    TLayerScope scope(&full);
    EXPECT_NE(StoreJunkCopy(Main, 1, copy, text), "");
  }
  EXPECT_EQ(copy.State, TArchiveCopy::TState::Failed);
  EXPECT_TRUE(!fs::exists(JunkFolder(Main.Paths)) ||
              fs::is_empty(JunkFolder(Main.Paths)));  // no temporary file left

  // A file that took the reserved name meanwhile is never replaced: the next name.
  testsupport::WriteFile(JunkFolder(Main.Paths) + copy.FileName, "someone else's");
  Main.Account(1).JunkList.push_front(TJunkEntry{"s@x.example", "Offer", "", copy.FileName, 0, 0});
  EXPECT_EQ(StoreJunkCopy(Main, 1, copy, text), "");
  EXPECT_EQ(copy.FileName, copy.Base + " 0.txt");
  EXPECT_EQ(Main.Account(1).JunkList.front().FileName, copy.FileName);
  EXPECT_EQ(testsupport::ReadFile(JunkFolder(Main.Paths) + copy.Base + ".txt"), "someone else's");
  EXPECT_EQ(testsupport::ReadFile(JunkFolder(Main.Paths) + copy.FileName), text + ".\r\n");
}

// The window and tarnwell-cli on one folder: each saves its junk list without losing
// what the other saved, and what one removed stays removed.
TEST_F(DeletionGate, TwoProgramsKeepEachOthersJunkEntries) {
  AddAccount(0, "Home");
  TRecordingUI otherUi;
  TPopMain other{otherUi};
  other.Paths.DataFolder = other.Paths.ProgramFolder = Main.Paths.ProgramFolder;
  other.Accounts.Add().Name = "Home";
  auto entry = [](const std::string& name) {
    return TJunkEntry{"s@x.example", name, "", name + ".txt", 0, 0};
  };
  Main.Account(1).JunkList.push_front(entry("window"));
  ASSERT_TRUE(SaveJunkList(Main, 1));
  LoadJunkList(other, 1);  // the other program starts and reads it
  for (const char* name : {"cli1", "cli2", "cli3"}) other.Account(1).JunkList.push_front(entry(name));
  other.Account(1).JunkList.remove_if([](const TJunkEntry& e) { return e.Subject == "window"; });
  ASSERT_TRUE(SaveJunkList(other, 1));
  Main.Account(1).JunkList.push_front(entry("window2"));
  ASSERT_TRUE(SaveJunkList(Main, 1));
  std::set<std::string> names;
  for (const TJunkEntry& e : SavedJunk(Main, "Home")) names.insert(e.Subject);
  EXPECT_EQ(names, (std::set<std::string>{"cli1", "cli2", "cli3", "window2"}));
  EXPECT_EQ(std::distance(Main.Account(1).JunkList.begin(), Main.Account(1).JunkList.end()), 4);
}
