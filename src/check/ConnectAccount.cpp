#include "check/ConnectAccount.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "base/TextUtils.h"
#include "mail/ConnectionError.h"
#include "mail/ImapPlugin.h"
#include "mail/PluginPOP3.h"
#include "mail/Sasl.h"
#include "mail/SocketStream.h"
#include "model/Language.h"
#include "model/Settings.h"
#include "state/PopMain.h"
#include "store/AccountStore.h"
#include "store/OAuthTokens.h"

void ConfigureImap(TPluginIMAP& Imap, const TAccountItem& Account) {
  Imap.Security = ParsePop3Security(Account.TLS);
  Imap.TlsSeenBefore = !Account.TLSOfferedBy.empty() && SameText(Account.TLSOfferedBy, Account.Server);
  Imap.Folder = Account.Folder.empty() ? std::string("INBOX") : Account.Folder;
  Imap.Disposal = ParseImapDisposal(Account.JunkAction);
  // The one certificate the user trusts for this account, beside the system's.
  Imap.StreamFactory = [trusted = Account.TrustedCertificate] {
    auto stream = std::make_unique<TSocketStream>();
    stream->TrustedFingerprint = trusted;
    return stream;
  };
  Imap.OAuth2 = IsOAuthAccount(Account);
}

void ConnectAccount(TPopMain& Main, int AccountNum) {
  TAccountItem& account = Main.Account(AccountNum);
  const std::string server = account.Server;
  const int32_t port = account.Port;
  const std::string protocol = account.Protocol;
  const std::string login = account.Login;
  std::string password = account.Password;
  TPluginProtocol* object = account.ProtocolObj;
  if (!object) object = Main.Mail.ProtocolList.empty() ? nullptr : Main.Mail.ProtocolList[0].Plugin;
  if (!object) throw EConnectionError("No protocol object for the account");
  // A password the keyring did not give (locked, removed) is the account's error, not
  // an empty password sent to the server.
  const bool oauth = IsOAuthAccount(account);
  if (!oauth && password.empty() && !account.SecretError.empty()) throw EConnectionError(account.SecretError);

  // The built-in POP3 reads the account's TLS choice before connecting.
  auto* pop3 = dynamic_cast<TPluginPOP3*>(object);
  if (pop3) {
    pop3->Security = ParsePop3Security(account.TLS);
    pop3->TlsSeenBefore = !account.TLSOfferedBy.empty() && SameText(account.TLSOfferedBy, server);
    pop3->PipeliningSeenBefore = !account.PipeliningBy.empty() && SameText(account.PipeliningBy, server);
    // The one certificate the user trusts for this account, beside the system's.
    pop3->StreamFactory = [trusted = account.TrustedCertificate] {
      auto stream = std::make_unique<TSocketStream>();
      stream->TrustedFingerprint = trusted;
      return stream;
    };
    pop3->OAuth2 = oauth;
  }
  // The built-in IMAP: the same TLS choice, and the folder and what removing does.
  auto* imap = dynamic_cast<TPluginIMAP*>(object);
  if (imap) ConfigureImap(*imap, account);
  if (oauth && !pop3 && !imap)
    throw EConnectionError("OAuth2 sign-in needs the built-in POP3 or IMAP protocol");
  if (oauth) password = AccessTokenFor(Main, account, false, nullptr);
  if (!oauth && IsGoaAccount(account)) password = LoginPasswordFor(account);

  // A time-out of zero or less would let a silent server hold the check for ever: such
  // a setting means the default.
  const int32_t seconds = Main.Settings.TimeOut > 0 ? Main.Settings.TimeOut : TSettings{}.TimeOut;
  const int64_t timeoutMs = std::clamp<int64_t>(int64_t{seconds} * 1000, 1, INT32_MAX);

  account.Connecting = true;
  try {
    try {
      object->Connect(server, port, protocol, login, password, static_cast<int32_t>(timeoutMs));
    } catch (const EOAuthRefused&) {
      // An expired token gets one refresh and one more try; a fresh token refused too
      // means the account must be signed in again.
      if (!oauth || AccountNum < 1 || AccountNum > Main.Accounts.Count()) throw;
      password = AccessTokenFor(Main, Main.Account(AccountNum), true, nullptr);
      try {
        object->Connect(server, port, protocol, login, password, static_cast<int32_t>(timeoutMs));
      } catch (const EOAuthRefused& e) {
        if (AccountNum >= 1 && AccountNum <= Main.Accounts.Count())
          MarkSignInNeeded(Main, Main.Account(AccountNum));
        throw EConnectionError(std::string("Sign-in needed: ") + e.what());
      }
    }
    if (const char* error = object->LastErrorMsg())
      throw EConnectionError(Translate("Plug-in Error:") + " " + error);
  } catch (...) {
    // The account may have been removed while the connection waited.
    if (AccountNum >= 1 && AccountNum <= Main.Accounts.Count()) {
      TAccountItem& a = Main.Account(AccountNum);
      a.Connecting = false;
      // A login that failed after skipping CAPA asks it again next time: the server may
      // no longer take commands in one flight.
      if (pop3 && pop3->CapaSkipped() && !a.PipeliningBy.empty()) {
        a.PipeliningBy.clear();
        SaveAccount(Main, AccountNum);
      }
    }
    throw;
  }
  if (AccountNum >= 1 && AccountNum <= Main.Accounts.Count()) {
    TAccountItem& a = Main.Account(AccountNum);
    a.Connecting = false;
    // The first TLS login under "auto" is remembered, so a later STLS stripped from
    // the server's answer cannot downgrade the login.
    const bool securedAuto = (pop3 && pop3->Security == TPop3Security::Auto && pop3->Secured()) ||
                             (imap && imap->Security == TPop3Security::Auto && imap->Secured());
    bool changed = false;
    if (securedAuto && !SameText(a.TLSOfferedBy, server) && a.Server == server) {
      a.TLSOfferedBy = server;
      changed = true;
    }
    if (pop3 && a.Server == server) {
      const std::string pipeliningBy = pop3->PipeliningOffered() ? server : std::string();
      if (!SameText(a.PipeliningBy, pipeliningBy)) {
        a.PipeliningBy = pipeliningBy;
        changed = true;
      }
    }
    if (changed) SaveAccount(Main, AccountNum);
  }
}
