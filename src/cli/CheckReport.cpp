/*
 * Builds what is printed after a check, from the accounts already loaded into main, as plain text
 * or as JSON. Flags gathers a message's set flags into a fixed array that both reports walk.
 * TJsonOut appends keys, numbers, booleans and escaped strings to a string it holds by reference.
 * WriteJsonReport builds the JSON in one buffer and hands it to write whenever it reaches chunk
 * bytes after a whole message or junk entry, then hands on the rest at the end; JsonReport just
 * joins those pieces.
 */
#include "cli/CheckReport.h"

#include <map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/TerminalText.h"
#include "state/PopMain.h"

namespace {

// A message's flags in their fixed order (no allocation: the report lists thousands).
struct TReportFlags {
  // One slot for each entry of the table in Flags, so Count can reach at most 8.
  const char* Names[8];
  int Count = 0;
  const char* const* begin() const { return Names; }
  const char* const* end() const { return Names + Count; }
};

// Names come out in table order, not in order of setting: a message that is Spam and New gives
// {"new", "spam"}, Count 2.
TReportFlags Flags(const TMailItem& m) {
  TReportFlags flags;
  const std::pair<bool, const char*> all[] = {
      {m.New, "new"},   {m.Viewed, "viewed"},       {m.Allowed, "allowed"}, {m.Protected, "protected"},
      {m.Spam, "spam"}, {m.Important, "important"}, {m.Ignored, "ignored"}, {m.Attachment, "attachment"}};
  for (const auto& flag : all)
    if (flag.first) flags.Names[flags.Count++] = flag.second;
  return flags;
}

}  // namespace

namespace {
// JSON written straight into one string, in the form nlohmann's dump(-1) gives: no
// blanks, UTF-8 as it is, a byte sequence that is not UTF-8 replaced by U+FFFD.
class TJsonOut {
 public:
  // Writes go straight into the caller's string, which has to outlive this object.
  explicit TJsonOut(std::string& out) : FOut(out) {}

  void Text(const std::string& text) {
    // Pure ASCII (nearly every field) is escaped here in one pass; anything else goes
    // through the library, whose handling of broken UTF-8 the report has always had.
    const size_t start = FOut.size();
    FOut += '"';
    // Bytes that need no escape are not copied one by one; the pending run from plain up to i is
    // appended only when an escape or the end is reached. For a"b: at i=1 "a" is appended, then
    // \", plain becomes 2, and the end appends "b".
    size_t plain = 0;  // start of the run of bytes that go as they are
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      // On the first byte of 0x80 or more, everything written since start, including the opening
      // quote and any escapes, is dropped and the whole string is encoded again by the library,
      // which puts U+FFFD in place of bytes that are not UTF-8.
      if (static_cast<unsigned char>(c) >= 0x80) {
        FOut.resize(start);
        FOut += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
      }
      if (static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\') continue;
      FOut.append(text, plain, i - plain);
      plain = i + 1;
      switch (c) {
        case '"': FOut += "\\\""; break;
        case '\\': FOut += "\\\\"; break;
        case '\b': FOut += "\\b"; break;
        case '\f': FOut += "\\f"; break;
        case '\n': FOut += "\\n"; break;
        case '\r': FOut += "\\r"; break;
        case '\t': FOut += "\\t"; break;
        default: {
          static const char* const hex = "0123456789abcdef";
          FOut += "\\u00";
          FOut += hex[(c >> 4) & 0xF];
          FOut += hex[c & 0xF];
        }
      }
    }
    FOut.append(text, plain, std::string::npos);
    FOut += '"';
  }
  // "key": (after a comma unless first)
  void Key(const char* key, bool first = false) {
    // Callers pass first as true for the first field of each object; every other field gets a
    // leading comma.
    if (!first) FOut += ',';
    FOut += '"';
    FOut += key;
    FOut += "\":";
  }
  void Field(const char* key, const std::string& value, bool first = false) {
    Key(key, first);
    Text(value);
  }
  void Field(const char* key, long long value, bool first = false) {
    Key(key, first);
    FOut += std::to_string(value);
  }
  void Field(const char* key, bool value, bool first = false) {
    Key(key, first);
    FOut += value ? "true" : "false";
  }

 private:
  std::string& FOut;
};
}  // namespace

std::string JsonReport(TPopMain& main, const std::map<int, std::string>& errorTexts) {
  std::string all;
  WriteJsonReport(main, errorTexts, [&all](const std::string& piece) { all += piece; });
  return all;
}

void WriteJsonReport(TPopMain& main, const std::map<int, std::string>& errorTexts,
                     const std::function<void(const std::string& piece)>& write, size_t chunk) {
  std::string out;
  // A flush happens only after a whole message or junk entry, so the buffer can pass chunk by one
  // entry; the extra room covers that.
  out.reserve(chunk + 4096);
  // Hands on what is made once it reaches chunk bytes (between two messages).
  auto flush = [&out, &write, chunk](bool last) {
    // Calls that are not the last keep buffering below chunk; the last hands on whatever remains,
    // and an empty buffer is never handed on.
    if (out.empty() || (!last && out.size() < chunk)) return;
    write(out);
    out.clear();
  };
  TJsonOut json(out);
  out += "{\"accounts\":[";
  for (int n = 1; n <= main.Accounts.Count(); ++n) {
    const TAccountItem& a = main.Account(n);
    const auto error = errorTexts.find(n);
    // An account with no Mail object gets an empty messages array.
    const int count = a.Mail ? a.Mail->Count() : 0;
    if (n > 1) out += ',';
    out += '{';
    json.Field("number", static_cast<long long>(n), true);
    json.Field("name", a.Name);
    json.Field("enabled", a.Enabled);
    json.Field("status", a.Status);
    json.Field("error", a.Error);
    // An account with no entry in errorTexts gets an empty errorText.
    json.Field("errorText", error == errorTexts.end() ? std::string() : error->second);
    json.Key("messages");
    out += '[';
    for (int i = 0; i < count; ++i) {
      const TMailItem& m = a.Mail->Items(i);
      if (i > 0) out += ',';
      out += '{';
      json.Field("msgNum", static_cast<long long>(m.MsgNum), true);
      json.Field("from", m.From);
      json.Field("fromAddress", m.FromAddress);
      json.Field("to", m.To);
      json.Field("replyTo", m.ReplyTo);
      json.Field("subject", m.Subject);
      json.Field("date", m.Date);
      json.Field("sizeKB", static_cast<long long>(m.Size));
      json.Field("priority", static_cast<long long>(m.Priority));
      json.Field("uid", m.UID);
      json.Field("msgKey", m.MsgKey);
      json.Key("flags");
      out += '[';
      bool firstFlag = true;
      for (const char* f : Flags(m)) {
        if (!firstFlag) out += ',';
        firstFlag = false;
        out += '"';
        out += f;
        out += '"';
      }
      out += "]}";
      // Flushing only between complete entries means the piece boundaries can fall anywhere in the
      // JSON text; only the joined text is well-formed.
      flush(false);
    }
    out += ']';
    json.Key("junk");
    out += '[';
    bool firstJunk = true;
    for (const TJunkEntry& e : a.JunkList) {
      if (!firstJunk) out += ',';
      firstJunk = false;
      out += '{';
      json.Field("sender", e.Sender, true);
      json.Field("recipients", e.Recipients);
      json.Field("subject", e.Subject);
      json.Field("fileName", e.FileName);
      json.Field("sizeKB", static_cast<long long>(e.SizeKB));
      out += '}';
      flush(false);
    }
    out += "]}";
  }
  // The closing newline is part of the report, so JsonReport's string ends with it too.
  out += "]}\n";
  flush(true);
}

// Builds the whole text in memory. Every name, status, address, subject and date goes through
// Printable, an empty status reads "(not checked)", and the flags column is left off for a message
// with no flags set.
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
      t += "  junk: " + Printable(e.Sender) + " | " + Printable(e.Subject) + " | " +
           std::to_string(e.SizeKB) + " KB | " + Printable(e.FileName) + "\n";
  }
  return t;
}
