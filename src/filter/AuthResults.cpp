/*
 * Reads the Authentication-Results headers of a message and decides whether the sender failed
 * authentication. Each header value has its comments removed and is split at semicolons outside
 * quoted strings. The first word of the first section is the authserv-id; each later section gives
 * a "method=result" word followed by "name=value" properties. AuthenticationVerdict picks one
 * parsed header, then fails the message on dmarc=fail, or on spf=fail when no passing DKIM
 * signature aligns with the From domain.
 */
#include "filter/AuthResults.h"

#include "base/TextUtils.h"

namespace {

// One "method=result" of a header with its properties ("header.d=example.org").
struct TAuthMethod {
  std::string Method;                                           // upper case, without a version ("DKIM")
  std::string Result;                                           // upper case ("PASS")
  std::vector<std::pair<std::string, std::string>> Properties;  // name upper case, value as written
};

struct TAuthHeader {
  std::string ServId;
  std::vector<TAuthMethod> Methods;
};

// The header's text without its comments (nested parentheses), quoted strings kept.
std::string AuthWithoutComments(const std::string& text) {
  std::string out;
  int depth = 0;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      out += c;
      // A backslash inside a quoted string copies the next character too, so an escaped quote does
      // not end the string.
      if (c == '\\' && i + 1 < text.size())
        out += text[++i];
      else if (c == '"')
        quoted = false;
    } else if (depth > 0) {
      // Inside a comment a backslash skips the next character, so an escaped parenthesis leaves
      // the depth unchanged; a comment never closed drops the rest of the text.
      if (c == '\\')
        ++i;
      else if (c == '(')
        ++depth;
      else if (c == ')')
        --depth;
    } else if (c == '(') {
      depth = 1;
      // The comment becomes one space so the words around it stay apart: "a(x)b" gives "a b".
      out += ' ';
    } else {
      if (c == '"') quoted = true;
      out += c;
    }
  }
  return out;
}

// Splits at separator outside quoted strings.
std::vector<std::string> AuthSplit(const std::string& text, char separator) {
  // Starts with one empty part, so even an empty text yields one part; ParseAuthHeader relies on
  // sections[0] existing.
  std::vector<std::string> parts(1);
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (c == separator && !quoted)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

std::vector<std::string> AuthWords(const std::string& text) {
  std::vector<std::string> words;
  for (const std::string& w : AuthSplit(text, ' ')) {
    for (const std::string& v : AuthSplit(w, '\t')) {
      // Words are split at spaces, then at tabs, and empty ones are dropped, so runs of blanks
      // count as one separator.
      const std::string t = TrimBlanks(v, " \t\r\n");
      if (!t.empty()) words.push_back(t);
    }
  }
  return words;
}

std::string AuthUnquoted(const std::string& value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    return value.substr(1, value.size() - 2);
  return value;
}

TAuthHeader ParseAuthHeader(const std::string& value) {
  TAuthHeader h;
  const std::vector<std::string> sections = AuthSplit(AuthWithoutComments(value), ';');
  const std::vector<std::string> head = AuthWords(sections[0]);
  if (!head.empty()) h.ServId = head[0];
  for (size_t s = 1; s < sections.size(); ++s) {
    const std::vector<std::string> words = AuthWords(sections[s]);
    if (words.empty()) continue;
    const size_t eq = words[0].find('=');
    if (eq == std::string::npos) continue;  // "none" and what cannot be read
    TAuthMethod m;
    // "dkim/1=pass" gives Method "DKIM" and Result "PASS"; a section without "=" is skipped just
    // above.
    m.Method = FoldAscii(TextBefore(words[0].substr(0, eq), "/"));
    m.Result = FoldAscii(words[0].substr(eq + 1));
    for (size_t w = 1; w < words.size(); ++w) {
      const size_t at = words[w].find('=');
      if (at == std::string::npos) continue;
      m.Properties.emplace_back(FoldAscii(words[w].substr(0, at)), AuthUnquoted(words[w].substr(at + 1)));
    }
    h.Methods.push_back(std::move(m));
  }
  return h;
}

std::string AuthLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Relaxed alignment: one domain is the other or ends in "." and the other.
bool DkimAligned(const std::string& signer, const std::string& sender) {
  if (signer.empty() || sender.empty()) return false;
  // The sub domain must be longer, end in parent, and have a dot just before it:
  // "mail.example.org" is under "example.org", "badexample.org" is not.
  auto under = [](const std::string& sub, const std::string& parent) {
    return sub.size() > parent.size() &&
           sub.compare(sub.size() - parent.size(), parent.size(), parent) == 0 &&
           sub[sub.size() - parent.size() - 1] == '.';
  };
  return signer == sender || under(sender, signer) || under(signer, sender);
}

// The signing domain of a DKIM result: header.d, else the domain of header.i.
std::string SigningDomain(const TAuthMethod& m) {
  std::string identity;
  for (const auto& [name, value] : m.Properties) {
    // The first header.d wins even when header.i came earlier; header.i is used only when no
    // header.d is present.
    if (name == "HEADER.D") return AuthLower(value);
    if (name == "HEADER.I") identity = value;
  }
  const size_t at = identity.rfind('@');
  return AuthLower(at == std::string::npos ? identity : identity.substr(at + 1));
}

}  // namespace

TAuthVerdict AuthenticationVerdict(const std::vector<std::string>& headers, const std::string& authServId,
                                   const std::string& senderAddress) {
  TAuthVerdict verdict;
  const TAuthHeader* own = nullptr;
  std::vector<TAuthHeader> parsed;
  parsed.reserve(headers.size());
  for (const std::string& h : headers) parsed.push_back(ParseAuthHeader(h));
  // With no authserv-id given, the topmost header is the one read.
  if (authServId.empty()) {
    if (!parsed.empty()) own = &parsed.front();
  } else {
    for (const TAuthHeader& h : parsed)
      if (SameText(h.ServId, authServId)) {
        own = &h;
        break;
      }
  }
  if (!own) return verdict;
  const size_t at = senderAddress.rfind('@');
  // A sender without "@" has an empty domain, which DkimAligned never accepts, so no signature can
  // offset an SPF failure for it.
  const std::string senderDomain =
      AuthLower(at == std::string::npos ? std::string() : senderAddress.substr(at + 1));
  bool spfFailed = false, alignedDkim = false;
  for (const TAuthMethod& m : own->Methods) {
    // dmarc=fail decides at once, wherever it stands among the methods.
    if (m.Method == "DMARC" && m.Result == "FAIL") {
      verdict.Failed = true;
      verdict.Why = "dmarc=fail";
      return verdict;
    }
    if (m.Method == "SPF" && m.Result == "FAIL") spfFailed = true;
    if (m.Method == "DKIM" && m.Result == "PASS" && DkimAligned(SigningDomain(m), senderDomain))
      alignedDkim = true;
  }
  if (spfFailed && !alignedDkim) {
    verdict.Failed = true;
    verdict.Why = "spf=fail";
  }
  return verdict;
}
