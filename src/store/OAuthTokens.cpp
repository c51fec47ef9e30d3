/*
 * Supplies the passwords and OAuth access tokens that account connections sign in with. Access
 * tokens live only in this process's memory, keyed by the account's KeyringId together with their
 * expiry; refresh tokens live in the desktop keyring through SecretStore. AccessTokenFor reuses a
 * held token while it is valid and otherwise trades the stored refresh token for a new one.
 * SignInAccount obtains the first refresh token through a browser and a loopback redirect.
 * Accounts whose tokens come from GNOME Online Accounts skip both and ask that service each time;
 * any path finding the sign-in unusable goes through MarkSignInNeeded.
 */
#include "store/OAuthTokens.h"

#include <ctime>
#include <map>

#include "base/LocalTimeText.h"
#include "base/TextUtils.h"
#include "mail/ConnectionError.h"
#include "mail/OAuth.h"
#include "model/AccountItem.h"
#include "model/Settings.h"
#include "platform/Goa.h"
#include "state/PopMain.h"
#include "store/AccountStore.h"
#include "store/PasswordStore.h"

namespace {
// ExpiresAt is in seconds of the time() clock. A value of 0 means no expiry was given, and
// AccessTokenFor then reuses the token without limit.
struct THeldAccessToken {
  std::string Token;
  int64_t ExpiresAt = 0;
};

// Access tokens by KeyringId: this process's memory only.
std::map<std::string, THeldAccessToken>& HeldAccessTokens() {
  // Entries are removed only by MarkSignInNeeded; a new token for the same KeyringId overwrites
  // the old one.
  static std::map<std::string, THeldAccessToken> tokens;
  return tokens;
}

int64_t TokenClockSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

// Marks the account first, which drops its held token and may tell the window, then throws the
// error that ends the attempt.
[[noreturn]] void FailSignInNeeded(TPopMain& main, TAccountItem& a, const std::string& why) {
  MarkSignInNeeded(main, a);
  throw EConnectionError("Sign-in needed: " + why + ". Use \"Sign in...\" on the account.");
}

// A fresh token from GNOME Online Accounts, held in memory like one of our own.
std::string GoaTokenFor(TPopMain& main, TAccountItem& a) {
  std::string token, error;
  int expiresIn = 0;
  const TGoaStatus status = GoaAccessToken(a.GoaAccount, token, expiresIn, error);
  // Only these two statuses mark the account; any other failure throws without marking it.
  if (status == TGoaStatus::NotAuthorized || status == TGoaStatus::NotFound) {
    MarkSignInNeeded(main, a);
    throw EConnectionError(std::string("Sign-in needed: ") + GoaStatusText(status) +
                           ". Sign the account in again under Online Accounts in GNOME Settings, then use "
                           "\"Sign in...\" on the account.");
  }
  if (status != TGoaStatus::Ok)
    throw EConnectionError(std::string(GoaStatusText(status)) + " (" + EscapeControls(error) + ")");
  // An expiresIn of 0 or less is stored as 0, which CachedTokenExpiry shows as unknown. For
  // example, 3600 is stored as now plus an hour.
  HeldAccessTokens()[a.KeyringId] = {token, expiresIn > 0 ? TokenClockSeconds() + expiresIn : 0};
  a.SignInNeeded = false;
  return token;
}

bool StoreRefreshToken(TAccountItem& a, const std::string& token, std::string& error) {
  if (!SecretStore()) {
    error = "no keyring to keep the sign-in in";
    return false;
  }
  // Stored under the account's KeyringId and RefreshTokenService, the pair that AccessTokenFor
  // looks up.
  TSecretItem item{a.KeyringId, RefreshTokenService, a.Server, a.Login, "Tarnwell sign-in: " + a.Name};
  const TSecretStatus status = SecretStore()->Store(item, token, error);
  if (status == TSecretStatus::Ok) return true;
  error = std::string("the keyring cannot keep the sign-in: ") + SecretStatusText(status);
  return false;
}
}  // namespace

bool IsOAuthAccount(const TAccountItem& a) { return SameText(a.SignIn, "oauth2"); }

bool IsGoaAccount(const TAccountItem& a) { return !a.GoaAccount.empty(); }

// Only a GOA account that signs in by OAuth through the GOA provider takes its tokens from the
// service. A GOA account with a password takes only its password from it.
bool IsGoaTokenAccount(const TAccountItem& a) {
  return IsGoaAccount(a) && IsOAuthAccount(a) && SameText(a.OAuthProvider, GoaProvider);
}

std::string LoginPasswordFor(const TAccountItem& a) {
  // Accounts outside GOA, and every OAuth account, use the stored Password. A GOA password account
  // fetches "imap-password" and fails the connection if it cannot.
  if (!IsGoaAccount(a) || IsOAuthAccount(a)) return a.Password;
  std::string password, error;
  const TGoaStatus status = GoaPassword(a.GoaAccount, "imap-password", password, error);
  if (status != TGoaStatus::Ok)
    throw EConnectionError(std::string("No password: ") + GoaStatusText(status) +
                           (error.empty() ? "" : " (" + EscapeControls(error) + ")"));
  return password;
}

std::string SmtpPasswordFor(const TAccountItem& a) {
  if (!IsGoaAccount(a) || IsOAuthAccount(a)) return a.Password;
  std::string password, error;
  // Unlike the login password, a failure here yields an empty password instead of an exception.
  return GoaPassword(a.GoaAccount, "smtp-password", password, error) == TGoaStatus::Ok ? password : "";
}

std::string TokenSourceText(const TAccountItem& a) {
  return IsGoaTokenAccount(a) ? "GNOME Online Accounts" : "own sign-in";
}

bool OAuthClientFor(const TSettings& s, const TAccountItem& a, TOAuthClient& client, std::string& error) {
  const TOAuthPreset* preset = FindOAuthPreset(a.OAuthProvider);
  if (!preset) {
    error = "the account names no known sign-in provider";
    return false;
  }
  // Presets supply the addresses and scope and settings supply the client id; the custom provider
  // takes all four from settings. The client id is checked first, so a custom provider with
  // neither an id nor addresses reports the missing id.
  client = {preset->AuthorizeUrl, preset->TokenUrl, preset->Scope, ""};
  if (preset->Id == "google") client.ClientId = s.OAuthGoogleClientId;
  if (preset->Id == "microsoft") client.ClientId = s.OAuthMicrosoftClientId;
  if (preset->Id == "custom") {
    client = {s.OAuthCustomAuthorizeUrl, s.OAuthCustomTokenUrl, s.OAuthCustomScope, s.OAuthCustomClientId};
  }
  if (client.ClientId.empty()) {
    error = "no client id is set for " + preset->Title + " (see the help on signing in)";
    return false;
  }
  if (client.AuthorizeUrl.empty() || client.TokenUrl.empty()) {
    error = "the custom provider's addresses are not set";
    return false;
  }
  return true;
}

void MarkSignInNeeded(TPopMain& main, TAccountItem& a) {
  const bool already = a.SignInNeeded;
  a.SignInNeeded = true;
  HeldAccessTokens().erase(a.KeyringId);
  // The window is told only about the account's own entry in main, and only on the change to
  // needed. A copy, an account with Id 0 or a repeated call is marked silently.
  const int n = a.Id != 0 ? main.Accounts.NumberOf(a.Id) : 0;
  if (!already && n >= 1 && &main.Account(n) == &a) main.UI.NotifySignInNeeded(n);
}

std::string HeldAccessToken(const TAccountItem& a) {
  const auto it = HeldAccessTokens().find(a.KeyringId);
  return it == HeldAccessTokens().end() ? std::string() : it->second.Token;
}

std::string CachedTokenExpiry(const TAccountItem& a) {
  const auto it = HeldAccessTokens().find(a.KeyringId);
  if (it == HeldAccessTokens().end()) return "";
  if (it->second.ExpiresAt == 0) return "unknown";
  const int64_t left = it->second.ExpiresAt - TokenClockSeconds();
  // Minutes are whole and rounded down: 119 seconds left shows "in 1 min".
  return left <= 0 ? "expired" : "in " + std::to_string(left / 60) + " min";
}

std::string AccessTokenFor(TPopMain& main, TAccountItem& a, bool forceRefresh, TIdleHook* idle) {
  // The service keeps the account's tokens and refreshes them itself: it is asked each time.
  if (IsGoaTokenAccount(a)) return GoaTokenFor(main, a);
  auto& tokens = HeldAccessTokens();
  const auto cached = tokens.find(a.KeyringId);
  // A held token is kept while more than 60 seconds remain. With 90 seconds left it is reused;
  // with 30 it is refreshed.
  if (!forceRefresh && cached != tokens.end() &&
      (cached->second.ExpiresAt == 0 || cached->second.ExpiresAt - 60 > TokenClockSeconds()))
    return cached->second.Token;
  TOAuthClient client;
  std::string error;
  // Each failure before the refresh marks the account and throws. A keyring status other than
  // found or not found throws without marking it.
  if (!OAuthClientFor(main.Settings, a, client, error)) FailSignInNeeded(main, a, error);
  if (a.KeyringId.empty() || !SecretStore()) FailSignInNeeded(main, a, "the account has not been signed in");
  std::string refresh;
  const TSecretStatus status = SecretStore()->Lookup(a.KeyringId, RefreshTokenService, refresh, error);
  if (status == TSecretStatus::NotFound) FailSignInNeeded(main, a, "the account has not been signed in");
  if (status != TSecretStatus::Ok)
    throw EConnectionError(std::string("The sign-in is not available: ") + SecretStatusText(status));
  const TOAuthTokens t = RefreshAccessToken(client.TokenUrl, client.ClientId, refresh, idle);
  if (!t.Ok()) {
    // Only these three errors mark the account; any other token error throws and leaves the stored
    // refresh token for the next attempt.
    if (t.Error == "invalid_grant" || t.Error == "unauthorized_client" || t.Error == "invalid_client")
      FailSignInNeeded(main, a, "the provider no longer accepts the sign-in (" + t.Error + ")");
    throw EConnectionError("The provider's token endpoint failed: " + EscapeControls(t.Error));
  }
  // A provider that rotates refresh tokens sends a new one: the old one stops working.
  if (!t.RefreshToken.empty() && t.RefreshToken != refresh) StoreRefreshToken(a, t.RefreshToken, error);
  // Held by KeyringId, so every copy of the account with that id finds it.
  tokens[a.KeyringId] = {t.AccessToken, t.ExpiresAt};
  a.SignInNeeded = false;
  return t.AccessToken;
}

bool SignInAccount(TPopMain& main, int n, const std::function<bool(const std::string& url)>& openBrowser,
                   int timeoutMs, TIdleHook* idle, std::string& error) {
  TAccountItem& a = main.Account(n);
  if (IsGoaTokenAccount(a)) {
    try {
      GoaTokenFor(main, a);
      return true;
    } catch (const EConnectionError& e) {
      error = e.what();
      return false;
    }
  }
  const int id = a.Id;  // the account's number can change while the browser is open
  TOAuthClient client;
  if (!OAuthClientFor(main.Settings, a, client, error)) return false;
  if (!SecretStore()) {
    error = "signing in needs the desktop's keyring to keep the sign-in";
    return false;
  }
  if (a.KeyringId.empty() && !SaveAccount(main, n)) {
    error = "the account could not be saved";
    return false;
  }
  TLoopbackRedirect redirect;
  if (!redirect.Listening()) {
    error = "cannot listen on 127.0.0.1 for the sign-in";
    return false;
  }
  const std::string verifier = MakePkceVerifier();
  const std::string state = MakeOAuthState();
  const std::string url = OAuthAuthorizeUrl(client.AuthorizeUrl, client.ClientId, redirect.RedirectUri(),
                                            client.Scope, state, PkceChallenge(verifier), a.Login);
  if (!openBrowser(url)) {
    error = "the browser could not be opened";
    return false;
  }
  std::string code;
  // Waits up to timeoutMs for the redirect carrying the code that matches state; the PKCE verifier
  // then goes with the code to the token endpoint.
  if (!redirect.WaitForCode(state, timeoutMs, idle, code, error)) return false;
  const TOAuthTokens t = ExchangeAuthorizationCode(client.TokenUrl, client.ClientId, code, verifier,
                                                   redirect.RedirectUri(), idle);
  if (!t.Ok()) {
    error = "the provider did not give a token: " + EscapeControls(t.Error);
    return false;
  }
  // Without a refresh token, AccessTokenFor could never renew the access later, so the sign-in
  // counts as failed.
  if (t.RefreshToken.empty()) {
    error = "the provider gave no refresh token (offline access was not granted)";
    return false;
  }
  // The account is found again by Id, and the tokens go to that entry rather than to a, which may
  // no longer be account n.
  const int now = main.Accounts.NumberOf(id);
  if (now == 0) {
    error = "the account was removed during the sign-in";
    return false;
  }
  TAccountItem& signedIn = main.Account(now);
  if (!StoreRefreshToken(signedIn, t.RefreshToken, error)) return false;
  // The exchanged access token is held at once, so the first connection needs no refresh.
  HeldAccessTokens()[signedIn.KeyringId] = {t.AccessToken, t.ExpiresAt};
  signedIn.SignInNeeded = false;
  return true;
}
