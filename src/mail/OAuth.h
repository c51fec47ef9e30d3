#pragma once
// OAuth2 for mail accounts: the providers' presets, the authorization-code sign-in with
// PKCE (RFC 7636) in the user's browser and a loopback redirect on 127.0.0.1 (RFC 8252),
// and the token endpoint's answers (code exchange, refresh). No client secret is built
// in: the client id is the user's setting of the preset (a "public" client).
#include <cstdint>
#include <string>
#include <vector>

class TIdleHook;

struct TOAuthPreset {
  std::string Id;  // stored as the account's "OAuthProvider": "google", "microsoft", "custom"
  std::string Title;
  std::string AuthorizeUrl;
  std::string TokenUrl;
  std::string Scope;
  std::string Pop3Server;
  int Pop3Port = 995;
  std::string SmtpServer;
  int SmtpPort = 465;
  std::string SmtpSecurity;  // as the account's "SMTPSecurity"
};

// The built-in presets, "custom" last (its endpoints and scope are settings).
const std::vector<TOAuthPreset>& OAuthPresets();
// The preset with that id (case ignored); nullptr when there is none.
const TOAuthPreset* FindOAuthPreset(const std::string& id);

// A PKCE code verifier: 64 characters of the unreserved alphabet from a strong random source.
std::string MakePkceVerifier();
// Its S256 challenge: base64url (no padding) of the verifier's SHA-256.
std::string PkceChallenge(const std::string& verifier);
// A random opaque value for the "state" parameter.
std::string MakeOAuthState();
// The authorization request's address (response_type=code, S256).
std::string OAuthAuthorizeUrl(const std::string& authorizeUrl, const std::string& clientId,
                              const std::string& redirectUri, const std::string& scope,
                              const std::string& state, const std::string& challenge,
                              const std::string& loginHint);
std::string UrlEncode(const std::string& text);

struct TOAuthTokens {
  std::string AccessToken;
  std::string RefreshToken;  // empty when the answer gave none (keep the old one)
  int64_t ExpiresAt = 0;     // seconds since the epoch; 0 unknown
  std::string Error;         // the endpoint's "error" ("invalid_grant": sign in again) or the transfer's
  bool Ok() const { return !AccessToken.empty(); }
};

// Reads a token endpoint's JSON answer; now gives ExpiresAt from "expires_in".
TOAuthTokens ParseTokenAnswer(const std::string& json, int64_t now);
// POSTs to the token endpoint: the code with its verifier, or the refresh token.
TOAuthTokens ExchangeAuthorizationCode(const std::string& tokenUrl, const std::string& clientId,
                                       const std::string& code, const std::string& verifier,
                                       const std::string& redirectUri, TIdleHook* idle);
TOAuthTokens RefreshAccessToken(const std::string& tokenUrl, const std::string& clientId,
                                const std::string& refreshToken, TIdleHook* idle);

// The loopback end of the redirect: listens on 127.0.0.1 on a free port from creation,
// takes the browser's one request to "/", and answers it with a short page.
class TLoopbackRedirect {
 public:
  TLoopbackRedirect();
  ~TLoopbackRedirect();
  TLoopbackRedirect(const TLoopbackRedirect&) = delete;
  TLoopbackRedirect& operator=(const TLoopbackRedirect&) = delete;

  bool Listening() const { return FListen >= 0; }
  std::string RedirectUri() const;  // "http://127.0.0.1:<port>/"
  // Waits up to timeoutMs for the redirect. A request whose state is not the expected
  // one is answered with an error page and refused (false, error says so); so is the
  // provider's "error" answer. idle runs while it waits.
  bool WaitForCode(const std::string& state, int timeoutMs, TIdleHook* idle, std::string& code,
                   std::string& error);

 private:
  int FListen = -1;
  int FPort = 0;
};
