/*
 * Presents one IMAP folder through a POP3-like interface: message numbers 1..n are positions in
 * the sorted UID list that UID SEARCH ALL gives at connect time, UIDL ids combine UIDVALIDITY and
 * UID, and Delete only records UIDs that Commit removes at Disconnect. Connect opens the stream,
 * applies TLS, reads the greeting, logs in and pipelines CAPABILITY, EXAMINE and SEARCH. TBatch
 * keeps up to four UID FETCH commands in flight on the same client, so every single-message call
 * settles it before sending. Untagged and TakeCode keep the shared state (FCaps, FValidity,
 * FReadWrite, FUids) current from any response read on the way. Idling runs StartIdle, then
 * WaitIdle repeatedly, then EndIdle.
 */
#include "mail/ImapPlugin.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <new>
#include <unordered_map>

#include "base/IdleHook.h"
#include "base/TextUtils.h"
#include "mail/ConnectionError.h"
#include "mail/ImapClient.h"
#include "mail/MessageBatch.h"
#include "mail/Sasl.h"
#include "mail/SocketStream.h"

namespace {
// A text handed back to the caller, allocated with malloc: FreePChar releases it.
char* ImapHostText(const std::string& text) {
  // One byte more than the text so the terminator of c_str() is copied too; an empty text still
  // gives a one-byte block. A failed malloc raises std::bad_alloc rather than handing back a null
  // pointer.
  char* p = static_cast<char*>(std::malloc(text.size() + 1));
  if (!p) throw std::bad_alloc();
  std::memcpy(p, text.c_str(), text.size() + 1);
  return p;
}

// Base64 for the SASL PLAIN response: every group of three bytes becomes four six-bit digits, and
// a tail of one or two bytes is padded with '='.
std::string ImapBase64(const std::string& data) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Runs while three whole bytes remain, so it stops with 0, 1 or 2 bytes left; a 5-byte input
  // gives one full group here and leaves a 2-byte tail.
  for (; i + 2 < data.size(); i += 3) {
    // The three bytes are packed big-endian into 24 bits; shifts of 18, 12, 6 and 0 then pick the
    // four digit indexes.
    const uint32_t v = (static_cast<unsigned char>(data[i]) << 16) |
                       (static_cast<unsigned char>(data[i + 1]) << 8) |
                       static_cast<unsigned char>(data[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += digits[(v >> s) & 0x3F];
  }
  // One byte left gives two digits and "==", two bytes give three digits and "="; the 5-byte
  // example ends with four digits plus three digits and '=', eight characters in all.
  if (i < data.size()) {
    uint32_t v = static_cast<unsigned char>(data[i]) << 16;
    if (i + 1 < data.size()) v |= static_cast<unsigned char>(data[i + 1]) << 8;
    out += digits[(v >> 18) & 0x3F];
    out += digits[(v >> 12) & 0x3F];
    out += i + 1 < data.size() ? digits[(v >> 6) & 0x3F] : '=';
    out += '=';
  }
  return out;
}

// What one FETCH response carried.
struct TFetched {
  // Uid 0 means no usable UID item came, and Size -1 means no RFC822.SIZE; the callers drop a
  // response whose Uid stayed 0.
  uint32_t Uid = 0;
  int64_t Size = -1;
  bool HasHeader = false, HasWhole = false, HasText = false;
  std::string Header, Whole, Text;
};

// Walks the one FETCH list as name/value pairs, names upper-cased in ASCII so "body[header]"
// matches too. A NIL value still sets its Has flag, with empty text from AsText.
TFetched ParseFetched(const TImapResponse& r) {
  TFetched f;
  if (r.Values.empty() || r.Values[0].Kind != TImapValue::TKind::List) return f;
  const std::vector<TImapValue>& items = r.Values[0].Items;
  // Stepping by two over pairs: with five items the pairs are (0,1) and (2,3), and the unpaired
  // last item is ignored.
  for (size_t i = 0; i + 1 < items.size(); i += 2) {
    const TImapValue& key = items[i];
    const TImapValue& value = items[i + 1];
    if (key.Kind != TImapValue::TKind::Atom) continue;
    std::string name = key.Text;
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    uint32_t number = 0;
    // A UID or size that is not a 32-bit decimal fails ImapNumber and falls through to the BODY
    // branches, which do not match those names, so it is ignored.
    if (name == "UID" && ImapNumber(value.AsText(), number)) {
      f.Uid = number;
    } else if (name == "RFC822.SIZE" && ImapNumber(value.AsText(), number)) {
      f.Size = number;
    } else if (name == "BODY[HEADER]") {
      f.HasHeader = true;
      f.Header = value.AsText();
    } else if (name == "BODY[]") {
      f.HasWhole = true;
      f.Whole = value.AsText();
    } else if (name.rfind("BODY[TEXT]", 0) == 0) {
      f.HasText = true;
      f.Text = value.AsText();
    }
  }
  return f;
}

// The header, the blank line and the first lines of the body, as POP3's TOP gives them.
std::string TopText(const std::string& header, const std::string& body, int32_t lines) {
  // The header is normalised to CRLF and cut at its blank line, which ImapHeaderPart leaves out,
  // so one CRLF is added back as the separator.
  std::string text = ImapHeaderPart(ImapCrlfText(header)) + "\r\n";
  const std::string b = ImapCrlfText(body);
  size_t start = 0;
  for (int32_t n = 0; n < lines && start < b.size(); ++n) {
    size_t end = b.find("\r\n", start);
    if (end == std::string::npos) break;  // a line cut short by the partial fetch is left out
    text.append(b, start, end + 2 - start);
    start = end + 2;
  }
  return text;
}

// How many bytes of the body a Top fetch asks for: lines are rarely longer than this.
std::string TopItems(int32_t lines) {
  // Computed in 64 bits so lines*1000 cannot overflow: 10 lines ask for 10002 bytes, 0 lines for
  // 2, and 20000 lines (20,000,002) are clamped to 16,777,216.
  const int64_t bytes = std::clamp<int64_t>(int64_t{lines} * 1000 + 2, 2, 16 * 1024 * 1024);
  return "BODY.PEEK[HEADER] BODY.PEEK[TEXT]<0." + std::to_string(bytes) + ">";
}

bool IsFetch(const TImapResponse& r) { return r.Tag == "*" && r.Word == "FETCH"; }
}  // namespace

// Collects whole CRLF lines up to the first empty line: "A: 1\r\nB: 2\r\n\r\nbody" gives "A:
// 1\r\nB: 2\r\n". A text that begins with CRLF gives "", and a last line without CRLF is left out.
std::string ImapHeaderPart(const std::string& Text) {
  std::string header;
  size_t start = 0;
  while (start < Text.size()) {
    size_t end = Text.find("\r\n", start);
    if (end == std::string::npos || end == start) break;
    header.append(Text, start, end + 2 - start);
    start = end + 2;
  }
  return header;
}

// Two passes: the first counts LFs not preceded by CR so the output is reserved exactly, and a
// text with none comes back unchanged. "a\nb\r\n" has one, giving "a\r\nb\r\n"; a lone CR is left
// as it is.
std::string ImapCrlfText(std::string Text) {
  size_t bare = 0;
  for (size_t i = 0; i < Text.size(); ++i)
    if (Text[i] == '\n' && (i == 0 || Text[i - 1] != '\r')) ++bare;
  if (bare == 0) return Text;
  std::string out;
  out.reserve(Text.size() + bare);
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '\n' && (i == 0 || Text[i - 1] != '\r')) out += '\r';
    out += Text[i];
  }
  return out;
}

// Anything other than "junk" or "trash" (case ignored), the empty string included, gives Delete.
TImapDisposal ParseImapDisposal(const std::string& Value) {
  if (SameText(Value, "junk")) return TImapDisposal::Junk;
  if (SameText(Value, "trash")) return TImapDisposal::Trash;
  return TImapDisposal::Delete;
}

// Counts an operation under way for the life of the object.
class TPluginIMAP::TBusy {
 public:
  // The decrement runs in the destructor, so the count drops back even when the operation throws.
  // Connect refuses to run while it is non-zero, and Disconnect then drops the connection instead
  // of logging out.
  explicit TBusy(int& counter) : FCounter(counter) { ++FCounter; }
  ~TBusy() { --FCounter; }

 private:
  int& FCounter;
};

// ---------------------------------------------------------------------------------
// The batch: headers of many messages in few UID FETCH commands, sent ahead.

class TPluginIMAP::TBatch : public TMessageBatch {
 public:
  // Shares the owner's client; every command it sends has to be read to its tagged end before
  // another caller reads from the connection, which Settle and Finish do.
  explicit TBatch(TPluginIMAP& owner) : FOwner(owner) {}
  ~TBatch() override { Abandon(); }

  // Client() raises when there is no open connection; the listing itself was read at connect time,
  // so only whether the server gave a UIDVALIDITY remains to report.
  bool LoadListings(bool) override {
    FOwner.Client();
    return FOwner.FValidity != 0;
  }

  // Requests are queued and their numbers kept in the order Next must hand them back; Push sends
  // what fits in the commands-ahead window, and the rest goes out from Next as earlier commands
  // end.
  void Fetch(const std::vector<TFetchRequest>& Requests) override {
    TBusy busy(FOwner.FBusy);
    FOwner.Client();
    for (const TFetchRequest& r : Requests) {
      FQueued.push_back(r);
      FOrder.push_back(r.MsgNum);
    }
    Push();
  }

  TFetchResult Next() override {
    TBusy busy(FOwner.FBusy);
    // A whole message asked for earlier comes before any later message.
    while (!FWholes.empty()) Pump();
    // Each turn hands back the front number's result when ready, else sends more of the queue,
    // else reads one more response. When nothing is in flight after Push and still no result
    // exists, a result carrying only the number is returned.
    for (;;) {
      // Next was called more times than there were requests.
      if (FOrder.empty())
        throw EConnectionError("No message is being fetched.", TConnectionErrorKind::Protocol);
      auto ready = FReady.find(FOrder.front());
      if (ready != FReady.end()) {
        TFetchResult r = std::move(ready->second);
        FReady.erase(ready);
        FOrder.pop_front();
        return r;
      }
      Push();
      if (FInFlight.empty()) {  // asked for and answered without it: the message is gone
        TFetchResult r;
        r.MsgNum = FOrder.front();
        FOrder.pop_front();
        return r;
      }
      Pump();
    }
  }

  // Disconnect uses this to drop the connection rather than send a LOGOUT behind unread fetch
  // answers.
  bool Streaming() const override { return !FOrder.empty() || !FInFlight.empty(); }

  // A whole message outside the queue: one UID FETCH of BODY.PEEK[] whose callback waits in
  // FWholes under its tag. With no batch results pending it is read to its end here, so the sink
  // is done before this returns; otherwise Next finishes it before any later result.
  void FetchWhole(int32_t MsgNum, std::shared_ptr<TMessageSink> Sink) override {
    // The literal arrives whole; the sink takes it in one piece.
    std::function<void(bool, const std::string&)> Done = [Sink](bool ok, const std::string& text) {
      if (ok) Sink->Write(text);
      Sink->Done(ok);
    };
    TBusy busy(FOwner.FBusy);
    TImapClient& client = FOwner.Client();
    // UidOf raises for a number out of range or recorded for deletion; the sink then gets
    // Done(false) without any Write.
    uint32_t uid = 0;
    try {
      uid = FOwner.UidOf(MsgNum);
    } catch (const EConnectionError&) {
      Done(false, std::string());
      return;
    }
    TCommand c;
    c.Kind = TFetchKind::Raw;
    c.Whole = true;
    // Whole routes the answer in Complete to the FWholes callback instead of FReady; Pending and
    // Numbers hold the one UID.
    c.Pending = {uid};
    c.Numbers[uid] = MsgNum;
    try {
      c.Tag = client.Send(
          {ImapAtom("UID"), ImapAtom("FETCH"), ImapAtom(std::to_string(uid)), ImapAtom("(UID BODY.PEEK[])")});
    } catch (...) {
      // After a failed send the connection's state is unknown: every waiting callback is failed
      // and all queues cleared before the exception goes on.
      Abandon();
      throw;
    }
    FWholes[c.Tag] = std::move(Done);
    FInFlight.push_back(std::move(c));
    if (FOrder.empty())
      while (!FWholes.empty()) Pump();
  }

  // The owner only records the UID; nothing is sent before Commit.
  void Delete(int32_t MsgNum) override { FOwner.Delete(MsgNum); }

  void Finish() override {
    TBusy busy(FOwner.FBusy);
    // Commands already sent cannot be dropped the same way: their responses would arrive in front
    // of the next command's answers, so they are read to their ends below.
    FQueued.clear();  // fetches nobody will ask for are not sent at all
    while (!FInFlight.empty()) {
      // Asked each turn so a connection closed meanwhile raises NotConnected instead of being read
      // from.
      FOwner.Client();
      Pump();
    }
    FReady.clear();
    FOrder.clear();
  }

  // Reads every command in flight to its end (the results are kept for Next).
  void Settle() {
    while (!FInFlight.empty()) Pump();
  }

  // The callbacks are moved out and every container cleared before any is called, so a callback
  // that re-enters the batch finds it empty. The destructor calls this, which is why a callback's
  // exception is swallowed.
  void Abandon() {
    std::vector<std::function<void(bool, const std::string&)>> waiting;
    for (auto& w : FWholes) waiting.push_back(std::move(w.second));
    FWholes.clear();
    FInFlight.clear();
    FQueued.clear();
    FOrder.clear();
    FReady.clear();
    for (auto& done : waiting) {
      try {
        if (done) done(false, std::string());
      } catch (...) {
        // the connection is gone; a callback that cannot record it changes nothing more
      }
    }
  }

 private:
  // One UID FETCH in flight: UIDs leave Pending as their FETCH answers arrive, and those still
  // pending at the tagged end get a failed result. Pending and Numbers are filled together, so
  // every pending UID has its number.
  struct TCommand {
    std::string Tag;
    TFetchKind Kind = TFetchKind::Header;
    int32_t Lines = 0;
    bool Whole = false;
    std::set<uint32_t> Pending;           // not answered yet
    std::map<uint32_t, int32_t> Numbers;  // UID -> message number
  };

  // Up to 500 header or top requests per command but only 20 whole messages, whose literals are
  // large, and at most 4 commands sent ahead of their answers.
  static constexpr size_t kHeadersPerCommand = 500;
  static constexpr size_t kWholePerCommand = 20;
  static constexpr size_t kCommandsAhead = 4;

  // Groups consecutive queued requests of the same kind and line count into one command: 1200
  // header requests become commands of 500, 500 and 200 while the window allows, and a Top request
  // with other Lines starts a new command.
  void Push() {
    while (!FQueued.empty() && FInFlight.size() < kCommandsAhead) {
      TCommand c;
      c.Kind = FQueued.front().Kind;
      c.Lines = FQueued.front().Lines;
      const size_t most = c.Kind == TFetchKind::Raw ? kWholePerCommand : kHeadersPerCommand;
      std::vector<uint32_t> uids;
      while (!FQueued.empty() && uids.size() < most && FQueued.front().Kind == c.Kind &&
             FQueued.front().Lines == c.Lines) {
        const TFetchRequest r = FQueued.front();
        FQueued.pop_front();
        uint32_t uid = 0;
        try {
          // A number with no UID is answered at once with a failed result and never sent; a group
          // made only of such requests sends nothing, and the loop takes the next group.
          uid = FOwner.UidOf(r.MsgNum);
        } catch (const EConnectionError&) {
          TFetchResult missing;
          missing.MsgNum = r.MsgNum;
          FReady[r.MsgNum] = std::move(missing);
          continue;
        }
        uids.push_back(uid);
        c.Pending.insert(uid);
        c.Numbers[uid] = r.MsgNum;
      }
      if (uids.empty()) continue;
      // UID is always asked for so each answer can be matched to its command; RFC822.SIZE fills
      // FSizes, sparing RetrieveMsgSize a round trip.
      std::string items = "(UID RFC822.SIZE FLAGS ";
      switch (c.Kind) {
        case TFetchKind::Header: items += "BODY.PEEK[HEADER])"; break;
        case TFetchKind::Top: items += TopItems(c.Lines) + ")"; break;
        case TFetchKind::Raw: items += "BODY.PEEK[])"; break;
      }
      try {
        // ImapUidSet joins runs, so UIDs 3, 4, 5 and 9 go as "3:5,9".
        c.Tag = FOwner.Client().Send(
            {ImapAtom("UID"), ImapAtom("FETCH"), ImapAtom(ImapUidSet(uids)), ImapAtom(items)});
      } catch (...) {
        Abandon();
        throw;
      }
      FInFlight.push_back(std::move(c));
    }
  }

  // Reads exactly one response. A tagged one ends its command, whatever its status, and fails
  // every UID still pending; a tag of no command here is ignored. Untagged non-FETCH responses go
  // to the owner, and a FETCH answers at most one pending UID.
  void Pump() {
    TImapResponse r;
    try {
      r = FOwner.Client().ReadResponse();
    } catch (...) {
      Abandon();
      throw;
    }
    if (r.Tagged()) {
      auto it = std::find_if(FInFlight.begin(), FInFlight.end(),
                             [&r](const TCommand& c) { return c.Tag == r.Tag; });
      if (it == FInFlight.end()) return;
      TCommand c = std::move(*it);
      FInFlight.erase(it);
      for (uint32_t uid : c.Pending) Complete(c, uid, nullptr);
      return;
    }
    if (!IsFetch(r)) {
      FOwner.Untagged(r);
      return;
    }
    TFetched f = ParseFetched(r);
    // A FETCH without a UID cannot be matched to a request and is dropped, its size too.
    if (f.Uid == 0) return;
    // Clamped to INT32_MAX because the sizes are kept as int32.
    if (f.Size >= 0) FOwner.FSizes[f.Uid] = static_cast<int32_t>(std::min<int64_t>(f.Size, INT32_MAX));
    for (TCommand& c : FInFlight) {
      if (!c.Pending.count(f.Uid)) continue;
      // A FETCH carrying only flags or a size for a pending UID does not count as its answer and
      // leaves it pending; Top needs both the header and the partial text.
      const bool answers = c.Kind == TFetchKind::Raw   ? f.HasWhole
                           : c.Kind == TFetchKind::Top ? f.HasHeader && f.HasText
                                                       : f.HasHeader;
      if (!answers) continue;
      Complete(c, f.Uid, &f);
      c.Pending.erase(f.Uid);
      // The first matching command takes the answer: a UID pending in two commands is answered
      // oldest first, one per response.
      break;
    }
  }

  // The answer for uid of command c: f, or nullptr when the command ended without it.
  void Complete(TCommand& c, uint32_t uid, TFetched* f) {
    // Looked up with [], which is fine only because Pending and Numbers are always filled
    // together.
    const int32_t number = c.Numbers[uid];
    if (c.Whole) {
      auto w = FWholes.find(c.Tag);
      // The callback is erased before it is called, so it runs once, and the command's tagged end
      // finds nothing left to fail.
      if (w == FWholes.end()) return;
      auto done = std::move(w->second);
      FWholes.erase(w);
      // Progress gets the literal's size.
      if (f) FOwner.ReportWork(static_cast<int64_t>(f->Whole.size()));
      if (done) done(f != nullptr, f ? ImapCrlfText(std::move(f->Whole)) : std::string());
      return;
    }
    TFetchResult result;
    result.MsgNum = number;
    result.Ok = f != nullptr;
    if (f) {
      switch (c.Kind) {
        // The header is CRLF-normalised and cut at its blank line, as Header results always are.
        case TFetchKind::Header: result.Text = ImapHeaderPart(ImapCrlfText(std::move(f->Header))); break;
        case TFetchKind::Top: result.Text = TopText(f->Header, f->Text, c.Lines); break;
        case TFetchKind::Raw: result.Text = ImapCrlfText(std::move(f->Whole)); break;
      }
    }
    // Keyed by message number: a later result for the same number replaces an earlier one.
    FReady[number] = std::move(result);
  }

  TPluginIMAP& FOwner;
  std::deque<TFetchRequest> FQueued;  // not sent yet
  std::deque<int32_t> FOrder;         // numbers Next has still to hand back, in order
  std::deque<TCommand> FInFlight;     // sent, not ended
  std::map<int32_t, TFetchResult> FReady;
  std::map<std::string, std::function<void(bool, const std::string&)>> FWholes;  // by tag
};

// ---------------------------------------------------------------------------------

TPluginIMAP::TPluginIMAP(TIdleHook* Idle) : FIdle(Idle), FBatch(std::make_unique<TBatch>(*this)) {
  PluginType = 1;
  PluginName = "IMAP";
}

TPluginIMAP::~TPluginIMAP() {
  // Closed without LOGOUT; then every whole-message sink still waiting is told of the failure.
  if (FClient) FClient->Stream().Close();
  FBatch->Abandon();
}

TMessageBatch* TPluginIMAP::Batch() { return FBatch.get(); }

// Every operation goes through here, so one without an open connection raises NotConnected before
// touching the stream.
TImapClient& TPluginIMAP::Client() {
  if (!FClient || !FClient->Stream().IsOpen())
    throw EConnectionError("Not connected.", TConnectionErrorKind::NotConnected);
  return *FClient;
}

// Nothing happens without a handler; larger counts are clamped to the int32 the event takes.
void TPluginIMAP::ReportWork(int64_t Bytes) {
  if (OnWork.Code)
    OnWork(static_cast<int32_t>(std::min<int64_t>(Bytes, std::numeric_limits<int32_t>::max())));
}

void TPluginIMAP::Protocols(TShortString& Buffer) { Buffer.Assign("IMAP:143"); }

void TPluginIMAP::SetOnWork(TWorkCountEvent Event) { OnWork = Event; }

// Splits "WORD rest": "UIDVALIDITY 7" sets FValidity to 7, and "CAPABILITY IMAP4rev1 LITERAL-"
// replaces FCaps and allows non-synchronising literals up to 4096 bytes. A UIDVALIDITY that is not
// a 32-bit number leaves FValidity as it was.
void TPluginIMAP::TakeCode(const std::string& code) {
  const size_t blank = code.find(' ');
  const std::string word = code.substr(0, blank);
  const std::string rest = blank == std::string::npos ? std::string() : code.substr(blank + 1);
  if (SameText(word, "CAPABILITY")) {
    FCaps = ImapCapabilities(rest);
    if (FClient) {
      FClient->LiteralPlus = FCaps.count("LITERAL+") || FCaps.count("LITERAL-");
      // LITERAL+ takes literals of any size without "+"; LITERAL- only up to 4096 bytes, per RFC
      // 7888.
      FClient->LiteralPlusLimit = FCaps.count("LITERAL+") ? INT64_MAX : 4096;
    }
  } else if (SameText(word, "UIDVALIDITY")) {
    uint32_t v = 0;
    if (ImapNumber(rest, v)) FValidity = v;
  } else if (SameText(word, "READ-WRITE")) {
    FReadWrite = true;
  } else if (SameText(word, "READ-ONLY")) {
    FReadWrite = false;
  }
}

// Untagged responses from anywhere land here: SEARCH replaces FUids, dropping 0 and non-numbers; a
// CAPABILITY response's values are joined into words for TakeCode; any other response with a
// bracketed code (such as "* OK [UIDVALIDITY 7]") passes its code on. Tagged responses and
// continuations are ignored.
void TPluginIMAP::Untagged(TImapResponse& r) {
  if (r.Tag != "*") return;
  if (r.Word == "SEARCH") {  // the folder's listing (the connection's one UID SEARCH ALL)
    FUids.clear();
    FUids.reserve(r.Values.size());
    for (const TImapValue& v : r.Values) {
      uint32_t uid = 0;
      if (ImapNumber(v.AsText(), uid) && uid > 0) FUids.push_back(uid);
    }
  } else if (r.Word == "CAPABILITY") {
    std::string words;
    for (const TImapValue& v : r.Values) words += v.AsText() + " ";
    TakeCode("CAPABILITY " + words);
  } else if (!r.Code.empty()) {
    TakeCode(r.Code);
  }
}

void TPluginIMAP::Connect(const std::string& Server, int32_t Port, const std::string& Protocol,
                          const std::string& UserName, const std::string& Password, int32_t TimeoutMs) {
  (void)Protocol;
  // Called from the idle hook while another operation waits, this would reuse the stream under
  // that operation.
  if (FBusy) throw EConnectionError("The connection is in use.", TConnectionErrorKind::NotConnected);
  TBusy busy(FBusy);
  if (FClient) FClient->Stream().Close();  // a connection left open is dropped, not reused
  // Whole-message sinks of the old connection are failed here rather than left waiting on the new
  // one.
  FBatch->Abandon();
  std::unique_ptr<TMailStream> stream = StreamFactory ? StreamFactory() : std::make_unique<TSocketStream>();
  // A listing of a large folder comes as one line (UID SEARCH): room for millions of ids.
  stream->MaxLineLength = size_t{64} * 1024 * 1024;
  // The stream calls this while it waits, letting the host process messages; that is how
  // Disconnect can arrive while FBusy is non-zero.
  stream->OnIdle = [this] {
    if (FIdle) FIdle->ProcessMessages();
  };
  FClient = std::make_unique<TImapClient>(std::move(stream));
  FClient->OnTranscript = OnTranscript;
  FClient->Progress = [this](int64_t n) { ReportWork(n); };
  // The state of the previous connection is reset so nothing of its folder carries over; FValidity
  // 0 means no UIDVALIDITY seen.
  FCaps.clear();
  FValidity = 0;
  FReadWrite = false;
  FUids.clear();
  FSizes.clear();
  FToRemove.clear();
  FRemoveSet.clear();
  FIdleTag.clear();
  // An empty Folder means INBOX; the name is encoded once and used as it is by EXAMINE, SELECT and
  // the folder comparisons in Commit.
  FWireFolder = ImapEncodeMailbox(Folder.empty() ? std::string("INBOX") : Folder);
  TMailStream& s = FClient->Stream();
  try {
    // Implicit TLS when configured, or under Auto on port 993; Auto on 143 goes through STARTTLS
    // below instead.
    const bool implicitTls =
        Security == TPop3Security::Implicit || (Security == TPop3Security::Auto && Port == 993);
    s.Open(Server, Port, TimeoutMs);
    if (implicitTls) s.StartTls();
    TImapResponse greeting = FClient->ReadResponse();
    // Only an untagged OK or PREAUTH is a greeting to go on with; the server's text goes through
    // EscapeControls before it reaches the message.
    if (greeting.Tag != "*" || (greeting.Word != "OK" && greeting.Word != "PREAUTH"))
      throw EConnectionError(
          greeting.Word == "BYE"
              ? "The server refused the connection: " + EscapeControls(greeting.Text)
              : "Not an IMAP server: " + EscapeControls(greeting.Word + " " + greeting.Text),
          TConnectionErrorKind::ServerError);
    const bool preauth = greeting.Word == "PREAUTH";
    // A greeting's CAPABILITY code spares the CAPABILITY command.
    TakeCode(greeting.Code);
    if (FCaps.empty())
      FClient->Run(
          {ImapAtom("CAPABILITY")}, [this](TImapResponse& r) { Untagged(r); }, "CAPABILITY");
    // Capabilities are kept upper case, so "IMAP4rev1" is found as IMAP4REV1; IMAP4rev2 servers
    // are accepted too.
    if (!FCaps.count("IMAP4REV1") && !FCaps.count("IMAP4REV2"))
      throw EConnectionError("The server does not speak IMAP4rev1.", TConnectionErrorKind::Protocol);
    if (!implicitTls && Security != TPop3Security::Off) {
      // PREAUTH means the session is already authenticated, where STARTTLS is not possible; it is
      // refused when TLS is required or was seen before, and under Auto with no history the
      // connection goes on without TLS.
      if (preauth) {
        if (Security == TPop3Security::StartTls || TlsSeenBefore)
          throw EConnectionError(
              "The server logged in without TLS (PREAUTH): the connection is not protected.",
              TConnectionErrorKind::Tls);
      } else {
        NegotiateStartTls();
      }
    }
    // Set again by LogIn or LogInOAuth; a PREAUTH connection leaves it empty.
    Mechanism.clear();
    if (!preauth && OAuth2) {
      // OAuth reads its exchange to the tagged end first, so the folder is opened with no login
      // tag to wait for.
      LogInOAuth(UserName, Password, Server, Port);
      OpenFolder(std::string());
    } else if (!preauth) {
      LogIn(UserName, Password);
    } else {
      // The PREAUTH path pipelines EXAMINE and SEARCH itself, with no CAPABILITY, since the
      // greeting or the command above gave them.
      const std::string examine = FClient->Send({ImapAtom("EXAMINE"), ImapString(FWireFolder)});
      const std::string search = ListOnConnect ? FClient->Send({ImapAtom("UID"), ImapAtom("SEARCH"), ImapAtom("ALL")})
                                               : std::string();
      TImapResponse r = FClient->WaitFor(examine, [this](TImapResponse& u) { Untagged(u); });
      if (!r.Ok())
        throw EConnectionError("The folder " + Folder + " cannot be opened: " + EscapeControls(r.Text),
                               TConnectionErrorKind::ServerError);
      TakeCode(r.Code);
      if (!search.empty()) ReadListing(FClient->WaitFor(search, [this](TImapResponse& u) { Untagged(u); }));
    }
  } catch (...) {
    // Any failure leaves the stream closed, so Connected() is false, and the exception goes on.
    s.Close();
    throw;
  }
}

// Upgrades with STARTTLS (RFC 3501 6.2.1) under the same rules as POP3's STLS.
void TPluginIMAP::NegotiateStartTls() {
  // Not offered and not required: the connection stays in clear text unless TLS was seen before.
  // Required but not offered: STARTTLS is still sent, and its refusal gets its own message.
  const bool offered = FCaps.count("STARTTLS") != 0;
  if (!offered && Security != TPop3Security::StartTls) {
    if (TlsSeenBefore)
      throw EConnectionError(
          "The server no longer offers TLS (STARTTLS), although it did before: the password is "
          "not sent in clear text. If the server really dropped TLS, set the account's "
          "TLS choice to \"off\".",
          TConnectionErrorKind::Tls);
    return;
  }
  TImapResponse r =
      FClient->WaitFor(FClient->Send({ImapAtom("STARTTLS")}), [this](TImapResponse& u) { Untagged(u); });
  if (!r.Ok())
    throw EConnectionError(offered ? "The server refused STARTTLS: " + EscapeControls(r.Text)
                                   : "The server does not offer TLS (STARTTLS): " + EscapeControls(r.Text),
                           TConnectionErrorKind::Tls);
  // The handshake starts only after the tagged OK, as STARTTLS requires.
  FClient->Stream().StartTls();
  // What the server said before TLS is forgotten: it may have been altered on the way.
  FCaps.clear();
  // Run raises when CAPABILITY is not answered OK, so a connection never goes on without
  // capabilities read over TLS.
  FClient->Run(
      {ImapAtom("CAPABILITY")}, [this](TImapResponse& u) { Untagged(u); }, "CAPABILITY");
}

// LOGIN, or AUTHENTICATE PLAIN where the server asks for it, with the folder opened in
// the same flight (OpenFolder).
void TPluginIMAP::LogIn(const std::string& UserName, const std::string& Password) {
  // PLAIN separates its fields with NUL, and a string holding NUL cannot be sent at all, so either
  // would fail or mean something else.
  if (UserName.find('\0') != std::string::npos || Password.find('\0') != std::string::npos)
    throw EConnectionError("The login or password contains a NUL character.", TConnectionErrorKind::Protocol);
  // With PLAIN offered: SASL-IR sends the response on the command line, LOGINDISABLED waits for
  // "+" first, and otherwise LOGIN is used; caps {AUTH=PLAIN} alone therefore give LOGIN.
  const bool plain = FCaps.count("AUTH=PLAIN") != 0;
  if (FCaps.count("LOGINDISABLED") && !plain)
    throw EConnectionError(
        "The server does not allow a login here (LOGINDISABLED) and offers no PLAIN authentication.",
        TConnectionErrorKind::ServerError);
  std::string login;
  // Empty authorisation identity, NUL, user name, NUL, password, the whole in base64.
  const std::string response = ImapBase64(std::string() + '\0' + UserName + '\0' + Password);
  if (plain && FCaps.count("SASL-IR")) {
    login = FClient->Send({ImapAtom("AUTHENTICATE"), ImapAtom("PLAIN"), ImapAtom(response)});
  } else if (plain && FCaps.count("LOGINDISABLED")) {
    login = FClient->Send({ImapAtom("AUTHENTICATE"), ImapAtom("PLAIN")});
    // Exactly one response is read, and anything other than the "+" raises with its text.
    TImapResponse r = FClient->ReadResponse();
    if (r.Tag != "+")
      throw EConnectionError("Login failed: " + EscapeControls(r.Text), TConnectionErrorKind::ServerError);
    // Written straight to the stream because a continuation line carries no tag; the transcript
    // masks it.
    if (OnTranscript) OnTranscript("C: ********");
    FClient->Stream().Write(response + "\r\n");
  } else {
    login = FClient->Send({ImapAtom("LOGIN"), ImapString(UserName), ImapString(Password)});
  }
  // Names the mechanism the branch above actually used.
  Mechanism = plain && (FCaps.count("SASL-IR") || FCaps.count("LOGINDISABLED")) ? "PLAIN" : "LOGIN";
  // The login tag is handed on so CAPABILITY, EXAMINE and SEARCH go out before the login's answer
  // arrives.
  OpenFolder(login);
}

// CAPABILITY, EXAMINE of the folder and the UIDs of its messages in one flight, sent
// right behind the login when it is still under way (LoginTag): every connection
// needs them, and on a distant server each round trip saved counts. After a refused
// login the rest is refused too and never read.
void TPluginIMAP::OpenFolder(const std::string& LoginTag) {
  // Three commands are sent before anything is read; the answers come in order, so each tag is
  // waited for in the order sent. A failed login raises with the rest unread, and Connect then
  // closes the stream.
  const std::string caps = FClient->Send({ImapAtom("CAPABILITY")});
  const std::string examine = FClient->Send({ImapAtom("EXAMINE"), ImapString(FWireFolder)});
  const std::string search =
      ListOnConnect ? FClient->Send({ImapAtom("UID"), ImapAtom("SEARCH"), ImapAtom("ALL")}) : std::string();
  auto untagged = [this](TImapResponse& u) { Untagged(u); };
  if (!LoginTag.empty()) {
    TImapResponse r = FClient->WaitFor(LoginTag, untagged);
    if (!r.Ok())
      throw EConnectionError("Login failed: " + EscapeControls(r.Text.empty() ? r.Word : r.Text),
                             TConnectionErrorKind::ServerError);
    TakeCode(r.Code);  // the capabilities after the login, when the server gives them here
  }
  // Its status is not checked; the untagged CAPABILITY replaces FCaps through Untagged.
  FClient->WaitFor(caps, untagged);
  TImapResponse r = FClient->WaitFor(examine, untagged);
  if (!r.Ok())
    throw EConnectionError("The folder " + Folder + " cannot be opened: " + EscapeControls(r.Text),
                           TConnectionErrorKind::ServerError);
  // EXAMINE opens the folder read-only, so its codes usually include READ-ONLY (FReadWrite false)
  // and UIDVALIDITY; Commit selects the folder again before changing it.
  TakeCode(r.Code);
  // The untagged SEARCH already filled FUids through Untagged; ReadListing checks the status and
  // orders them.
  if (!search.empty()) ReadListing(FClient->WaitFor(search, untagged));
}

// AUTHENTICATE with the OAuth2 mechanism the server offers (RFC 7628), the initial
// response on the command line when the server takes it (SASL-IR, RFC 4959). A refusal
// comes as a "+" challenge holding the error, which the client acknowledges before the
// server's NO.
void TPluginIMAP::LogInOAuth(const std::string& UserName, const std::string& Token, const std::string& Server,
                             int32_t Port) {
  std::vector<std::string> offered;
  for (const std::string& c : FCaps)
    if (c.rfind("AUTH=", 0) == 0) offered.push_back(c.substr(5));
  const TSaslMechanism mechanism = ChooseOAuthMechanism(offered);
  if (mechanism == TSaslMechanism::None)
    throw EConnectionError("The server offers no OAuth2 login (SASL OAUTHBEARER or XOAUTH2).",
                           TConnectionErrorKind::ServerError);
  const std::string name = SaslMechanismName(mechanism);
  const std::string initial = SaslBase64Encode(OAuthInitialResponse(mechanism, UserName, Token, Server, Port));
  // Continuation lines carry no tag and go straight to the stream; the token line is masked in the
  // transcript.
  auto sendLine = [this](const std::string& line, bool secret) {
    if (OnTranscript) OnTranscript(secret ? std::string("C: ********") : "C: " + line);
    FClient->Stream().Write(line + "\r\n");
  };
  std::string tag;
  if (FCaps.count("SASL-IR")) {
    tag = FClient->Send({ImapAtom("AUTHENTICATE"), ImapAtom(name), ImapAtom(initial)});
  } else {
    tag = FClient->Send({ImapAtom("AUTHENTICATE"), ImapAtom(name)});
    // Without SASL-IR the initial response waits for "+"; untagged responses meanwhile go to
    // Untagged, and the command's tagged end means refusal.
    for (;;) {
      TImapResponse r = FClient->ReadResponse();
      if (r.Tag == "+") break;
      if (r.Tag == tag)
        throw EConnectionError("Login failed: " + EscapeControls(r.Text.empty() ? r.Word : r.Text),
                               TConnectionErrorKind::ServerError);
      Untagged(r);
    }
    sendLine(initial, true);
  }
  std::string status;
  bool challenged = false;
  // The first "+" holds the server's error, whose status is kept, and is answered with the
  // acknowledgement so the server can send its NO. An OK takes its codes and sets Mechanism; any
  // other tagged end raises EOAuthRefused with the status.
  for (;;) {
    TImapResponse r = FClient->ReadResponse();
    if (r.Tag == "+") {
      if (challenged) {
        sendLine("*", false);  // a second challenge: the exchange is cancelled
        continue;
      }
      challenged = true;
      status = OAuthErrorStatus(r.Text);
      sendLine(OAuthErrorAck(mechanism), false);
      continue;
    }
    if (r.Tag != tag) {
      Untagged(r);
      continue;
    }
    if (r.Ok()) {
      TakeCode(r.Code);
      Mechanism = name;
      return;
    }
    throw EOAuthRefused("The server refused the sign-in token (" + name +
                            (status.empty() ? "" : ", " + EscapeControls(status)) +
                            "): " + EscapeControls(r.Text.empty() ? r.Word : r.Text),
                        status);
  }
}

// The UIDs of the folder from the SEARCH answers collected for tag r.
void TPluginIMAP::ReadListing(const TImapResponse& r) {
  // Sorting and removing duplicates fixes the numbering: SEARCH "9 3 5 3" gives FUids {3, 5, 9},
  // so message 1 is UID 3, 2 is 5 and 3 is 9.
  if (!r.Ok())
    throw EConnectionError("The server refused to list the folder: " + EscapeControls(r.Text),
                           TConnectionErrorKind::ServerError);
  std::sort(FUids.begin(), FUids.end());
  FUids.erase(std::unique(FUids.begin(), FUids.end()), FUids.end());
}

bool TPluginIMAP::Connected() { return FClient && FClient->Stream().IsOpen(); }

bool TPluginIMAP::Secured() const {
  return FClient && FClient->Stream().IsOpen() && FClient->Stream().TlsActive();
}

TTlsInfo TPluginIMAP::TlsInfo() const { return Secured() ? FClient->Stream().TlsInfo() : TTlsInfo{}; }

// Numbers are 1-based positions in FUids and stay fixed after deletions: with {3, 5, 9} and
// message 2 deleted, 2 raises and 3 is still UID 9.
uint32_t TPluginIMAP::UidOf(int32_t MsgNum) const {
  if (MsgNum < 1 || static_cast<size_t>(MsgNum) > FUids.size() || FRemoveSet.count(FUids[MsgNum - 1]))
    throw EConnectionError("No such message: " + std::to_string(MsgNum), TConnectionErrorKind::ServerError);
  return FUids[MsgNum - 1];
}

int32_t TPluginIMAP::CheckMessages() {
  TBusy busy(FBusy);
  Client();
  // Deleted messages are not counted though numbering is not compacted: 3 UIDs with one deleted
  // give 2.
  return static_cast<int32_t>(FUids.size() - FRemoveSet.size());
}

// Settles the batch so Run reads no fetch answers of its own. The range runs from this UID to the
// last: message 2 of {3, 5, 9} asks for "5:9". MsgNum must be valid already, as RetrieveMsgSize
// ensures through UidOf.
void TPluginIMAP::LoadSizesFrom(int32_t MsgNum) {
  FBatch->Settle();
  const std::string set = std::to_string(FUids[MsgNum - 1]) + ":" + std::to_string(FUids.back());
  Client().Run(
      {ImapAtom("UID"), ImapAtom("FETCH"), ImapAtom(set), ImapAtom("(UID RFC822.SIZE)")},
      [this](TImapResponse& r) {
        if (!IsFetch(r)) return Untagged(r);
        const TFetched f = ParseFetched(r);
        if (f.Uid && f.Size >= 0) FSizes[f.Uid] = static_cast<int32_t>(std::min<int64_t>(f.Size, INT32_MAX));
      },
      "Reading the message sizes");
}

// A cached size needs no command; -1 when the server gave none.
int32_t TPluginIMAP::RetrieveMsgSize(int32_t MsgNum) {
  TBusy busy(FBusy);
  Client();
  const uint32_t uid = UidOf(MsgNum);
  auto it = FSizes.find(uid);
  if (it != FSizes.end()) return it->second;
  // One request for this message and every later one: a check asks for them in turn.
  LoadSizesFrom(MsgNum);
  it = FSizes.find(uid);
  return it == FSizes.end() ? -1 : it->second;
}

// Returns true only when the command ended OK and a FETCH for this UID carried the part wanted; a
// message expunged elsewhere, answered OK with no FETCH, gives false. TopLines 0 or more picks top
// text, else HeaderOnly picks header or whole message.
bool TPluginIMAP::FetchOne(int32_t MsgNum, const std::string& Items, std::string& Text, bool HeaderOnly,
                           int32_t TopLines) {
  FBatch->Settle();
  TImapClient& client = Client();
  uint32_t uid = 0;
  try {
    uid = UidOf(MsgNum);
  } catch (const EConnectionError&) {
    return false;
  }
  bool found = false;
  TImapResponse r =
      client.WaitFor(client.Send({ImapAtom("UID"), ImapAtom("FETCH"), ImapAtom(std::to_string(uid)),
                                  ImapAtom("(UID " + Items + ")")}),
                     [&](TImapResponse& u) {
                       if (!IsFetch(u)) return Untagged(u);
                       TFetched f = ParseFetched(u);
                       // Answers for other UIDs, such as flag updates, are dropped.
                       if (f.Uid != uid) return;
                       if (f.Size >= 0)
                         FSizes[uid] = static_cast<int32_t>(std::min<int64_t>(f.Size, INT32_MAX));
                       if (TopLines >= 0 && f.HasHeader && f.HasText) {
                         Text = TopText(f.Header, f.Text, TopLines);
                         found = true;
                       } else if (HeaderOnly && f.HasHeader) {
                         Text = ImapHeaderPart(ImapCrlfText(std::move(f.Header)));
                         found = true;
                       } else if (!HeaderOnly && TopLines < 0 && f.HasWhole) {
                         Text = ImapCrlfText(std::move(f.Whole));
                         found = true;
                       }
                     });
  return r.Ok() && found;
}

bool TPluginIMAP::RetrieveHeader(int32_t MsgNum, char*& Text) {
  TBusy busy(FBusy);
  std::string text;
  const bool ok = FetchOne(MsgNum, "BODY.PEEK[HEADER]", text, true, -1);
  // Unlike RetrieveRaw and RetrieveTop, a missing header raises instead of returning false.
  if (!ok)
    throw EConnectionError("No such message: " + std::to_string(MsgNum), TConnectionErrorKind::ServerError);
  Text = ImapHostText(text);
  return true;
}

bool TPluginIMAP::RetrieveRaw(int32_t MsgNum, char*& Text) {
  TBusy busy(FBusy);
  std::string text;
  const bool ok = FetchOne(MsgNum, "BODY.PEEK[]", text, false, -1);
  // A text is always allocated, empty on failure, so the caller frees it in both cases.
  Text = ImapHostText(ok ? text : std::string());
  return ok;
}

bool TPluginIMAP::RetrieveTop(int32_t MsgNum, int32_t Lines, char*& Text) {
  TBusy busy(FBusy);
  std::string text;
  // Negative Lines count as 0, giving the header and blank line only; 0 or more also selects the
  // top branch in FetchOne.
  const bool ok = FetchOne(MsgNum, TopItems(std::max(Lines, 0)), text, false, std::max(Lines, 0));
  Text = ImapHostText(ok ? text : std::string());
  return ok;
}

bool TPluginIMAP::UIDL(char*& Text, int32_t MsgNum) {
  TBusy busy(FBusy);
  Client();
  if (FValidity == 0) {  // a server that gives no UIDVALIDITY has no lasting ids
    Text = ImapHostText("");
    return false;
  }
  // Ids are "validity.uid": validity 7 and UID 42 give "7.42", lasting while UIDVALIDITY stays the
  // same.
  const std::string prefix = std::to_string(FValidity) + ".";
  // -1 lists every message as "n id\r\n", skipping deleted ones without renumbering the rest.
  if (MsgNum == -1) {
    std::string text;
    text.reserve(FUids.size() * 24);
    for (size_t i = 0; i < FUids.size(); ++i) {
      if (FRemoveSet.count(FUids[i])) continue;
      text += std::to_string(i + 1) + " " + prefix + std::to_string(FUids[i]) + "\r\n";
    }
    Text = ImapHostText(text);
    return true;
  }
  uint32_t uid = 0;
  try {
    uid = UidOf(MsgNum);
  } catch (const EConnectionError&) {
    Text = ImapHostText("");
    return false;
  }
  Text = ImapHostText(std::to_string(MsgNum) + " " + prefix + std::to_string(uid) + "\r\n");
  return true;
}

bool TPluginIMAP::Delete(int32_t MsgNum) {
  TBusy busy(FBusy);
  Client();
  const uint32_t uid = UidOf(MsgNum);
  // Only recorded: UidOf already raises for a number deleted before, so the list holds each UID
  // once.
  FToRemove.push_back(uid);
  FRemoveSet.insert(uid);
  return true;
}

std::vector<TImapFolder> TPluginIMAP::ListFolders() {
  TBusy busy(FBusy);
  FBatch->Settle();
  std::vector<TImapFolder> folders;
  std::vector<TImapArg> args{ImapAtom("LIST")};
  // The LIST selection option (RFC 6154) asks for special-use attributes only when SPECIAL-USE is
  // advertised.
  if (FCaps.count("SPECIAL-USE")) args.push_back(ImapAtom("(SPECIAL-USE)"));
  args.push_back(ImapString(""));
  args.push_back(ImapString("*"));
  // A server that knows SPECIAL-USE but not the selection option gets the plain form.
  auto collect = [&folders, this](TImapResponse& r) {
    // Values are the attribute list, the delimiter and the name; anything else goes to Untagged.
    if (r.Tag != "*" || r.Word != "LIST" || r.Values.size() < 3) return Untagged(r);
    TImapFolder f;
    f.Wire = r.Values[2].AsText();
    f.Name = ImapDecodeMailbox(f.Wire);
    for (const TImapValue& a : r.Values[0].Items) {
      if (a.IsAtom("\\Noselect") || a.IsAtom("\\NonExistent")) f.Selectable = false;
      // A folder with several matching attributes keeps the last one.
      for (const char* use : {"\\Junk", "\\Trash", "\\Sent", "\\Drafts", "\\Archive", "\\All", "\\Flagged"})
        if (a.IsAtom(use)) f.SpecialUse = use;
    }
    folders.push_back(std::move(f));
  };
  TImapResponse r = Client().WaitFor(Client().Send(args), collect);
  // Four arguments mark the SPECIAL-USE form; folders collected from its untagged answers are
  // cleared so the retry does not add them twice.
  if (!r.Ok() && args.size() == 4) {
    folders.clear();
    r = Client().WaitFor(Client().Send({ImapAtom("LIST"), ImapString(""), ImapString("*")}), collect);
  }
  if (!r.Ok())
    throw EConnectionError("The server refused to list its folders: " + EscapeControls(r.Text),
                           TConnectionErrorKind::ServerError);
  return folders;
}

std::string TPluginIMAP::TargetFolder() {
  // The first selectable folder with the matching special-use attribute; none raises before Commit
  // has moved or flagged anything.
  const char* use = Disposal == TImapDisposal::Junk ? "\\Junk" : "\\Trash";
  for (const TImapFolder& f : ListFolders())
    if (f.Selectable && SameText(f.SpecialUse, use)) return f.Wire;
  throw EConnectionError(std::string("The server names no ") +
                             (Disposal == TImapDisposal::Junk ? "Junk" : "Trash") + " folder (special use " +
                             use + "): the messages stay in " + Folder + ".",
                         TConnectionErrorKind::ServerError);
}

// The messages Delete recorded leave the folder: moved, or flagged and expunged by UID.
void TPluginIMAP::Commit() {
  TImapClient& client = Client();
  auto untagged = [this](TImapResponse& u) { Untagged(u); };
  // Taken from FToRemove, which Disconnect only commits when non-empty.
  const std::string set = ImapUidSet(FToRemove);
  const std::string count = std::to_string(FRemoveSet.size());
  // The folder was opened with EXAMINE, so changes need a SELECT first.
  if (!FReadWrite) {
    const uint32_t before = FValidity;
    FReadWrite = true;  // unless the answer says READ-ONLY
    TImapResponse r = client.Run({ImapAtom("SELECT"), ImapString(FWireFolder)}, untagged,
                                 "The folder cannot be opened for deleting");
    TakeCode(r.Code);
    // A changed UIDVALIDITY means the recorded UIDs may now name other messages, so nothing is
    // touched.
    if (FValidity != before)
      throw EConnectionError("The folder's UIDVALIDITY changed during the connection: nothing was deleted.",
                             TConnectionErrorKind::ServerError);
    if (!FReadWrite)
      throw EConnectionError("The folder " + Folder + " is read-only: nothing was deleted.",
                             TConnectionErrorKind::ServerError);
  }
  // UIDPLUS brings UID EXPUNGE, which removes only the set given.
  const bool uidplus = FCaps.count("UIDPLUS") != 0;
  // Without UIDPLUS only a plain EXPUNGE removes, and it removes every flagged message:
  // find out first whether another program flagged any.
  auto othersFlagged = [&]() {
    size_t others = 0;
    // Counts UIDs flagged \Deleted that are not in FRemoveSet.
    client.Run(
        {ImapAtom("UID"), ImapAtom("SEARCH"), ImapAtom("DELETED")},
        [&](TImapResponse& u) {
          if (u.Tag != "*" || u.Word != "SEARCH") return Untagged(u);
          for (const TImapValue& v : u.Values) {
            uint32_t uid = 0;
            if (ImapNumber(v.AsText(), uid) && !FRemoveSet.count(uid)) ++others;
          }
        },
        "Searching for flagged messages");
    return others;
  };
  // Moving to the folder watched would bring the messages back as new ones: there
  // removing is deleting.
  const std::string target = Disposal == TImapDisposal::Delete ? std::string() : TargetFolder();
  // INBOX is matched ignoring case as the one case-insensitive name; other names must be equal on
  // the wire.
  const bool sameFolder =
      target == FWireFolder || (SameText(target, "INBOX") && SameText(FWireFolder, "INBOX"));
  if (!target.empty() && !sameFolder) {
    if (FCaps.count("MOVE")) {
      // MOVE copies and removes in one command, so nothing else follows.
      client.Run({ImapAtom("UID"), ImapAtom("MOVE"), ImapAtom(set), ImapString(target)}, untagged,
                 "Moving the messages");
      return;
    }
    // Checked before the COPY, so messages that could not be removed afterwards are not left in
    // both folders.
    if (!uidplus && othersFlagged() > 0)
      throw EConnectionError(
          count +
              " message(s) were not moved: the server can remove single messages only "
              "when no other message of the folder is flagged as deleted (it has no UIDPLUS), "
              "and another program flagged some.",
          TConnectionErrorKind::ServerError);
    client.Run({ImapAtom("UID"), ImapAtom("COPY"), ImapAtom(set), ImapString(target)}, untagged,
               "Copying the messages");
  }
  if (uidplus) {
    // Both in one flight: UID EXPUNGE removes only flagged messages of our set.
    const std::string store = client.Send({ImapAtom("UID"), ImapAtom("STORE"), ImapAtom(set),
                                           ImapAtom("+FLAGS.SILENT"), ImapAtom("(\\Deleted)")});
    // The expunge goes out before the store's answer is read; both answers are read in order.
    const std::string expunge = client.Send({ImapAtom("UID"), ImapAtom("EXPUNGE"), ImapAtom(set)});
    TImapResponse s = client.WaitFor(store, untagged);
    TImapResponse e = client.WaitFor(expunge, untagged);
    if (!s.Ok() || !e.Ok())
      throw EConnectionError("The server refused the deletion: " + EscapeControls(!s.Ok() ? s.Text : e.Text),
                             TConnectionErrorKind::ServerError);
    return;
  }
  client.Run(
      {ImapAtom("UID"), ImapAtom("STORE"), ImapAtom(set), ImapAtom("+FLAGS.SILENT"), ImapAtom("(\\Deleted)")},
      untagged, "The server refused the deletion");
  // Checked after the STORE: a plain EXPUNGE would remove the other program's flagged messages
  // too, so it is not sent.
  if (othersFlagged() > 0)
    throw EConnectionError(
        count +
            " message(s) are flagged as deleted but stay in the folder: the server can "
            "remove single messages only when no other message is flagged as deleted (it has no "
            "UIDPLUS), and another program flagged some. They go with that program's next expunge.",
        TConnectionErrorKind::ServerError);
  client.Run({ImapAtom("EXPUNGE")}, untagged, "The server refused the deletion");
}

void TPluginIMAP::Disconnect() {
  if (!FClient || !FClient->Stream().IsOpen()) return;
  // FBusy counts TBusy guards, so non-zero means an operation lower on the stack is still reading;
  // a LOGOUT now would interleave with its commands.
  if (FBusy || FBatch->Streaming()) {
    // Called from the idle hook while an operation waits, or with fetches still out:
    // the connection is dropped and nothing recorded for deletion goes.
    FClient->Stream().Close();
    FBatch->Abandon();
    FToRemove.clear();
    FRemoveSet.clear();
    return;
  }
  TBusy busy(FBusy);
  // A failed Commit is kept and raised only after the connection is closed, so it ends either way.
  std::exception_ptr failure;
  if (!FToRemove.empty()) {
    try {
      Commit();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  FToRemove.clear();
  FRemoveSet.clear();
  try {
    // An IDLE still running must get DONE first, or LOGOUT would not be read as a command.
    if (FClient->Stream().IsOpen() && !FIdleTag.empty()) FClient->Stream().Write("DONE\r\n");
    FIdleTag.clear();
    if (FClient->Stream().IsOpen()) FClient->Send({ImapAtom("LOGOUT")});  // not waited for
  } catch (const std::exception&) {
    // the connection is closed below in any case
  }
  FClient->Stream().Close();
  if (failure) std::rethrow_exception(failure);
}

// A response read while idling: true for a change of the folder's messages. Flag
// changes (FETCH) and the server's keep-alive texts are no news for the list.
bool TPluginIMAP::IdleResponse(TImapResponse& r) {
  // BYE closes the stream before raising, so Connected() reports the loss.
  if (r.Tag == "*" && r.Word == "BYE") {
    FClient->Stream().Close();
    throw EConnectionError("The server ended the connection: " + EscapeControls(r.Text),
                           TConnectionErrorKind::Lost);
  }
  if (r.Tag == "*" && (r.Word == "EXISTS" || r.Word == "EXPUNGE")) return true;
  Untagged(r);
  return false;
}

// Requires the IDLE capability and a settled batch; responses before the "+" are counted as
// changes. FIdleTag is set only once the "+" arrived, which is what WaitIdle and EndIdle check.
bool TPluginIMAP::StartIdle() {
  TBusy busy(FBusy);
  FBatch->Settle();
  TImapClient& client = Client();
  if (!FCaps.count("IDLE"))
    throw EConnectionError("The server does not offer IDLE.", TConnectionErrorKind::ServerError);
  const std::string tag = client.Send({ImapAtom("IDLE")});
  bool changed = false;
  for (;;) {
    TImapResponse r = client.ReadResponse();
    if (r.Tag == "+") break;
    if (r.Tag == tag)
      throw EConnectionError("The server refused IDLE: " + EscapeControls(r.Text.empty() ? r.Word : r.Text),
                             TConnectionErrorKind::ServerError);
    changed = IdleResponse(r) || changed;
  }
  FIdleTag = tag;
  return changed;
}

bool TPluginIMAP::WaitIdle() {
  TBusy busy(FBusy);
  TImapClient& client = Client();
  if (FIdleTag.empty()) throw EConnectionError("Not idling.", TConnectionErrorKind::Protocol);
  // Exactly one response per call: EXISTS or EXPUNGE gives true, and anything else is handled by
  // IdleResponse.
  TImapResponse r = client.ReadResponse();
  if (r.Tag == FIdleTag) {  // the server ended IDLE on its own
    FIdleTag.clear();
    if (!r.Ok())
      throw EConnectionError("The server ended IDLE: " + EscapeControls(r.Text), TConnectionErrorKind::ServerError);
    return true;  // what changed meanwhile is not known: look
  }
  return IdleResponse(r);
}

bool TPluginIMAP::EndIdle() {
  TBusy busy(FBusy);
  TImapClient& client = Client();
  // Not idling: false without any I/O.
  if (FIdleTag.empty()) return false;
  const std::string tag = FIdleTag;
  // Cleared before writing so a failed write does not leave the connection marked as idling.
  FIdleTag.clear();
  if (OnTranscript) OnTranscript("C: DONE");
  client.Stream().Write("DONE\r\n");
  bool changed = false;
  for (;;) {
    TImapResponse r = client.ReadResponse();
    if (r.Tag == tag) {
      if (!r.Ok())
        throw EConnectionError("The server refused DONE: " + EscapeControls(r.Text),
                               TConnectionErrorKind::ServerError);
      return changed;
    }
    // A stray continuation is skipped; only the IDLE command's tagged answer ends the loop, with
    // the changes seen up to it.
    if (r.Tag == "+") continue;
    changed = IdleResponse(r) || changed;
  }
}
