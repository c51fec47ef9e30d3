#pragma once
// The tokens of OAuth2 accounts (the account key "SignIn=oauth2"): the refresh token in
// the keyring (service "oauth2-refresh" of the account's KeyringId; never in the settings
// file), the access token in this process's memory only, and the sign-in that gets them.
#include <functional>
#include <string>

class TIdleHook;
class TPopMain;
struct TAccountItem;
struct TSettings;

bool IsOAuthAccount(const TAccountItem& account);

// Accounts imported from GNOME Online Accounts ("GoaAccount" set): an OAuth2 one has
// "OAuthProvider=goa" and takes a fresh access token from that service at each login;
// a password-based one takes its password from it. Nothing of either is stored here.
inline constexpr const char* GoaProvider = "goa";
bool IsGoaAccount(const TAccountItem& account);
bool IsGoaTokenAccount(const TAccountItem& account);
// The password a login sends: the account's own, or the one GNOME Online Accounts gives
// now (raises EConnectionError with the reason when it gives none).
std::string LoginPasswordFor(const TAccountItem& account);
// The password SMTP logs in with: the account's own, or for a password-based account of
// GNOME Online Accounts its SMTP password there (empty when the service gives none: the
// server's refusal then says why).
std::string SmtpPasswordFor(const TAccountItem& account);
// Where an OAuth2 account's token comes from, for Test Account: "own sign-in" or
// "GNOME Online Accounts".
std::string TokenSourceText(const TAccountItem& account);

// The endpoints, scope and client id for the account's provider preset.
struct TOAuthClient {
  std::string AuthorizeUrl;
  std::string TokenUrl;
  std::string Scope;
  std::string ClientId;
};
// false with the reason when the preset is unknown or a setting it needs is empty.
bool OAuthClientFor(const TSettings& settings, const TAccountItem& account, TOAuthClient& client,
                    std::string& error);

// The access token for a login: the one in memory while it has more than a minute left,
// else a new one from the refresh token (forceRefresh: the server refused the one in
// memory). A missing or refused refresh token sets SignInNeeded and raises
// EConnectionError("Sign-in needed: ..."); an unreachable provider raises its error.
// An account of GNOME Online Accounts asks that service each time instead; one that
// needs attention there (or was removed there) is "sign-in needed" too.
std::string AccessTokenFor(TPopMain& main, TAccountItem& account, bool forceRefresh, TIdleHook* idle);
// The server refused a fresh token too: the account waits for a sign-in. The user is
// told once (TUserInterface::NotifySignInNeeded) when the account of main goes into
// that state; a copy outside the accounts (Test Account's) is not announced.
void MarkSignInNeeded(TPopMain& main, TAccountItem& account);
// The access token this process holds for the account (from its last login), without
// asking the provider; empty when none. The challenge mail of a check uses it.
std::string HeldAccessToken(const TAccountItem& account);
// The token in memory and its expiry (seconds since the epoch), for Test Account; empty
// when none is held.
std::string CachedTokenExpiry(const TAccountItem& account);

// Signs account n in: opens the provider's page through openBrowser (the desktop's
// browser; tests give their own), waits up to timeoutMs for the loopback redirect,
// exchanges the code with its PKCE verifier, keeps the refresh token in the keyring and
// the access token in memory. The account is saved first when it has no KeyringId.
// An account of GNOME Online Accounts is signed in there: this asks the service for a
// token once and clears SignInNeeded when it gives one (the browser is not opened).
// false with the reason otherwise (nothing is stored then).
bool SignInAccount(TPopMain& main, int n, const std::function<bool(const std::string& url)>& openBrowser,
                   int timeoutMs, TIdleHook* idle, std::string& error);
