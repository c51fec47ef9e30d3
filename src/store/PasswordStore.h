#pragma once
// Where the account passwords are kept: in the desktop's keyring (platform/SecretService.h)
// or, scrambled, in the settings file.
//
// Stored form. With the option "PasswordStorage=keyring" an account's "Password" key
// holds the marker "<=keyring>" and the password is the keyring's item of the account's
// "KeyringId" and the service "incoming" (SMTP logs in with the same login and password).
// The marker is built so that a version that only knows the scrambled form reads it as an
// empty password: it decodes the text between "<" and ">" as base64 up to the first "=".
// A scrambled password never starts with "=" (only the empty one, "<>", is that short),
// so the marker is never mistaken for one. Without a keyring (a headless machine, a
// desktop without the service) the scrambled form stays and the program says so once a
// run. A scrambled password moves to the keyring on the account's next save.
#include <memory>
#include <string>

#include "platform/SecretService.h"

class TIniFile;
class TPopMain;
struct TAccountItem;

inline constexpr const char* KeyringMarker = "<=keyring>";
// The keyring services of an account's secrets.
inline constexpr const char* IncomingService = "incoming";
inline constexpr const char* RefreshTokenService = "oauth2-refresh";
// SMTP logs in with the incoming login and password, so no such item is written today;
// removing an account removes one all the same, should another version have written it.
inline constexpr const char* SmtpService = "smtp";

// The store the password functions use, set by the adapter at start: the window the
// Secret Service with its unlock prompt, the headless program one that never prompts.
// Without one (tools, tests that set none) passwords stay in the settings file as before.
TSecretStore* SecretStore();
void SetSecretStore(std::unique_ptr<TSecretStore> store);
// The notice "no keyring" is shown once a run; this shows it again (tests).
void ResetKeyringNotice();

// A new random KeyringId for account n when it has none or shares one with another account.
void EnsureKeyringId(TPopMain& main, int n);

// After the section was read: a password stored as the marker is read from the keyring;
// when that fails the password stays empty and SecretError says why.
void LoadAccountPassword(const TIniFile& ini, const std::string& section, TAccountItem& account);

// After the section was written with the password scrambled: keeps account n's password where the option says. With
// the keyring, the password goes there and the section's "Password" becomes the marker;
// when the keyring cannot take it, the scrambled form stays (and the program says so
// once). A password that could not be read (SecretError, empty password) is left where
// it is. Items to remove from the keyring afterwards are named in removeAfterWrite; the
// caller removes them (RemoveStaleSecret) only once the settings file is written.
void StoreAccountPassword(TPopMain& main, TIniFile& ini, const std::string& section, int n,
                          bool& removeAfterWrite);
void RemoveStaleSecret(TAccountItem& account);

// After account gone was removed from main and the settings file no longer names it:
// removes its keyring items (password, SMTP password, sign-in). Items that another
// account still names by the same KeyringId stay. false with the reason in error when
// an item may be left behind (the keyring failed, was locked or went away).
bool RemoveAccountSecrets(const TPopMain& main, const TAccountItem& gone, std::string& error);
