// The built-in POP3 protocol against a scripted loopback server: the exact
// commands sent, the reply handling of every operation, and the failures a
// real server can produce (garbage, silence, dropped connections, long lines).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "FakePop3Server.h"
#include "RecordingUI.h"
#include "ScriptedStream.h"
#include "mail/ConnectionError.h"
#include "mail/MessageBatch.h"
#include "mail/PluginPOP3.h"
#include "mail/Pop3Client.h"

using testsupport::FakePop3Server;

namespace {
std::string Login() { return FakePop3Server::LoginScript(); }

struct Pop3Fixture : ::testing::Test {
  TRecordingUI UI;
  TPluginPOP3 POP3{&UI};
  std::vector<std::string> Transcript;
  Pop3Fixture() {
    POP3.Security = TPop3Security::Off;
    POP3.OnTranscript = [this](const std::string& line) { Transcript.push_back(line); };
  }

  void Connect(FakePop3Server& server, int timeoutMs = 3000) {
    POP3.Connect("127.0.0.1", server.Port(), "POP3", "alice", "pw", timeoutMs);
  }
  // Runs a retrieval and returns its text (released through FreePChar).
  std::string Take(char*& text) { return POP3.TakeText(text); }
};
}  // namespace

TEST_F(Pop3Fixture, EveryOperationSendsItsCommandAndReadsItsAnswer) {
  FakePop3Server server({Login() +
                         "C: STAT\nS: +OK 2 320\n"
                         "C: LIST 2\nS: +OK 2 200\n"
                         "C: TOP 1 0\nS: +OK\nS: From: a@b\nS:  folded\nS: Subject: x\nS: \nS: .\n"
                         "C: TOP 1 2\nS: +OK\nS: Subject: x\nS: \nS: line1\nS: line2\nS: .\n"
                         "C: RETR 2\nS: +OK 200 octets\nS: Subject: y\nS: \nS: ..dotted\nS: ...two\nS: .\n"
                         "C: UIDL\nS: +OK\nS: 1 aaa\nS: 2 bbb\nS: .\n"
                         "C: UIDL 2\nS: +OK 2 bbb\n"
                         "C: DELE 1\nS: +OK marked\n"
                         "C: QUIT\nS: +OK bye\n"});
  Connect(server);
  EXPECT_TRUE(POP3.Connected());
  EXPECT_EQ(POP3.CheckMessages(), 2);
  EXPECT_EQ(POP3.RetrieveMsgSize(2), 200);
  char* text = nullptr;
  ASSERT_TRUE(POP3.RetrieveHeader(1, text));
  EXPECT_EQ(Take(text), "From: a@b\r\n folded\r\nSubject: x\r\n");
  ASSERT_TRUE(POP3.RetrieveTop(1, 2, text));
  EXPECT_EQ(Take(text), "Subject: x\r\n\r\nline1\r\nline2\r\n");
  ASSERT_TRUE(POP3.RetrieveRaw(2, text));
  EXPECT_EQ(Take(text), "Subject: y\r\n\r\n.dotted\r\n..two\r\n");
  ASSERT_TRUE(POP3.UIDL(text, -1));
  EXPECT_EQ(Take(text), "1 aaa\r\n2 bbb\r\n");
  ASSERT_TRUE(POP3.UIDL(text, 2));
  EXPECT_EQ(Take(text), "2 bbb\r\n");
  EXPECT_EQ(text, nullptr);
  EXPECT_TRUE(POP3.Delete(1));
  POP3.Disconnect();
  EXPECT_FALSE(POP3.Connected());
  ASSERT_TRUE(server.WaitDone(3000));
  EXPECT_EQ(server.Failures(), "");
  EXPECT_EQ(server.Received().at(1), "USER alice");
  EXPECT_EQ(server.Received().at(2), "PASS pw");
  ASSERT_GE(Transcript.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(Transcript.begin(), Transcript.begin() + 8),
            (std::vector<std::string>{"S: +OK ready", "C: CAPA", "S: -ERR", "C: USER alice", "S: +OK",
                                      "C: PASS ********", "S: +OK logged in", "C: STAT"}));

  TShortString protocols;
  POP3.Protocols(protocols);
  EXPECT_EQ(protocols.Text(), "POP3:110");
  EXPECT_EQ(POP3.LastErrorMsg(), nullptr);
}

// "-ERR" to each command: STAT, LIST, TOP n 0 and DELE raise with the server's
// text; RETR, TOP n m and UIDL give false and an empty text; the connection stays.
TEST_F(Pop3Fixture, ErrAnswersRaiseOrReturnFalsePerOperation) {
  FakePop3Server server({Login() + "C: STAT\nS: -ERR stat failed\n"
                                   "C: LIST 1\nS: -ERR no such message\n"
                                   "C: TOP 1 0\nS: -ERR top failed\n"
                                   "C: DELE 1\nS: -ERR dele failed\n"
                                   "C: RETR 1\nS: -ERR retr failed\n"
                                   "C: TOP 1 5\nS: -ERR top failed\n"
                                   "C: UIDL\nS: -ERR unsupported\n"
                                   "C: UIDL 1\nS: -ERR unsupported\n"
                                   "C: QUIT\nS: +OK\n"});
  Connect(server);
  auto raisesWith = [](auto&& op, const std::string& message) {
    try {
      op();
      ADD_FAILURE() << "no error, expected " << message;
    } catch (const EConnectionError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  };
  char* text = nullptr;
  raisesWith([&] { POP3.CheckMessages(); }, "stat failed");
  raisesWith([&] { POP3.RetrieveMsgSize(1); }, "no such message");
  raisesWith([&] { POP3.RetrieveHeader(1, text); }, "top failed");
  raisesWith([&] { POP3.Delete(1); }, "dele failed");
  EXPECT_EQ(text, nullptr);
  EXPECT_FALSE(POP3.RetrieveRaw(1, text));
  EXPECT_EQ(Take(text), "");
  EXPECT_FALSE(POP3.RetrieveTop(1, 5, text));
  EXPECT_EQ(Take(text), "");
  EXPECT_FALSE(POP3.UIDL(text, -1));
  EXPECT_EQ(Take(text), "");
  EXPECT_FALSE(POP3.UIDL(text, 1));
  EXPECT_EQ(Take(text), "");
  EXPECT_TRUE(POP3.Connected());
  POP3.Disconnect();
  ASSERT_TRUE(server.WaitDone(3000));
  EXPECT_EQ(server.Failures(), "");
}

// A failure anywhere in the login closes the connection and raises with the
// server's text; nothing after the failing step is sent.
TEST_F(Pop3Fixture, LoginFailuresCloseTheConnection) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"S: -ERR go away\n", "go away"},
      {"S: +OK\nC: CAPA\nS: -ERR\nC: USER alice\nS: -ERR unknown user\n", "unknown user"},
      {"S: +OK\nC: CAPA\nS: -ERR\nC: USER alice\nS: +OK\nC: PASS pw\nS: -ERR [AUTH] wrong password\n",
       "[AUTH] wrong password"},
      // pipelined: the answers after the failed one are not waited for
      {"S: +OK\nC: CAPA\nS: +OK\nS: PIPELINING\nS: .\nC: USER alice\nC: PASS pw\nC: CAPA\nC: UIDL\nC: LIST\n"
       "S: +OK\nS: -ERR [AUTH] wrong password\n",
       "[AUTH] wrong password"},
      {"S: * OK IMAP4rev1 ready\n", "Unexpected reply from the server: * OK IMAP4rev1 ready"},
  };
  for (const Case& c : cases) {
    FakePop3Server server({std::string(c.script) + "C: *\n"});
    try {
      Connect(server);
      ADD_FAILURE() << c.script;
    } catch (const EConnectionError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_FALSE(POP3.Connected());
    ASSERT_TRUE(server.WaitDone(3000));
    // The server's last "C: *" saw the connection close instead of a command.
    EXPECT_NE(server.Failures().find("client closed"), std::string::npos) << c.script;
  }
}

// A server that takes pipelined commands before the login gets USER, PASS, CAPA, UIDL
// and LIST in one flight; the listings then answer for every message of the
// connection (its count too, without STAT), and the capabilities are not asked again.
// With nothing deleted, QUIT's answer is not waited for.
TEST_F(Pop3Fixture, PipelinedLoginBringsTheCapabilitiesAndTheListings) {
  FakePop3Server server(
      {"S: +OK ready\nC: CAPA\nS: +OK\nS: UIDL\nS: PIPELINING\nS: .\n"
       "C: USER alice\nC: PASS pw\nC: CAPA\nC: UIDL\nC: LIST\n"
       "S: +OK\nS: +OK logged in\nS: +OK\nS: PIPELINING\nS: .\nS: +OK\nS: 1 aaa\nS: 2 bbb\nS: .\n"
       "S: +OK\nS: 1 100\nS: 2 200\nS: .\n"
       "C: QUIT\nS: +OK\n"});
  Connect(server);
  char* text = nullptr;
  ASSERT_TRUE(POP3.UIDL(text, -1));
  EXPECT_EQ(Take(text), "1 aaa\r\n2 bbb\r\n");
  ASSERT_TRUE(POP3.UIDL(text, 2));
  EXPECT_EQ(Take(text), "2 bbb\r\n");
  EXPECT_FALSE(POP3.UIDL(text, 3));
  Take(text);
  ASSERT_TRUE(POP3.Batch()->LoadListings(true));  // nothing is missing: no command
  EXPECT_EQ(POP3.RetrieveMsgSize(2), 200);
  EXPECT_EQ(POP3.CheckMessages(), 2);
  POP3.Disconnect();
  ASSERT_TRUE(server.WaitDone(3000));
  EXPECT_EQ(server.Failures(), "");
  EXPECT_NE(std::find(Transcript.begin(), Transcript.end(), "C: PASS ********"), Transcript.end());
  for (const std::string& line : Transcript) EXPECT_EQ(line.find("pw"), std::string::npos) << line;
  EXPECT_EQ(Transcript.back(), "C: QUIT");
}

TEST_F(Pop3Fixture, ReplyThatIsNeitherOkNorErrIsAConnectionError) {
  FakePop3Server server({Login() + "C: STAT\nS: OK 3 100\nC: RETR 1\nS: 220 hello\nC: QUIT\nS: +OK\n"});
  Connect(server);
  EXPECT_THROW(POP3.CheckMessages(), EConnectionError);
  char* text = nullptr;
  EXPECT_THROW(POP3.RetrieveRaw(1, text), EConnectionError);
  EXPECT_EQ(text, nullptr);
  POP3.Disconnect();
}

TEST_F(Pop3Fixture, GreetingThatNeverComesTimesOut) {
  FakePop3Server server({"silence"});
  try {
    Connect(server, 300);
    ADD_FAILURE() << "connected";
  } catch (const EConnectionError& e) {
    EXPECT_EQ(std::string(e.what()), "Reading timed out.");
    EXPECT_EQ(e.Kind(), TConnectionErrorKind::TimedOut);
  }
  EXPECT_FALSE(POP3.Connected());
  EXPECT_GT(UI.IdleCalls, 0);  // the window was kept alive while waiting
}

TEST_F(Pop3Fixture, ServerThatStopsInTheMiddleOfRetr) {
  FakePop3Server server({Login() + "C: RETR 1\nS: +OK\nS: Subject: x\nS: \nS: part of the body\nclose"});
  Connect(server);
  char* text = nullptr;
  try {
    POP3.RetrieveRaw(1, text);
    ADD_FAILURE() << "retrieved";
  } catch (const EConnectionError& e) {
    EXPECT_EQ(std::string(e.what()), "Connection closed by the server.");
    EXPECT_EQ(e.Kind(), TConnectionErrorKind::Lost);
  }
  EXPECT_EQ(text, nullptr);
  EXPECT_FALSE(POP3.Connected());
  EXPECT_THROW(POP3.CheckMessages(), EConnectionError);  // "Not connected."
}

// Read time-out in the middle of a multi-line answer.
TEST_F(Pop3Fixture, ServerSilentInTheMiddleOfRetrTimesOut) {
  FakePop3Server server({Login() + "C: RETR 1\nS: +OK\nS: Subject: x\nsilence"});
  Connect(server, 300);
  char* text = nullptr;
  EXPECT_THROW(POP3.RetrieveRaw(1, text), EConnectionError);
  EXPECT_FALSE(POP3.Connected());
}

// Status lines are limited to 16384 characters; the lines of a message are not (an
// HTML newsletter in one 22 KB line, a 1 MB header line): its answer as a whole is.
TEST_F(Pop3Fixture, StatusLinesAreLimitedTo16384CharactersMessageLinesAreNot) {
  const std::string longest(16384, 'a');
  const std::string newsletter(22 * 1024, 'n');
  const std::string header = "X-Long: " + std::string(1024 * 1024, 'h');
  const std::string tooLong(20000, 'b');
  FakePop3Server server({Login() + "C: RETR 1\nS: +OK\nS: " + longest + "\nS: .\n" +
                         "C: RETR 2\nS: +OK\nS: Subject: news\nS: \nS: " + newsletter + "\nS: .\n" +
                         "C: TOP 3 0\nS: +OK\nS: " + header + "\nS: From: a@b\nS: .\n" + "C: STAT\nS: +OK " +
                         tooLong + "\nC: *\n"});
  Connect(server);
  char* text = nullptr;
  ASSERT_TRUE(POP3.RetrieveRaw(1, text));
  EXPECT_EQ(Take(text), longest + "\r\n");
  ASSERT_TRUE(POP3.RetrieveRaw(2, text));
  EXPECT_EQ(Take(text), "Subject: news\r\n\r\n" + newsletter + "\r\n");
  ASSERT_TRUE(POP3.RetrieveHeader(3, text));
  EXPECT_EQ(Take(text), header + "\r\nFrom: a@b\r\n");
  try {
    POP3.CheckMessages();
    ADD_FAILURE() << "accepted a 20000-character status line";
  } catch (const EConnectionError& e) {
    EXPECT_EQ(std::string(e.what()), "Max line length exceeded.");
    EXPECT_EQ(e.Kind(), TConnectionErrorKind::LineTooLong);
  }
  EXPECT_FALSE(POP3.Connected());
}

// The bound of a multi-line answer is its size, whatever its lines are like.
TEST(Pop3Client, AnAnswerLargerThanItsLimitIsRefused) {
  struct Case {
    std::string answer;
    bool accepted;
  } cases[] = {
      {std::string(900, 'x') + "\r\n.\r\n", true},
      {std::string(5000, 'x') + "\r\n.\r\n", false},  // one line
      {[] {
         std::string s;
         for (int i = 0; i < 100; ++i) s += std::string(20, 'y') + "\r\n";
         return s + ".\r\n";
       }(),
       false},  // many short ones
  };
  for (const Case& c : cases) {
    auto stream = std::make_unique<testsupport::TScriptedStream>(c.answer);
    stream->Open("h", 110, 1000);
    TPop3Client client(std::move(stream));
    client.MaxAnswerBytes = 1000;
    client.Stream().MaxLineLength = 100;  // status lines keep their own limit
    if (c.accepted) {
      EXPECT_EQ(client.ReadLines().size(), 902u);
      EXPECT_EQ(client.Stream().MaxLineLength, 100u);
      continue;
    }
    try {
      client.ReadLines();
      ADD_FAILURE() << "accepted an answer of " << c.answer.size() << " bytes";
    } catch (const EConnectionError& e) {
      EXPECT_EQ(std::string(e.what()), "The server's answer is too large.");
    }
    EXPECT_FALSE(client.Stream().IsOpen());
  }
}

// The time-out bounds a whole status line and a whole answer (with an allowance that
// grows with the bytes received), not the wait for each byte: a server that drips
// its greeting or its answer cannot hold the connection for ever.
TEST_F(Pop3Fixture, ADrippingServerTimesOut) {
  std::string slowTop = Login() + "C: TOP 1 0\nS: +OK\n";
  for (int i = 0; i < 40; ++i) slowTop += "sleep 150\nS: X-Line: " + std::to_string(i) + "\n";
  const std::string cases[] = {"drip 150 +OK a greeting sent one byte at a time\n", slowTop + "S: .\n"};
  for (const std::string& script : cases) {
    FakePop3Server server({script});
    // Each script drips for six seconds and more, every byte well within the time-out:
    // waiting for each byte alone would read the whole answer and succeed.
    try {
      Connect(server, 1000);
      char* text = nullptr;
      POP3.RetrieveHeader(1, text);
      ADD_FAILURE() << "the dripping server was waited for";
    } catch (const EConnectionError& e) {
      EXPECT_EQ(std::string(e.what()), "Reading timed out.");
      EXPECT_EQ(e.Kind(), TConnectionErrorKind::TimedOut);
    }
    EXPECT_FALSE(POP3.Connected());
  }
}

// A server's text is shown in error windows and printed on terminals: its control
// characters arrive escaped, so they cannot retitle or clear the terminal.
TEST_F(Pop3Fixture, ControlCharactersInServerTextsAreEscaped) {
  const std::string evil = "\x1b]0;owned\x07\x1b[2J\rfake line";
  const std::string shown = "\\x1b]0;owned\\x07\\x1b[2J\\x0dfake line";
  struct Case {
    std::string script;
    std::string error;
  } cases[] = {
      {"S: -ERR " + evil + "\n", shown},
      {Login() + "C: STAT\nS: -ERR " + evil + "\nC: *\n", shown},
      {Login() + "C: STAT\nS: " + evil + "\nC: *\n", "Unexpected reply from the server: " + shown},
  };
  for (const Case& c : cases) {
    FakePop3Server server({c.script});
    try {
      Connect(server);
      POP3.CheckMessages();
      ADD_FAILURE() << c.script;
    } catch (const EConnectionError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
    POP3.Disconnect();
  }
}

// LIST and STAT answers are server data: only whole 32-bit numbers count.
TEST_F(Pop3Fixture, NumbersInAnswersAreCheckedStrictly) {
  FakePop3Server server({Login() + "C: LIST 1\nS: +OK 1 120 extra\n"
                                   "C: LIST 1\nS: +OK 1 99999999999\n"
                                   "C: LIST 1\nS: +OK 1\n"
                                   "C: LIST 1\nS: +OK 1 -5\n"
                                   "C: LIST 1\nS: +OK 1 2147483647\n"
                                   "C: STAT\nS: +OK\n"
                                   "C: STAT\nS: +OK 0 0\n"
                                   "C: STAT\nS: +OK many 0\n"
                                   "C: STAT\nS: +OK 4294967297 0\n"
                                   "C: QUIT\nS: +OK\n"});
  Connect(server);
  EXPECT_EQ(POP3.RetrieveMsgSize(1), -1);
  EXPECT_EQ(POP3.RetrieveMsgSize(1), -1);
  EXPECT_EQ(POP3.RetrieveMsgSize(1), -1);
  EXPECT_EQ(POP3.RetrieveMsgSize(1), -1);
  EXPECT_EQ(POP3.RetrieveMsgSize(1), 2147483647);
  EXPECT_EQ(POP3.CheckMessages(), 0);
  EXPECT_EQ(POP3.CheckMessages(), 0);
  EXPECT_THROW(POP3.CheckMessages(), EConnectionError);
  EXPECT_THROW(POP3.CheckMessages(), EConnectionError);
  POP3.Disconnect();
  ASSERT_TRUE(server.WaitDone(3000));
  EXPECT_EQ(server.Failures(), "");
}

TEST_F(Pop3Fixture, ProgressReportsTheBytesOfTheTransfer) {
  std::string script = Login() + "C: RETR 1\nS: +OK\n";
  const std::string line(998, 'x');
  for (int i = 0; i < 20; ++i) script += "S: " + line + "\n";
  script += "S: .\nC: QUIT\nS: +OK\n";
  FakePop3Server server({script});
  std::vector<int32_t> counts;
  auto record = [](void* context, int32_t count) {
    static_cast<std::vector<int32_t>*>(context)->push_back(count);
  };
  POP3.SetOnWork(TWorkCountEvent{record, &counts});
  Connect(server);
  char* text = nullptr;
  ASSERT_TRUE(POP3.RetrieveRaw(1, text));
  Take(text);
  ASSERT_FALSE(counts.empty());
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
  EXPECT_EQ(counts.back(), 20 * 1000 + 3);  // every line with CR LF, and the final "."
  POP3.SetOnWork(TWorkCountEvent{});
  POP3.Disconnect();
}

// Stop pressed while RETR waits on a silent server: Disconnect from the idle
// hook ends the retrieval at once with the connection error, and no QUIT is
// sent, so messages marked for deletion stay on the server.
TEST_F(Pop3Fixture, StopDuringSilentRetrEndsItAtOnceWithoutQuit) {
  FakePop3Server server({Login() + "C: DELE 1\nS: +OK\nC: RETR 2\nS: +OK\nS: Subject: x\nsilence"});
  Connect(server, 120000);
  ASSERT_TRUE(POP3.Delete(1));
  auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point stopped{};
  UI.OnIdle = [&] {
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(100)) {
      stopped = std::chrono::steady_clock::now();
      POP3.Disconnect();
    }
  };
  char* text = nullptr;
  try {
    POP3.RetrieveRaw(2, text);
    ADD_FAILURE() << "retrieved";
  } catch (const EConnectionError& e) {
    EXPECT_EQ(std::string(e.what()), "Connection closed.");
    EXPECT_EQ(e.Kind(), TConnectionErrorKind::Closed);
  }
  // The retrieval ends with the closed connection as soon as the hook returns, not with
  // the 120 s time-out (which would be a time-out error).
  ASSERT_NE(stopped, std::chrono::steady_clock::time_point{});
  UI.OnIdle = nullptr;
  EXPECT_FALSE(POP3.Connected());
  ASSERT_TRUE(server.WaitDone(3000));
  for (const std::string& line : server.Received()) EXPECT_EQ(line.find("QUIT"), std::string::npos);
}

TEST_F(Pop3Fixture, RefusedConnectionIsAConnectionError) {
  int port;
  {
    FakePop3Server gone({});
    port = gone.Port();
  }
  try {
    POP3.Connect("127.0.0.1", port, "POP3", "alice", "pw", 2000);
    ADD_FAILURE() << "connected";
  } catch (const EConnectionError& e) {
    EXPECT_NE(std::string(e.what()).find("Connection refused"), std::string::npos) << e.what();
    EXPECT_EQ(e.Kind(), TConnectionErrorKind::Refused);
  }
  EXPECT_THROW(POP3.Connect("", 110, "POP3", "a", "b", 2000), EConnectionError);
  EXPECT_THROW(POP3.Connect("127.0.0.1", 70000, "POP3", "a", "b", 2000), EConnectionError);
  EXPECT_THROW(POP3.Connect("no-such-host.invalid", 110, "POP3", "a", "b", 2000), EConnectionError);
}

// A line break in the login would smuggle a second command to the server.
TEST_F(Pop3Fixture, LoginWithLineBreakIsRefusedBeforeSending) {
  FakePop3Server server({"S: +OK\nC: *\n"});
  EXPECT_THROW(POP3.Connect("127.0.0.1", server.Port(), "POP3", "alice", "pw\r\nDELE 1", 2000),
               EConnectionError);
  EXPECT_THROW(POP3.Connect("127.0.0.1", server.Port(), "POP3", "alice\nx", "pw", 2000), EConnectionError);
  EXPECT_TRUE(server.Received().empty());
}

// The TLS choice of the account, against servers without TLS: "auto" logs in
// in plain text when STLS is not offered (CAPA refused or without STLS);
// "starttls" refuses to log in; "off" never asks for STLS, even when offered.
TEST_F(Pop3Fixture, TlsChoiceAgainstAServerWithoutTls) {
  const std::string tail = "C: USER alice\nS: +OK\nC: PASS pw\nS: +OK\nC: QUIT\nS: +OK\n";
  struct Case {
    TPop3Security security;
    std::string script;
    bool connects;
  } cases[] = {
      {TPop3Security::Auto, "S: +OK\nC: CAPA\nS: -ERR what?\n" + tail, true},
      {TPop3Security::Auto, "S: +OK\nC: CAPA\nS: +OK\nS: TOP\nS: UIDL\nS: .\n" + tail, true},
      {TPop3Security::Off, "S: +OK\nC: CAPA\nS: +OK\nS: STLS\nS: .\n" + tail, true},
      {TPop3Security::StartTls,
       "S: +OK\nC: CAPA\nS: +OK\nS: UIDL\nS: .\nC: STLS\nS: -ERR no TLS here\nC: *\n", false},
  };
  for (const Case& c : cases) {
    FakePop3Server server({c.script});
    POP3.Security = c.security;
    if (c.connects) {
      Connect(server);
      POP3.Disconnect();
    } else {
      try {
        Connect(server);
        ADD_FAILURE() << "logged in without TLS";
      } catch (const EConnectionError& e) {
        EXPECT_EQ(std::string(e.what()), "The server does not offer TLS (STLS): no TLS here");
      }
    }
    ASSERT_TRUE(server.WaitDone(3000));
    if (c.connects) {
      EXPECT_EQ(server.Failures(), "") << c.script;
    } else {
      for (const std::string& line : server.Received()) EXPECT_EQ(line.rfind("USER", 0), std::string::npos);
    }
  }
}

// A server that gave this account a TLS login before and now offers no STLS (someone
// stripped it from CAPA): with "auto" the password is not sent in clear text.
TEST_F(Pop3Fixture, AutoRefusesAClearTextLoginToAServerThatOfferedTlsBefore) {
  const std::string scripts[] = {"S: +OK\nC: CAPA\nS: +OK\nS: UIDL\nS: .\nC: *\n",
                                 "S: +OK\nC: CAPA\nS: -ERR what?\nC: *\n"};
  POP3.Security = TPop3Security::Auto;
  POP3.TlsSeenBefore = true;
  for (const std::string& script : scripts) {
    FakePop3Server server({script});
    try {
      Connect(server);
      ADD_FAILURE() << "logged in without TLS";
    } catch (const EConnectionError& e) {
      EXPECT_EQ(e.Kind(), TConnectionErrorKind::Tls);
      EXPECT_NE(std::string(e.what()).find("no longer offers TLS"), std::string::npos) << e.what();
    }
    ASSERT_TRUE(server.WaitDone(3000));
    for (const std::string& line : server.Received()) EXPECT_EQ(line.rfind("USER", 0), std::string::npos);
    for (const std::string& line : server.Received()) EXPECT_EQ(line.rfind("PASS", 0), std::string::npos);
  }
}

// A server that took pipelined commands at the last login gets the login in one flight
// with the session's first commands, without CAPA first, unless CAPA must tell whether
// STLS is offered ("auto" to a server never seen with TLS). Where TLS is sure to be
// asked, STLS goes first, and a refusal ends the connection before the password.
TEST_F(Pop3Fixture, ALoginThatKnowsThePipelineSkipsCapaWhereTlsDoesNotHangOnIt) {
  const std::string flight = "C: USER alice\nC: PASS pw\nC: CAPA\nC: UIDL\nC: LIST\nS: +OK\nS: +OK\n";
  const std::string listings = "S: +OK\nS: 1 aaa\nS: .\nS: +OK\nS: 1 100\nS: .\nC: QUIT\n";
  struct Case {
    TPop3Security security;
    bool tlsSeen;
    std::string script;
    bool pipeliningAfter;
    std::string error;  // empty: logs in
  } cases[] = {
      {TPop3Security::Off, false, "S: +OK\n" + flight + "S: +OK\nS: PIPELINING\nS: .\n" + listings, true, ""},
      {TPop3Security::Off, false, "S: +OK\n" + flight + "S: +OK\nS: UIDL\nS: .\n" + listings, false, ""},
      {TPop3Security::Auto, false,
       "S: +OK\nC: CAPA\nS: +OK\nS: PIPELINING\nS: .\n" + flight + "S: +OK\nS: PIPELINING\nS: .\n" + listings,
       true, ""},
      {TPop3Security::Auto, true, "S: +OK\nC: STLS\nS: -ERR what?\nC: *\n", false, "no longer offers TLS"},
      {TPop3Security::StartTls, false, "S: +OK\nC: STLS\nS: -ERR no TLS here\nC: *\n", false,
       "The server does not offer TLS (STLS): no TLS here"},
  };
  POP3.PipeliningSeenBefore = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    FakePop3Server server({c.script});
    POP3.Security = c.security;
    POP3.TlsSeenBefore = c.tlsSeen;
    try {
      Connect(server);
      EXPECT_EQ(c.error, "");
      EXPECT_EQ(POP3.PipeliningOffered(), c.pipeliningAfter);
      POP3.Disconnect();
    } catch (const EConnectionError& e) {
      EXPECT_NE(c.error, "");
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
    EXPECT_EQ(POP3.CapaSkipped(), c.security != TPop3Security::Auto || c.tlsSeen);
    ASSERT_TRUE(server.WaitDone(3000));
    if (c.error.empty()) {
      EXPECT_EQ(server.Failures(), "");
    } else {
      for (const std::string& line : server.Received()) EXPECT_EQ(line.rfind("PASS", 0), std::string::npos);
    }
  }
}

TEST(Pop3Security, AccountValues) {
  EXPECT_EQ(ParsePop3Security("auto"), TPop3Security::Auto);
  EXPECT_EQ(ParsePop3Security(""), TPop3Security::Auto);
  EXPECT_EQ(ParsePop3Security("bogus"), TPop3Security::Auto);
  EXPECT_EQ(ParsePop3Security("starttls"), TPop3Security::StartTls);
  EXPECT_EQ(ParsePop3Security("implicit"), TPop3Security::Implicit);
  EXPECT_EQ(ParsePop3Security("OFF"), TPop3Security::Off);
}
