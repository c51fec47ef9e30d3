#pragma once
// TPop3Pipeline: POP3 commands sent ahead of their answers (RFC 2449 PIPELINING).
// Commands wait in a queue and go out while the window allows. The window is the
// bytes of commands sent and not yet answered: it never exceeds what the connection
// can take without the server reading (the stream's SendCapacity), so a write never
// waits on a server that is itself waiting for us to read its answers. Answers are
// not limited: they wait in the server's and the kernel's buffers until read. Once
// the window is full it is refilled only when half of it is free, so commands go out
// in a few large writes instead of one per answer. Without Pipelining the window is
// one command, so the exchange stays strictly one at a time. Answers are read in the
// order the commands were sent.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

class TPop3Client;

struct TPop3Command {
  std::string Text;       // the command line without CR LF
  bool MultiLine = true;  // "+OK" is followed by lines up to "."
  uint64_t Id = 0;        // the caller's tag, handed back with the answer
  int64_t SizeHint = 0;   // the answer's expected size (a listed message size), or 0
  // When set, the lines of the answer go here as they arrive (TPop3Client::ReadLinesTo)
  // and the answer's Lines stay empty.
  std::function<void(std::string_view)> Sink;
};

struct TPop3Answer {
  uint64_t Id = 0;
  bool Ok = false;
  std::string Status;  // the status line's text after "+OK" / "-ERR"
  std::string Lines;   // the lines of a multi-line answer, CR LF after every line
};

class TPop3Pipeline {
 public:
  explicit TPop3Pipeline(TPop3Client& Client) : FClient(Client) {}

  bool Pipelining = false;
  // Bytes of commands (with their CR LF) that may be in flight; zero: the stream's
  // SendCapacity, asked when the first command goes out ahead.
  int64_t MaxBytes = 0;

  // Adds a command at the end of the queue, or ahead of every command not yet sent.
  void Queue(TPop3Command Command, bool Front = false);
  // Sends queued commands while the window allows (see the refill rule above).
  void Push();
  // Reads the answer to the oldest command in flight; with SendMore, queued
  // commands go out first as the window allows. Raises when nothing is in flight.
  TPop3Answer Read(bool SendMore, const std::function<void(int64_t)>& Progress = {});
  // Removes the queued (unsent) commands for which Drop returns true.
  void DropQueued(const std::function<bool(const TPop3Command&)>& Drop);

  size_t Queued() const { return FQueued.size(); }
  size_t InFlight() const { return FInFlight.size(); }
  bool Empty() const { return FQueued.empty() && FInFlight.empty(); }
  // Forgets every command (the connection is gone).
  void Clear();

 private:
  static int64_t WireSize(const TPop3Command& c) { return static_cast<int64_t>(c.Text.size()) + 2; }
  int64_t Window();
  bool WindowOpen(const TPop3Command& Next);

  TPop3Client& FClient;
  std::deque<TPop3Command> FQueued;
  std::deque<TPop3Command> FInFlight;
  int64_t FBytes = 0;        // bytes of the commands in flight
  int64_t FQueuedBytes = 0;  // bytes of the commands queued
};
