#include "check/AccountTest.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "base/TextUtils.h"
#include "mail/ConnectionError.h"
#include "mail/PluginPOP3.h"
#include "mail/Pop3Client.h"
#include "mail/SocketStream.h"
#include "model/Language.h"
#include "state/PopMain.h"
#include "store/AccountStore.h"

namespace {
const char* const CRLF = "\r\n";

int TimeoutMs(const TPopMain& main) {
  return static_cast<int>(std::clamp<int64_t>(int64_t{main.Settings.TimeOut} * 1000, 0, INT32_MAX));
}

// The reason a connection failed, in words a user can act on.
std::string FailureReason(TConnectionErrorKind kind) {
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

void AppendTls(std::string& report, const TTlsInfo& tls) {
  if (tls.Version.empty()) {
    report += Translate("Security:") + " " + Translate("none (not encrypted)") + CRLF;
    return;
  }
  report += Translate("Security:") + " " + tls.Version + CRLF;
  report += Translate("Certificate subject:") + " " + tls.Subject + CRLF;
  report += Translate("Certificate issuer:") + " " + tls.Issuer + CRLF;
}

// The test's connection: the built-in POP3 on an object of its own, a plug-in through
// the protocol table's object.
struct TTestConnection {
  std::unique_ptr<TPluginPOP3> OwnPop3;
  TPluginProtocol* Object = nullptr;
};

TTestConnection ObjectFor(TPopMain& main, const TAccountItem& account) {
  TTestConnection c;
  std::vector<std::string> names;
  for (const TProtocol& p : main.Mail.ProtocolList) names.push_back(p.ProtocolName);
  const int row = names.empty() ? -1 : FindProtocolIndex(names, account.Protocol);
  TPluginProtocol* shared = row >= 0 ? main.Mail.ProtocolList[row].Plugin : nullptr;
  if (!shared || dynamic_cast<TPluginPOP3*>(shared) || row == 0) {
    c.OwnPop3 = std::make_unique<TPluginPOP3>(&main.UI);
    c.OwnPop3->Security = ParsePop3Security(account.TLS);
    c.Object = c.OwnPop3.get();
  } else {
    c.Object = shared;
  }
  return c;
}
}  // namespace

TAccountTestResult TestAccount(TPopMain& main, const TAccountItem& account) {
  TAccountTestResult result;
  TTestConnection connection = ObjectFor(main, account);
  TPluginProtocol& object = *connection.Object;
  if (!connection.OwnPop3 && main.Run.Busy.Any()) {
    result.Report = Translate("Please wait until the current check or deletion has finished.") + CRLF;
    return result;
  }
  std::string report;
  bool connected = false;
  try {
    object.Connect(account.Server, account.Port, account.Protocol, account.Login, account.Password,
                   TimeoutMs(main));
    if (const char* error = object.LastErrorMsg())
      throw EConnectionError(Translate("Plug-in Error:") + " " + error);
    connected = true;
    result.LoggedIn = true;
    const int32_t count = object.CheckMessages();
    report += Translate("Login OK") + CRLF + Translate("Message Count:") + " " + std::to_string(count) +
              CRLF + CRLF;
    TPluginText text(object);
    std::string support;
    bool listed = false;
    std::string listing;
    try {
      listed = object.UIDL(text.Out(), -1);
      listing = text.Take();
    } catch (const EConnectionError&) {
      listed = false;
    }
    if (listed) {
      support = Translate("Supported");
      if (count > 0 && TrimBlanks(listing, " \t\r\n").empty()) support += " (" + Translate("Empty") + ")";
    } else {
      support = Translate("NOT Supported");
    }
    report += Translate("Quick Checking and Safe Delete (UIDL):") + " " + support + CRLF;
    if (connection.OwnPop3) {
      report += CRLF;
      AppendTls(report, connection.OwnPop3->TlsInfo());
    }
    object.Disconnect();
    connected = false;
  } catch (const std::exception& e) {
    if (connected) {
      try {
        object.Disconnect();
      } catch (...) {}
    }
    const auto* error = dynamic_cast<const EConnectionError*>(&e);
    const TConnectionErrorKind kind = error ? error->Kind() : TConnectionErrorKind::Other;
    if (!report.empty()) report += CRLF;
    report += FailureReason(kind) + CRLF + e.what() + CRLF;
  }
  if (account.Port == 110 || account.Port == 143) {
    const std::string greeting = GetServerGreeting(account.Server, account.Port, TimeoutMs(main), &main.UI);
    if (!greeting.empty()) report = greeting + CRLF + report;
  }
  result.Report = report;
  return result;
}

std::string GetServerGreeting(const std::string& host, int port, int timeoutMs, TIdleHook* idle) {
  try {
    TSocketStream stream;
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

bool ServerOffersStls(const std::string& host, int port, int timeoutMs, TIdleHook* idle) {
  try {
    auto stream = std::make_unique<TSocketStream>();
    stream->OnIdle = [idle] {
      if (idle) idle->ProcessMessages();
    };
    stream->Open(host, port, timeoutMs);
    TPop3Client client(std::move(stream));
    if (!client.ReadReply().Ok || !client.Command("CAPA").Ok) return false;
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
