#include "mail/Smtp.h"

#include <curl/curl.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "base/IdleHook.h"

namespace {
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kTransferTimeoutSeconds = 120;
constexpr long kQuitTimeoutSeconds = 10;
// The longest reply line taken from a server (RFC 5321 allows 512 bytes).
constexpr size_t kMaxReplyLine = 64 * 1024;

using TCurl = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using TClock = std::chrono::steady_clock;

struct TUpload {
  const std::string* Data;
  size_t Offset = 0;
};

size_t ReadUpload(char* buffer, size_t size, size_t n, void* state) {
  auto* up = static_cast<TUpload*>(state);
  const size_t count = std::min(size * n, up->Data->size() - up->Offset);
  std::memcpy(buffer, up->Data->data() + up->Offset, count);
  up->Offset += count;
  return count;
}

size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

// libcurl hands every reply line of the server to the header callback: they are kept
// (without the line end) for the capabilities of EHLO and for the text of a refusal.
size_t KeepReplyLine(char* buffer, size_t size, size_t n, void* state) {
  std::string line(buffer, size * n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  static_cast<std::vector<std::string>*>(state)->push_back(std::move(line));
  return size * n;
}

int Progress(void* idle, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  if (idle) static_cast<TIdleHook*>(idle)->ProcessMessages();
  return 0;
}

bool IsReplyLine(const std::string& line) {
  return line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
         std::isdigit(static_cast<unsigned char>(line[1])) &&
         std::isdigit(static_cast<unsigned char>(line[2]));
}

// A handle set up for the server, its security and login, the time-outs, the idle
// hook and the reply lines; the mail transaction itself is not set here.
TCurl OpenHandle(const TSmtpTransfer& t, TIdleHook* idle, std::vector<std::string>* replies, char* errors) {
  const bool tls = t.Security == TSmtpSecurity::Tls;
  const long port = t.Port > 0 ? t.Port : (tls ? 465 : 25);
  const std::string url = (tls ? "smtps://" : "smtp://") + t.Server + ":" + std::to_string(port);
  TCurl c(curl_easy_init(), curl_easy_cleanup);
  if (!c) return c;
  curl_easy_setopt(c.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(c.get(), CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(c.get(), CURLOPT_ERRORBUFFER, errors);
  curl_easy_setopt(c.get(), CURLOPT_HEADERFUNCTION, KeepReplyLine);
  curl_easy_setopt(c.get(), CURLOPT_HEADERDATA, replies);
  curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, Discard);
  curl_easy_setopt(c.get(), CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(c.get(), CURLOPT_TIMEOUT, kTransferTimeoutSeconds);
  curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c.get(), CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(c.get(), CURLOPT_XFERINFODATA, idle);
  if (t.Security == TSmtpSecurity::StartTls)
    curl_easy_setopt(c.get(), CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  if (t.Authenticate) {
    curl_easy_setopt(c.get(), CURLOPT_USERNAME, t.Login.c_str());
    if (t.OAuthToken.empty())
      curl_easy_setopt(c.get(), CURLOPT_PASSWORD, t.Password.c_str());
    else
      curl_easy_setopt(c.get(), CURLOPT_XOAUTH2_BEARER, t.OAuthToken.c_str());
  }
  return c;
}

// Why libcurl failed: its error text, and the server's last reply when that was a refusal.
std::string FailureText(CURLcode rc, const char* errors, const std::vector<std::string>& replies) {
  std::string why = errors && *errors ? errors : curl_easy_strerror(rc);
  for (auto it = replies.rbegin(); it != replies.rend(); ++it) {
    if (!IsReplyLine(*it)) continue;
    if ((*it)[0] == '4' || (*it)[0] == '5') why += " (the server said: " + *it + ")";
    break;
  }
  return why;
}

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// The service extensions (keywords in capitals) of the server's last EHLO answer
// among the reply lines of the connection: a 220 line (greeting, STARTTLS) starts over.
std::set<std::string> Extensions(const std::vector<std::string>& replies) {
  std::set<std::string> out;
  for (const std::string& line : replies) {
    if (!IsReplyLine(line)) continue;
    if (line.compare(0, 3, "220") == 0) {
      out.clear();
    } else if (line.compare(0, 3, "250") == 0 && line.size() > 4 && (line[3] == '-' || line[3] == ' ')) {
      const size_t end = line.find(' ', 4);
      std::string word = end == std::string::npos ? line.substr(4) : line.substr(4, end - 4);
      std::transform(word.begin(), word.end(), word.begin(),
                     [](unsigned char ch) { return std::toupper(ch); });
      out.insert(word);
    }
  }
  return out;
}

// Data as it goes after DATA: line ends CR LF (a lone CR or LF becomes one), a line that
// starts with "." gets a second one (RFC 5321 4.5.2), and the "." line ends it.
std::string DotStuffed(const std::string& data) {
  std::string out;
  out.reserve(data.size() + data.size() / 50 + 8);
  bool lineStart = true;
  for (size_t i = 0; i < data.size(); ++i) {
    const char ch = data[i];
    if (ch == '\r' || ch == '\n') {
      out += "\r\n";
      if (ch == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
      lineStart = true;
      continue;
    }
    if (lineStart && ch == '.') out += '.';
    out += ch;
    lineStart = false;
  }
  if (!lineStart || out.empty()) out += "\r\n";
  out += ".\r\n";
  return out;
}

// An envelope address that can go between angle brackets as it is.
bool PlainAddress(const std::string& address) {
  return std::none_of(address.begin(), address.end(), [](unsigned char ch) {
    return ch < 0x20 || ch == 0x7F || ch == '<' || ch == '>' || ch == ' ';
  });
}

}  // namespace

// Outside the anonymous namespace: TSmtpSession keeps one.
namespace smtpwire {
// Talks SMTP over the connection that libcurl opened, secured and logged in
// (CURLOPT_CONNECT_ONLY): bytes out with curl_easy_send, replies in with
// curl_easy_recv, the idle hook running while the socket waits.
class TRawSmtp {
 public:
  TRawSmtp(CURL* c, TIdleHook* idle) : FCurl(c), FIdle(idle) {
    curl_easy_getinfo(c, CURLINFO_ACTIVESOCKET, &FSocket);
  }

  // Sends all of bytes; false (Error says why) when the connection fails or stalls.
  bool Send(const std::string& bytes) {
    size_t done = 0;
    TClock::time_point deadline = Deadline();
    while (done < bytes.size()) {
      size_t n = 0;
      const CURLcode rc = curl_easy_send(FCurl, bytes.data() + done, bytes.size() - done, &n);
      if (rc == CURLE_OK && n > 0) {
        done += n;
        deadline = Deadline();
        continue;
      }
      if (rc != CURLE_OK && rc != CURLE_AGAIN)
        return Failed(std::string("sending failed: ") + curl_easy_strerror(rc));
      if (!Wait(POLLOUT, deadline)) return Failed("the server took no more data in time");
    }
    return true;
  }

  // Reads one whole reply; returns its code (ReplyText holds its last line), or 0
  // when the connection failed or the server did not answer within seconds (Error says why).
  int Reply(long seconds = kTransferTimeoutSeconds) {
    const TClock::time_point deadline = TClock::now() + std::chrono::seconds(seconds);
    for (;;) {
      size_t end;
      while ((end = FIn.find('\n')) != std::string::npos) {
        std::string line = FIn.substr(0, end);
        FIn.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!IsReplyLine(line)) return NoReply("the server answered \"" + line + "\"");
        if (line.size() == 3 || line[3] != '-') {
          ReplyText = line;
          return std::stoi(line.substr(0, 3));
        }
      }
      if (FIn.size() > kMaxReplyLine) return NoReply("the server's answer is too long");
      char buffer[4096];
      size_t n = 0;
      const CURLcode rc = curl_easy_recv(FCurl, buffer, sizeof buffer, &n);
      if (rc == CURLE_OK) {
        if (n == 0) return NoReply("the server closed the connection");
        FIn.append(buffer, n);
        continue;
      }
      if (rc != CURLE_AGAIN) return NoReply(std::string("receiving failed: ") + curl_easy_strerror(rc));
      if (!Wait(POLLIN, deadline)) return NoReply("the server did not answer in time");
    }
  }

  std::string ReplyText;
  std::string Error;

 private:
  static TClock::time_point Deadline() {
    return TClock::now() + std::chrono::seconds(kTransferTimeoutSeconds);
  }

  bool Failed(const std::string& why) {
    Error = why;
    return false;
  }
  int NoReply(const std::string& why) {
    Error = why;
    return 0;
  }

  // Waits a little for the socket (TLS may hold data that poll does not see, so the
  // caller tries again after each wait); false once the deadline has passed.
  bool Wait(short events, TClock::time_point deadline) {
    if (TClock::now() >= deadline || FSocket == CURL_SOCKET_BAD) return false;
    pollfd p{static_cast<int>(FSocket), events, 0};
    ::poll(&p, 1, 50);
    if (FIdle) FIdle->ProcessMessages();
    return true;
  }

  CURL* FCurl;
  TIdleHook* FIdle;
  curl_socket_t FSocket = CURL_SOCKET_BAD;
  std::string FIn;
};

}  // namespace smtpwire

namespace {
using smtpwire::TRawSmtp;

// A message with 8-bit bytes. libcurl sends MAIL FROM itself and cannot add
// BODY=8BITMIME to it (7.88 turns "<a@b> BODY=8BITMIME" into "<a@b> BODY=8BITMIME>"),
// nor does it tell which extensions the server offers before it does. So libcurl
// connects, secures and logs in (CURLOPT_CONNECT_ONLY; its header callback sees the
// EHLO answer), and the transaction is driven here.
bool SendEightBit(const TSmtpTransfer& t, TIdleHook* idle, std::string* error) {
  if (!PlainAddress(t.EnvelopeSender) || !PlainAddress(t.Recipient) || t.Recipient.empty())
    return Fail(error, "the envelope address is not valid");
  std::vector<std::string> replies;
  char errors[CURL_ERROR_SIZE] = "";
  TCurl c = OpenHandle(t, idle, &replies, errors);
  if (!c) return Fail(error, "libcurl could not be started");
  curl_easy_setopt(c.get(), CURLOPT_CONNECT_ONLY, 1L);
  const CURLcode rc = curl_easy_perform(c.get());
  if (rc != CURLE_OK) return Fail(error, FailureText(rc, errors, replies));

  const std::set<std::string> extensions = Extensions(replies);
  const bool eightBitMime = extensions.count("8BITMIME") > 0;
  const std::string* data = &t.Data;
  if (!eightBitMime) {
    if (t.SevenBitData.empty() || HasEightBitBytes(t.SevenBitData))
      return Fail(error,
                  "the server does not take 8-bit mail (it offers no 8BITMIME), and the message has no "
                  "7-bit form" +
                      (t.NoSevenBitWhy.empty() ? std::string() : ": " + t.NoSevenBitWhy));
    data = &t.SevenBitData;
  }
  std::string mailFrom = "MAIL FROM:<" + t.EnvelopeSender + ">";
  if (eightBitMime) mailFrom += " BODY=8BITMIME";
  if (HasEightBitBytes(t.EnvelopeSender) || HasEightBitBytes(t.Recipient)) {
    if (!extensions.count("SMTPUTF8"))
      return Fail(error, "the server does not take addresses in UTF-8 (no SMTPUTF8)");
    mailFrom += " SMTPUTF8";
  }
  const std::string text = DotStuffed(*data);
  if (extensions.count("SIZE")) mailFrom += " SIZE=" + std::to_string(text.size());

  TRawSmtp smtp(c.get(), idle);
  // One command and its reply; a refusal ends the session with QUIT.
  auto step = [&](const std::string& what, const std::string& bytes, int want, int alsoFine) {
    if (!smtp.Send(bytes)) return Fail(error, smtp.Error);
    const int code = smtp.Reply();
    if (code == 0) return Fail(error, smtp.Error);
    if (code == want || code == alsoFine) return true;
    Fail(error, what + " was refused (the server said: " + smtp.ReplyText + ")");
    if (smtp.Send("QUIT\r\n")) smtp.Reply(kQuitTimeoutSeconds);
    return false;
  };
  if (!step("MAIL FROM", mailFrom + "\r\n", 250, 250)) return false;
  if (!step("RCPT TO", "RCPT TO:<" + t.Recipient + ">\r\n", 250, 251)) return false;
  if (!step("DATA", "DATA\r\n", 354, 354)) return false;
  if (!step("the message", text, 250, 250)) return false;
  // The server has the message; the end of the session does not change that.
  if (smtp.Send("QUIT\r\n")) smtp.Reply(kQuitTimeoutSeconds);
  return true;
}
}  // namespace

bool HasEightBitBytes(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](unsigned char ch) { return ch > 0x7F; });
}

bool SendSmtp(const TSmtpTransfer& t, TIdleHook* idle, std::string* error) {
  try {
    if (HasEightBitBytes(t.Data)) return SendEightBit(t, idle, error);

    std::vector<std::string> replies;
    char errors[CURL_ERROR_SIZE] = "";
    TCurl c = OpenHandle(t, idle, &replies, errors);
    if (!c) return Fail(error, "libcurl could not be started");
    const std::string mailFrom = "<" + t.EnvelopeSender + ">";
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcpt(
        curl_slist_append(nullptr, ("<" + t.Recipient + ">").c_str()), curl_slist_free_all);
    TUpload upload{&t.Data};
    curl_easy_setopt(c.get(), CURLOPT_MAIL_FROM, mailFrom.c_str());
    curl_easy_setopt(c.get(), CURLOPT_MAIL_RCPT, rcpt.get());
    curl_easy_setopt(c.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c.get(), CURLOPT_READFUNCTION, ReadUpload);
    curl_easy_setopt(c.get(), CURLOPT_READDATA, &upload);
    curl_easy_setopt(c.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(t.Data.size()));
    const CURLcode rc = curl_easy_perform(c.get());
    if (rc != CURLE_OK) return Fail(error, FailureText(rc, errors, replies));
    return true;
  } catch (const std::exception& e) {
    return Fail(error, e.what());
  } catch (...) {
    return Fail(error, "unknown error");
  }
}

// ---- several mails over one connection ----

namespace {
// The commands and the dot-stuffed text of one mail for a server with extensions;
// empty commands (why says why) when the mail cannot go to that server.
struct TPreparedMail {
  std::string Commands;  // MAIL FROM, RCPT TO and DATA, each with CR LF
  std::string Text;      // the message after DATA, with its ending "." line
  std::string Why;
};

TPreparedMail PrepareMail(const TSmtpMail& m, const std::set<std::string>& extensions) {
  TPreparedMail out;
  if (!PlainAddress(m.EnvelopeSender) || !PlainAddress(m.Recipient) || m.Recipient.empty()) {
    out.Why = "the envelope address is not valid";
    return out;
  }
  std::string mailFrom = "MAIL FROM:<" + m.EnvelopeSender + ">";
  const std::string* data = &m.Data;
  if (HasEightBitBytes(m.Data)) {
    if (extensions.count("8BITMIME")) {
      mailFrom += " BODY=8BITMIME";
    } else if (m.SevenBitData.empty() || HasEightBitBytes(m.SevenBitData)) {
      out.Why =
          "the server does not take 8-bit mail (it offers no 8BITMIME), and the message has no 7-bit form" +
          (m.NoSevenBitWhy.empty() ? std::string() : ": " + m.NoSevenBitWhy);
      return out;
    } else {
      data = &m.SevenBitData;
    }
  }
  if (HasEightBitBytes(m.EnvelopeSender) || HasEightBitBytes(m.Recipient)) {
    if (!extensions.count("SMTPUTF8")) {
      out.Why = "the server does not take addresses in UTF-8 (no SMTPUTF8)";
      return out;
    }
    mailFrom += " SMTPUTF8";
  }
  out.Text = DotStuffed(*data);
  if (extensions.count("SIZE")) mailFrom += " SIZE=" + std::to_string(out.Text.size());
  out.Commands = mailFrom + "\r\nRCPT TO:<" + m.Recipient + ">\r\nDATA\r\n";
  return out;
}

std::string SmtpRefused(const std::string& what, const std::string& reply) {
  return what + " was refused (the server said: " + reply + ")";
}
}  // namespace

struct TSmtpSession::TState {
  TSmtpTransfer Server;
  TIdleHook* Idle = nullptr;
  TCurl Curl{nullptr, curl_easy_cleanup};
  std::unique_ptr<TRawSmtp> Raw;
  std::set<std::string> Offered;      // the extensions of the server's EHLO answer
  std::vector<std::string> Replies;   // the reply lines libcurl saw while it connected
  char Errors[CURL_ERROR_SIZE] = "";  // libcurl's error text (it keeps the pointer)
  int Connections = 0;
  bool Broken = false;  // the connection failed or could not be made: no more mail
  std::string BrokenWhy;
  bool ResetNeeded = false;  // a transaction was left open by a refusal: RSET first

  bool Open() {
    if (Raw) return true;
    if (Broken) return false;
    Curl = OpenHandle(Server, Idle, &Replies, Errors);
    if (!Curl) return Break("libcurl could not be started");
    curl_easy_setopt(Curl.get(), CURLOPT_CONNECT_ONLY, 1L);
    ++Connections;
    const CURLcode rc = curl_easy_perform(Curl.get());
    if (rc != CURLE_OK) return Break(FailureText(rc, Errors, Replies));
    Offered = Extensions(Replies);
    Raw = std::make_unique<TRawSmtp>(Curl.get(), Idle);
    return true;
  }

  bool Break(const std::string& why) {
    Broken = true;
    BrokenWhy = why;
    Raw.reset();
    Curl.reset();
    return false;
  }

  // The connection failed while mails from `from` on were unanswered. why is taken by
  // value: it is often the closed connection's own error text.
  void FailFrom(std::vector<TSmtpResult>& out, size_t from, std::string why) {
    Break(why);
    for (size_t i = from; i < out.size(); ++i)
      if (!out[i].Sent && out[i].Error.empty()) out[i].Error = why;
  }

  void SendAll(const std::vector<TSmtpMail>& mails, std::vector<TSmtpResult>& out) {
    std::vector<TPreparedMail> prepared;
    prepared.reserve(mails.size());
    for (size_t i = 0; i < mails.size(); ++i) {
      prepared.push_back(PrepareMail(mails[i], Offered));
      if (prepared.back().Commands.empty()) out[i].Error = prepared.back().Why;
    }
    if (Offered.count("PIPELINING"))
      Pipelined(prepared, out);
    else
      OneByOne(prepared, out);
  }

  // Each command waits for its reply.
  void OneByOne(const std::vector<TPreparedMail>& prepared, std::vector<TSmtpResult>& out) {
    for (size_t i = 0; i < prepared.size(); ++i) {
      if (prepared[i].Commands.empty()) continue;
      const std::string& commands = prepared[i].Commands;
      const size_t rcptAt = commands.find("RCPT TO:");
      const size_t dataAt = commands.rfind("DATA\r\n");
      const std::string parts[] = {commands.substr(0, rcptAt), commands.substr(rcptAt, dataAt - rcptAt),
                                   commands.substr(dataAt), prepared[i].Text};
      const char* const names[] = {"MAIL FROM", "RCPT TO", "DATA", "the message"};
      if (ResetNeeded) {
        if (!Raw->Send("RSET\r\n") || Raw->Reply() == 0) return FailFrom(out, i, Raw->Error);
        ResetNeeded = false;
      }
      for (int step = 0; step < 4; ++step) {
        if (!Raw->Send(parts[step])) return FailFrom(out, i, Raw->Error);
        const int code = Raw->Reply();
        if (code == 0) return FailFrom(out, i, Raw->Error);
        const bool fine = step == 2 ? code == 354 : step == 1 ? (code == 250 || code == 251) : code == 250;
        if (fine) {
          if (step == 3) out[i].Sent = true;
          continue;
        }
        out[i].Error = SmtpRefused(names[step], Raw->ReplyText);
        // After MAIL FROM was taken, a refusal leaves the transaction open.
        ResetNeeded = step > 0 && step < 3;
        break;
      }
    }
  }

  // RFC 2920: MAIL FROM, RCPT TO and DATA in one flight, DATA last; the message (which
  // may start a flight) goes with the next mail's commands.
  void Pipelined(const std::vector<TPreparedMail>& prepared, std::vector<TSmtpResult>& out) {
    size_t next = 0;
    int open = -1;  // the mail whose message goes first in the next flight
    for (;;) {
      while (next < prepared.size() && prepared[next].Commands.empty()) ++next;
      const int starting = next < prepared.size() ? static_cast<int>(next) : -1;
      if (open < 0 && starting < 0) return;
      std::string flight;
      if (open >= 0) flight += prepared[open].Text;
      const bool reset = starting >= 0 && ResetNeeded;
      if (reset) flight += "RSET\r\n";
      if (starting >= 0) flight += prepared[starting].Commands;
      const size_t firstUnanswered = open >= 0 ? static_cast<size_t>(open) : next;
      if (!Raw->Send(flight)) return FailFrom(out, firstUnanswered, Raw->Error);
      if (open >= 0) {
        const int code = Raw->Reply();
        if (code == 0) return FailFrom(out, open, Raw->Error);
        if (code == 250)
          out[open].Sent = true;
        else
          out[open].Error = SmtpRefused("the message", Raw->ReplyText);
        open = -1;
      }
      if (starting < 0) return;
      next = starting + 1;
      if (reset) {
        if (Raw->Reply() == 0) return FailFrom(out, starting, Raw->Error);
        ResetNeeded = false;
      }
      int codes[3];
      std::string texts[3];
      for (int k = 0; k < 3; ++k) {
        codes[k] = Raw->Reply();
        if (codes[k] == 0) return FailFrom(out, starting, Raw->Error);
        texts[k] = Raw->ReplyText;
      }
      const bool mailOk = codes[0] == 250;
      const bool rcptOk = codes[1] == 250 || codes[1] == 251;
      if (codes[2] == 354 && mailOk && rcptOk) {
        open = starting;
        continue;
      }
      out[starting].Error = !mailOk   ? SmtpRefused("MAIL FROM", texts[0])
                            : !rcptOk ? SmtpRefused("RCPT TO", texts[1])
                                      : SmtpRefused("DATA", texts[2]);
      if (codes[2] == 354) {
        // A server that took DATA without a recipient gets an empty message ended at once.
        if (!Raw->Send(".\r\n") || Raw->Reply() == 0) return FailFrom(out, next, Raw->Error);
      }
      ResetNeeded = mailOk || codes[2] == 354;
    }
  }
};

TSmtpSession::TSmtpSession(const TSmtpTransfer& server, TIdleHook* idle) : F(std::make_unique<TState>()) {
  // libcurl's set-up, done here (where the session is made) before a thread may use it.
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)initialised;
  F->Server = server;
  F->Server.Data.clear();
  F->Server.SevenBitData.clear();
  F->Idle = idle;
}

TSmtpSession::~TSmtpSession() { Close(); }

std::vector<TSmtpResult> TSmtpSession::Send(const std::vector<TSmtpMail>& mails) {
  std::vector<TSmtpResult> out(mails.size());
  if (mails.empty()) return out;
  try {
    if (!F->Open()) {
      for (TSmtpResult& r : out) r.Error = F->BrokenWhy;
      return out;
    }
    F->SendAll(mails, out);
  } catch (const std::exception& e) {
    F->FailFrom(out, 0, e.what());
  } catch (...) {
    F->FailFrom(out, 0, "unknown error");
  }
  return out;
}

void TSmtpSession::Close() {
  if (!F || !F->Raw) return;
  try {
    if (F->Raw->Send("QUIT\r\n")) F->Raw->Reply(kQuitTimeoutSeconds);
  } catch (...) {}
  F->Raw.reset();
  F->Curl.reset();
}

int TSmtpSession::Connections() const { return F->Connections; }
