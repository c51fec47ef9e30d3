#pragma once
// TPop3Pipeline: POP3 commands sent ahead of their answers (RFC 2449 PIPELINING).
// Commands wait in a queue and go out while the window allows: at most MaxCommands
// in flight and, beyond the first, at most MaxBytes of expected answers. Without
// Pipelining the window is one command, so the exchange stays strictly one at a
// time. Answers are read in the order the commands were sent.
//
// The window keeps what is written small (a few kilobytes of commands), so the
// server can always take them in while its answers wait for us to read them.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

class TPop3Client;

struct TPop3Command {
  std::string Text;           // the command line without CR LF
  bool MultiLine = true;      // "+OK" is followed by lines up to "."
  int64_t ExpectedBytes = 0;  // the answer's expected size, for the window
  uint64_t Id = 0;            // the caller's tag, handed back with the answer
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
  size_t MaxCommands = 200;
  int64_t MaxBytes = int64_t{2} * 1024 * 1024;

  // Adds a command at the end of the queue, or ahead of every command not yet sent.
  void Queue(TPop3Command Command, bool Front = false);
  // Sends queued commands while the window allows.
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
  bool WindowOpen(const TPop3Command& Next) const;

  TPop3Client& FClient;
  std::deque<TPop3Command> FQueued;
  std::deque<TPop3Command> FInFlight;
  int64_t FBytes = 0;  // expected bytes of the answers in flight
};
