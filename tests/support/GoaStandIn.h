#pragma once
// A stand-in GNOME Online Accounts service for tests: it owns "org.gnome.OnlineAccounts"
// on a bus the test gives (a KeyringDaemon's private bus) and serves, on a thread of its
// own, the interfaces the program calls: the object manager's GetManagedObjects, the
// Account and Mail properties, OAuth2Based.GetAccessToken and PasswordBased.GetPassword.
//
//   testsupport::KeyringDaemon bus(false);
//   testsupport::GoaStandIn goa(bus.BusAddress(), {oauthAccount, passwordAccount});
//   goa.SetToken("account_1", "token-2", 3600);
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct GoaStandInAccount {
  std::string Id;
  std::string ProviderName = "Google";
  std::string EmailAddress;
  std::string ImapHost;  // "host" or "host:port"
  std::string ImapUserName;
  bool ImapUseSsl = true;
  bool ImapUseTls = false;
  std::string SmtpHost;
  std::string SmtpUserName;
  bool SmtpUseAuth = true;
  bool SmtpUseSsl = false;
  bool SmtpUseTls = true;
  bool OAuth2 = true;  // else password-based
  std::string Token = "goa-token";
  int ExpiresIn = 3600;
  std::string Password;          // GetPassword("imap-password")
  std::string SmtpPassword;      // GetPassword("smtp-password"); empty: Password
  bool AttentionNeeded = false;  // GetAccessToken answers NotAuthorized then
};

class GoaStandIn {
 public:
  GoaStandIn(const std::string& busAddress, std::vector<GoaStandInAccount> accounts);
  ~GoaStandIn();
  GoaStandIn(const GoaStandIn&) = delete;
  GoaStandIn& operator=(const GoaStandIn&) = delete;

  void SetToken(const std::string& id, const std::string& token, int expiresIn);
  void SetAttentionNeeded(const std::string& id, bool needed);
  // How often each account was asked for its token or its password.
  int TokenRequests(const std::string& id);
  int PasswordRequests(const std::string& id);

  struct TState;  // shared with the service's thread

 private:
  std::shared_ptr<TState> FState;
  std::thread FThread;
};

}  // namespace testsupport
