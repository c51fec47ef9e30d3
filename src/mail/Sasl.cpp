/*
 * Builds the client messages of the two OAuth SASL mechanisms (OAUTHBEARER and XOAUTH2) and reads
 * the status out of a server's error challenge, with a small base64 codec for both directions.
 * ChooseOAuthMechanism picks the mechanism, OAuthInitialResponse builds the response for it, and
 * OAuthErrorAck answers a failure challenge whose status OAuthErrorStatus extracts.
 */
#include "mail/Sasl.h"

#include <cstdint>
#include <cstring>

#include "base/TextUtils.h"

namespace {
const char kSaslAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A user name as an RFC 5801 saslname: "," and "=" escaped.
std::string SaslName(const std::string& user) {
  std::string out;
  for (char c : user) {
    if (c == ',')
      out += "=2C";
    else if (c == '=')
      out += "=3D";
    else
      out += c;
  }
  return out;
}
}  // namespace

// OAUTHBEARER wins whenever it is offered, wherever it stands in the list; None when neither name
// appears.
TSaslMechanism ChooseOAuthMechanism(const std::vector<std::string>& offered) {
  bool bearer = false, xoauth2 = false;
  for (const std::string& name : offered) {
    bearer = bearer || SameText(name, "OAUTHBEARER");
    xoauth2 = xoauth2 || SameText(name, "XOAUTH2");
  }
  return bearer ? TSaslMechanism::OAuthBearer : xoauth2 ? TSaslMechanism::XOAuth2 : TSaslMechanism::None;
}

const char* SaslMechanismName(TSaslMechanism mechanism) {
  switch (mechanism) {
    case TSaslMechanism::XOAuth2: return "XOAUTH2";
    case TSaslMechanism::OAuthBearer: return "OAUTHBEARER";
    case TSaslMechanism::None: break;
  }
  return "";
}

std::string OAuthInitialResponse(TSaslMechanism mechanism, const std::string& user, const std::string& token,
                                 const std::string& host, int port) {
  if (mechanism == TSaslMechanism::XOAuth2)
    return "user=" + user +
           "\x01"
           "auth=Bearer " +
           token + "\x01\x01";
  // OAUTHBEARER form: a "n,a=user," header, then key=value pairs each ended by \x01; host is left
  // out when empty, port when not positive.
  std::string r = "n,a=" + SaslName(user) + ",\x01";
  if (!host.empty()) r += "host=" + host + "\x01";
  if (port > 0) r += "port=" + std::to_string(port) + "\x01";
  return r + "auth=Bearer " + token + "\x01\x01";
}

std::string OAuthErrorAck(TSaslMechanism mechanism) {
  // OAUTHBEARER answers an error challenge with a lone \x01 ("AQ==" encoded); XOAUTH2 gets an
  // empty response.
  return mechanism == TSaslMechanism::OAuthBearer ? SaslBase64Encode("\x01") : std::string();
}

std::string OAuthErrorStatus(const std::string& challengeBase64) {
  const std::string json = SaslBase64Decode(challengeBase64);
  // Not a JSON parser: the first quoted string after the "status" key and a colon is taken; any
  // missing piece gives "".
  const size_t key = json.find("\"status\"");
  if (key == std::string::npos) return "";
  size_t p = json.find(':', key);
  if (p == std::string::npos) return "";
  p = json.find('"', p);
  if (p == std::string::npos) return "";
  const size_t end = json.find('"', p + 1);
  // end - p > 64 refuses values longer than 63 characters.
  if (end == std::string::npos || end - p > 64) return "";
  return json.substr(p + 1, end - p - 1);
}

std::string SaslBase64Encode(const std::string& in) {
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    const uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += kSaslAlphabet[(v >> s) & 63];
  }
  // One byte left gives two characters and "==", two bytes give three and "="; "\x01" encodes as
  // "AQ==".
  if (i < in.size()) {
    uint32_t v = uint8_t(in[i]) << 16;
    if (i + 1 < in.size()) v |= uint8_t(in[i + 1]) << 8;
    out += kSaslAlphabet[(v >> 18) & 63];
    out += kSaslAlphabet[(v >> 12) & 63];
    out += i + 1 < in.size() ? kSaslAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string SaslBase64Decode(const std::string& in) {
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : in) {
    const char* p = c ? std::strchr(kSaslAlphabet, c) : nullptr;
    // Decoding stops at the first character outside the alphabet, so "=" padding ends it; bits
    // that never fill a byte are dropped.
    if (!p) break;
    bits = (bits << 6) | static_cast<uint32_t>(p - kSaslAlphabet);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}
