#include "mail/PluginPOP3.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "base/IdleHook.h"
#include "base/TextUtils.h"
#include "mail/ConnectionError.h"
#include "mail/Pop3Batch.h"
#include "mail/Pop3Client.h"
#include "mail/Sasl.h"
#include "mail/SocketStream.h"

namespace {
// A text handed back to the caller, allocated with the host allocator (malloc):
// the caller's FreePChar releases it with free().
char* HostText(const std::string& text) {
  char* p = static_cast<char*>(std::malloc(text.size() + 1));
  if (!p) throw std::bad_alloc();
  std::memcpy(p, text.c_str(), text.size() + 1);
  return p;
}

// A login value must not carry a line end: it would end the command early.
void CheckArgument(const std::string& value, const char* what) {
  if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
    throw EConnectionError(std::string("The ") + what + " contains a line break.",
                           TConnectionErrorKind::Protocol);
}

// Someone on the path can strip STLS from the server's answers: a server that gave a TLS
// login before never gets the password in clear text.
EConnectionError TlsDropped(const std::string& Detail) {
  return EConnectionError(
      "The server no longer offers TLS (STLS), although it did before: the password is not sent in "
      "clear text. If the server really dropped TLS, set the account's TLS choice to \"off\"." +
          Detail,
      TConnectionErrorKind::Tls);
}

std::string FirstWord(const std::string& text) { return text.substr(0, text.find(' ')); }

// The mechanisms of the "SASL" line of a CAPA answer.
std::vector<std::string> CapaSaslMechanisms(const std::string& capaLines) {
  std::vector<std::string> names;
  size_t pos = 0;
  while (pos < capaLines.size()) {
    size_t end = capaLines.find('\n', pos);
    if (end == std::string::npos) end = capaLines.size();
    std::string line = capaLines.substr(pos, end - pos);
    pos = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.size() < 5 || !SameText(line.substr(0, 5), "SASL ")) continue;
    size_t w = 5;
    while (w < line.size()) {
      const size_t next = line.find(' ', w);
      const std::string word = line.substr(w, next == std::string::npos ? std::string::npos : next - w);
      if (!word.empty()) names.push_back(word);
      if (next == std::string::npos) break;
      w = next + 1;
    }
  }
  return names;
}
}  // namespace

TPop3Security ParsePop3Security(const std::string& Value) {
  if (SameText(Value, "starttls")) return TPop3Security::StartTls;
  if (SameText(Value, "implicit")) return TPop3Security::Implicit;
  if (SameText(Value, "off")) return TPop3Security::Off;
  return TPop3Security::Auto;
}

// Counts an operation under way for the life of the object.
class TPluginPOP3::TBusy {
 public:
  explicit TBusy(int& counter) : FCounter(counter) { ++FCounter; }
  ~TBusy() { --FCounter; }

 private:
  int& FCounter;
};

TPluginPOP3::TPluginPOP3(TIdleHook* Idle) : FIdle(Idle), FBatch(std::make_unique<TPop3Batch>(FBusy)) {
  FBatch->Progress = [this](int64_t n) { ReportWork(n); };
  PluginType = 1;
  PluginName = "POP3";
}

TPluginPOP3::~TPluginPOP3() {
  if (FClient) FClient->Stream().Close();
  FBatch->Reset(nullptr);
}

TMessageBatch* TPluginPOP3::Batch() { return FBatch.get(); }

TPop3Client& TPluginPOP3::Client() {
  if (!FClient || !FClient->Stream().IsOpen())
    throw EConnectionError("Not connected.", TConnectionErrorKind::NotConnected);
  return *FClient;
}

void TPluginPOP3::ReportWork(int64_t Bytes) {
  if (OnWork.Code)
    OnWork(static_cast<int32_t>(std::min<int64_t>(Bytes, std::numeric_limits<int32_t>::max())));
}

void TPluginPOP3::Protocols(TShortString& Buffer) { Buffer.Assign("POP3:110"); }

void TPluginPOP3::Connect(const std::string& Server, int32_t Port, const std::string& Protocol,
                          const std::string& UserName, const std::string& Password, int32_t TimeoutMs) {
  if (FBusy) throw EConnectionError("The connection is in use.", TConnectionErrorKind::NotConnected);
  TBusy busy(FBusy);
  if (FClient) FClient->Stream().Close();  // a connection left open is dropped, not reused
  std::unique_ptr<TMailStream> stream = StreamFactory ? StreamFactory() : std::make_unique<TSocketStream>();
  stream->MaxLineLength = 16384;
  stream->OnIdle = [this] {
    if (FIdle) FIdle->ProcessMessages();
  };
  FBatch->Reset(nullptr);
  FClient = std::make_unique<TPop3Client>(std::move(stream));
  FClient->OnTranscript = OnTranscript;
  FBatch->Reset(FClient.get());
  TMailStream& s = FClient->Stream();
  try {
    CheckArgument(UserName, "login");
    CheckArgument(Password, "password");
    const bool implicitTls =
        Security == TPop3Security::Implicit || (Security == TPop3Security::Auto && Port == 995);
    s.Open(Server, Port, TimeoutMs);
    if (implicitTls) s.StartTls();
    TPop3Reply greeting = FClient->ReadReply();
    if (!greeting.Ok)
      throw EConnectionError(greeting.Text.empty() ? "-ERR" : EscapeControls(greeting.Text),
                             TConnectionErrorKind::ServerError);
    FPipeliningOffered = FCapaSkipped = false;
    Mechanism = OAuth2 ? "" : "USER/PASS";
    // STLS is sent whatever CAPA says when the account requires TLS, or when this server
    // gave a TLS login before; otherwise CAPA must tell whether it is offered.
    const bool stlsRequired = !implicitTls && (Security == TPop3Security::StartTls ||
                                               (Security == TPop3Security::Auto && TlsSeenBefore));
    const bool stlsAsked = !implicitTls && Security == TPop3Security::Auto && !TlsSeenBefore;
    if (PipeliningSeenBefore && !OAuth2 && !stlsAsked) {
      // Nothing before the login depends on the capabilities: one round trip fewer.
      FCapaSkipped = true;
      if (stlsRequired) StartTlsUnasked();
      LogIn(UserName, Password, true);
      return;
    }
    // The capabilities before the login tell whether TLS can be asked for and whether
    // the login may go out in one flight with the first commands of the session.
    const TPop3Reply capa = FClient->Command("CAPA");
    std::string capabilities = capa.Ok ? FClient->ReadLines() : std::string();
    if (!implicitTls && Security != TPop3Security::Off)
      NegotiateStls(Pop3HasCapability(capabilities, "STLS"));
    if (OAuth2) {
      // The mechanisms offered after STLS are the ones that count (RFC 2595).
      if (s.TlsActive() && !implicitTls) {
        const TPop3Reply again = FClient->Command("CAPA");
        capabilities = again.Ok ? FClient->ReadLines() : std::string();
      }
      LogInOAuth(UserName, Password, Server, Port, capabilities);
      return;
    }
    LogIn(UserName, Password, Pop3HasCapability(capabilities, "PIPELINING"));
  } catch (...) {
    s.Close();
    throw;
  }
}

// Upgrades with STLS (RFC 2595) when the server offers it or the account requires it.
void TPluginPOP3::NegotiateStls(bool Offered) {
  if (!Offered && Security != TPop3Security::StartTls) {
    if (TlsSeenBefore) throw TlsDropped("");
    return;  // plain login
  }
  TPop3Reply stls = FClient->Command("STLS");
  if (!stls.Ok)
    throw EConnectionError(Offered ? "The server refused STLS: " + EscapeControls(stls.Text)
                                   : "The server does not offer TLS (STLS): " + EscapeControls(stls.Text),
                           TConnectionErrorKind::Tls);
  FClient->Stream().StartTls();
}

// STLS without asking CAPA first: the account requires TLS, or the server gave it a TLS
// login before. A refusal ends the connection before the password is sent.
void TPluginPOP3::StartTlsUnasked() {
  const TPop3Reply stls = FClient->Command("STLS");
  if (!stls.Ok)
    throw Security == TPop3Security::StartTls
        ? EConnectionError("The server does not offer TLS (STLS): " + EscapeControls(stls.Text),
                           TConnectionErrorKind::Tls)
        : TlsDropped(" (" + EscapeControls(stls.Text) + ")");
  FClient->Stream().StartTls();
}

// USER and PASS. A server that takes pipelined commands (RFC 2449) gets them in one
// flight with CAPA, UIDL and LIST: every check needs the capabilities after the login,
// the unique-id listing and the sizes (the count of the mailbox with them), and on a
// distant server each round trip saved is tens of milliseconds. The listings are the
// mailbox as it stays for the whole connection.
void TPluginPOP3::LogIn(const std::string& UserName, const std::string& Password, bool Pipelined) {
  if (!Pipelined) {
    FClient->CommandOk("USER " + UserName);
    FClient->CommandOk("PASS " + Password);
    return;
  }
  FClient->SendCommands({"USER " + UserName, "PASS " + Password, "CAPA", "UIDL", "LIST"});
  FClient->ReadReplyOk();
  FClient->ReadReplyOk();
  const TPop3Reply capa = FClient->ReadReply();
  const std::string capabilities = capa.Ok ? FClient->ReadLines() : std::string();
  FPipeliningOffered = Pop3HasCapability(capabilities, "PIPELINING");
  FBatch->AdoptCapabilities(capabilities);
  if (FClient->ReadReply().Ok) FBatch->AdoptUidListing(FClient->ReadLines());
  if (FClient->ReadReply().Ok) FBatch->AdoptSizeListing(FClient->ReadLines());
}

// AUTH with the OAuth2 mechanism the server offers, the initial response on the command
// line (RFC 5034). A refusal comes as a "+ " challenge holding the error (RFC 7628), which
// the client acknowledges before the server's "-ERR".
void TPluginPOP3::LogInOAuth(const std::string& UserName, const std::string& Token, const std::string& Server,
                             int32_t Port, const std::string& Capabilities) {
  const TSaslMechanism mechanism = ChooseOAuthMechanism(CapaSaslMechanisms(Capabilities));
  if (mechanism == TSaslMechanism::None)
    throw EConnectionError("The server offers no OAuth2 login (SASL OAUTHBEARER or XOAUTH2).",
                           TConnectionErrorKind::ServerError);
  const std::string name = SaslMechanismName(mechanism);
  FClient->SendCommand("AUTH " + name + " " +
                       SaslBase64Encode(OAuthInitialResponse(mechanism, UserName, Token, Server, Port)));
  TPop3Reply reply = FClient->ReadSaslReply();
  std::string status;
  if (reply.Continue) {
    status = OAuthErrorStatus(reply.Text);
    FClient->SendCommand(OAuthErrorAck(mechanism));
    reply = FClient->ReadSaslReply();
    if (reply.Continue) FClient->SendCommand("*");  // a second challenge: the exchange is cancelled
    if (reply.Continue) reply = FClient->ReadReply();
  }
  if (reply.Ok) {
    Mechanism = name;
    return;
  }
  throw EOAuthRefused("The server refused the sign-in token (" + name +
                          (status.empty() ? "" : ", " + EscapeControls(status)) +
                          "): " + EscapeControls(reply.Text),
                      status);
}

void TPluginPOP3::Disconnect() {
  if (!FClient || !FClient->Stream().IsOpen()) return;
  if (FBusy || FBatch->Streaming() || FBatch->DeletionsOpen()) {
    // Called from the idle hook while an operation waits, or while a batch still
    // has commands out: drop the connection without QUIT, so nothing marked for
    // deletion is removed.
    FClient->Stream().Close();
    FBatch->Abandon();
    return;
  }
  TBusy busy(FBusy);
  try {
    if (FBatch->AnyDeleted()) {
      FClient->Command("QUIT");  // waited for: the server deletes before it answers
    } else {
      // Nothing to commit: the answer is not waited for. Every answer before QUIT was
      // read, so the close sends no reset ahead of it and the server still ends the
      // session in order (and releases its lock on the mailbox) as it reads QUIT.
      FClient->SendCommand("QUIT");
    }
  } catch (const std::exception&) {
    // the connection is closed below in any case
  }
  FClient->Stream().Close();
}

bool TPluginPOP3::Secured() const {
  return FClient && FClient->Stream().IsOpen() && FClient->Stream().TlsActive();
}

TTlsInfo TPluginPOP3::TlsInfo() const { return Secured() ? FClient->Stream().TlsInfo() : TTlsInfo{}; }

bool TPluginPOP3::Connected() { return FClient && FClient->Stream().IsOpen(); }

int32_t TPluginPOP3::CheckMessages() {
  TBusy busy(FBusy);
  if (FBatch->AnswersSizes()) {
    Client();
    return FBatch->ListedCount();  // the size listing of this connection counts the mailbox
  }
  FBatch->Settle();
  TPop3Reply reply = Client().CommandOk("STAT");
  std::string word = FirstWord(reply.Text);
  if (word.empty()) return 0;
  int32_t count = 0;
  if (!ParsePop3Number(word, count))
    throw EConnectionError("Invalid answer to STAT: " + word.substr(0, 40), TConnectionErrorKind::Protocol);
  return count;
}

bool TPluginPOP3::RetrieveHeader(int32_t MsgNum, char*& Text) {
  TBusy busy(FBusy);
  FBatch->Settle();
  TPop3Client& client = Client();
  client.CommandOk("TOP " + std::to_string(MsgNum) + " 0");
  // The header ends at the first empty line.
  Text = HostText(Pop3HeaderPart(client.ReadLines([this](int64_t n) { ReportWork(n); })));
  return true;
}

bool TPluginPOP3::RetrieveRaw(int32_t MsgNum, char*& Text) {
  TBusy busy(FBusy);
  FBatch->Settle();
  TPop3Client& client = Client();
  if (!client.Command("RETR " + std::to_string(MsgNum)).Ok) {
    Text = HostText("");
    return false;
  }
  Text = HostText(client.ReadLines([this](int64_t n) { ReportWork(n); }));
  return true;
}

bool TPluginPOP3::RetrieveTop(int32_t MsgNum, int32_t Lines, char*& Text) {
  TBusy busy(FBusy);
  FBatch->Settle();
  TPop3Client& client = Client();
  if (!client.Command("TOP " + std::to_string(MsgNum) + " " + std::to_string(Lines)).Ok) {
    Text = HostText("");
    return false;
  }
  Text = HostText(client.ReadLines([this](int64_t n) { ReportWork(n); }));
  return true;
}

int32_t TPluginPOP3::RetrieveMsgSize(int32_t MsgNum) {
  TBusy busy(FBusy);
  if (FBatch->AnswersSizes()) return FBatch->Size(MsgNum);
  FBatch->Settle();
  TPop3Reply reply = Client().CommandOk("LIST " + std::to_string(MsgNum));
  size_t blank = reply.Text.find(' ');
  int32_t size = -1;
  if (blank == std::string::npos || !ParsePop3Number(reply.Text.substr(blank + 1), size)) return -1;
  return size;
}

bool TPluginPOP3::UIDL(char*& Text, int32_t MsgNum) {
  TBusy busy(FBusy);
  TPop3Client& client = Client();
  if (FBatch->AnswersUids()) {  // the connection's listing answers for itself
    std::string line;
    if (MsgNum == -1) {
      Text = HostText(FBatch->UidListing());
      return true;
    }
    const bool listed = FBatch->UidLine(MsgNum, line);
    Text = HostText(listed ? line + "\r\n" : std::string());
    return listed;
  }
  FBatch->Settle();
  if (MsgNum == -1) {
    if (!client.Command("UIDL").Ok) {
      Text = HostText("");
      return false;
    }
    const std::string lines = client.ReadLines();
    FBatch->RememberUidListing(lines);
    Text = HostText(lines);
    return true;
  }
  TPop3Reply reply = client.Command("UIDL " + std::to_string(MsgNum));
  Text = HostText(reply.Ok ? reply.Text + "\r\n" : std::string());
  return reply.Ok;
}

bool TPluginPOP3::Delete(int32_t MsgNum) {
  TBusy busy(FBusy);
  TPop3Client& client = Client();
  FBatch->Settle();
  client.CommandOk("DELE " + std::to_string(MsgNum));
  FBatch->MarkDeleted(MsgNum);
  return true;
}

void TPluginPOP3::SetOnWork(TWorkCountEvent Event) { OnWork = Event; }
