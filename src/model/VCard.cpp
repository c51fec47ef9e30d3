#include "model/VCard.h"

#include <glib.h>

#include <cctype>

#include "base/TextUtils.h"

namespace {

struct TProperty {
  std::string Name;                 // upper case, group prefix removed
  std::vector<std::string> Params;  // each as written: "TYPE=WORK", "INTERNET", "CHARSET=…"
  std::string Value;                // raw, still encoded
};

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Splits at sep, except inside double quotes (parameter values of 4.0 may be quoted).
std::vector<std::string> SplitOutsideQuotes(const std::string& text, char sep) {
  std::vector<std::string> parts(1);
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (c == sep && !quoted)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

// Position of the colon that ends the name and parameters; npos when there is none.
size_t ValueColon(const std::string& line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"')
      quoted = !quoted;
    else if (line[i] == ':' && !quoted)
      return i;
  }
  return std::string::npos;
}

bool ParseProperty(const std::string& line, TProperty& p) {
  const size_t colon = ValueColon(line);
  if (colon == std::string::npos) return false;
  std::vector<std::string> parts = SplitOutsideQuotes(line.substr(0, colon), ';');
  std::string name = parts.front();
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(0, dot + 1);  // "item1.EMAIL" is an EMAIL
  p.Name = Upper(TrimBlanks(name, " \t"));
  p.Params.assign(parts.begin() + 1, parts.end());
  p.Value = line.substr(colon + 1);
  return true;
}

// The value of the parameter key ("ENCODING"), upper case and unquoted; a parameter
// without a name ("QUOTED-PRINTABLE" in 2.1) is returned for key "" .
std::vector<std::string> ParamValues(const TProperty& p, const std::string& key) {
  std::vector<std::string> values;
  for (const std::string& param : p.Params) {
    const size_t eq = param.find('=');
    const std::string k = eq == std::string::npos ? "" : Upper(TrimBlanks(param.substr(0, eq), " \t"));
    if (k != key) continue;
    std::string v = TrimBlanks(eq == std::string::npos ? param : param.substr(eq + 1), " \t");
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    values.push_back(v);
  }
  return values;
}

bool HasParam(const TProperty& p, const std::string& key, const std::string& value) {
  for (const std::string& v : ParamValues(p, key))
    if (Upper(v) == value) return true;
  return false;
}

bool IsQuotedPrintable(const TProperty& p) {
  return HasParam(p, "ENCODING", "QUOTED-PRINTABLE") || HasParam(p, "", "QUOTED-PRINTABLE");
}

bool IsBase64(const TProperty& p) {
  return HasParam(p, "ENCODING", "B") || HasParam(p, "ENCODING", "BASE64") || HasParam(p, "", "BASE64");
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string DecodeQuotedPrintable(std::string text) {
  if (!text.empty() && text.back() == '=') text.pop_back();  // a soft line break with nothing after it
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string DecodeBase64(const std::string& text) {
  gsize length = 0;
  guchar* data = g_base64_decode(text.c_str(), &length);
  std::string out(reinterpret_cast<const char*>(data), length);
  g_free(data);
  return out;
}

// Text in charset made UTF-8; unchanged when it is UTF-8 already or cannot be converted.
std::string ToUtf8(const std::string& text, const std::string& charset) {
  if (charset.empty() || Upper(charset) == "UTF-8" || Upper(charset) == "US-ASCII") return text;
  gsize written = 0;
  gchar* converted = g_convert(text.data(), static_cast<gssize>(text.size()), "UTF-8", charset.c_str(),
                               nullptr, &written, nullptr);
  if (!converted) return text;
  std::string out(converted, written);
  g_free(converted);
  return out;
}

// The backslash escapes of 3.0 and 4.0 text values.
std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char n = text[++i];
      out += (n == 'n' || n == 'N') ? '\n' : n;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string EmailValue(const TProperty& p, bool version21) {
  std::string value = p.Value;
  if (IsQuotedPrintable(p))
    value = DecodeQuotedPrintable(value);
  else if (IsBase64(p))
    value = DecodeBase64(value);
  const std::vector<std::string> charsets = ParamValues(p, "CHARSET");
  if (!charsets.empty()) value = ToUtf8(value, charsets.front());
  if (!version21) value = Unescape(value);
  value = TrimBlanks(value, " \t");
  // A few writers give the address as a link.
  if (value.size() > 7 && Upper(value.substr(0, 7)) == "MAILTO:") value.erase(0, 7);
  return value;
}

// The physical lines of text (CR LF, LF or CR end a line) joined into logical lines:
// a line starting with a blank continues the one before without that blank, and a
// quoted-printable value ending in "=" (a soft line break) goes on in the next line.
// Whether the logical line being joined is a quoted-printable property. Its name and
// parameters end at its first colon outside quotes and never change after that, so the
// line is scanned up to that colon once, however many lines are joined to it.
class TLineHead {
 public:
  void Reset() { *this = TLineHead(); }
  bool QuotedPrintable(const std::string& line) {
    for (; !FDecided && FScanned < line.size(); ++FScanned) {
      if (line[FScanned] == '"') {
        FQuoted = !FQuoted;
      } else if (line[FScanned] == ':' && !FQuoted) {
        TProperty p;
        FQuotedPrintable = ParseProperty(line.substr(0, FScanned + 1), p) && IsQuotedPrintable(p);
        FDecided = true;
      }
    }
    return FQuotedPrintable;
  }

 private:
  size_t FScanned = 0;
  bool FQuoted = false;
  bool FDecided = false;
  bool FQuotedPrintable = false;
};

std::vector<std::string> LogicalLines(const std::string& text) {
  std::vector<std::string> lines;
  TLineHead head;
  bool softBreak = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    // A writer that ends a value with a stray "=" must not swallow the end of the card.
    if (softBreak && Upper(TrimBlanks(line, " \t")) == "END:VCARD") softBreak = false;
    if (softBreak) {
      // (A soft break needs a decided head, so the "=" removed was never left unscanned.)
      lines.back().pop_back();  // the "=" of the soft break
      lines.back() += line;
    } else if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty()) {
      lines.back().append(line, 1);
    } else {
      lines.push_back(line);
      head.Reset();
    }
    softBreak = !lines.back().empty() && lines.back().back() == '=' && head.QuotedPrintable(lines.back());
  }
  return lines;
}

}  // namespace

TVCardResult ParseVCards(const std::string& input) {
  TVCardResult result;
  if (input.find('\0') != std::string::npos) {
    result.Error = "it is not a vCard file";
    return result;
  }
  std::string text = input;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);  // UTF-8 byte order mark
  int depth = 0;  // nested cards (AGENT of 2.1) are passed over
  bool anyCard = false;
  bool version21 = false;
  TContact contact;
  for (const std::string& line : LogicalLines(text)) {
    TProperty p;
    if (!ParseProperty(line, p)) continue;
    const std::string value = Upper(TrimBlanks(p.Value, " \t"));
    if (p.Name == "BEGIN" && value == "VCARD") {
      if (depth++ == 0) {
        contact = TContact{};
        version21 = false;
        anyCard = true;
      }
    } else if (p.Name == "END" && value == "VCARD") {
      if (depth == 0) continue;
      if (--depth == 0) result.Contacts.push_back(contact);
    } else if (depth == 1 && p.Name == "VERSION") {
      version21 = value == "2.1";
    } else if (depth == 1 && p.Name == "EMAIL") {
      AddContactEmail(contact, EmailValue(p, version21));
    }
  }
  if (depth > 0)
    result.Error = "it ends inside a contact (END:VCARD is missing)";
  else if (!anyCard && !TrimBlanks(text, " \t\r\n").empty())
    result.Error = "it is not a vCard file";
  return result;
}
