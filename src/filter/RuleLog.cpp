#include "filter/RuleLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "base/LocalTimeText.h"
#include "state/PopMain.h"

namespace {
// TAB, CR and LF become blanks, so the text stays one field of one record.
std::string OneField(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return text;
}

std::string LogFileName(const TPopMain& main) {
  return main.Paths.RulesLogFileName.empty() ? main.Paths.DataFolder + "Rules.log"
                                             : main.Paths.RulesLogFileName;
}
}  // namespace

void LogRuleAction(TPopMain& main, int account, const TCurrentMessage& message, const std::string& action,
                   const std::string& ruleName) {
  LogRuleRecord(main, account, action, ruleName, message.SenderText(), message.Subject);
}

void LogRuleRecord(TPopMain& main, int account, const std::string& action, const std::string& ruleName,
                   const std::string& senderText, const std::string& subject) {
  if (!main.Settings.LogRules) return;
  const std::string path = LogFileName(main);
  struct stat st;
  const bool exists = ::stat(path.c_str(), &st) == 0;
  std::string text;
  if (!exists) text = "Date\tAction\tRuleName\tFrom\tSubject\tAccount\r\n";
  // The rule name is written as the user typed it; sender and subject come from the
  // message and must not break the record apart.
  text += NowDateTimeText() + "\t" + action + "\t" + ruleName + "\t" + OneField(senderText) + "\t" +
          OneField(subject) + "\t" + main.Account(account).Name + "\r\n";
  // The log names senders and subjects: it is created readable by the owner only.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  FILE* f = fd < 0 ? nullptr : ::fdopen(fd, "ab");
  if (!f) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("Cannot open the rule log " + path);
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !written) throw std::runtime_error("Cannot write the rule log " + path);
}
