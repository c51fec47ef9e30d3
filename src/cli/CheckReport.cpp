#include "cli/CheckReport.h"

#include <cstdio>
#include <vector>

#include "state/PopMain.h"

namespace {

std::vector<const char*> Flags(const TMailItem& m) {
  std::vector<const char*> flags;
  if (m.New) flags.push_back("new");
  if (m.Viewed) flags.push_back("viewed");
  if (m.Allowed) flags.push_back("allowed");
  if (m.Protected) flags.push_back("protected");
  if (m.Spam) flags.push_back("spam");
  if (m.Important) flags.push_back("important");
  if (m.Ignored) flags.push_back("ignored");
  if (m.Attachment) flags.push_back("attachment");
  return flags;
}

// Length of the valid UTF-8 sequence at text[i], 0 when it is not one.
size_t Utf8Length(const std::string& text, size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > text.size()) return 0;
  for (size_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  if (len == 2 && c < 0xC2) return 0;  // overlong
  if (len == 3) {
    const unsigned char d = static_cast<unsigned char>(text[i + 1]);
    if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0)) return 0;  // overlong, surrogate
  }
  if (len == 4) {
    const unsigned char d = static_cast<unsigned char>(text[i + 1]);
    if ((c == 0xF0 && d < 0x90) || c > 0xF4 || (c == 0xF4 && d >= 0x90)) return 0;
  }
  return len;
}

// Text with invalid UTF-8 bytes replaced by U+FFFD and control characters (C0, DEL and
// C1) by blanks.
std::string Printable(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const size_t len = Utf8Length(text, i);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else if ((len == 1 && (static_cast<unsigned char>(text[i]) < 0x20 || text[i] == 0x7F)) ||
               (len == 2 && text[i] == '\xC2' && static_cast<unsigned char>(text[i + 1]) <= 0x9F)) {
      out += ' ';
      i += len;
    } else {
      out.append(text, i, len);
      i += len;
    }
  }
  return out;
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t len = Utf8Length(text, i);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (len > 1) {
      out.append(text, i, len);
      i += len;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  return out + "\"";
}

std::string JsonReport(TPopMain& main) {
  std::string j = "{\"accounts\":[";
  for (int n = 1; n <= main.Accounts.Count(); ++n) {
    const TAccountItem& a = main.Account(n);
    if (n > 1) j += ",";
    j += "{\"number\":" + std::to_string(n) + ",\"name\":" + JsonString(a.Name) +
         ",\"status\":" + JsonString(a.Status) + ",\"error\":" + (a.Error ? "true" : "false") +
         ",\"messages\":[";
    const int count = a.Mail ? a.Mail->Count() : 0;
    for (int i = 0; i < count; ++i) {
      const TMailItem& m = a.Mail->Items(i);
      if (i) j += ",";
      j += "{\"msgNum\":" + std::to_string(m.MsgNum) + ",\"from\":" + JsonString(m.From) +
           ",\"fromAddress\":" + JsonString(m.FromAddress) + ",\"to\":" + JsonString(m.To) +
           ",\"replyTo\":" + JsonString(m.ReplyTo) + ",\"subject\":" + JsonString(m.Subject) +
           ",\"date\":" + JsonString(m.Date) + ",\"sizeKB\":" + std::to_string(m.Size) +
           ",\"priority\":" + std::to_string(m.Priority) + ",\"uid\":" + JsonString(m.UID) +
           ",\"msgKey\":" + JsonString(m.MsgKey) + ",\"flags\":[";
      bool first = true;
      for (const char* f : Flags(m)) {
        if (!first) j += ",";
        first = false;
        j += std::string("\"") + f + "\"";
      }
      j += "]}";
    }
    j += "],\"junk\":[";
    bool first = true;
    for (const TJunkEntry& e : a.JunkList) {
      if (!first) j += ",";
      first = false;
      j += "{\"sender\":" + JsonString(e.Sender) + ",\"recipients\":" + JsonString(e.Recipients) +
           ",\"subject\":" + JsonString(e.Subject) + ",\"fileName\":" + JsonString(e.FileName) +
           ",\"sizeKB\":" + std::to_string(e.SizeKB) + "}";
    }
    j += "]}";
  }
  return j + "]}\n";
}

std::string TextReport(TPopMain& main) {
  std::string t;
  for (int n = 1; n <= main.Accounts.Count(); ++n) {
    const TAccountItem& a = main.Account(n);
    t += "Account " + std::to_string(n) + ": " + Printable(a.Name) + (a.Enabled ? "" : " (disabled)") + "\n";
    t += "  " + Printable(a.Status.empty() ? "(not checked)" : a.Status) + "\n";
    const int count = a.Mail ? a.Mail->Count() : 0;
    for (int i = 0; i < count; ++i) {
      const TMailItem& m = a.Mail->Items(i);
      std::string flags;
      for (const char* f : Flags(m)) flags += std::string(flags.empty() ? "" : ",") + f;
      t += "  " + std::to_string(m.MsgNum) + ". " + Printable(m.From) + " | " + Printable(m.To) + " | " +
           Printable(m.Subject) + " | " + Printable(m.Date) + " | " + std::to_string(m.Size) + " KB" +
           (flags.empty() ? "" : " | " + flags) + "\n";
    }
    for (const TJunkEntry& e : a.JunkList)
      t += "  junk: " + Printable(e.Sender) + " | " + Printable(e.Subject) + " | " + std::to_string(e.SizeKB) +
           " KB | " + Printable(e.FileName) + "\n";
  }
  return t;
}
