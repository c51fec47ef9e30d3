#pragma once
// A scripted line server on 127.0.0.1 for protocol tests (POP3, SMTP, or any
// CR LF line protocol). It binds port 0, serves one scripted session per
// accepted connection on a thread of its own, and stops in its destructor.
//
// A session script has one step per line:
//   S: text     send "text" CR LF
//   C: text     read one line from the client; it must equal "text"
//   C: prefix*  read one line; it must begin with "prefix"
//   C: *        read one line, any content
//   close       close the connection (the server "crashes" here)
//   silence     send nothing more; wait until the client closes or the server stops
//   sleep N     wait N milliseconds
//   drip N text send "text" CR LF one byte at a time, N milliseconds apart
// A session also ends (the connection is closed) after its last step.
// Lines the client sent are kept in Received(); a mismatch ends the session and
// is described by Failures().
//
// Example:
//   FakePop3Server server({"S: +OK ready\nC: USER alice\nS: +OK\nC: PASS *\nS: +OK\nsilence"});
//   ... connect to 127.0.0.1:server.Port() ...
//   EXPECT_EQ(server.Failures(), "");
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class FakePop3Server {
 public:
  // One script per expected connection, served in order.
  explicit FakePop3Server(std::vector<std::string> Sessions);
  ~FakePop3Server();
  FakePop3Server(const FakePop3Server&) = delete;
  FakePop3Server& operator=(const FakePop3Server&) = delete;

  int Port() const { return FPort; }
  // Every line received from clients, in order, without CR LF.
  std::vector<std::string> Received() const;
  // Descriptions of script mismatches, one per line; empty when all matched.
  std::string Failures() const;
  // Number of sessions whose scripts ran to their end (or to close/silence).
  int SessionsDone() const { return FDone.load(); }
  // Waits up to TimeoutMs for every session to finish; true if they did.
  bool WaitDone(int TimeoutMs) const;

  // A POP3 greeting, CAPA refused (so the login goes one command at a time) and a
  // USER/PASS login for user "alice" (any password), as script lines to put at the
  // start of a session.
  static std::string LoginScript(const std::string& Greeting = "+OK ready");

 private:
  void Run();
  void Serve(int Client, const std::string& Script);
  bool ReadLine(int Client, std::string& Buffer, std::string& Line);
  bool WaitReadable(int Fd, int TimeoutMs);
  void Fail(const std::string& Text);

  std::vector<std::string> FSessions;
  int FListen = -1;
  int FWake[2] = {-1, -1};  // a pipe that wakes the thread to stop
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::atomic<int> FDone{0};
  mutable std::mutex FLock;
  std::vector<std::string> FReceived;
  std::string FFailures;
  std::thread FThread;
};

}  // namespace testsupport
