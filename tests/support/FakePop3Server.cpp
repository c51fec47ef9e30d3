/*
 * Serves scripted CR LF line sessions on a loopback port from one background thread. The
 * constructor binds a free port and starts Run, which accepts one connection per script, in order,
 * and hands it to Serve. Serve walks the script step by step and reads client lines through
 * ReadLine. Every wait goes through WaitReadable, which also watches a wake pipe, so the
 * destructor can set FStop, write to the pipe and join the thread. Received lines and failure
 * texts are shared with the test thread under FLock, and FDone counts finished sessions for
 * WaitDone.
 */
#include "FakePop3Server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <stdexcept>

namespace testsupport {

// Port 0 lets the kernel choose a free port; getsockname then reads the chosen one back into
// FPort. The thread starts last, after every member it reads has been set.
FakePop3Server::FakePop3Server(std::vector<std::string> Sessions) : FSessions(std::move(Sessions)) {
  FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (FListen < 0 || ::pipe(FWake) != 0) throw std::runtime_error("FakePop3Server: socket failed");
  int one = 1;
  ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(FListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(FListen, 8) != 0)
    throw std::runtime_error("FakePop3Server: bind failed");
  socklen_t len = sizeof addr;
  ::getsockname(FListen, reinterpret_cast<sockaddr*>(&addr), &len);
  FPort = ntohs(addr.sin_port);
  FThread = std::thread([this] { Run(); });
}

// The byte written is never read, so the wake pipe stays readable from then on: every later
// WaitReadable returns false at once, and the thread winds down from whatever step it is in.
FakePop3Server::~FakePop3Server() {
  FStop = true;
  (void)!::write(FWake[1], "x", 1);
  if (FThread.joinable()) FThread.join();
  ::close(FListen);
  ::close(FWake[0]);
  ::close(FWake[1]);
}

std::string FakePop3Server::LoginScript(const std::string& Greeting) {
  return "S: " + Greeting + "\nC: CAPA\nS: -ERR\nC: USER alice\nS: +OK\nC: PASS *\nS: +OK logged in\n";
}

std::vector<std::string> FakePop3Server::Received() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FReceived;
}

std::string FakePop3Server::Failures() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FFailures;
}

// Sessions that ended in a mismatch still count as done. If Run returned early (stop or a failed
// accept), the count stays short of the script count and this times out.
bool FakePop3Server::WaitDone(int TimeoutMs) const {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (FDone.load() < static_cast<int>(FSessions.size())) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void FakePop3Server::Fail(const std::string& Text) {
  std::lock_guard<std::mutex> lock(FLock);
  FFailures += Text + "\n";
}

// Waits for Fd or the stop pipe; true when Fd is readable.
bool FakePop3Server::WaitReadable(int Fd, int TimeoutMs) {
  pollfd p[2] = {{Fd, POLLIN, 0}, {FWake[0], POLLIN, 0}};
  int r = ::poll(p, 2, TimeoutMs);
  // A stop, a timeout or a poll error all give false. Hang-up and error on Fd count as readable,
  // so the recv that follows sees the end of the connection.
  if (r <= 0 || (p[1].revents & POLLIN)) return false;
  return (p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

void FakePop3Server::Run() {
  for (const std::string& script : FSessions) {
    // Sessions run one after another: a second client waits in the listen backlog until the
    // previous script has finished.
    if (!WaitReadable(FListen, -1)) return;
    int client = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    int one = 1;  // every scripted line goes out at once
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Serve(client, script);
    ::close(client);
    ++FDone;
    if (FStop) return;
  }
}

// Buffer lives across calls within one session, so bytes after the first line break are kept for
// the next C: step; a trailing CR is dropped from the line.
bool FakePop3Server::ReadLine(int Client, std::string& Buffer, std::string& Line) {
  for (;;) {
    size_t end = Buffer.find('\n');
    if (end != std::string::npos) {
      Line = Buffer.substr(0, end);
      if (!Line.empty() && Line.back() == '\r') Line.pop_back();
      Buffer.erase(0, end + 1);
      return true;
    }
    if (!WaitReadable(Client, -1)) return false;
    char chunk[4096];
    ssize_t n = ::recv(Client, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    Buffer.append(chunk, static_cast<size_t>(n));
  }
}

void FakePop3Server::Serve(int Client, const std::string& Script) {
  std::istringstream steps(Script);
  std::string step;
  std::string buffer;
  while (std::getline(steps, step)) {
    if (FStop) return;
    if (step.rfind("S: ", 0) == 0) {
      std::string out = step.substr(3) + "\r\n";
      if (::send(Client, out.data(), out.size(), MSG_NOSIGNAL) < 0) return;
    } else if (step.rfind("C:", 0) == 0) {
      // "C: PASS *" gives expect "PASS *", which matches any line beginning with "PASS ". "C: *"
      // leaves an empty prefix that matches anything, while a bare "C:" requires an empty line.
      std::string expect = step.size() > 3 ? step.substr(3) : "";
      std::string line;
      if (!ReadLine(Client, buffer, line)) {
        Fail("client closed while the script expected: " + expect);
        return;
      }
      {
        std::lock_guard<std::mutex> lock(FLock);
        FReceived.push_back(line);
      }
      bool ok = !expect.empty() && expect.back() == '*'
                    ? line.rfind(expect.substr(0, expect.size() - 1), 0) == 0
                    : line == expect;
      if (!ok) {
        Fail("expected \"" + expect + "\", got \"" + line + "\"");
        return;
      }
    } else if (step == "close") {
      return;
    } else if (step == "silence") {
      // Hold the connection open without a word until the client gives up.
      char chunk[4096];
      while (WaitReadable(Client, -1)) {
        ssize_t n = ::recv(Client, chunk, sizeof chunk, 0);
        if (n <= 0) return;
        std::lock_guard<std::mutex> lock(FLock);
        FReceived.push_back("(during silence) " + std::string(chunk, static_cast<size_t>(n)));
      }
      return;
    } else if (step.rfind("drip ", 0) == 0) {
      const size_t blank = step.find(' ', 5);
      // "drip 50 +OK" gives blank 7, pause 50 and out "+OK\r\n": five bytes, 50 ms apart. Without
      // text, out is only CR LF. Each pause is a wait on the wake pipe, so stopping cuts it short.
      const int pause = std::stoi(step.substr(5, blank - 5));
      const std::string out = (blank == std::string::npos ? "" : step.substr(blank + 1)) + "\r\n";
      for (char c : out) {
        if (FStop || ::send(Client, &c, 1, MSG_NOSIGNAL) < 0) return;
        WaitReadable(FWake[0], pause);
      }
    } else if (step.rfind("sleep ", 0) == 0) {
      // Like drip, this waits on the wake pipe, so the destructor does not have to wait out the
      // full N milliseconds.
      WaitReadable(FWake[0], std::stoi(step.substr(6)));
    } else if (!step.empty()) {
      Fail("unknown script step: " + step);
      return;
    }
  }
}

}  // namespace testsupport
