#include "mail/Pop3Client.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/TextUtils.h"
#include "mail/ConnectionError.h"

namespace {
// A server line quoted in an error message: cut short and without control characters.
std::string Quote(const std::string& line) {
  std::string out = EscapeControls(line.substr(0, 120));
  if (line.size() > 120) out += "...";
  return out;
}
}  // namespace

bool ParsePop3Number(const std::string& Text, int32_t& Value) {
  if (Text.empty() || Text.size() > 10) return false;
  int64_t v = 0;
  for (char c : Text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > std::numeric_limits<int32_t>::max()) return false;
  Value = static_cast<int32_t>(v);
  return true;
}

TPop3Client::TPop3Client(std::unique_ptr<TMailStream> Stream) : FStream(std::move(Stream)) {}

void TPop3Client::Show(const std::string& Command) {
  if (!OnTranscript) return;
  if (Command.rfind("PASS ", 0) == 0) return OnTranscript("C: PASS ********");
  // "AUTH XOAUTH2 <initial response>": the response carries the token.
  const size_t arg = Command.rfind("AUTH ", 0) == 0 ? Command.find(' ', 5) : std::string::npos;
  OnTranscript(arg == std::string::npos ? "C: " + Command : "C: " + Command.substr(0, arg) + " ********");
}

TPop3Reply TPop3Client::ReadSaslReply() {
  const std::string line = FStream->ReadLine();
  if (OnTranscript) OnTranscript("S: " + line);
  if (line.rfind("+ ", 0) != 0 && line != "+") return ParseReply(line);
  TPop3Reply reply;
  reply.Continue = true;
  reply.Text = line.size() > 2 ? line.substr(2) : "";
  return reply;
}

void TPop3Client::SendCommand(const std::string& Command) {
  Show(Command);
  FStream->Write(Command + "\r\n");
}

void TPop3Client::SendCommands(const std::vector<std::string>& Commands) {
  std::string text;
  for (const std::string& c : Commands) {
    Show(c);
    text += c;
    text += "\r\n";
  }
  if (!text.empty()) FStream->Write(text);
}

TPop3Reply TPop3Client::ReadReply() {
  const std::string line = FStream->ReadLine();
  if (OnTranscript) OnTranscript("S: " + line);
  return ParseReply(line);
}

TPop3Reply TPop3Client::ParseReply(const std::string& line) {
  TPop3Reply reply;
  if (line.compare(0, 3, "+OK") == 0) {
    reply.Ok = true;
    reply.Text = line.substr(3);
  } else if (line.compare(0, 4, "-ERR") == 0) {
    reply.Text = line.substr(4);
  } else {
    throw EConnectionError("Unexpected reply from the server: " + Quote(line),
                           TConnectionErrorKind::Protocol);
  }
  if (!reply.Text.empty() && reply.Text[0] == ' ') reply.Text.erase(0, 1);
  return reply;
}

TPop3Reply TPop3Client::Command(const std::string& Command) {
  SendCommand(Command);
  return ReadReply();
}

TPop3Reply TPop3Client::CommandOk(const std::string& Command) {
  SendCommand(Command);
  return ReadReplyOk();
}

TPop3Reply TPop3Client::ReadReplyOk() {
  TPop3Reply reply = ReadReply();
  // The server's words become the error text shown to the user: control characters escaped.
  if (!reply.Ok)
    throw EConnectionError(reply.Text.empty() ? "-ERR" : EscapeControls(reply.Text),
                           TConnectionErrorKind::ServerError);
  return reply;
}

namespace {
// The stream reads one answer while it lives: no line limit of its own (the answer as a
// whole is bounded) and the answer's time allowance; both end with it.
class TAnswerScope {
 public:
  explicit TAnswerScope(TMailStream& stream) : FStream(stream), FLineLimit(stream.MaxLineLength) {
    FStream.BeginAnswer();
  }
  ~TAnswerScope() {
    FStream.MaxLineLength = FLineLimit;
    FStream.EndAnswer();
  }
  TAnswerScope(const TAnswerScope&) = delete;
  TAnswerScope& operator=(const TAnswerScope&) = delete;

 private:
  TMailStream& FStream;
  size_t FLineLimit;
};
}  // namespace

std::string TPop3Client::ReadLines(const std::function<void(int64_t)>& Progress, int64_t SizeHint) {
  std::string text;
  // The server's word, so only a hint: room is made for at most 32 MiB ahead, and
  // never beyond the answer's limit.
  constexpr int64_t kMostReserved = int64_t{32} * 1024 * 1024;
  if (SizeHint > 0)
    text.reserve(static_cast<size_t>(std::min({SizeHint + 2, MaxAnswerBytes, kMostReserved})));
  ReadLinesTo([&text](std::string_view piece) { text.append(piece); }, Progress);
  return text;
}

int64_t TPop3Client::ReadLinesTo(const std::function<void(std::string_view)>& Sink,
                                 const std::function<void(int64_t)>& Progress) {
  int64_t received = 0;  // the answer's lines, each counted with a CR LF
  int64_t reported = 0;
  int64_t handed = 0;  // bytes given to Sink
  TAnswerScope answer(*FStream);
  auto tooLarge = [this]() {
    FStream->Close();  // the rest of the answer cannot be skipped cheaply
    return EConnectionError("The server's answer is too large.", TConnectionErrorKind::Protocol);
  };
  auto hand = [&](const char* from, const char* to) {
    if (to > from) {
      Sink(std::string_view(from, static_cast<size_t>(to - from)));
      handed += to - from;
    }
  };
  for (bool done = false; !done;) {
    // Message lines may be of any length (an HTML newsletter in one line); what bounds
    // them is what is left of the answer's limit.
    FStream->MaxLineLength = static_cast<size_t>(std::max<int64_t>(MaxAnswerBytes - received, 0));
    std::string_view run;
    try {
      run = FStream->PeekLines();
    } catch (const EConnectionError& e) {
      if (e.Kind() != TConnectionErrorKind::LineTooLong) throw;
      throw tooLarge();
    }
    // The run holds whole lines. Lines that end with CR LF and do not start with a dot
    // pass on as they are, many at once; a stuffed dot is dropped, a bare LF becomes
    // CR LF, and the "." line ends the answer.
    const char* p = run.data();
    const char* const end = p + run.size();
    const char* out = p;  // the first byte not yet handed on
    while (p < end) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      if (!nl) break;  // cannot happen: a run ends with a line end
      const bool crlf = nl > p && nl[-1] == '\r';
      const size_t len = static_cast<size_t>(nl - p) - (crlf ? 1 : 0);
      received += static_cast<int64_t>(len) + 2;
      if (*p == '.' && len == 1) {
        hand(out, p);
        p = out = nl + 1;
        done = true;
        break;
      }
      if (received > MaxAnswerBytes) throw tooLarge();
      if (*p == '.' && len >= 2 && p[1] == '.') {
        hand(out, p);
        out = p + 1;
      }
      if (!crlf) {
        hand(out, nl);
        Sink("\r\n");
        handed += 2;
        out = nl + 1;
      }
      p = nl + 1;
    }
    hand(out, p);
    FStream->Skip(static_cast<size_t>(p - run.data()));
    // Report in steps, so a slow progress handler does not slow the transfer.
    if (Progress && (done ? received != reported : received - reported >= 4096)) {
      reported = received;
      Progress(received);
    }
  }
  return handed;
}

bool Pop3HasCapability(const std::string& CapaLines, const std::string& Name) {
  size_t start = 0;
  while (start < CapaLines.size()) {
    size_t end = CapaLines.find("\r\n", start);
    if (end == std::string::npos) end = CapaLines.size();
    const std::string line = CapaLines.substr(start, end - start);
    if (SameText(line.substr(0, line.find(' ')), Name)) return true;
    start = end + 2;
  }
  return false;
}
