#include "check/ConnectAccount.h"

#include <algorithm>
#include <cstdint>

#include "model/Language.h"
#include "state/PopMain.h"
#include "mail/ConnectionError.h"
#include "mail/PluginPOP3.h"

void ConnectAccount(TPopMain& Main, int AccountNum) {
  TAccountItem& account = Main.Account(AccountNum);
  const std::string server = account.Server;
  const int32_t port = account.Port;
  const std::string protocol = account.Protocol;
  const std::string login = account.Login;
  const std::string password = account.Password;
  TPluginProtocol* object = account.ProtocolObj;
  if (!object) object = Main.ProtocolList.empty() ? nullptr : Main.ProtocolList[0].Plugin;
  if (!object) throw EConnectionError("No protocol object for the account");

  // The built-in POP3 reads the account's TLS choice before connecting.
  if (auto* pop3 = dynamic_cast<TPluginPOP3*>(object)) pop3->Security = ParsePop3Security(account.TLS);

  const int64_t timeoutMs = std::clamp<int64_t>(int64_t{Main.Settings.TimeOut} * 1000, 0, INT32_MAX);

  account.Connecting = true;
  try {
    object->Connect(server, port, protocol, login, password, static_cast<int32_t>(timeoutMs));
    if (const char* error = object->LastErrorMsg())
      throw EConnectionError(Translate("Plug-in Error:") + " " + error);
  } catch (...) {
    // The account may have been removed while the connection waited.
    if (AccountNum >= 1 && AccountNum <= Main.Accounts.Count()) Main.Account(AccountNum).Connecting = false;
    throw;
  }
  if (AccountNum >= 1 && AccountNum <= Main.Accounts.Count()) Main.Account(AccountNum).Connecting = false;
}
