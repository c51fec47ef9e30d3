#pragma once
// Secrets kept by the desktop's keyring through the Secret Service API (libsecret; served
// by GNOME Keyring, KWallet and KeePassXC). Each secret is one item found by the
// account's stable id and the service it is for ("incoming", "smtp", "oauth2-refresh");
// the server and the login are stored beside them so a person browsing the keyring sees
// what an item is for, but a lookup does not depend on them, so renaming the account or
// changing its server finds the same item.
#include <memory>
#include <string>

enum class TSecretStatus {
  Ok,
  NotFound,     // the keyring answers but holds no such item
  Unavailable,  // no Secret Service on the session bus (headless, no keyring daemon)
  Locked,       // the item or the keyring is locked and may not be unlocked here
  Failed,       // any other error (the text says which)
};

struct TSecretItem {
  std::string AccountId;  // the account's stable id (not its name)
  std::string Service;    // "incoming", "smtp", "oauth2-refresh"
  std::string Server;     // for the person browsing the keyring
  std::string Login;
  std::string Label;  // the item's title in the keyring's own window
};

class TSecretStore {
 public:
  virtual ~TSecretStore() = default;
  // Stores the secret for (AccountId, Service), replacing whatever that pair held.
  virtual TSecretStatus Store(const TSecretItem& item, const std::string& secret, std::string& error) = 0;
  virtual TSecretStatus Lookup(const std::string& accountId, const std::string& service, std::string& secret,
                               std::string& error) = 0;
  // Removes every item of (AccountId, Service); NotFound when there was none.
  virtual TSecretStatus Remove(const std::string& accountId, const std::string& service,
                               std::string& error) = 0;
};

// The Secret Service of the session bus. With mayPrompt a locked keyring is unlocked
// through the service's own prompt; without it (the headless program) a locked keyring
// gives Locked and nothing is shown. Each call opens its own connection to the service
// and closes it again, so a program that never touches a password never talks to it.
std::unique_ptr<TSecretStore> MakeSecretServiceStore(bool mayPrompt);

// A text for status and errors.
const char* SecretStatusText(TSecretStatus status);
