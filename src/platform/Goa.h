#pragma once
// GNOME Online Accounts over the session bus (GDBus): its mail accounts for importing,
// and at each login the account's fresh access token or its password. Nothing here
// keeps a secret: each call asks the service again, on a connection of its own that is
// closed when the call returns.
//
// D-Bus names used (service "org.gnome.OnlineAccounts", objects under
// "/org/gnome/OnlineAccounts"):
//   org.freedesktop.DBus.ObjectManager.GetManagedObjects
//   org.gnome.OnlineAccounts.Account       (Id, ProviderName, PresentationIdentity, AttentionNeeded)
//   org.gnome.OnlineAccounts.Mail          (EmailAddress, Name, Imap*/Smtp* host, user, SSL, TLS)
//   org.gnome.OnlineAccounts.OAuth2Based.GetAccessToken
//   org.gnome.OnlineAccounts.PasswordBased.GetPassword
#include <string>
#include <vector>

enum class TGoaStatus {
  Ok,
  Unavailable,    // no session bus, or nobody owns org.gnome.OnlineAccounts on it
  NotFound,       // the service answers but has no such account (removed in GNOME Settings)
  NotAuthorized,  // the account needs the user's attention in GNOME Settings (sign in again)
  Failed,         // any other error (the text says which)
};

struct TGoaMailAccount {
  std::string Id;            // the account's id in GNOME Online Accounts ("account_1700000000_0")
  std::string ProviderName;  // "Google", "Microsoft", "IMAP and SMTP", ...
  std::string PresentationIdentity;
  std::string EmailAddress;
  std::string Name;
  bool AttentionNeeded = false;
  // How it signs in: an OAuth2 access token or a stored password (neither: unusable here).
  bool OAuth2 = false;
  bool Password = false;
  bool ImapSupported = false;
  std::string ImapHost;  // may hold ":port"
  std::string ImapUserName;
  bool ImapUseSsl = false;  // TLS from the start
  bool ImapUseTls = false;  // STARTTLS
  bool SmtpSupported = false;
  std::string SmtpHost;  // may hold ":port"
  std::string SmtpUserName;
  bool SmtpUseAuth = false;
  bool SmtpUseSsl = false;
  bool SmtpUseTls = false;
};

// The accounts that offer mail, in the order of their object paths.
TGoaStatus ListGoaMailAccounts(std::vector<TGoaMailAccount>& accounts, std::string& error);

// A fresh access token of the OAuth2 account with that id (the service refreshes it when
// needed); expiresIn is its lifetime in seconds as the service gives it (0: unknown).
TGoaStatus GoaAccessToken(const std::string& id, std::string& token, int& expiresIn, std::string& error);

// The password of the password-based account with that id; which is the service's name
// for it ("imap-password", "smtp-password").
TGoaStatus GoaPassword(const std::string& id, const std::string& which, std::string& password,
                       std::string& error);

const char* GoaStatusText(TGoaStatus status);
