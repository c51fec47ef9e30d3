#include "store/PasswordStore.h"

#include <random>
#include <set>

#include "base/IniFile.h"
#include "base/TextUtils.h"
#include "model/AccountItem.h"
#include "model/Settings.h"
#include "state/PopMain.h"

namespace {
std::unique_ptr<TSecretStore>& CurrentSecretStore() {
  static std::unique_ptr<TSecretStore> store;
  return store;
}

bool& KeyringNoticeShown() {
  static bool shown = false;
  return shown;
}

constexpr const char* kPasswordStoreKey = "Password";

std::string NewRandomKeyringId() {
  std::random_device device;
  std::string id;
  const char* digits = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) id += digits[device() % 16];
  return id;
}

// The label of the keyring item: what a person browsing the keyring sees.
std::string PasswordItemLabel(const TAccountItem& a) {
  return "Tarnwell: " + a.Name + " (" + a.Login + "@" + a.Server + ")";
}

void KeyringNotice(TPopMain& main, TSecretStatus status, const std::string& error) {
  if (KeyringNoticeShown()) return;
  KeyringNoticeShown() = true;
  main.UI.ShowMessageModeless(std::string("Passwords are kept in the settings file (scrambled), not in the "
                                          "keyring: ") +
                                  SecretStatusText(status) + (error.empty() ? "" : " (" + error + ")") +
                                  ". Choose \"settings file\" under General Options to keep them there "
                                  "without this notice.",
                              TMsgDlgType::Warning);
}
}  // namespace

TSecretStore* SecretStore() { return CurrentSecretStore().get(); }

void SetSecretStore(std::unique_ptr<TSecretStore> store) { CurrentSecretStore() = std::move(store); }

void ResetKeyringNotice() { KeyringNoticeShown() = false; }

void EnsureKeyringId(TPopMain& main, int n) {
  TAccountItem& a = main.Account(n);
  std::set<std::string> others;
  for (int k = 1; k <= main.Accounts.Count(); ++k)
    if (k != n) others.insert(main.Account(k).KeyringId);
  // An account copied from another one carries the other's id: it gets its own, so the
  // two never share (and overwrite) one keyring item.
  while (a.KeyringId.empty() || others.count(a.KeyringId)) a.KeyringId = NewRandomKeyringId();
}

void LoadAccountPassword(const TIniFile& ini, const std::string& section, TAccountItem& a) {
  a.SecretError.clear();
  a.PasswordInKeyring = ini.ReadString(section, kPasswordStoreKey, "") == KeyringMarker;
  if (!a.PasswordInKeyring) return;
  a.Password.clear();
  if (a.KeyringId.empty()) {
    a.SecretError = "the password is kept in the keyring, but the account has no keyring id";
    return;
  }
  std::string error;
  const TSecretStatus status = SecretStore()
                                   ? SecretStore()->Lookup(a.KeyringId, IncomingService, a.Password, error)
                                   : TSecretStatus::Unavailable;
  if (status == TSecretStatus::Ok) return;
  a.Password.clear();
  a.SecretError = std::string("password not available: ") + SecretStatusText(status);
}

void StoreAccountPassword(TPopMain& main, TIniFile& ini, const std::string& section, int n,
                          bool& removeAfterWrite) {
  removeAfterWrite = false;
  EnsureKeyringId(main, n);
  TAccountItem& a = main.Account(n);
  // A password typed since the keyring failed replaces the one it kept: from here on it
  // is stored like any other.
  if (!a.Password.empty()) a.SecretError.clear();
  if (a.Password.empty() && !a.SecretError.empty()) {
    // The keyring did not give the password this run: its item and the marker stay
    // (whichever section the account is written to now).
    ini.WriteString(section, kPasswordStoreKey, KeyringMarker);
    return;
  }
  // Without a keyring wired in (tools, tests) the settings file's form stays, silently.
  if (!SecretStore()) return;
  if (main.Settings.PasswordStorage == kPasswordsInSettingsFile || a.Password.empty()) {
    // The scrambled form (the caller wrote it); an item left in the keyring goes once
    // the settings file no longer points at it.
    removeAfterWrite = a.PasswordInKeyring;
    return;
  }
  TSecretItem item{a.KeyringId, IncomingService, a.Server, a.Login, PasswordItemLabel(a)};
  std::string error;
  const TSecretStatus status = SecretStore()->Store(item, a.Password, error);
  if (status == TSecretStatus::Ok) {
    ini.WriteString(section, kPasswordStoreKey, KeyringMarker);
    a.SecretError.clear();
    a.PasswordInKeyring = true;
    return;
  }
  KeyringNotice(main, status, error);
}

void RemoveStaleSecret(TAccountItem& a) {
  if (a.KeyringId.empty() || !SecretStore()) return;
  std::string error;
  const TSecretStatus status = SecretStore()->Remove(a.KeyringId, IncomingService, error);
  if (status == TSecretStatus::Ok || status == TSecretStatus::NotFound) a.PasswordInKeyring = false;
}

bool RemoveAccountSecrets(const TPopMain& main, const TAccountItem& gone, std::string& error) {
  if (gone.KeyringId.empty() || !SecretStore()) return true;
  for (int k = 1; k <= main.Accounts.Count(); ++k)
    if (main.Accounts.Items(k - 1).KeyringId == gone.KeyringId) return true;
  // Without a keyring, an account that never kept anything there leaves nothing behind.
  const bool keptThere = gone.PasswordInKeyring || SameText(gone.SignIn, "oauth2");
  std::string failed;
  for (const char* service : {IncomingService, SmtpService, RefreshTokenService}) {
    std::string why;
    const TSecretStatus status = SecretStore()->Remove(gone.KeyringId, service, why);
    if (status == TSecretStatus::Ok || status == TSecretStatus::NotFound) continue;
    if (status == TSecretStatus::Unavailable && !keptThere) continue;
    failed = SecretStatusText(status);
    break;  // the next call would fail the same way
  }
  if (failed.empty()) return true;
  error = "The keyring items of the account " + gone.Name + " could not be removed (" + failed +
          "): remove the items \"Tarnwell: " + gone.Name + "\" in the keyring's own window.";
  return false;
}
