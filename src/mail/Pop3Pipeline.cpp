#include "mail/Pop3Pipeline.h"

#include <algorithm>
#include <vector>

#include "mail/ConnectionError.h"
#include "mail/Pop3Client.h"

int64_t TPop3Pipeline::Window() {
  // Asked once the connection is open: the stream knows its buffers only then.
  if (MaxBytes <= 0) MaxBytes = std::max<int64_t>(FClient.Stream().SendCapacity(), 512);
  return MaxBytes;
}

void TPop3Pipeline::Queue(TPop3Command Command, bool Front) {
  FQueuedBytes += WireSize(Command);
  if (Front)
    FQueued.push_front(std::move(Command));
  else
    FQueued.push_back(std::move(Command));
}

bool TPop3Pipeline::WindowOpen(const TPop3Command& Next) {
  if (FInFlight.empty()) return true;
  if (!Pipelining) return false;
  return FBytes + WireSize(Next) <= Window();
}

void TPop3Pipeline::Push() {
  if (FQueued.empty()) return;
  // A window that is more than half full waits for answers before it is refilled,
  // unless everything still queued fits: one write then carries many commands.
  if (Pipelining && !FInFlight.empty() && FBytes > Window() / 2 && FBytes + FQueuedBytes > Window()) return;
  std::vector<std::string> lines;
  while (!FQueued.empty() && WindowOpen(FQueued.front())) {
    TPop3Command c = std::move(FQueued.front());
    FQueued.pop_front();
    FQueuedBytes -= WireSize(c);
    lines.push_back(c.Text);
    FBytes += WireSize(c);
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
  const int64_t sizeHint = FInFlight.front().SizeHint;
  const std::function<void(std::string_view)> sink = FInFlight.front().Sink;
  TPop3Answer answer;
  answer.Id = id;
  TPop3Reply reply = FClient.ReadReply();
  answer.Ok = reply.Ok;
  answer.Status = std::move(reply.Text);
  if (answer.Ok && multiLine) {
    if (sink)
      FClient.ReadLinesTo(sink, Progress);
    else
      answer.Lines = FClient.ReadLines(Progress, sizeHint);
  }
  if (!FInFlight.empty() && FInFlight.front().Id == id) {
    FBytes -= WireSize(FInFlight.front());
    FInFlight.pop_front();
  }
  return answer;
}

void TPop3Pipeline::DropQueued(const std::function<bool(const TPop3Command&)>& Drop) {
  std::deque<TPop3Command> kept;
  FQueuedBytes = 0;
  for (TPop3Command& c : FQueued)
    if (!Drop(c)) {
      FQueuedBytes += WireSize(c);
      kept.push_back(std::move(c));
    }
  FQueued.swap(kept);
}

void TPop3Pipeline::Clear() {
  FQueued.clear();
  FInFlight.clear();
  FBytes = 0;
  FQueuedBytes = 0;
}
