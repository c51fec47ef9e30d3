// Multi-line answers read over a real socket, where the stream hands out runs of many
// lines at once: dot-stuffing, bare LF line ends, the "." line and the answer after it
// come out the same whatever pieces the bytes arrive in, and the size bound holds.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include "LoopbackSocket.h"

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mail/ConnectionError.h"
#include "mail/Pop3Client.h"
#include "mail/SocketStream.h"

namespace {

// Serves bytes on a loopback port to one client, in writes of chunk bytes, then keeps
// the connection open until the client closes it.
class TByteServer {
 public:
  TByteServer(std::string bytes, size_t chunk) {
    FListen = testsupport::ListenOnLoopback(FPort, 1);
    FThread = std::thread([this, bytes = std::move(bytes), chunk] {
      const int client = ::accept(FListen, nullptr, nullptr);
      if (client < 0) return;
      size_t writes = 0;
      for (size_t at = 0; at < bytes.size(); at += chunk) {
        ::send(client, bytes.data() + at, std::min(chunk, bytes.size() - at), MSG_NOSIGNAL);
        if (++writes % 8 == 0) ::usleep(100);  // separate reads on the client's side
      }
      char b[64];
      while (::recv(client, b, sizeof b, 0) > 0) {}
      ::close(client);
    });
  }
  ~TByteServer() {
    ::shutdown(FListen, SHUT_RDWR);
    ::close(FListen);
    FThread.join();
  }
  int Port() const { return FPort; }

 private:
  int FListen = -1;
  int FPort = 0;
  std::thread FThread;
};

std::unique_ptr<TPop3Client> ClientOf(const TByteServer& server) {
  auto stream = std::make_unique<TSocketStream>();
  stream->Open("127.0.0.1", server.Port(), 5000);
  return std::make_unique<TPop3Client>(std::move(stream));
}

}  // namespace

TEST(Pop3Lines, AnswersComeOutTheSameInAnyPieces) {
  struct Case {
    const char* what;
    std::string wire;  // the answer's lines with their "." line
    std::string text;  // what the client makes of them
  } cases[] = {
      {"plain lines", "a\r\nb\r\n.\r\n", "a\r\nb\r\n"},
      {"empty answer", ".\r\n", ""},
      {"stuffed dots", "..\r\n...x\r\n..y\r\n.z\r\n.\r\n", ".\r\n..x\r\n.y\r\n.z\r\n"},
      {"bare LF line ends", "a\nb\r\n\n..c\n.\n", "a\r\nb\r\n\r\n.c\r\n"},
      {"CR inside a line", "a\rb\r\r\n.\r\n", "a\rb\r\r\n"},
      {"a long line", std::string(70000, 'L') + "\r\n.\r\n", std::string(70000, 'L') + "\r\n"},
      {"many lines",
       [] {
         std::string s;
         for (int i = 0; i < 3000; ++i) s += (i % 7 == 0 ? ".." : "") + std::to_string(i) + "\r\n";
         return s + ".\r\n";
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 3000; ++i) s += (i % 7 == 0 ? "." : "") + std::to_string(i) + "\r\n";
         return s;
       }()},
  };
  for (const Case& c : cases) {
    for (size_t chunk : {size_t{1}, size_t{5}, size_t{4096}, size_t{1} << 20}) {
      if (chunk < 4096 && c.wire.size() > 20000) continue;  // byte by byte only where it is quick
      SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(chunk));
      // Twice the answer, each followed by a status line: what follows the "." line
      // stays for the next read.
      TByteServer server("+OK\r\n" + c.wire + "+OK next\r\n+OK\r\n" + c.wire + "+OK last\r\n", chunk);
      auto client = ClientOf(server);
      ASSERT_TRUE(client->ReadReply().Ok);
      EXPECT_EQ(client->ReadLines(), c.text);
      EXPECT_EQ(client->ReadReply().Text, "next");
      ASSERT_TRUE(client->ReadReply().Ok);
      std::string pieces;
      size_t count = 0;
      const int64_t bytes = client->ReadLinesTo([&](std::string_view piece) {
        pieces.append(piece);
        ++count;
      });
      EXPECT_EQ(pieces, c.text);
      EXPECT_EQ(bytes, static_cast<int64_t>(c.text.size()));
      EXPECT_EQ(client->ReadReply().Text, "last");
    }
  }
}

// The answer's size bound holds for runs of lines as it does line by line; the
// stream's own line limit is back once the answer is read.
TEST(Pop3Lines, AnAnswerLargerThanItsLimitIsRefusedInRuns) {
  std::string many;
  for (int i = 0; i < 100; ++i) many += std::string(20, 'y') + "\r\n";
  const std::string answers[] = {std::string(5000, 'x') + "\r\n.\r\n", many + ".\r\n"};
  for (const std::string& answer : answers) {
    TByteServer server(answer, answer.size());
    auto client = ClientOf(server);
    client->MaxAnswerBytes = 1000;
    client->Stream().MaxLineLength = 100;
    try {
      client->ReadLinesTo([](std::string_view) {});
      ADD_FAILURE() << "accepted an answer of " << answer.size() << " bytes";
    } catch (const EConnectionError& e) {
      EXPECT_EQ(std::string(e.what()), "The server's answer is too large.");
    }
    EXPECT_FALSE(client->Stream().IsOpen());
    EXPECT_EQ(client->Stream().MaxLineLength, 100u);
  }
}
