#include "store/ImportSources.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "base/IniFile.h"
#include "base/RegularFile.h"
#include "base/TextUtils.h"
#include "model/AccountItem.h"
#include "platform/Goa.h"

namespace {

// ---- prefs.js ----

class TPrefsScanner {
 public:
  explicit TPrefsScanner(const std::string& text) : FText(text) {}

  // Parses user_pref("name", value); at pos; false leaves name and value unspecified.
  bool Pref(size_t pos, std::string& name, std::string& value) {
    FPos = pos + std::string_view("user_pref").size();
    SkipBlanks();
    if (!Take('(')) return false;
    SkipBlanks();
    if (!String(name)) return false;
    SkipBlanks();
    if (!Take(',')) return false;
    SkipBlanks();
    if (!Value(value)) return false;
    SkipBlanks();
    return Take(')');
  }

 private:
  bool AtEnd() const { return FPos >= FText.size(); }
  void SkipBlanks() {
    while (!AtEnd() && (FText[FPos] == ' ' || FText[FPos] == '\t')) ++FPos;
  }
  bool Take(char c) {
    if (AtEnd() || FText[FPos] != c) return false;
    ++FPos;
    return true;
  }
  bool Hex(size_t digits, uint32_t& value) {
    if (FPos + digits > FText.size()) return false;
    value = 0;
    for (size_t i = 0; i < digits; ++i) {
      const char c = FText[FPos + i];
      if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
      value =
          value * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c))
                                                 ? c - '0'
                                                 : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    }
    FPos += digits;
    return true;
  }
  // A JavaScript string in double or single quotes; a line break inside ends it badly.
  bool String(std::string& out) {
    if (AtEnd() || (FText[FPos] != '"' && FText[FPos] != '\'')) return false;
    const char quote = FText[FPos++];
    out.clear();
    while (!AtEnd()) {
      char c = FText[FPos++];
      if (c == quote) return true;
      if (c == '\n' || c == '\r') return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (AtEnd()) return false;
      c = FText[FPos++];
      uint32_t cp = 0;
      switch (c) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x':
          if (!Hex(2, cp)) return false;
          AppendUtf8(out, cp);
          break;
        case 'u':
          if (!Hex(4, cp)) return false;
          // A surrogate pair makes one character beyond the basic plane.
          if (cp >= 0xD800 && cp < 0xDC00 && FPos + 1 < FText.size() && FText[FPos] == '\\' &&
              FText[FPos + 1] == 'u') {
            const size_t save = FPos;
            FPos += 2;
            uint32_t low = 0;
            if (Hex(4, low) && low >= 0xDC00 && low < 0xE000)
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            else
              FPos = save;
          }
          AppendUtf8(out, cp);
          break;
        default: out += c; break;  // \" \\ \' and the rest stand for themselves
      }
    }
    return false;
  }
  bool Value(std::string& out) {
    if (AtEnd()) return false;
    if (FText[FPos] == '"' || FText[FPos] == '\'') return String(out);
    const size_t start = FPos;
    while (!AtEnd() && (std::isalnum(static_cast<unsigned char>(FText[FPos])) || FText[FPos] == '-')) ++FPos;
    out = FText.substr(start, FPos - start);
    if (out == "true" || out == "false") return true;
    int32_t number;
    return TIniFile::ParseInteger(out, number);
  }

  const std::string& FText;
  size_t FPos = 0;
};

std::string Pref(const std::map<std::string, std::string>& prefs, const std::string& name) {
  auto it = prefs.find(name);
  return it == prefs.end() ? std::string() : it->second;
}

int PrefInt(const std::map<std::string, std::string>& prefs, const std::string& name, int def) {
  int32_t v;
  return TIniFile::ParseInteger(Pref(prefs, name), v) ? v : def;
}

// The items of a comma-separated list, blanks removed.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find(',', pos);
    if (end == std::string::npos) end = text.size();
    std::string item = TrimBlanks(text.substr(pos, end - pos), " \t");
    if (!item.empty()) items.push_back(item);
    pos = end + 1;
  }
  return items;
}

// Thunderbird's socketType (0 none, 2 STARTTLS, 3 TLS on connect; 1 was "STARTTLS when
// offered") as our TLS key. An unknown or missing value asks for STARTTLS, so the
// password never goes out in clear text unless the source says so.
std::string TlsOfSocketType(const std::string& value) {
  if (value == "0") return "off";
  if (value == "3") return "implicit";
  return "starttls";
}

// The port a POP3 account uses when its program stores none.
int DefaultPop3Port(const std::string& tls) { return tls == "implicit" ? 995 : 110; }
// The same for IMAP.
int DefaultImapPort(const std::string& tls) { return tls == "implicit" ? 993 : 143; }

// The port of an account whose program stores none or a wrong one; 0 for accounts that
// are not imported.
int IncomingPort(const TImportCandidate& c, int stored) {
  if (stored > 0 && stored <= 65535) return stored;
  return c.Pop3 ? DefaultPop3Port(c.TLS) : c.Imap ? DefaultImapPort(c.TLS) : 0;
}

// Without a stored security method STARTTLS is asked for, so the password never goes out
// in clear text; on the ports of TLS on connect that would fail at once: there TLS on
// connect it is.
void TlsOnTlsPorts(TImportCandidate& c, bool methodStored) {
  if (!methodStored && ((c.Pop3 && c.Port == 995) || (c.Imap && c.Port == 993))) c.TLS = "implicit";
}

std::string SmtpSecurityOfTrySsl(const std::string& value) {
  if (value == "0") return "none";
  if (value == "3") return "tls";
  return "starttls";
}

// ---- Evolution key files ----

// A key file's value with its escapes (\s \n \t \r \\) resolved.
std::string KeyFileValue(const TIniFile& ini, const std::string& section, const std::string& key) {
  const std::string raw = ini.ReadString(section, key, "");
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\' || i + 1 == raw.size()) {
      out += raw[i];
      continue;
    }
    const char c = raw[++i];
    out += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
  }
  return out;
}

std::string TlsOfEvolutionMethod(const std::string& method) {
  if (method == "none") return "off";
  if (method == "ssl-on-alternate-port") return "implicit";
  return "starttls";
}

std::string SmtpSecurityOfEvolutionMethod(const std::string& method) {
  if (method == "none") return "none";
  if (method == "ssl-on-alternate-port") return "tls";
  return "starttls";
}

bool LoadKeyFile(const std::filesystem::path& path, TIniFile& ini) {
  std::string text;
  if (!ReadRegularFile(path.string(), text)) return false;
  ini.SetText(text);
  return true;
}

}  // namespace

std::map<std::string, std::string> ParsePrefsJs(const std::string& text) {
  std::map<std::string, std::string> prefs;
  TPrefsScanner scanner(text);
  // Line by line, each looked at once: a pref counts only at the start of a line (after
  // blanks), not inside another value or a comment.
  size_t lineStart = 0;
  while (lineStart < text.size()) {
    size_t lineEnd = text.find_first_of("\r\n", lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    const size_t first = text.find_first_not_of(" \t", lineStart);
    std::string name, value;
    // A later line for the same name wins, as when the program reads the file.
    if (first < lineEnd && text.compare(first, 9, "user_pref") == 0 && scanner.Pref(first, name, value))
      prefs[name] = value;
    lineStart = lineEnd + 1;
  }
  return prefs;
}

bool ReadThunderbirdAccounts(const std::string& profileFolder, std::vector<TImportCandidate>& accounts,
                             std::string& error) {
  const std::string file = (std::filesystem::path(profileFolder) / "prefs.js").string();
  std::string text, why;
  if (!ReadRegularFile(file, text, &why)) {
    error = "cannot read " + file + " (" + why + ")";
    return false;
  }
  const auto prefs = ParsePrefsJs(text);
  if (prefs.empty()) {
    error = file + " holds no Thunderbird preferences";
    return false;
  }
  const std::string defaultAccount = Pref(prefs, "mail.accountmanager.defaultaccount");
  // The account list; a bare "mail.accounts" is read when the account manager's is absent.
  std::string list = Pref(prefs, "mail.accountmanager.accounts");
  if (list.empty()) list = Pref(prefs, "mail.accounts");
  for (const std::string& key : SplitList(list)) {
    TImportCandidate c;
    c.Source = "Thunderbird";
    c.Key = key;
    c.Default = key == defaultAccount;
    const std::string server = Pref(prefs, "mail.account." + key + ".server");
    const std::string sp = "mail.server." + server + ".";
    c.Kind = server.empty() ? std::string() : Pref(prefs, sp + "type");
    c.Pop3 = SameText(c.Kind, "pop3");
    c.Imap = SameText(c.Kind, "imap");
    c.Name = Pref(prefs, sp + "name");
    // A server name or login changed in Thunderbird is kept beside the original one.
    c.Server = Pref(prefs, sp + "realhostname");
    if (c.Server.empty()) c.Server = Pref(prefs, sp + "hostname");
    c.Login = Pref(prefs, sp + "realuserName");
    if (c.Login.empty()) c.Login = Pref(prefs, sp + "userName");
    const std::string socketType = Pref(prefs, sp + "socketType");
    c.TLS = TlsOfSocketType(socketType);
    c.Port = IncomingPort(c, PrefInt(prefs, sp + "port", 0));
    TlsOnTlsPorts(c, !socketType.empty());

    // The outgoing server of the account's first identity, else Thunderbird's default one.
    const std::vector<std::string> identities = SplitList(Pref(prefs, "mail.account." + key + ".identities"));
    std::string smtp;
    if (!identities.empty()) smtp = Pref(prefs, "mail.identity." + identities.front() + ".smtpServer");
    if (smtp.empty()) smtp = Pref(prefs, "mail.smtp.defaultserver");
    if (!smtp.empty()) {
      const std::string mp = "mail.smtpserver." + smtp + ".";
      c.SMTPServer = Pref(prefs, mp + "hostname");
      c.SMTPSecurity = SmtpSecurityOfTrySsl(Pref(prefs, mp + "try_ssl"));
      c.SMTPPort = PrefInt(prefs, mp + "port", 0);
      if (c.SMTPPort <= 0 || c.SMTPPort > 65535) c.SMTPPort = c.SMTPSecurity == "tls" ? 465 : 25;
      // authMethod 1 is "no authentication"; otherwise a login is used when one is set.
      c.SMTPAuth = !Pref(prefs, mp + "username").empty() && Pref(prefs, mp + "authMethod") != "1";
    }
    accounts.push_back(std::move(c));
  }
  return true;
}

bool ReadEvolutionAccounts(const std::string& sourcesFolder, std::vector<TImportCandidate>& accounts,
                           std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<fs::path> files;
  // Stepped with an error code: a folder that fails half-way is an error, not a crash.
  for (fs::directory_iterator it(sourcesFolder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".source") files.push_back(it->path());
  if (ec) {
    error = "cannot read " + sourcesFolder + ": " + ec.message();
    return false;
  }
  std::sort(files.begin(), files.end());

  // uid -> key file of every source, for the identity and transport an account names.
  std::map<std::string, TIniFile> sources;
  for (const fs::path& file : files) {
    TIniFile ini;
    if (LoadKeyFile(file, ini)) sources.emplace(file.stem().string(), std::move(ini));
  }
  auto source = [&](const std::string& uid) -> const TIniFile* {
    auto found = sources.find(uid);
    return found == sources.end() ? nullptr : &found->second;
  };

  for (const fs::path& file : files) {
    const TIniFile* ini = source(file.stem().string());
    if (!ini || !ini->SectionExists("Mail Account")) continue;
    TImportCandidate c;
    c.Source = "Evolution";
    c.Key = file.stem().string();
    c.Name = KeyFileValue(*ini, "Data Source", "DisplayName");
    c.Kind = KeyFileValue(*ini, "Mail Account", "BackendName");
    c.Pop3 = c.Kind == "pop";
    c.Imap = c.Kind == "imapx" || c.Kind == "imap";
    c.Server = KeyFileValue(*ini, "Authentication", "Host");
    c.Login = KeyFileValue(*ini, "Authentication", "User");
    const std::string method = KeyFileValue(*ini, "Security", "Method");
    c.TLS = TlsOfEvolutionMethod(method);
    c.Port = IncomingPort(c, ini->ReadInteger("Authentication", "Port", 0));
    TlsOnTlsPorts(c, !method.empty());

    // Account -> its identity -> the identity's transport (the outgoing server).
    const TIniFile* identity = source(KeyFileValue(*ini, "Mail Account", "IdentityUid"));
    const TIniFile* transport =
        identity ? source(KeyFileValue(*identity, "Mail Submission", "TransportUid")) : nullptr;
    if (transport && transport->SectionExists("Mail Transport")) {
      c.SMTPServer = KeyFileValue(*transport, "Authentication", "Host");
      c.SMTPSecurity = SmtpSecurityOfEvolutionMethod(KeyFileValue(*transport, "Security", "Method"));
      c.SMTPPort = transport->ReadInteger("Authentication", "Port", 0);
      if (c.SMTPPort <= 0 || c.SMTPPort > 65535) c.SMTPPort = c.SMTPSecurity == "tls" ? 465 : 25;
      const std::string user = KeyFileValue(*transport, "Authentication", "User");
      c.SMTPAuth = !user.empty();
    }
    accounts.push_back(std::move(c));
  }
  return true;
}

// ---- GNOME Online Accounts ----

namespace {
// A GNOME Online Accounts host field ("host" or "host:port") split, with the port its
// security implies when it names none.
void SplitGoaHost(const std::string& field, int defaultPort, std::string& host, int& port) {
  const TServerField split = SplitServerField(field);
  host = split.Host;
  port = split.HasPort && split.PortValid && split.Port > 0 && split.Port <= 65535 ? split.Port : defaultPort;
}
}  // namespace

bool ReadGoaAccounts(std::vector<TImportCandidate>& accounts, bool& found, std::string& error) {
  std::vector<TGoaMailAccount> goa;
  const TGoaStatus status = ListGoaMailAccounts(goa, error);
  found = status != TGoaStatus::Unavailable;
  if (status != TGoaStatus::Ok) {
    error = std::string(GoaStatusText(status)) + (error.empty() ? "" : " (" + error + ")");
    return false;
  }
  for (const TGoaMailAccount& g : goa) {
    TImportCandidate c;
    c.Source = "GNOME Online Accounts";
    c.Key = g.Id;
    c.Name = !g.EmailAddress.empty() ? g.EmailAddress : g.PresentationIdentity;
    c.Kind = "imap";
    if (g.ImapSupported && !g.ImapHost.empty()) {
      c.TLS = g.ImapUseSsl ? "implicit" : g.ImapUseTls ? "starttls" : "off";
      SplitGoaHost(g.ImapHost, g.ImapUseSsl ? 993 : 143, c.Server, c.Port);
      c.Login = g.ImapUserName.empty() ? g.EmailAddress : g.ImapUserName;
    }
    if (g.SmtpSupported && !g.SmtpHost.empty()) {
      c.SMTPSecurity = g.SmtpUseSsl ? "tls" : g.SmtpUseTls ? "starttls" : "none";
      SplitGoaHost(g.SmtpHost, g.SmtpUseSsl ? 465 : g.SmtpUseTls ? 587 : 25, c.SMTPServer, c.SMTPPort);
      c.SMTPAuth = g.SmtpUseAuth;
    }
    c.GoaAccount = g.Id;
    c.GoaSignIn = g.OAuth2 ? "oauth2" : g.Password ? "password" : "";
    accounts.push_back(std::move(c));
  }
  return true;
}
