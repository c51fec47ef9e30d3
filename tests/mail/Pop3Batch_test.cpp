// The fast path of the built-in POP3 against the scripted server: one listing per
// connection, retrievals sent ahead only to a server that offers PIPELINING, a
// refused message in the middle of a batch, a connection dropped mid-stream,
// archive copies inside the stream, and pipelined deletions.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "FakePop3Server.h"
#include "RecordingUI.h"
#include "mail/ConnectionError.h"
#include "mail/MessageBatch.h"
#include "mail/PluginPOP3.h"

using testsupport::FakePop3Server;

namespace {
const std::string kCapaPipelining = "C: CAPA\nS: +OK\nS: TOP\nS: UIDL\nS: PIPELINING\nS: .\n";
const std::string kCapaPlain = "C: CAPA\nS: +OK\nS: TOP\nS: UIDL\nS: .\n";
const std::string kList = "C: LIST\nS: +OK\nS: 1 100\nS: 2 200\nS: 3 300\nS: .\n";
const std::string kListings = kList + "C: UIDL\nS: +OK\nS: 1 u1\nS: 2 u2\nS: 3 u3\nS: .\n";

std::string Header(int n) { return "S: +OK\nS: Subject: m" + std::to_string(n) + "\nS: \nS: body\nS: .\n"; }

// Keeps what FetchWhole hands on and how it ended (-1: not yet).
struct TKeptMessage : TMessageSink {
  std::string Text;
  int Ok = -1;
  void Write(std::string_view piece) override { Text.append(piece); }
  void Done(bool ok) override { Ok = ok ? 1 : 0; }
};

struct Pop3BatchTest : ::testing::Test {
  TRecordingUI UI;
  TPluginPOP3 POP3{&UI};
  std::vector<std::string> Transcript;
  Pop3BatchTest() {
    POP3.Security = TPop3Security::Off;
    POP3.OnTranscript = [this](const std::string& line) { Transcript.push_back(line); };
  }
  TMessageBatch& Batch() { return *POP3.Batch(); }
  void Connect(FakePop3Server& server) {
    POP3.Connect("127.0.0.1", server.Port(), "POP3", "alice", "pw", 5000);
  }
  std::vector<TFetchRequest> Headers(std::vector<int> numbers) {
    std::vector<TFetchRequest> r;
    for (int n : numbers) r.push_back({n, TFetchKind::Header, 0});
    return r;
  }
  // The transcript from the first line starting with from.
  std::vector<std::string> TranscriptFrom(const std::string& from) {
    for (size_t i = 0; i < Transcript.size(); ++i)
      if (Transcript[i] == from) return {Transcript.begin() + i, Transcript.end()};
    return {};
  }
  std::string Uid(int n) {
    char* text = nullptr;
    const bool ok = POP3.UIDL(text, n);
    std::string s = POP3.TakeText(text);
    return ok ? s : "refused";
  }
};
}  // namespace

// The server reads all three TOP commands before it answers the first: without
// pipelining the client would wait for an answer and the session would fail.
// Sizes and ids then come from the listings, with no command on the wire.
TEST_F(Pop3BatchTest, PipeliningServerGetsTheCommandsAheadAndListingsAnswerPerMessage) {
  FakePop3Server server({FakePop3Server::LoginScript() + kCapaPipelining + kListings +
                         "C: TOP 1 0\nC: TOP 2 0\nC: TOP 3 0\n" + Header(1) + Header(2) + Header(3) +
                         "C: QUIT\nS: +OK bye\n"});
  Connect(server);
  EXPECT_TRUE(Batch().LoadListings(true));
  EXPECT_EQ(POP3.RetrieveMsgSize(2), 200);
  EXPECT_EQ(Uid(3), "3 u3\r\n");
  EXPECT_EQ(Uid(4), "refused");
  EXPECT_THROW(POP3.RetrieveMsgSize(4), EConnectionError);  // as "-ERR" to LIST 4

  Batch().Fetch(Headers({1, 2, 3}));
  for (int n = 1; n <= 3; ++n) {
    ASSERT_TRUE(Batch().Streaming());
    TFetchResult r = Batch().Next();
    EXPECT_EQ(r.MsgNum, n);
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(r.Text, "Subject: m" + std::to_string(n) + "\r\n");  // the header part only
  }
  EXPECT_FALSE(Batch().Streaming());
  Batch().Finish();
  POP3.Disconnect();
  ASSERT_TRUE(server.WaitDone(3000));
  EXPECT_EQ(server.Failures(), "");
}

// Without PIPELINING every command waits for the answer to the one before it; a
// "-ERR" in the middle of the batch is that message's failed retrieval, and the
// rest go on. Whole messages and body lines are asked as requested.
TEST_F(Pop3BatchTest, WithoutPipeliningOneAtATimeAndARefusalFailsOnlyItsMessage) {
  FakePop3Server server({FakePop3Server::LoginScript() + kCapaPlain + kListings + "C: TOP 1 0\n" + Header(1) +
                         "C: RETR 2\nS: -ERR gone\n" + "C: TOP 3 5\n" + Header(3) + "C: QUIT\nS: +OK bye\n"});
  Connect(server);
  ASSERT_TRUE(Batch().LoadListings(true));
  Batch().Fetch({{1, TFetchKind::Header, 0}, {2, TFetchKind::Raw, 0}, {3, TFetchKind::Top, 5}});
  TFetchResult one = Batch().Next(), two = Batch().Next(), three = Batch().Next();
  EXPECT_TRUE(one.Ok);
  EXPECT_FALSE(two.Ok);
  EXPECT_EQ(two.Text, "");
  EXPECT_TRUE(three.Ok);
  EXPECT_EQ(three.Text, "Subject: m3\r\n\r\nbody\r\n");
  Batch().Finish();
  POP3.Disconnect();
  ASSERT_TRUE(server.WaitDone(3000));
  EXPECT_EQ(server.Failures(), "");
  EXPECT_EQ(
      TranscriptFrom("C: TOP 1 0"),
      (std::vector<std::string>{"C: TOP 1 0", "S: +OK", "C: RETR 2", "S: -ERR gone", "C: TOP 3 5", "S: +OK",
                                "C: QUIT"}));  // nothing deleted: QUIT's answer is not waited for
}

TEST_F(Pop3BatchTest, ConnectionDroppedMidStreamRaisesAndLeavesNothingOutstanding) {
  FakePop3Server server({FakePop3Server::LoginScript() + kCapaPipelining + kList +
                         "C: TOP 1 0\nC: TOP 2 0\nC: TOP 3 0\nC: RETR 1\n" + Header(1) +
                         "S: +OK\nS: Subject: cut\nclose\n"});
  Connect(server);
  ASSERT_TRUE(Batch().LoadListings(false));
  Batch().Fetch(Headers({1, 2, 3}));
  auto archived = std::make_shared<TKeptMessage>();
  Batch().FetchWhole(1, archived);
  EXPECT_TRUE(Batch().Next().Ok);
  try {
    Batch().Next();
    FAIL() << "the dropped connection must raise";
  } catch (const EConnectionError& e) {
    EXPECT_EQ(e.Kind(), TConnectionErrorKind::Lost) << e.what();
  }
  EXPECT_EQ(archived->Ok, 0);  // the waiting archive copy is told it failed
  EXPECT_FALSE(Batch().Streaming());
  EXPECT_FALSE(POP3.Connected());
  POP3.Disconnect();
}

// A whole message asked for in the middle of a stream goes out ahead of the
// retrievals not yet sent; its callback runs before a later message is handed back.
TEST_F(Pop3BatchTest, ArchiveCopyJoinsTheStreamAheadOfUnsentRetrievals) {
  FakePop3Server server({FakePop3Server::LoginScript() + kCapaPlain + kList + "C: TOP 1 0\n" + Header(1) +
                         "C: RETR 1\nS: +OK\nS: Subject: m1\nS: \nS: whole\nS: .\n" + "C: TOP 2 0\n" +
                         Header(2) + "C: QUIT\nS: +OK bye\n"});
  Connect(server);
  ASSERT_TRUE(Batch().LoadListings(false));
  Batch().Fetch(Headers({1, 2}));
  ASSERT_EQ(Batch().Next().MsgNum, 1);
  auto copy = std::make_shared<TKeptMessage>();
  Batch().FetchWhole(1, copy);
  EXPECT_EQ(copy->Ok, -1);
  EXPECT_EQ(Batch().Next().MsgNum, 2);
  EXPECT_EQ(copy->Ok, 1);
  EXPECT_EQ(copy->Text, "Subject: m1\r\n\r\nwhole\r\n");
  Batch().Finish();
  POP3.Disconnect();
  ASSERT_TRUE(server.WaitDone(3000));
  EXPECT_EQ(server.Failures(), "");
}

// Deletions are sent together and confirmed by Finish; a refusal among them is
// raised once every answer is read. A batch dropped before Finish sends no QUIT,
// so the server removes nothing.
TEST_F(Pop3BatchTest, DeletionsArePipelinedAndCommittedOnlyAfterFinish) {
  FakePop3Server server({
      FakePop3Server::LoginScript() + kCapaPipelining + kListings +
          "C: DELE 1\nC: DELE 3\nS: +OK\nS: -ERR locked\nC: QUIT\nS: +OK bye\n",
      FakePop3Server::LoginScript() + kCapaPipelining + "C: DELE 2\nsilence\n",
  });
  Connect(server);
  ASSERT_TRUE(Batch().LoadListings(true));
  Batch().Delete(1);
  Batch().Delete(3);
  EXPECT_EQ(Uid(1), "refused");  // deleted in this connection
  EXPECT_EQ(Uid(2), "2 u2\r\n");
  EXPECT_THROW(Batch().Finish(), EConnectionError);
  POP3.Disconnect();  // what was marked is committed with QUIT, whose answer is awaited
  EXPECT_EQ(TranscriptFrom("C: QUIT"), (std::vector<std::string>{"C: QUIT", "S: +OK bye"}));

  Connect(server);
  Batch().Delete(2);
  POP3.Disconnect();  // the batch was not finished: dropped without QUIT
  ASSERT_TRUE(server.WaitDone(3000));
  EXPECT_EQ(server.Failures(), "");
  EXPECT_EQ(server.Received().back(), "DELE 2");
}

// The requests of an ordinary mailbox go out in one flight: this server reads every
// TOP before it answers any, so a client holding some back for answers would stall.
TEST_F(Pop3BatchTest, EveryHeaderRequestOfALargeMailboxGoesOutBeforeTheFirstAnswer) {
  const int count = 3000;
  std::string list = "C: LIST\nS: +OK\n", requests, answers;
  for (int n = 1; n <= count; ++n) {
    list += "S: " + std::to_string(n) + " 100\n";
    requests += "C: TOP " + std::to_string(n) + " 0\n";
    answers += Header(n);
  }
  FakePop3Server server({FakePop3Server::LoginScript() + kCapaPipelining + list + "S: .\n" + requests +
                         answers + "C: QUIT\nS: +OK bye\n"});
  Connect(server);
  ASSERT_TRUE(Batch().LoadListings(false));
  std::vector<int> numbers(count);
  std::iota(numbers.begin(), numbers.end(), 1);
  Batch().Fetch(Headers(numbers));
  for (int n = 1; n <= count; ++n) {
    const TFetchResult r = Batch().Next();
    ASSERT_EQ(r.MsgNum, n);
    ASSERT_EQ(r.Text, "Subject: m" + std::to_string(n) + "\r\n");
  }
  Batch().Finish();
  POP3.Disconnect();
  ASSERT_TRUE(server.WaitDone(10000));
  EXPECT_EQ(server.Failures(), "");
}
