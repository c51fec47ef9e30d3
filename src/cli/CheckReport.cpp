#include "cli/CheckReport.h"

#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/TerminalText.h"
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

}  // namespace

namespace {

// The report is written as it is walked, not built as a document first: at tens of
// thousands of messages a document costs more memory and time than the check itself.
class TJsonOut {
 public:
  explicit TJsonOut(std::string& out) : FOut(out) {}

  // A string value. Plain printable ASCII is copied as it is; anything else goes through
  // the JSON library's own escaping, so bytes that are not UTF-8 become U+FFFD exactly
  // as before.
  void Str(const std::string& text) {
    bool plain = true;
    for (const char c : text) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || u >= 0x80 || c == '"' || c == '\\') {
        plain = false;
        break;
      }
    }
    if (plain) {
      FOut += '"';
      FOut += text;
      FOut += '"';
      return;
    }
    FOut += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  void Num(long long value) { FOut += std::to_string(value); }
  void Bool(bool value) { FOut += value ? "true" : "false"; }
  // "name": (after a comma unless first).
  void Key(const char* name, bool first = false) {
    if (!first) FOut += ',';
    FOut += '"';
    FOut += name;
    FOut += "\":";
  }

 private:
  std::string& FOut;
};

}  // namespace

std::string JsonReport(TPopMain& main, const std::map<int, std::string>& errorTexts) {
  std::string out;
  size_t messages = 0;
  for (int n = 1; n <= main.Accounts.Count(); ++n)
    messages += main.Account(n).Mail ? static_cast<size_t>(main.Account(n).Mail->Count()) : 0;
  out.reserve(4096 + messages * 512);  // about what a message takes: grown once, not doubled
  TJsonOut j(out);
  out += "{\"accounts\":[";
  for (int n = 1; n <= main.Accounts.Count(); ++n) {
    const TAccountItem& a = main.Account(n);
    const auto error = errorTexts.find(n);
    if (n > 1) out += ',';
    out += '{';
    j.Key("number", true);
    j.Num(n);
    j.Key("name");
    j.Str(a.Name);
    j.Key("enabled");
    j.Bool(a.Enabled);
    j.Key("status");
    j.Str(a.Status);
    j.Key("error");
    j.Bool(a.Error);
    j.Key("errorText");
    j.Str(error == errorTexts.end() ? std::string() : error->second);
    j.Key("messages");
    out += '[';
    const int count = a.Mail ? a.Mail->Count() : 0;
    for (int i = 0; i < count; ++i) {
      const TMailItem& m = a.Mail->Items(i);
      if (i > 0) out += ',';
      out += '{';
      j.Key("msgNum", true);
      j.Num(m.MsgNum);
      j.Key("from");
      j.Str(m.From);
      j.Key("fromAddress");
      j.Str(m.FromAddress);
      j.Key("to");
      j.Str(m.To);
      j.Key("replyTo");
      j.Str(m.ReplyTo);
      j.Key("subject");
      j.Str(m.Subject);
      j.Key("date");
      j.Str(m.Date);
      j.Key("sizeKB");
      j.Num(m.Size);
      j.Key("priority");
      j.Num(m.Priority);
      j.Key("uid");
      j.Str(m.UID);
      j.Key("msgKey");
      j.Str(m.MsgKey);
      j.Key("flags");
      out += '[';
      bool firstFlag = true;
      for (const char* f : Flags(m)) {
        if (!firstFlag) out += ',';
        firstFlag = false;
        j.Str(f);
      }
      out += "]}";
    }
    out += ']';
    j.Key("junk");
    out += '[';
    bool firstJunk = true;
    for (const TJunkEntry& e : a.JunkList) {
      if (!firstJunk) out += ',';
      firstJunk = false;
      out += '{';
      j.Key("sender", true);
      j.Str(e.Sender);
      j.Key("recipients");
      j.Str(e.Recipients);
      j.Key("subject");
      j.Str(e.Subject);
      j.Key("fileName");
      j.Str(e.FileName);
      j.Key("sizeKB");
      j.Num(e.SizeKB);
      out += '}';
    }
    out += "]}";
  }
  out += "]}\n";
  return out;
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
