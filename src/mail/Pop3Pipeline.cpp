#include "mail/Pop3Pipeline.h"

#include <vector>

#include "mail/ConnectionError.h"
#include "mail/Pop3Client.h"

void TPop3Pipeline::Queue(TPop3Command Command, bool Front) {
  if (Front)
    FQueued.push_front(std::move(Command));
  else
    FQueued.push_back(std::move(Command));
}

bool TPop3Pipeline::WindowOpen(const TPop3Command& Next) const {
  if (FInFlight.empty()) return true;
  if (!Pipelining) return false;
  return FInFlight.size() < MaxCommands && FBytes + Next.ExpectedBytes <= MaxBytes;
}

void TPop3Pipeline::Push() {
  std::vector<std::string> lines;
  while (!FQueued.empty() && WindowOpen(FQueued.front())) {
    TPop3Command c = std::move(FQueued.front());
    FQueued.pop_front();
    lines.push_back(c.Text);
    FBytes += c.ExpectedBytes;
    FInFlight.push_back(std::move(c));
  }
  if (!lines.empty()) FClient.SendCommands(lines);
}

TPop3Answer TPop3Pipeline::Read(bool SendMore, const std::function<void(int64_t)>& Progress) {
  if (SendMore) Push();
  if (FInFlight.empty()) throw EConnectionError("No answer is awaited.", TConnectionErrorKind::Protocol);
  // Copied: reading runs the idle hook, and a Stop from there clears the queues.
  const uint64_t id = FInFlight.front().Id;
  const bool multiLine = FInFlight.front().MultiLine;
  TPop3Answer answer;
  answer.Id = id;
  TPop3Reply reply = FClient.ReadReply();
  answer.Ok = reply.Ok;
  answer.Status = std::move(reply.Text);
  if (answer.Ok && multiLine) answer.Lines = FClient.ReadLines(Progress);
  if (!FInFlight.empty() && FInFlight.front().Id == id) {
    FBytes -= FInFlight.front().ExpectedBytes;
    FInFlight.pop_front();
  }
  return answer;
}

void TPop3Pipeline::DropQueued(const std::function<bool(const TPop3Command&)>& Drop) {
  std::deque<TPop3Command> kept;
  for (TPop3Command& c : FQueued)
    if (!Drop(c)) kept.push_back(std::move(c));
  FQueued.swap(kept);
}

void TPop3Pipeline::Clear() {
  FQueued.clear();
  FInFlight.clear();
  FBytes = 0;
}
