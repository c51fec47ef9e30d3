/*
 * Implements the OAuth2 sign-in for mail accounts: random PKCE verifiers and state values, the
 * authorization address, form POSTs to the token endpoint through libcurl, and a one-shot HTTP
 * listener on the loopback interface that catches the browser's redirect. A caller first makes a
 * verifier and a state and derives the challenge. It then opens a TLoopbackRedirect, builds the
 * authorization address with its RedirectUri and waits in WaitForCode. Finally it hands the code,
 * the same verifier and the same redirect address to ExchangeAuthorizationCode. Both token calls
 * share OAuthPostTokenRequest and ParseTokenAnswer, so token failures come back in Error rather
 * than as exceptions, while the idle hook runs during every wait.
 */
#include "mail/OAuth.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>

#include "base/IdleHook.h"
#include "base/TextUtils.h"

namespace {
// Draws length characters by rejection sampling over 256-byte batches from OpenSSL's RAND_bytes,
// throwing when the generator fails. alphabetSize must be between 1 and 256. With the 66-character
// unreserved alphabet, 256 % 66 is 58, so bytes 198 to 255 are skipped and each character keeps
// exactly 3 of the 198 accepted values. A batch may run short after skipping, hence the outer
// loop.
std::string OAuthRandomText(size_t length, const char* alphabet, size_t alphabetSize) {
  std::string out;
  unsigned char bytes[256];
  while (out.size() < length) {
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes for the sign-in");
    for (unsigned char b : bytes) {
      // Bytes beyond the largest multiple of the alphabet's size are dropped: no bias.
      if (b >= 256 - 256 % alphabetSize) continue;
      out += alphabet[b % alphabetSize];
      // Stops mid-batch so the result is exactly length characters; the rest of the batch is
      // discarded.
      if (out.size() == length) break;
    }
  }
  return out;
}

// The RFC 3986 unreserved characters, letters and digits first, so its first 62 characters are the
// alphanumerics that MakeOAuthState draws from.
const char kOAuthUnreserved[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";

// Encodes bytes as base64url without padding by shifting each byte into bits and emitting six bits
// at a time; the 2 or 4 leftover bits are left-aligned into one last character. High bits falling
// off bits are harmless, since only the lowest count + 6 are read. A 32-byte digest is 256 bits:
// 42 characters take 252, and the remaining 4 make a 43rd.
std::string OAuthBase64Url(const unsigned char* data, size_t size) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (size_t i = 0; i < size; ++i) {
    bits = (bits << 8) | data[i];
    count += 8;
    while (count >= 6) {
      count -= 6;
      out += alphabet[(bits >> count) & 63];
    }
  }
  if (count > 0) out += alphabet[(bits << (6 - count)) & 63];
  return out;
}

// Decodes form encoding: '+' becomes a space and '%' with two hex digits after it becomes that
// byte, so "a%2Fb+c" gives "a/b c". A '%' without two hex digits after it is kept as it is.
std::string OAuthPercentDecoded(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Returns the decoded value of the first pair whose decoded name equals name, compared
// case-sensitively. A bare name without '=' and an absent name both give an empty value. For
// "code=x%2By&state=s" and name "code" the result is "x+y".
std::string OAuthQueryValue(const std::string& query, const std::string& name) {
  size_t pos = 0;
  // Using <= lets the loop see an empty last pair after a trailing '&'; pos = end + 1 then passes
  // the size and ends the loop.
  while (pos <= query.size()) {
    size_t end = query.find('&', pos);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(pos, end - pos);
    const size_t eq = pair.find('=');
    if (OAuthPercentDecoded(pair.substr(0, eq)) == name)
      return eq == std::string::npos ? "" : OAuthPercentDecoded(pair.substr(eq + 1));
    pos = end + 1;
  }
  return "";
}

// libcurl's write callback appends to the std::string given as WRITEDATA. Returning anything other
// than size * n makes libcurl abort with a write error, which caps a token answer at 1 MiB.
size_t OAuthCollect(char* data, size_t size, size_t n, void* out) {
  std::string* text = static_cast<std::string*>(out);
  if (text->size() + size * n > 1024 * 1024) return 0;  // a token answer is small
  text->append(data, size * n);
  return size * n;
}

// libcurl's transfer-info callback, called periodically during the transfer. It runs the idle
// hook's ProcessMessages when one was given and returns 0, since a nonzero return would abort the
// transfer.
int OAuthProgress(void* idle, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  if (idle) static_cast<TIdleHook*>(idle)->ProcessMessages();
  return 0;
}

// POSTs the form to the token endpoint; the answer's JSON read whatever the HTTP status
// (an error answer is 400 with "error" in it).
TOAuthTokens OAuthPostTokenRequest(const std::string& tokenUrl, const std::string& form, TIdleHook* idle) {
  TOAuthTokens result;
  std::unique_ptr<CURL, void (*)(CURL*)> c(curl_easy_init(), curl_easy_cleanup);
  if (!c) {
    result.Error = "no HTTP transfer";
    return result;
  }
  std::string answer;
  curl_easy_setopt(c.get(), CURLOPT_URL, tokenUrl.c_str());
  // Only plain and TLS HTTP are allowed for this transfer.
  curl_easy_setopt(c.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  // POSTFIELDS does not copy the form, so form must outlive curl_easy_perform; being a parameter
  // of this call, it does.
  curl_easy_setopt(c.get(), CURLOPT_POSTFIELDS, form.c_str());
  curl_easy_setopt(c.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
  curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, OAuthCollect);
  curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, &answer);
  // 15 s to connect, 60 s for the whole transfer.
  curl_easy_setopt(c.get(), CURLOPT_CONNECTTIMEOUT, 15L);
  curl_easy_setopt(c.get(), CURLOPT_TIMEOUT, 60L);
  // Keeps libcurl from using signals for its time-outs, which matters while other threads run.
  curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c.get(), CURLOPT_USERAGENT, "Tarnwell/1.0");
  // Progress reporting must be switched on for the transfer-info callback to be called at all.
  curl_easy_setopt(c.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c.get(), CURLOPT_XFERINFOFUNCTION, OAuthProgress);
  curl_easy_setopt(c.get(), CURLOPT_XFERINFODATA, idle);
  const CURLcode rc = curl_easy_perform(c.get());
  if (rc != CURLE_OK) {
    // Only transport failures end here, with libcurl's fixed message for the code.
    result.Error = curl_easy_strerror(rc);
    return result;
  }
  return ParseTokenAnswer(answer, static_cast<int64_t>(std::time(nullptr)));
}

// Sends all of text, looping over partial sends. MSG_NOSIGNAL keeps a browser that already closed
// its end from raising SIGPIPE. An error or zero return stops silently, and nothing is reported.
void RedirectSendAll(int fd, const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

// Writes a complete HTTP/1.1 response around a small HTML page, inserting text unescaped; every
// caller passes a fixed text. Any status other than 200 is labelled Bad Request, and Connection:
// close matches the caller closing the socket right after.
void RedirectAnswerPage(int fd, int status, const std::string& text) {
  const std::string body =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Tarnwell</title></head><body><p>" + text +
      "</p></body></html>";
  RedirectSendAll(
      fd, "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Bad Request") +
              "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
              "\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n" + body);
}
}  // namespace

const std::vector<TOAuthPreset>& OAuthPresets() {
  // A function-local static, built once on the first call and kept to program end, so
  // FindOAuthPreset can hand out pointers into it.
  static const std::vector<TOAuthPreset> presets = {
      {"google", "Google (Gmail)", "https://accounts.google.com/o/oauth2/v2/auth",
       "https://oauth2.googleapis.com/token", "https://mail.google.com/", "pop.gmail.com", 995,
       "smtp.gmail.com", 465, "tls"},
      {"microsoft", "Microsoft (Outlook.com, Microsoft 365)",
       "https://login.microsoftonline.com/common/oauth2/v2.0/authorize",
       "https://login.microsoftonline.com/common/oauth2/v2.0/token",
       "https://outlook.office.com/POP.AccessAsUser.All https://outlook.office.com/SMTP.Send offline_access",
       "outlook.office365.com", 995, "smtp.office365.com", 587, "starttls"},
      {"custom", "Custom provider", "", "", "", "", 995, "", 465, "tls"},
  };
  return presets;
}

const TOAuthPreset* FindOAuthPreset(const std::string& id) {
  for (const TOAuthPreset& p : OAuthPresets())
    if (SameText(p.Id, id)) return &p;
  return nullptr;
}

// sizeof - 1 drops the terminating zero, giving 66 characters; 64 lies within PKCE's 43 to 128
// range.
std::string MakePkceVerifier() { return OAuthRandomText(64, kOAuthUnreserved, sizeof kOAuthUnreserved - 1); }

// Hashes the verifier's bytes as they stand; the challenge always comes out 43 characters long, as
// traced in OAuthBase64Url.
std::string PkceChallenge(const std::string& verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  return OAuthBase64Url(digest, sizeof digest);
}

// Only the first 62 characters, letters and digits, are drawn, 32 of them, so the state survives
// UrlEncode and the query decoding unchanged.
std::string MakeOAuthState() { return OAuthRandomText(32, kOAuthUnreserved, 62); }

// Percent-encodes every byte except letters, digits and -._~ with upper-case hex: a space becomes
// %20 and '/' becomes %2F. Each byte of a multi-byte UTF-8 character is encoded on its own.
std::string UrlEncode(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string OAuthAuthorizeUrl(const std::string& authorizeUrl, const std::string& clientId,
                              const std::string& redirectUri, const std::string& scope,
                              const std::string& state, const std::string& challenge,
                              const std::string& loginHint) {
  // Appends with '&' when the authorization address already carries a query.
  std::string url = authorizeUrl + (authorizeUrl.find('?') == std::string::npos ? "?" : "&");
  url += "response_type=code&client_id=" + UrlEncode(clientId) + "&redirect_uri=" + UrlEncode(redirectUri) +
         "&scope=" + UrlEncode(scope) + "&state=" + UrlEncode(state) +
         "&code_challenge=" + UrlEncode(challenge) +
         "&code_challenge_method=S256&access_type=offline&prompt=consent";
  // access_type=offline and prompt=consent are always sent; login_hint is sent only when given.
  if (!loginHint.empty()) url += "&login_hint=" + UrlEncode(loginHint);
  return url;
}

// Parsing with exceptions off yields a discarded value for bad JSON, which is not an object, so
// malformed text takes the first error. A string "error" wins over any tokens. expires_in counts
// only as a positive integer: with now 1000 and expires_in 3600, ExpiresAt is 4600. Non-string
// token fields read as empty, and a missing access token becomes an error, so Ok() and Error
// agree.
TOAuthTokens ParseTokenAnswer(const std::string& json, int64_t now) {
  TOAuthTokens t;
  const nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
  if (!j.is_object()) {
    t.Error = "the token endpoint's answer is not JSON";
    return t;
  }
  auto text = [&](const char* name) {
    const auto it = j.find(name);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  t.Error = text("error");
  if (!t.Error.empty()) return t;
  t.AccessToken = text("access_token");
  t.RefreshToken = text("refresh_token");
  const auto expires = j.find("expires_in");
  if (expires != j.end() && expires->is_number_integer() && expires->get<int64_t>() > 0)
    t.ExpiresAt = now + expires->get<int64_t>();
  if (t.AccessToken.empty()) t.Error = "the token endpoint gave no access token";
  return t;
}

// verifier must be the one whose challenge went into the authorization address, and redirectUri
// the address sent there.
TOAuthTokens ExchangeAuthorizationCode(const std::string& tokenUrl, const std::string& clientId,
                                       const std::string& code, const std::string& verifier,
                                       const std::string& redirectUri, TIdleHook* idle) {
  return OAuthPostTokenRequest(
      tokenUrl,
      "grant_type=authorization_code&code=" + UrlEncode(code) + "&client_id=" + UrlEncode(clientId) +
          "&code_verifier=" + UrlEncode(verifier) + "&redirect_uri=" + UrlEncode(redirectUri),
      idle);
}

TOAuthTokens RefreshAccessToken(const std::string& tokenUrl, const std::string& clientId,
                                const std::string& refreshToken, TIdleHook* idle) {
  return OAuthPostTokenRequest(tokenUrl,
                               "grant_type=refresh_token&refresh_token=" + UrlEncode(refreshToken) +
                                   "&client_id=" + UrlEncode(clientId),
                               idle);
}

// addr's port stays 0, so bind takes a free port, which getsockname then reads back. Any failure
// leaves FListen at -1 and FPort at 0 rather than throwing; WaitForCode reports it.
TLoopbackRedirect::TLoopbackRedirect() {
  FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(FListen, 4) != 0 || ::getsockname(FListen, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    if (FListen >= 0) ::close(FListen);
    FListen = -1;
    return;
  }
  FPort = ntohs(addr.sin_port);
}

// Only the listening socket lives here; WaitForCode closes every accepted socket itself.
TLoopbackRedirect::~TLoopbackRedirect() {
  if (FListen >= 0) ::close(FListen);
}

std::string TLoopbackRedirect::RedirectUri() const {
  return "http://127.0.0.1:" + std::to_string(FPort) + "/";
}

// Polls the listening socket in 100 ms steps until the deadline, running the idle hook between
// polls, then accepts a connection and reads only its request line. Requests that are not a GET of
// "/..." with a query get a 400 page and the wait goes on; the first real redirect ends the wait
// either way. code is cleared first, so a false return carries no stale code.
bool TLoopbackRedirect::WaitForCode(const std::string& state, int timeoutMs, TIdleHook* idle,
                                    std::string& code, std::string& error) {
  code.clear();
  if (FListen < 0) {
    error = "cannot listen on 127.0.0.1 for the sign-in";
    return false;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{FListen, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) {
      if (idle) idle->ProcessMessages();
      continue;
    }
    const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept, such as a connection reset before it was taken, just goes round the loop
    // again.
    if (fd < 0) continue;
    // The request line is all that is needed; a browser sends it at once.
    std::string request;
    char buf[2048];
    // Reads until the first CR LF, 16 KiB, a 5 s silence or end of input; a request without CR LF
    // is then taken whole as the line.
    while (request.find("\r\n") == std::string::npos && request.size() < 16384) {
      pollfd q{fd, POLLIN, 0};
      if (::poll(&q, 1, 5000) <= 0) break;
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      request.append(buf, static_cast<size_t>(n));
    }
    const std::string line = request.substr(0, request.find("\r\n"));
    // The target lies between the first and last space: "GET /?code=a&state=s HTTP/1.1" gives
    // "/?code=a&state=s".
    const size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
    const std::string target =
        sp1 != std::string::npos && sp2 > sp1 ? line.substr(sp1 + 1, sp2 - sp1 - 1) : "";
    const size_t q = target.find('?');
    if (line.rfind("GET ", 0) != 0 || target.rfind("/", 0) != 0 || q == std::string::npos) {
      // Not the redirect (a browser asking for its icon, say): answered and ignored.
      RedirectAnswerPage(fd, 400, "Not a sign-in answer.");
      ::close(fd);
      continue;
    }
    const std::string query = target.substr(q + 1);
    // The state is checked before anything else in the query is used, and a mismatch ends the
    // whole wait with false instead of waiting for another request.
    if (OAuthQueryValue(query, "state") != state) {
      RedirectAnswerPage(
          fd, 400,
          "This sign-in answer does not belong to the sign-in Tarnwell started. Nothing was changed.");
      ::close(fd);
      error = "the sign-in answer came with a wrong state and was refused";
      return false;
    }
    // An error parameter fails the sign-in even when a code came with it. The provider's text
    // passes through EscapeControls before it goes into error.
    const std::string providerError = OAuthQueryValue(query, "error");
    code = OAuthQueryValue(query, "code");
    if (!providerError.empty() || code.empty()) {
      RedirectAnswerPage(fd, 400, "The sign-in did not succeed. You can close this window.");
      ::close(fd);
      error = "the provider refused the sign-in: " +
              EscapeControls(providerError.empty() ? "no code" : providerError);
      code.clear();
      return false;
    }
    RedirectAnswerPage(fd, 200, "Signed in. You can close this window and return to Tarnwell.");
    ::close(fd);
    return true;
  }
  // Reached only when the deadline passes at the top of the loop.
  error = "the sign-in in the browser was not completed in time";
  return false;
}
