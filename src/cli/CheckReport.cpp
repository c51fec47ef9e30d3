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

std::string JsonReport(TPopMain& main, const std::map<int, std::string>& errorTexts) {
  using nlohmann::ordered_json;
  ordered_json accounts = ordered_json::array();
  for (int n = 1; n <= main.Accounts.Count(); ++n) {
    const TAccountItem& a = main.Account(n);
    const auto error = errorTexts.find(n);
    ordered_json messages = ordered_json::array();
    const int count = a.Mail ? a.Mail->Count() : 0;
    for (int i = 0; i < count; ++i) {
      const TMailItem& m = a.Mail->Items(i);
      ordered_json flags = ordered_json::array();
      for (const char* f : Flags(m)) flags.push_back(f);
      messages.push_back({{"msgNum", m.MsgNum}, {"from", m.From}, {"fromAddress", m.FromAddress},
                          {"to", m.To}, {"replyTo", m.ReplyTo}, {"subject", m.Subject}, {"date", m.Date},
                          {"sizeKB", m.Size}, {"priority", m.Priority}, {"uid", m.UID},
                          {"msgKey", m.MsgKey}, {"flags", flags}});
    }
    ordered_json junk = ordered_json::array();
    for (const TJunkEntry& e : a.JunkList)
      junk.push_back({{"sender", e.Sender}, {"recipients", e.Recipients}, {"subject", e.Subject},
                      {"fileName", e.FileName}, {"sizeKB", e.SizeKB}});
    accounts.push_back({{"number", n}, {"name", a.Name}, {"enabled", a.Enabled}, {"status", a.Status},
                        {"error", a.Error},
                        {"errorText", error == errorTexts.end() ? std::string() : error->second},
                        {"messages", messages}, {"junk", junk}});
  }
  const ordered_json report = {{"accounts", accounts}};
  // Texts come from servers and files: bytes that are not UTF-8 become U+FFFD.
  return report.dump(-1, ' ', false, ordered_json::error_handler_t::replace) + "\n";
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
