// The built-in IMAP against a scripted loopback server: literals read byte for byte,
// quoted strings and literals sent as the server allows, the server's NO and BAD,
// garbage and dropped connections, the TLS downgrade refused, and the deletion's
// commands (UID EXPUNGE, never a bare EXPUNGE while another message is flagged).
// Also the pure helpers: mailbox names in modified UTF-7 and UID sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "FakePop3Server.h"
#include "RecordingUI.h"
#include "mail/ConnectionError.h"
#include "mail/ImapClient.h"
#include "mail/ImapPlugin.h"
#include "mail/MessageBatch.h"

using testsupport::FakePop3Server;

namespace {
// Greeting, the pipelined LOGIN, CAPABILITY, EXAMINE and UID SEARCH of a server that
// has neither SASL-IR nor LITERAL+, and a folder of two messages (UIDs 5 and 7).
std::string ImapLogin(const std::string& caps = "IMAP4rev1 UIDPLUS") {
  return "S: * OK [CAPABILITY IMAP4rev1 AUTH=PLAIN] ready\n"
         "C: T1 LOGIN \"alice\" \"pw\"\n"
         "C: T2 CAPABILITY\n"
         "C: T3 EXAMINE \"INBOX\"\n"
         "C: T4 UID SEARCH ALL\n"
         "S: T1 OK [CAPABILITY " +
         caps +
         "] in\n"
         "S: T2 OK\n"
         "S: * 2 EXISTS\n"
         "S: * OK [UIDVALIDITY 42] ids\n"
         "S: T3 OK [READ-ONLY] examined\n"
         "S: * SEARCH 7 5\n"
         "S: T4 OK\n";
}

struct ImapFixture : ::testing::Test {
  TRecordingUI UI;
  TPluginIMAP Imap{&UI};
  std::vector<std::string> Transcript;
  ImapFixture() {
    Imap.Security = TPop3Security::Off;
    Imap.OnTranscript = [this](const std::string& line) { Transcript.push_back(line); };
  }
  void Connect(FakePop3Server& server, const std::string& password = "pw") {
    Imap.Connect("127.0.0.1", server.Port(), "IMAP", "alice", password, 3000);
  }
  std::string Take(char*& text) { return Imap.TakeText(text); }
};
}  // namespace

TEST_F(ImapFixture, LiteralsAreReadByteForByteAndListingsAnswerWithoutRoundTrips) {
  FakePop3Server server({ImapLogin() +
                         // A literal holding a quote, braces, a ")" and a lone CR.
                         "C: T5 UID FETCH 5 (UID BODY.PEEK[])\n"
                         "S: * 1 FETCH (UID 5 BODY[] {24}\n"
                         "S: Subject: a) \"{2}\"\n"
                         "S: \n"
                         "S: b\rc FLAGS (\\Seen))\n"
                         "S: T5 OK done\n"
                         // The header part ends before the blank line.
                         "C: T6 UID FETCH 7 (UID BODY.PEEK[HEADER])\n"
                         "S: * 2 FETCH (UID 7 BODY[HEADER] {17}\n"
                         "S: From: x@y\n"
                         "S:  z\n"
                         "S: \n"
                         "S: )\n"
                         "S: T6 OK\n"
                         "C: T7 LIST \"\" \"*\"\n"
                         "S: * LIST (\\HasNoChildren \\Junk) \"/\" \"Sp\\\"am\"\n"
                         "S: * LIST (\\Noselect) \"/\" {5}\n"
                         "S: &AOQ-\n"
                         "S: T7 OK\n"
                         "C: T8 LOGOUT\n"});
  Connect(server);
  EXPECT_EQ(Imap.CheckMessages(), 2);
  char* text = nullptr;
  ASSERT_TRUE(Imap.UIDL(text, -1));
  EXPECT_EQ(Take(text), "1 42.5\r\n2 42.7\r\n");  // sorted by UID, numbered from 1
  ASSERT_TRUE(Imap.RetrieveRaw(1, text));
  EXPECT_EQ(Take(text), "Subject: a) \"{2}\"\r\n\r\nb\rc");
  ASSERT_TRUE(Imap.RetrieveHeader(2, text));
  EXPECT_EQ(Take(text), "From: x@y\r\n z\r\n");
  const std::vector<TImapFolder> folders = Imap.ListFolders();
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0].Name, "Sp\"am");
  EXPECT_EQ(folders[0].SpecialUse, "\\Junk");
  EXPECT_EQ(folders[1].Name, "\xC3\xA4");  // modified UTF-7 decoded for display
  EXPECT_FALSE(folders[1].Selectable);
  Imap.Disconnect();
  EXPECT_TRUE(server.WaitDone(3000));
  EXPECT_EQ(server.Failures(), "");
}

// Strings go quoted with '"' and '\' escaped; a string that cannot be quoted goes as a
// literal, waiting for the server's "+" when it has no LITERAL+.
TEST_F(ImapFixture, PasswordsGoQuotedOrAsLiteralsAndAreNeverShown) {
  FakePop3Server server(
      {"S: * OK [CAPABILITY IMAP4rev1] ready\n"
       "C: T1 LOGIN \"alice\" \"a\\\"b\\\\c\"\n"
       "C: T2 CAPABILITY\nC: T3 EXAMINE \"INBOX\"\nC: T4 UID SEARCH ALL\n"
       "S: T1 NO [AUTHENTICATIONFAILED] wrong\n",
       "S: * OK [CAPABILITY IMAP4rev1] ready\n"
       "C: T1 LOGIN \"alice\" {3}\n"
       "S: + go on\n"
       "C: p\xC3\xA4\n"
       "C: T2 CAPABILITY\nC: T3 EXAMINE \"INBOX\"\nC: T4 UID SEARCH ALL\n"
       "S: T1 OK\nS: T2 OK\nS: * OK [UIDVALIDITY 1] x\nS: T3 OK\nS: * SEARCH\nS: T4 OK\n"
       "C: T5 LOGOUT\n"});
  try {
    Connect(server, "a\"b\\c");
    FAIL() << "the login was refused";
  } catch (const EConnectionError& e) {
    EXPECT_EQ(e.Kind(), TConnectionErrorKind::ServerError);
    EXPECT_STREQ(e.what(), "Login failed: wrong");
  }
  EXPECT_FALSE(Imap.Connected());
  Connect(server, "p\xC3\xA4");
  EXPECT_EQ(Imap.CheckMessages(), 0);
  Imap.Disconnect();
  EXPECT_TRUE(server.WaitDone(3000));
  EXPECT_EQ(server.Failures(), "");
  for (const std::string& line : Transcript) {
    EXPECT_EQ(line.find("a\"b"), std::string::npos) << line;
    EXPECT_EQ(line.find("p\xC3\xA4"), std::string::npos) << line;
  }
}

TEST_F(ImapFixture, ServerRefusalsGarbageAndDroppedConnectionsRaiseAndClose) {
  struct TCase {
    const char* Name;
    std::string Script;
    TConnectionErrorKind Kind;
    const char* Text;  // part of the message
    bool Fetch;        // the failure comes with RetrieveRaw(1), after the login
  };
  const TCase cases[] = {
      {"refusing greeting", "S: * BYE too busy\n", TConnectionErrorKind::ServerError, "too busy", false},
      {"not IMAP", "S: +OK POP3 ready\n", TConnectionErrorKind::Protocol, "Invalid answer", false},
      {"folder refused",
       "S: * OK [CAPABILITY IMAP4rev1] ready\nC: T1 LOGIN *\nC: T2 CAPABILITY\nC: T3 EXAMINE *\nC: T4 UID "
       "SEARCH "
       "ALL\nS: T1 OK\nS: T2 OK\nS: T3 NO [NONEXISTENT] Mailbox doesn't exist\n",
       TConnectionErrorKind::ServerError, "cannot be opened: Mailbox doesn't exist", false},
      {"BAD to a fetch", ImapLogin() + "C: T5 UID FETCH 5 *\nS: T5 BAD Error in IMAP command\n",
       TConnectionErrorKind::ServerError, "", true},
      {"dropped in a literal",
       ImapLogin() + "C: T5 UID FETCH 5 *\nS: * 1 FETCH (UID 5 BODY[] {100}\nS: part\nclose\n",
       TConnectionErrorKind::Lost, "closed", true},
      {"garbage tagged", ImapLogin() + "C: T5 UID FETCH 5 *\nS: T5 WHATEVER\n",
       TConnectionErrorKind::Protocol, "without OK, NO or BAD", true},
      {"count beyond 32 bits",
       ImapLogin() + "C: T5 UID FETCH 5 *\nS: * 1 FETCH (UID 5 BODY[] {99999999999}\n",
       TConnectionErrorKind::Protocol, "not a number", true},
      {"unclosed list", ImapLogin() + "C: T5 UID FETCH 5 *\nS: * 1 FETCH (UID 5 BODY[] {2}\nS: x\n",
       TConnectionErrorKind::Protocol, "not closed", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FakePop3Server server({c.Script + "silence\n"});
    TPluginIMAP imap(&UI);
    imap.Security = TPop3Security::Off;
    try {
      imap.Connect("127.0.0.1", server.Port(), "IMAP", "alice", "pw", 3000);
      ASSERT_TRUE(c.Fetch) << "connected";
      char* text = nullptr;
      const bool ok = imap.RetrieveRaw(1, text);
      imap.FreePChar(text);
      // A refused fetch is a refused message, not a failed connection.
      EXPECT_FALSE(ok);
      EXPECT_EQ(c.Kind, TConnectionErrorKind::ServerError);
      EXPECT_TRUE(imap.Connected());
      continue;
    } catch (const EConnectionError& e) {
      EXPECT_EQ(e.Kind(), c.Kind) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.Text), std::string::npos) << e.what();
    }
    EXPECT_FALSE(imap.Connected());
  }
}

TEST_F(ImapFixture, AServerThatOfferedTlsBeforeNeverGetsThePasswordInClearText) {
  FakePop3Server server({"S: * OK [CAPABILITY IMAP4rev1 AUTH=PLAIN] ready\nsilence\n"});
  Imap.Security = TPop3Security::Auto;
  Imap.TlsSeenBefore = true;
  try {
    Connect(server);
    FAIL() << "connected";
  } catch (const EConnectionError& e) {
    EXPECT_EQ(e.Kind(), TConnectionErrorKind::Tls);
  }
  for (const std::string& line : server.Received()) EXPECT_EQ(line.find("LOGIN"), std::string::npos) << line;
}

// The deletion: ours flagged and expunged by UID; without UIDPLUS a plain EXPUNGE only
// when nothing else is flagged, else ours stay flagged and Disconnect says so.
TEST_F(ImapFixture, DeletionExpungesOnlyOurMessages) {
  struct TCase {
    const char* Name;
    std::string Script;
    bool Raises;
  };
  const std::string select =
      "C: T5 SELECT \"INBOX\"\nS: * OK [UIDVALIDITY 42] x\nS: T5 OK [READ-WRITE] selected\n";
  const TCase cases[] = {
      {"UIDPLUS",
       ImapLogin() + select +
           "C: T6 UID STORE 7 +FLAGS.SILENT (\\Deleted)\nC: T7 UID EXPUNGE 7\n"
           "S: T6 OK\nS: * 2 EXPUNGE\nS: T7 OK\nC: T8 LOGOUT\n",
       false},
      {"no UIDPLUS, nothing else flagged",
       ImapLogin("IMAP4rev1") + select +
           "C: T6 UID STORE 7 +FLAGS.SILENT (\\Deleted)\nS: T6 OK\n"
           "C: T7 UID SEARCH DELETED\nS: * SEARCH 7\nS: T7 OK\n"
           "C: T8 EXPUNGE\nS: * 2 EXPUNGE\nS: T8 OK\nC: T9 LOGOUT\n",
       false},
      {"no UIDPLUS, another flagged",
       ImapLogin("IMAP4rev1") + select +
           "C: T6 UID STORE 7 +FLAGS.SILENT (\\Deleted)\nS: T6 OK\n"
           "C: T7 UID SEARCH DELETED\nS: * SEARCH 5 7\nS: T7 OK\nC: T8 LOGOUT\n",
       true},
      {"UIDVALIDITY changed",
       ImapLogin() + "C: T5 SELECT \"INBOX\"\nS: * OK [UIDVALIDITY 43] x\nS: T5 OK [READ-WRITE] selected\nC: "
                     "T6 LOGOUT\n",
       true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FakePop3Server server({c.Script});
    TPluginIMAP imap(&UI);
    imap.Security = TPop3Security::Off;
    imap.Connect("127.0.0.1", server.Port(), "IMAP", "alice", "pw", 3000);
    EXPECT_TRUE(imap.Delete(2));
    EXPECT_EQ(imap.CheckMessages(), 1);
    EXPECT_THROW(imap.Delete(2), EConnectionError);  // marked once
    if (c.Raises)
      EXPECT_THROW(imap.Disconnect(), EConnectionError);
    else
      EXPECT_NO_THROW(imap.Disconnect());
    EXPECT_TRUE(server.WaitDone(3000));
    EXPECT_EQ(server.Failures(), "");
  }
}

// Moving junk: to the folder the server marks \Junk with MOVE; an account that watches
// that very folder deletes instead (a move to itself would bring the messages back new).
TEST_F(ImapFixture, JunkIsMovedToTheJunkFolderButNeverIntoItself) {
  for (const char* folder : {"INBOX", "Spam"}) {
    SCOPED_TRACE(folder);
    const std::string f = folder;
    const std::string list =
        "C: T6 LIST (SPECIAL-USE) \"\" \"*\"\nS: * LIST (\\Junk) \"/\" \"Spam\"\nS: T6 OK\n";
    const std::string login =
        "S: * OK [CAPABILITY IMAP4rev1] ready\n"
        "C: T1 LOGIN \"alice\" \"pw\"\nC: T2 CAPABILITY\nC: T3 EXAMINE \"" +
        f +
        "\"\nC: T4 UID SEARCH ALL\n"
        "S: T1 OK [CAPABILITY IMAP4rev1 UIDPLUS MOVE SPECIAL-USE] in\nS: T2 OK\n"
        "S: * OK [UIDVALIDITY 42] ids\nS: T3 OK [READ-ONLY] x\nS: * SEARCH 5 7\nS: T4 OK\n"
        "C: T5 SELECT \"" +
        f + "\"\nS: * OK [UIDVALIDITY 42] x\nS: T5 OK [READ-WRITE] x\n";
    const std::string commit = f == "INBOX"
                                   ? "C: T7 UID MOVE 5 \"Spam\"\nS: T7 OK\nC: T8 LOGOUT\n"
                                   : "C: T7 UID STORE 5 +FLAGS.SILENT (\\Deleted)\nC: T8 UID EXPUNGE 5\n"
                                     "S: T7 OK\nS: T8 OK\nC: T9 LOGOUT\n";
    FakePop3Server server({login + list + commit});
    TPluginIMAP imap(&UI);
    imap.Security = TPop3Security::Off;
    imap.Folder = folder;
    imap.Disposal = TImapDisposal::Junk;
    imap.Connect("127.0.0.1", server.Port(), "IMAP", "alice", "pw", 3000);
    imap.Delete(1);
    EXPECT_NO_THROW(imap.Disconnect());
    EXPECT_TRUE(server.WaitDone(3000));
    EXPECT_EQ(server.Failures(), "");
  }
}

// A connection dropped while the batch streams (Stop) commits nothing.
TEST_F(ImapFixture, ADisconnectWhileFetchesAreOutDeletesNothing) {
  FakePop3Server server({ImapLogin() + "C: T5 UID FETCH 5 (UID RFC822.SIZE FLAGS BODY.PEEK[HEADER])\n"
                                       "silence\n"});
  Connect(server);
  Imap.Delete(2);
  Imap.Batch()->Fetch({{1, TFetchKind::Header, 0}});
  EXPECT_TRUE(Imap.Batch()->Streaming());
  Imap.Disconnect();
  EXPECT_FALSE(Imap.Connected());
  server.WaitDone(500);
  for (const std::string& line : server.Received()) {
    EXPECT_EQ(line.find("STORE"), std::string::npos) << line;
    EXPECT_EQ(line.find("EXPUNGE"), std::string::npos) << line;
  }
}

TEST(ImapNames, ModifiedUtf7RoundTripsAndInvalidNamesStayAsTheyAre) {
  const std::pair<std::string, std::string> names[] = {
      {"INBOX", "INBOX"},
      {"Entw\xC3\xBC"
       "rfe",
       "Entw&APw-rfe"},
      {"A&B", "A&-B"},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "&ZeVnLIqe-"},
      {"\xF0\x9F\x93\xA7 Mail", "&2D3c5w- Mail"},  // outside the BMP: a surrogate pair
      {"~peter/mail/\xE5\x8F\xB0\xE5\x8C\x97/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
       "~peter/mail/&U,BTFw-/&ZeVnLIqe-"},  // RFC 3501's example
  };
  for (const auto& [utf8, wire] : names) {
    EXPECT_EQ(ImapEncodeMailbox(utf8), wire);
    EXPECT_EQ(ImapDecodeMailbox(wire), utf8);
  }
  for (const char* invalid : {"&Jjo", "&Jjo!-", "&2D3-", "caf\xC3\xA9"})
    EXPECT_EQ(ImapDecodeMailbox(invalid), invalid);
}

TEST(ImapNames, UidSetsJoinRunsAndParseBack) {
  EXPECT_EQ(ImapUidSet({9, 3, 4, 5, 12, 4}), "3:5,9,12");
  std::vector<uint32_t> numbers;
  ASSERT_TRUE(ImapParseSet("3:5,9,12", numbers));
  EXPECT_EQ(numbers, (std::vector<uint32_t>{3, 4, 5, 9, 12}));
  for (const char* bad : {"", "1:*", "a", "1,,2", "4294967296"})
    EXPECT_FALSE(ImapParseSet(bad, numbers)) << bad;
  EXPECT_FALSE(ImapParseSet("1:4000000000", numbers, 1000));
}

// IDLE on the connection: only EXISTS and EXPUNGE are changes (flag updates and the
// server's keep-alive are not), before the "+", while idling and before DONE's answer;
// a refused IDLE, a BYE while idling and an IDLE the server ends itself.
TEST_F(ImapFixture, IdleReportsChangesAndTheServerEndingIt) {
  const std::string login = ImapLogin("IMAP4rev1 UIDPLUS IDLE");
  struct TCase {
    const char* Name;
    std::string Script;  // after the login
    int Start;           // StartIdle: 1 changed, 0 not, -1 raises
    std::vector<int> Waits;  // each WaitIdle in turn: 1 changed, 0 not, -1 raises
    int End;             // EndIdle: 1 changed, 0 not, -2 not called
    bool Open;           // the connection is still open afterwards
  };
  const TCase cases[] = {
      {"changes among other responses",
       "C: T5 IDLE\nS: + idling\nS: * OK Still here\nS: * 1 FETCH (FLAGS (\\Seen))\nS: * 3 EXISTS\n"
       "C: DONE\nS: * 2 EXPUNGE\nS: T5 OK Idle completed\nC: T6 LOGOUT\n",
       0, {0, 0, 1}, 1, true},
      {"a change before the continuation",
       "C: T5 IDLE\nS: * 3 EXISTS\nS: + idling\nC: DONE\nS: T5 OK\nC: T6 LOGOUT\n", 1, {}, 0,
       true},
      {"refused", "C: T5 IDLE\nS: T5 NO not now\nC: T6 LOGOUT\n", -1, {}, -2, true},
      {"BYE while idling", "C: T5 IDLE\nS: + idling\nS: * BYE shutting down\n", 0, {-1}, -2, false},
      {"ended by the server", "C: T5 IDLE\nS: + idling\nS: T5 OK timed out\nC: T6 LOGOUT\n", 0, {1}, 0,
       true},
  };
  auto outcome = [](const std::function<bool()>& step) {
    try {
      return step() ? 1 : 0;
    } catch (const EConnectionError&) {
      return -1;
    }
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FakePop3Server server({login + c.Script + "silence\n"});
    TPluginIMAP imap(&UI);
    imap.Security = TPop3Security::Off;
    imap.Connect("127.0.0.1", server.Port(), "IMAP", "alice", "pw", 3000);
    EXPECT_EQ(outcome([&] { return imap.StartIdle(); }), c.Start);
    for (const int want : c.Waits) EXPECT_EQ(outcome([&] { return imap.WaitIdle(); }), want);
    if (c.End != -2) {
      EXPECT_EQ(outcome([&] { return imap.EndIdle(); }), c.End);
    }
    EXPECT_EQ(imap.Connected(), c.Open);
    imap.Disconnect();
    EXPECT_TRUE(server.WaitDone(3000));
    EXPECT_EQ(server.Failures(), "");
  }
}
