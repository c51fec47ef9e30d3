#pragma once
// The mail accounts of the desktop's other mail programs, read for importing: the
// POP3 and IMAP accounts of a Thunderbird profile (its prefs.js) and of Evolution's account
// sources (the *.source key files). Nothing here writes anything; passwords are never
// read (both programs keep them in encrypted stores).
#include <map>
#include <string>
#include <vector>

// One account found in another mail program.
struct TImportCandidate {
  std::string Source;    // "Thunderbird" or "Evolution"
  std::string Key;       // the account's key in its program ("account2", a source uid)
  std::string Name;      // the account's name there (may be empty)
  bool Pop3 = false;     // POP3 and IMAP accounts are imported, nothing else
  bool Imap = false;     // an IMAP account (its folder: INBOX)
  std::string Kind;      // the account's type in its program ("pop3", "imap", "none", ...)
  bool Default = false;  // the program's default account
  std::string Server;
  int Port = 0;  // POP3, IMAP: the default when none is stored; others: 0 then
  std::string Login;
  std::string TLS;  // our "TLS" key: "off", "starttls" or "implicit"
  std::string SMTPServer;
  int SMTPPort = 0;          // 0: none stored
  std::string SMTPSecurity;  // our "SMTPSecurity" key: "none", "starttls" or "tls"
  bool SMTPAuth = false;

  // GNOME Online Accounts: the account's id there and how it signs in ("oauth2" or
  // "password"); the imported account asks that service for the token or password at
  // each login, so nothing secret is copied.
  std::string GoaAccount;
  std::string GoaSignIn;
};

// The values of a prefs.js: every user_pref("name", value) line, strings unescaped,
// numbers and booleans as written. Lines that do not parse are skipped; the count
// of parsed lines tells an empty or foreign file from a real one.
std::map<std::string, std::string> ParsePrefsJs(const std::string& text);

// The accounts of the Thunderbird profile folder (its prefs.js), in the order of
// "mail.accountmanager.accounts"; false with a reason in error when prefs.js cannot be read or holds
// no preferences at all.
bool ReadThunderbirdAccounts(const std::string& profileFolder, std::vector<TImportCandidate>& accounts,
                             std::string& error);

// The mail accounts among the *.source files of Evolution's sources folder, in the order
// of their file names; false with a reason when the folder cannot be read.
bool ReadEvolutionAccounts(const std::string& sourcesFolder, std::vector<TImportCandidate>& accounts,
                           std::string& error);

// The mail accounts of GNOME Online Accounts (over the session bus; platform/Goa.h), as
// IMAP accounts with the service's servers, ports and connection security. false with
// the reason when the service is not there or fails; found says whether it is there.
bool ReadGoaAccounts(std::vector<TImportCandidate>& accounts, bool& found, std::string& error);
