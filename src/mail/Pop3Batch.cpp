/*
 * Drives many POP3 commands over one connection. Fetches, whole-message streams and deletions are
 * queued on a TPop3Pipeline under an id recorded in FEntries, and Pump matches each answer read
 * back to its entry: it fills FReady for Next, finishes a sink, or keeps the first deletion error.
 * Size and unique-id listings are cached per connection and filtered by the numbers marked
 * deleted. Reset binds a new client and clears everything; Settle drains the answers in flight
 * before a single command goes out, and a failed read or send calls Abandon, which tells every
 * waiting sink of the failure.
 */
#include "mail/Pop3Batch.h"

#include <algorithm>
#include <utility>

#include "base/TextUtils.h"
#include "mail/ConnectionError.h"
#include "mail/Pop3Client.h"
#include "mail/UidListing.h"

namespace {
// Calls fn for each line of a multi-line answer (lines end with CR LF).
template <class Fn>
void ForEachLine(const std::string& lines, Fn fn) {
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find("\r\n", start);
    if (end == std::string::npos) end = lines.size();
    fn(lines.substr(start, end - start));
    // Skipping two bytes past the CR LF means a trailing CR LF yields no extra empty line. For
    // example, "1 10\r\n2 20\r\n" gives "1 10" and "2 20".
    start = end + 2;
  }
}

// The message number at the start of a listing line, 0 when it is none.
int32_t ListedNumber(const std::string& line, std::string& rest) {
  const size_t blank = line.find(' ');
  int32_t n = 0;
  // 0 doubles as "no number", so a line listing message 0 is skipped like a malformed one, and
  // rest is left untouched.
  if (blank == std::string::npos || !ParsePop3Number(line.substr(0, blank), n) || n == 0) return 0;
  rest = line.substr(blank + 1);
  return n;
}
}  // namespace

std::string Pop3HeaderPart(const std::string& Lines) {
  std::string header;
  size_t start = 0;
  while (start < Lines.size()) {
    size_t end = Lines.find("\r\n", start);
    // Stops at the first empty line, or at a final line without CR LF, which is dropped. For
    // example, "A: x\r\n\r\nbody" gives "A: x\r\n".
    if (end == std::string::npos || end == start) break;
    header.append(Lines, start, end + 2 - start);
    start = end + 2;
  }
  return header;
}

// Counts an operation under way on the connection for the life of the object.
class TPop3Batch::TBusy {
 public:
  explicit TBusy(int& counter) : FCounter(counter) { ++FCounter; }
  ~TBusy() { --FCounter; }

 private:
  int& FCounter;
};

TPop3Batch::~TPop3Batch() { Abandon(); }

void TPop3Batch::Reset(TPop3Client* Client) {
  // Sinks waiting on the old connection are told of the failure before the state is dropped.
  Abandon();
  FClient = Client;
  FPipe = Client ? std::make_unique<TPop3Pipeline>(*Client) : nullptr;
  FCapaKnown = FPipelining = false;
  FHaveSizes = FHaveUids = FHaveUidListing = false;
  FUidListing.clear();
  FSizes.clear();
  FUids.clear();
  FDeleted.clear();
}

TPop3Client& TPop3Batch::Client() {
  // Holding a client is not enough: without a pipeline or with a closed stream, nothing can be
  // sent.
  if (!FClient || !FPipe || !FClient->Stream().IsOpen())
    throw EConnectionError("Not connected.", TConnectionErrorKind::NotConnected);
  return *FClient;
}

bool TPop3Batch::Pipelining() {
  if (FCapaKnown) return FPipelining;
  // Answers still in flight are read first, so the CAPA reply is the next one read.
  Settle();
  TPop3Client& client = Client();
  try {
    // Capabilities are asked after the login (RFC 2449): they may differ before it.
    AdoptCapabilities(client.Command("CAPA").Ok ? client.ReadLines() : std::string());
  } catch (...) {
    // After a failed exchange the connection is in an unknown state, so everything queued is
    // dropped.
    Abandon();
    throw;
  }
  return FPipelining;
}

void TPop3Batch::AdoptCapabilities(const std::string& CapaLines) {
  // A refused CAPA gives an empty text, which means no pipelining.
  FPipelining = Pop3HasCapability(CapaLines, "PIPELINING");
  FCapaKnown = true;
  if (FPipe) FPipe->Pipelining = FPipelining;
}

uint64_t TPop3Batch::Add(TEntry Entry) {
  const uint64_t id = FNextId++;
  FEntries.emplace(id, std::move(Entry));
  return id;
}

int64_t TPop3Batch::ListedSize(int32_t MsgNum) const {
  auto it = FSizes.find(MsgNum);
  // Unknown sizes and unparsed ones (stored as -1) both give 0.
  return it == FSizes.end() || it->second < 0 ? 0 : it->second;
}

void TPop3Batch::RememberUidListing(const std::string& Lines) {
  FUidListing = Lines;
  FHaveUidListing = true;
}

void TPop3Batch::AdoptSizeListing(const std::string& Lines) {
  FSizes.clear();
  ForEachLine(Lines, [this](const std::string& line) {
    std::string rest;
    int32_t size = -1;
    // A line with a bad size keeps the number with -1. For example, "3 abc" stores FSizes[3] = -1,
    // while "0 100" is skipped.
    if (int32_t n = ListedNumber(line, rest)) FSizes[n] = ParsePop3Number(rest, size) ? size : -1;
  });
  FHaveSizes = true;
}

int32_t TPop3Batch::ListedCount() const {
  int32_t count = 0;
  for (const auto& entry : FSizes)
    if (!FDeleted.count(entry.first)) ++count;
  return count;
}

void TPop3Batch::AdoptUidListing(const std::string& Lines) {
  RememberUidListing(Lines);
  FUids.clear();
  for (TUidListing::TEntry& e : ParseUidListing(FUidListing).Entries)
    FUids[e.Number] = std::to_string(e.Number) + " " + e.Uid;
  FHaveUids = true;
}

void TPop3Batch::ReadListing(std::string& Lines, bool& Ok) {
  TPop3Answer a = FPipe->Read(true);
  Ok = a.Ok;
  Lines = std::move(a.Lines);
  // On failure Lines holds the status line, or "-ERR" when it is empty, ready to serve as an error
  // message.
  if (!Ok) Lines = a.Status.empty() ? "-ERR" : a.Status;
}

bool TPop3Batch::LoadListings(bool Uids) {
  TBusy busy(FBusy);
  Client();
  // Answers owed to queued fetches would come before the listings' answers.
  if (Streaming())
    throw EConnectionError("The listings cannot be read while messages are being fetched.",
                           TConnectionErrorKind::Protocol);
  // Learned before queuing, so LIST and UIDL can go out together when the server allows it.
  Pipelining();
  // Reuses a listing stored by an earlier UIDL call instead of asking again.
  if (Uids && !FHaveUids && FHaveUidListing) AdoptUidListing(FUidListing);  // the quick check's listing
  const bool wantSizes = !FHaveSizes;
  const bool wantUids = Uids && !FHaveUids;
  if (wantSizes) FPipe->Queue({"LIST", true, 0, 0, {}});
  if (wantUids) FPipe->Queue({"UIDL", true, 0, 0, {}});
  try {
    if (wantSizes) {
      std::string lines;
      bool ok = false;
      ReadListing(lines, ok);
      if (!ok) {
        // A failed LIST drops the queued UIDL as well, whose answer would otherwise be read later
        // as another command's.
        FPipe->Clear();
        throw EConnectionError(lines, TConnectionErrorKind::ServerError);
      }
      AdoptSizeListing(lines);
    }
    if (wantUids) {
      std::string lines;
      bool ok = false;
      ReadListing(lines, ok);
      // A refused UIDL is not an error: the false result reports the missing unique ids.
      if (ok) AdoptUidListing(lines);
    }
  } catch (const EConnectionError& e) {
    // A server refusal leaves the connection in step; any other failure abandons it.
    if (e.Kind() != TConnectionErrorKind::ServerError) Abandon();
    throw;
  }
  return !Uids || FHaveUids;
}

void TPop3Batch::Fetch(const std::vector<TFetchRequest>& Requests) {
  TBusy busy(FBusy);
  Client();
  Pipelining();
  for (const TFetchRequest& r : Requests) {
    std::string command;
    switch (r.Kind) {
      case TFetchKind::Header: command = "TOP " + std::to_string(r.MsgNum) + " 0"; break;
      case TFetchKind::Top:
        command = "TOP " + std::to_string(r.MsgNum) + " " + std::to_string(r.Lines);
        break;
      case TFetchKind::Raw: command = "RETR " + std::to_string(r.MsgNum); break;
    }
    const uint64_t id = Add({TEntryKind::Fetch, r.MsgNum, r.Kind, {}});
    // Only RETR carries the listed size, 0 when none is known.
    FPipe->Queue({std::move(command), true, id, r.Kind == TFetchKind::Raw ? ListedSize(r.MsgNum) : 0, {}});
    // Each fetch owes one result to Next until Next hands it out.
    ++FFetchesOpen;
  }
  Push();
}

void TPop3Batch::Pump(bool SendMore) {
  TPop3Answer a;
  try {
    a = FPipe->Read(SendMore, Progress);
  } catch (...) {
    Abandon();
    throw;
  }
  auto it = FEntries.find(a.Id);
  // An answer without a matching entry carries no result.
  if (it == FEntries.end()) return;
  TEntry e = std::move(it->second);
  FEntries.erase(it);
  switch (e.Kind) {
    case TEntryKind::Fetch: {
      TFetchResult r;
      r.MsgNum = e.MsgNum;
      r.Ok = a.Ok;
      if (a.Ok) r.Text = e.Fetch == TFetchKind::Header ? Pop3HeaderPart(a.Lines) : std::move(a.Lines);
      FReady.push_back(std::move(r));
      break;
    }
    case TEntryKind::Whole:
      if (e.Sink) e.Sink->Done(a.Ok);
      break;
    case TEntryKind::Delete:
      // Only the first refusal is kept, and it is raised later by Delete or Finish.
      if (!a.Ok && FDeleteError.empty()) FDeleteError = a.Status.empty() ? "-ERR" : a.Status;
      break;
  }
}

TFetchResult TPop3Batch::Next() {
  TBusy busy(FBusy);
  while (FReady.empty()) {
    // With nothing left owed, waiting for a result would never end.
    if (FFetchesOpen == 0)
      throw EConnectionError("No message is being fetched.", TConnectionErrorKind::Protocol);
    Client();
    Pump(true);
  }
  TFetchResult r = std::move(FReady.front());
  FReady.pop_front();
  --FFetchesOpen;
  return r;
}

bool TPop3Batch::Streaming() const { return FFetchesOpen > 0 || (FPipe && !FPipe->Empty()); }

void TPop3Batch::FetchWhole(int32_t MsgNum, std::shared_ptr<TMessageSink> Sink) {
  TBusy busy(FBusy);
  Client();
  const bool streaming = Streaming();
  // The pieces go straight from the connection's buffer to the sink.
  std::function<void(std::string_view)> pieces;
  // The sink is captured by shared pointer, so it stays alive while pieces arrive.
  if (Sink) pieces = [Sink](std::string_view piece) { Sink->Write(piece); };
  const uint64_t id = Add({TEntryKind::Whole, MsgNum, TFetchKind::Raw, Sink});
  FPipe->Queue({"RETR " + std::to_string(MsgNum), true, id, ListedSize(MsgNum), std::move(pieces)}, true);
  // While other commands stream, the message is only queued, and the sink hears Done when Pump
  // reaches its answer.
  if (streaming) {
    Push();
    return;
  }
  while (FEntries.count(id)) Pump(true);
}

void TPop3Batch::Delete(int32_t MsgNum) {
  TBusy busy(FBusy);
  Client();
  const bool pipelining = Pipelining();
  const uint64_t id = Add({TEntryKind::Delete, MsgNum, TFetchKind::Header, {}});
  FPipe->Queue({"DELE " + std::to_string(MsgNum), false, id, 0, {}});
  // The number is marked before the server answers.
  MarkDeleted(MsgNum);
  FDeletionsOpen = true;
  if (pipelining) {
    // Pipelined refusals are collected in FDeleteError and raised by Finish.
    Push();
    return;
  }
  // One at a time: a refusal raises at once, as a plain DELE does; what was marked
  // before it stays marked and takes effect with QUIT.
  while (FEntries.count(id)) Pump(true);
  if (!FDeleteError.empty()) {
    const std::string error = std::move(FDeleteError);
    FDeleteError.clear();
    FDeletionsOpen = false;
    throw EConnectionError(error, TConnectionErrorKind::ServerError);
  }
}

void TPop3Batch::Finish() {
  TBusy busy(FBusy);
  if (!FPipe) return;
  // Fetches nobody will ask for are not sent at all.
  FPipe->DropQueued([this](const TPop3Command& c) {
    auto it = FEntries.find(c.Id);
    if (it == FEntries.end() || it->second.Kind != TEntryKind::Fetch) return false;
    FEntries.erase(it);
    return true;
  });
  while (!FPipe->Empty()) {
    Client();
    Pump(true);
  }
  // Results nobody asked for are discarded, and the counters start afresh.
  FReady.clear();
  FFetchesOpen = 0;
  FDeletionsOpen = false;
  if (!FDeleteError.empty()) {
    const std::string error = std::move(FDeleteError);
    FDeleteError.clear();
    throw EConnectionError(error, TConnectionErrorKind::ServerError);
  }
}

int32_t TPop3Batch::Size(int32_t MsgNum) const {
  auto it = FSizes.find(MsgNum);
  if (it == FSizes.end() || FDeleted.count(MsgNum))
    throw EConnectionError("No such message: " + std::to_string(MsgNum), TConnectionErrorKind::ServerError);
  // May be -1 when the listing's size could not be parsed.
  return it->second;
}

bool TPop3Batch::UidLine(int32_t MsgNum, std::string& Line) const {
  auto it = FUids.find(MsgNum);
  // Deleted numbers answer as unlisted.
  if (it == FUids.end() || FDeleted.count(MsgNum)) return false;
  Line = it->second;
  return true;
}

std::string TPop3Batch::UidListing() const {
  std::string text;
  for (const auto& [n, line] : FUids) {
    if (FDeleted.count(n)) continue;
    text += line;
    text += "\r\n";
  }
  return text;
}

void TPop3Batch::Push() {
  try {
    FPipe->Push();
  } catch (...) {
    Abandon();
    throw;
  }
}

void TPop3Batch::Settle() {
  while (FPipe && FPipe->InFlight() > 0) Pump(false);
}

void TPop3Batch::Abandon() {
  std::vector<std::shared_ptr<TMessageSink>> waiting;
  for (auto& [id, e] : FEntries)
    if (e.Kind == TEntryKind::Whole && e.Sink) waiting.push_back(std::move(e.Sink));
  FEntries.clear();
  FReady.clear();
  FFetchesOpen = 0;
  FDeletionsOpen = false;
  FDeleteError.clear();
  if (FPipe) FPipe->Clear();
  for (auto& sink : waiting) {
    try {
      // Called after the state is reset, so a sink that calls back sees an empty batch.
      sink->Done(false);
    } catch (...) {
      // the connection is gone; a callback that cannot record the failure changes nothing more
    }
  }
}
