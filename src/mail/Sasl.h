#pragma once
// The SASL messages of the OAuth2 logins, independent of the protocol that carries them
// (POP3 "AUTH", IMAP "AUTHENTICATE", SMTP "AUTH"): XOAUTH2 (the providers' own form) and
// OAUTHBEARER (RFC 7628). The protocol client sends the mechanism's name with the
// base64 of the initial response, and answers an error challenge with ErrorAck.
#include <string>
#include <vector>

#include "mail/ConnectionError.h"

enum class TSaslMechanism { None, XOAuth2, OAuthBearer };

// The mechanism to use among the names the server offers (case ignored): OAUTHBEARER,
// the standard one, before XOAUTH2; None when it offers neither.
TSaslMechanism ChooseOAuthMechanism(const std::vector<std::string>& offered);
const char* SaslMechanismName(TSaslMechanism mechanism);

// The client's initial response, before base64. host and port go into OAUTHBEARER's
// key-value pairs (RFC 7628 section 3.1); XOAUTH2 has none.
std::string OAuthInitialResponse(TSaslMechanism mechanism, const std::string& user, const std::string& token,
                                 const std::string& host, int port);
// What the client sends after an error challenge so the server ends the exchange with
// its failure reply: "AQ==" (a single 0x01) for OAUTHBEARER, an empty line for XOAUTH2.
std::string OAuthErrorAck(TSaslMechanism mechanism);

// The server's error challenge (base64 of a JSON object, RFC 7628 section 3.2.2): its
// "status" ("invalid_token", "401", "insufficient_scope", ...); empty when unreadable.
std::string OAuthErrorStatus(const std::string& challengeBase64);

std::string SaslBase64Encode(const std::string& in);
std::string SaslBase64Decode(const std::string& in);  // stops at "=" or a foreign character

// The server refused the token: the account must sign in again, or (Expired) the token
// may be refreshed once and the login tried again.
class EOAuthRefused : public EConnectionError {
 public:
  EOAuthRefused(const std::string& message, std::string status)
      : EConnectionError(message, TConnectionErrorKind::ServerError), Status(std::move(status)) {}
  std::string Status;  // the server's status, when it gave one
};
