#include "filter/RuleLog.h"

#include <sys/stat.h>

#include <cstdio>
#include <stdexcept>

#include "state/PopMain.h"
#include "base/LocalTimeText.h"

namespace {
// TAB, CR and LF become blanks, so the text stays one field of one record.
std::string OneField(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return text;
}

std::string LogFileName(const TPopMain& main) {
  return main.FRulesLogFileName.empty() ? main.FDataFolder + "Rules.log" : main.FRulesLogFileName;
}
}  // namespace

void LogRuleAction(TPopMain& main, int account, const TCurrentMessage& message, const std::string& action,
                   const std::string& ruleName) {
  if (!main.Settings.LogRules) return;
  const std::string path = LogFileName(main);
  struct stat st;
  const bool exists = ::stat(path.c_str(), &st) == 0;
  std::string text;
  if (!exists) text = "Date\tAction\tRuleName\tFrom\tSubject\tAccount\r\n";
  // The rule name is written as the user typed it; sender and subject come from the
  // message and must not break the record apart.
  text += NowDateTimeText() + "\t" + action + "\t" + ruleName + "\t" + OneField(message.SenderText()) +
          "\t" + OneField(message.Subject) + "\t" + main.Account(account).Name + "\r\n";
  FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) throw std::runtime_error("Cannot open the rule log " + path);
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !written) throw std::runtime_error("Cannot write the rule log " + path);
}
