/*
 * Tests an account's connection for the user and builds a text report of the login, message count,
 * UIDL support, login mechanism, token source, and TLS and certificate details, or a reason on
 * failure. TestAccount gets its connection object from ObjectFor and runs it under TTestIdle,
 * which keeps the event loop going and lets Stop end the test. For a plain port it then puts the
 * server greeting on top of the report. GetServerGreeting, ServerOffersStls and ListImapFolders
 * are separate probes, and each opens and closes its own connection.
 */
#include "check/AccountTest.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>

#include "base/IdleHook.h"
#include "base/TextUtils.h"
#include "check/ConnectAccount.h"
#include "mail/ConnectionError.h"
#include "mail/ImapClient.h"
#include "mail/ImapPlugin.h"
#include "mail/PluginPOP3.h"
#include "mail/Pop3Client.h"
#include "mail/Sasl.h"
#include "mail/SocketStream.h"
#include "model/Language.h"
#include "model/Settings.h"
#include "state/PopMain.h"
#include "store/AccountStore.h"
#include "store/OAuthTokens.h"

namespace {
const char* const CRLF = "\r\n";

// The per-reply time-out of a check: the TimeOut option, its default when not above zero.
int TimeoutMs(const TPopMain& main) {
  // A TimeOut of 30 gives 30000 ms, and 0 or less takes the default. The 64-bit product and the
  // clamp keep a huge setting from overflowing int and a result below 1 ms from passing.
  const int32_t seconds = main.Settings.TimeOut > 0 ? main.Settings.TimeOut : TSettings{}.TimeOut;
  return static_cast<int>(std::clamp<int64_t>(int64_t{seconds} * 1000, 1, INT32_MAX));
}

// Runs the program's events while the test waits, and ends the test when the user
// stops it: the built-in POP3 drops its connection (a Disconnect from inside a wait
// closes without QUIT), a plain stream is failed by throwing from its wait.
class TTestIdle : public TIdleHook {
 public:
  TTestIdle(TIdleHook& outer, const TAccountTestControl& control) : FOuter(outer), FControl(control) {}
  TPluginProtocol* Object = nullptr;  // dropped on Stop
  bool ThrowOnStop = false;
  bool Stopped() const { return FStopped; }
  void ProcessMessages() override {
    FOuter.ProcessMessages();
    // FStopped latches: control.Stopped is asked only until it first returns true, so Disconnect
    // runs at most once.
    if (!FStopped && FControl.Stopped && FControl.Stopped()) {
      FStopped = true;
      if (Object) Object->Disconnect();
    }
    // The throw repeats on every call after Stop, so any later wait of the plain stream fails as
    // well.
    if (FStopped && ThrowOnStop) throw EConnectionError("Stopped.", TConnectionErrorKind::Closed);
  }

 private:
  TIdleHook& FOuter;
  const TAccountTestControl& FControl;
  bool FStopped = false;
};

// The reason a connection failed, in words a user can act on.
std::string FailureReason(TConnectionErrorKind kind) {
  // Kinds without a case of their own, such as Other or Closed, get the generic text.
  switch (kind) {
    case TConnectionErrorKind::BadAddress: return Translate("Server not found or address invalid.");
    case TConnectionErrorKind::Refused: return Translate("The connection was refused.");
    case TConnectionErrorKind::TimedOut: return Translate("The server did not answer in time.");
    case TConnectionErrorKind::Tls:
      return Translate("The secure connection failed (certificate not trusted or TLS refused).");
    case TConnectionErrorKind::ServerError:
      return Translate("The server refused the login (wrong login or password?).");
    case TConnectionErrorKind::Lost: return Translate("The server closed the connection.");
    default: return Translate("The test failed.");
  }
}

void AppendTls(std::string& report, const TTlsInfo& tls, const TCertificateInfo& certificate) {
  // An empty Version means the connection had no TLS, and then no certificate lines are written.
  if (tls.Version.empty()) {
    report += Translate("Security:") + " " + Translate("none (not encrypted)") + CRLF;
    return;
  }
  report += Translate("Security:") + " " + tls.Version + CRLF;
  report += Translate("Certificate subject:") + " " + tls.Subject + CRLF;
  report += Translate("Certificate issuer:") + " " + tls.Issuer + CRLF;
  // The validity and fingerprint lines appear only when the stream recorded a certificate.
  if (certificate.Fingerprint.empty()) return;
  report += Translate("Valid from") + " " + certificate.NotBefore + " " + Translate("to") + " " +
            certificate.NotAfter + CRLF;
  report += Translate("SHA-256 fingerprint:") + " " + certificate.Fingerprint + CRLF;
}

// The test's connection: the built-in POP3 on an object of its own, a plug-in through
// the protocol table's object.
struct TTestConnection {
  // At most one of the two owned objects is set. Object points into it, or at the shared plug-in,
  // so the struct must outlive every use of Object.
  std::unique_ptr<TPluginPOP3> OwnPop3;
  std::unique_ptr<TPluginIMAP> OwnImap;
  TPluginProtocol* Object = nullptr;
};

TTestConnection ObjectFor(TPopMain& main, const TAccountItem& account, TIdleHook& idle) {
  TTestConnection c;
  std::vector<std::string> names;
  for (const TProtocol& p : main.Mail.ProtocolList) names.push_back(p.ProtocolName);
  // row stays -1 when the protocol table is empty, and then there is no shared object.
  const int row = names.empty() ? -1 : FindProtocolIndex(names, account.Protocol);
  TPluginProtocol* shared = row >= 0 ? main.Mail.ProtocolList[row].Plugin : nullptr;
  // A shared IMAP plug-in is never used directly; the test makes a fresh object on its own idle
  // hook, configured from the account.
  if (dynamic_cast<TPluginIMAP*>(shared)) {
    c.OwnImap = std::make_unique<TPluginIMAP>(&idle);
    ConfigureImap(*c.OwnImap, account);
    c.Object = c.OwnImap.get();
    return c;
  }
  // The built-in POP3 is used when there is no shared object, when that object is POP3, or for row
  // 0 of the table.
  if (!shared || dynamic_cast<TPluginPOP3*>(shared) || row == 0) {
    c.OwnPop3 = std::make_unique<TPluginPOP3>(&idle);
    c.OwnPop3->Security = ParsePop3Security(account.TLS);
    c.Object = c.OwnPop3.get();
  } else {
    c.Object = shared;
  }
  return c;
}
}  // namespace

TAccountTestResult TestAccount(TPopMain& main, const TAccountItem& account,
                               const TAccountTestControl& control) {
  TAccountTestResult result;
  TTestIdle idle(main.UI, control);
  TTestConnection connection = ObjectFor(main, account, idle);
  TPluginProtocol& object = *connection.Object;
  // Only a shared plug-in object can be in use by a running check or deletion; the owned objects
  // are separate, so the test goes ahead while busy.
  if (!connection.OwnPop3 && !connection.OwnImap && main.Run.Busy.Any()) {
    result.Report = Translate("Please wait until the current check or deletion has finished.") + CRLF;
    return result;
  }
  // The test's own stream: the account's trusted certificate, and the certificate shown.
  TSocketStream* stream = nullptr;
  if (connection.OwnPop3) {
    idle.Object = connection.OwnPop3.get();
    // stream is captured by reference, so after the connect it points at the last stream the
    // factory made, and its certificate can be read for the report.
    connection.OwnPop3->StreamFactory = [&stream, trusted = account.TrustedCertificate] {
      auto made = std::make_unique<TSocketStream>();
      made->TrustedFingerprint = trusted;
      stream = made.get();
      return made;
    };
  }
  if (connection.OwnImap) {
    idle.Object = connection.OwnImap.get();
    connection.OwnImap->StreamFactory = [&stream, trusted = account.TrustedCertificate] {
      auto made = std::make_unique<TSocketStream>();
      made->TrustedFingerprint = trusted;
      stream = made.get();
      return made;
    };
  }
  // Step may be empty, and then progress texts are dropped.
  auto step = [&control](const std::string& text) {
    if (control.Step) control.Step(text);
  };
  std::string report;
  bool connected = false;
  // Other stays when the error is no EConnectionError. Only TimedOut later skips the greeting
  // probe.
  TConnectionErrorKind failure = TConnectionErrorKind::Other;
  // An OAuth2 account logs in with its access token (from the keyring's sign-in or from
  // GNOME Online Accounts), one of GNOME Online Accounts with the password it gives. The
  // copy keeps what the token's refusal marks to this test.
  TAccountItem signIn = account;
  const bool oauth = IsOAuthAccount(account);
  if (connection.OwnPop3) connection.OwnPop3->OAuth2 = oauth;
  try {
    step(Translate("Connecting to") + " " + account.Server + ":" + std::to_string(account.Port) + " ...");
    // The idle hook is passed in, so Stop also works while the token is being fetched.
    std::string secret = oauth ? AccessTokenFor(main, signIn, false, &idle) : LoginPasswordFor(account);
    try {
      object.Connect(account.Server, account.Port, account.Protocol, account.Login, secret, TimeoutMs(main));
    } catch (const EOAuthRefused&) {
      // As a check does: one fresh token and one more try.
      secret = AccessTokenFor(main, signIn, true, &idle);
      // A second refusal is not caught here; it goes to the outer handler as the test's failure.
      object.Connect(account.Server, account.Port, account.Protocol, account.Login, secret, TimeoutMs(main));
    }
    // A plug-in that reports failure through LastErrorMsg instead of throwing is turned into an
    // exception here.
    if (const char* error = object.LastErrorMsg())
      throw EConnectionError(Translate("Plug-in Error:") + " " + error);
    // Set only after the login succeeds, so an earlier failure never calls Disconnect.
    connected = true;
    result.LoggedIn = true;
    step(Translate("Counting messages ..."));
    const int32_t count = object.CheckMessages();
    report += Translate("Login OK") + CRLF + Translate("Message Count:") + " " + std::to_string(count) +
              CRLF + CRLF;
    TPluginText text(object);
    std::string support;
    bool listed = false;
    std::string listing;
    try {
      // Asks for the UIDL of every message (-1); the listing written to the text is taken
      // afterwards.
      listed = object.UIDL(text.Out(), -1);
      listing = text.Take();
    } catch (const EConnectionError&) {
      // A connection error from UIDL counts as no support, unless the user stopped, which rethrows
      // and ends the test.
      if (idle.Stopped()) throw;
      listed = false;
    }
    if (listed) {
      support = Translate("Supported");
      // For example, 5 messages with a blank listing report "Supported (Empty)".
      if (count > 0 && TrimBlanks(listing, " \t\r\n").empty()) support += " (" + Translate("Empty") + ")";
    } else {
      support = Translate("NOT Supported");
    }
    report += Translate("Quick Checking and Safe Delete (UIDL):") + " " + support + CRLF;
    // Only the owned objects expose a mechanism; for a plug-in the line is omitted.
    const std::string mechanism = connection.OwnPop3   ? connection.OwnPop3->Mechanism
                                  : connection.OwnImap ? connection.OwnImap->Mechanism
                                                       : std::string();
    if (!mechanism.empty()) report += Translate("Login mechanism:") + " " + mechanism + CRLF;
    if (oauth) {
      // Where the token came from and how long it lasts; never the token itself.
      const std::string expiry = CachedTokenExpiry(signIn);
      report += Translate("Sign-in token:") + " " + Translate(TokenSourceText(account)) +
                (expiry.empty() ? "" : ", " + Translate("expires") + " " + expiry) + CRLF;
    }
    if (connection.OwnPop3) {
      report += CRLF;
      // stream is null when the factory never ran, and then only the version, subject and issuer
      // lines appear.
      AppendTls(report, connection.OwnPop3->TlsInfo(), stream ? stream->Certificate() : TCertificateInfo{});
    }
    if (connection.OwnImap) {
      report += Translate("Folder:") + " " + connection.OwnImap->Folder + CRLF + CRLF;
      AppendTls(report, connection.OwnImap->TlsInfo(), stream ? stream->Certificate() : TCertificateInfo{});
    }
    object.Disconnect();
    // Cleared only after Disconnect returns; if Disconnect throws, the handler tries it once more.
    connected = false;
  } catch (const std::exception& e) {
    if (connected) {
      // Errors while disconnecting are dropped, so the report shows the error that ended the test.
      try {
        object.Disconnect();
      } catch (...) {}
    }
    const auto* error = dynamic_cast<const EConnectionError*>(&e);
    failure = error ? error->Kind() : TConnectionErrorKind::Other;
    // A blank line separates a partial report, such as "Login OK", from the failure text.
    if (!report.empty()) report += CRLF;
    if (idle.Stopped()) {
      result.Stopped = true;
      report += Translate("User Aborted.") + CRLF;
    } else {
      report += FailureReason(failure) + CRLF + e.what() + CRLF;
    }
    // The untrusted certificate is handed back in the result along with the report.
    if (const auto* certificate = dynamic_cast<const ECertificateError*>(&e))
      result.UntrustedCertificate = certificate->Certificate;
  }
  // The greeting of a plain port, unless the user stopped or the server did not answer:
  // a second wait for a silent server would double the test.
  if ((account.Port == 110 || account.Port == 143) && !idle.Stopped() &&
      failure != TConnectionErrorKind::TimedOut) {
    // The greeting probe's plain stream can be ended by Stop only by throwing from its wait;
    // GetServerGreeting catches that and returns an empty line.
    idle.ThrowOnStop = true;
    const std::string greeting = GetServerGreeting(account.Server, account.Port, TimeoutMs(main), &idle);
    if (!greeting.empty()) report = greeting + CRLF + report;
  }
  result.Report = report;
  return result;
}

// Reads only the first line. Any failure, a stop included, gives an empty string.
std::string GetServerGreeting(const std::string& host, int port, int timeoutMs, TIdleHook* idle) {
  try {
    TSocketStream stream;
    // idle may be null, and then waits run no events.
    stream.OnIdle = [idle] {
      if (idle) idle->ProcessMessages();
    };
    stream.Open(host, port, timeoutMs);
    std::string line = stream.ReadLine();
    stream.Close();
    return line;
  } catch (...) {
    return "";
  }
}

// Returns false on any failure, and for a greeting that is neither IMAP ("* OK") nor POP3 ("+OK").
bool ServerOffersStls(const std::string& host, int port, int timeoutMs, TIdleHook* idle) {
  try {
    auto stream = std::make_unique<TSocketStream>();
    stream->OnIdle = [idle] {
      if (idle) idle->ProcessMessages();
    };
    stream->Open(host, port, timeoutMs);
    const std::string greeting = stream->ReadLine();
    if (greeting.rfind("* OK", 0) == 0) {
      // An IMAP server: STARTTLS among its capabilities, in the greeting or asked for.
      TImapClient client(std::move(stream));
      std::set<std::string> caps;
      // 12 is the length of "[CAPABILITY ". With "* OK [CAPABILITY IMAP4rev1 STARTTLS] ready" the
      // words are "IMAP4rev1 STARTTLS". Without a closing bracket the unsigned length wraps, and
      // substr takes the rest of the line.
      const size_t open = greeting.find("[CAPABILITY ");
      if (open != std::string::npos)
        caps = ImapCapabilities(greeting.substr(open + 12, greeting.find(']', open) - open - 12));
      else
        client.Run(
            {ImapAtom("CAPABILITY")},
            [&caps](TImapResponse& r) {
              // Only untagged CAPABILITY replies count; the words of each value are merged into
              // caps.
              if (r.Word != "CAPABILITY") return;
              for (const TImapValue& v : r.Values) {
                const std::set<std::string> words = ImapCapabilities(v.AsText());
                caps.insert(words.begin(), words.end());
              }
            },
            "CAPABILITY");
      // Failures of LOGOUT are ignored, since the answer is already known.
      try {
        client.Send({ImapAtom("LOGOUT")});
      } catch (...) {}
      client.Stream().Close();
      return caps.count("STARTTLS") != 0;
    }
    if (greeting.rfind("+OK", 0) != 0) return false;
    TPop3Client client(std::move(stream));
    // A server that refuses CAPA is taken as offering no STLS.
    if (!client.Command("CAPA").Ok) return false;
    const std::string lines = client.ReadLines();
    bool offered = false;
    for (const std::string& line : SplitAtLineFeeds(lines))
      if (SameText(TrimBlanks(line.substr(0, line.find(' ')), " \t\r\n"), "STLS")) offered = true;
    try {
      client.Command("QUIT");
    } catch (...) {}
    client.Stream().Close();
    return offered;
  } catch (...) {
    return false;
  }
}

std::vector<TImapFolder> ListImapFolders(TPopMain& main, const TAccountItem& account) {
  // The program's UI is the idle hook, so the listing runs without a stop control of its own.
  TPluginIMAP imap(&main.UI);
  ConfigureImap(imap, account);
  imap.Folder = "INBOX";  // the folder of the account may not exist yet
  std::string secret = LoginPasswordFor(account);
  // The token is fetched on a copy because the passed account is const and AccessTokenFor may
  // change the account it gets.
  if (imap.OAuth2) {  // an OAuth2 account logs in with its access token, as its check does
    TAccountItem copy = account;
    secret = AccessTokenFor(main, copy, false, &main.UI);
  }
  // Connect failures are not caught here; they reach the caller.
  imap.Connect(account.Server, account.Port, "IMAP", account.Login, secret, TimeoutMs(main));
  std::vector<TImapFolder> folders;
  try {
    folders = imap.ListFolders();
  } catch (...) {
    imap.Disconnect();
    throw;
  }
  imap.Disconnect();
  return folders;
}
