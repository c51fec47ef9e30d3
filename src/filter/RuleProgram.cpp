/*
 * Turns a rule's EXE text into a started process for one message. SplitRuleCommand separates the
 * program from its arguments and decides whether the program is a document.
 * ReplaceRulePlaceholders fills each argument with the message's and account's values, and
 * StartProgram launches the result. RunRuleProgram chains these after looking the message up by
 * number; the program text itself never goes through placeholder replacement.
 */
#include "filter/RuleProgram.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/TextUtils.h"
#include "model/RuleItem.h"
#include "platform/Desktop.h"
#include "state/PopMain.h"

namespace {
bool IsFile(const std::string& path, bool& executable) {
  struct stat st;
  // Only an existing regular file counts; executable is left untouched otherwise, which is why the
  // caller starts it at false.
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  executable = ::access(path.c_str(), X_OK) == 0;
  return true;
}

}  // namespace

TRuleCommand SplitRuleCommand(const std::string& exe) {
  TRuleCommand cmd;
  const TCommandLine line = SplitCommandLine(exe);
  cmd.Program = line.Program;
  bool executable = false;
  // A program that is missing, not a regular file, or executable is started with arguments. Only a
  // regular file without execute permission becomes a document, and its parameters are dropped.
  if (IsFile(cmd.Program, executable) && !executable) {
    cmd.OpenDocument = true;
    return cmd;
  }
  cmd.Arguments = SplitArguments(line.Parameters);
  return cmd;
}

std::string ReplaceRulePlaceholders(const std::string& argument, const TAccountItem& acc, int accountNum,
                                    const TMailItem& item, int msgNum) {
  // Longer names first where one begins like another (%ACCOUNTNUM% and %ACCOUNT%).
  const std::pair<const char*, std::string> values[] = {
      {"%ACCOUNTNUM%", std::to_string(accountNum)},
      {"%ACCOUNT%", acc.Name},
      {"%FROM%", item.From},
      {"%TO%", item.To},
      {"%SUBJECT%", item.Subject},
      {"%DATE%", item.Date},
      {"%SIZE%", std::to_string(item.Size)},
      {"%MSGID%", item.MsgKey},
      {"%UID%", item.UID},
      {"%MSGNUM%", std::to_string(msgNum)},
  };
  std::string out;
  size_t i = 0;
  while (i < argument.size()) {
    bool replaced = false;
    // Unknown names and lone percent signs are copied as they are, so "100%" stays "100%". Because
    // i moves past the whole matched name, a subject that itself contains "%FROM%" is not replaced
    // again.
    if (argument[i] == '%') {
      for (const auto& [name, value] : values) {
        if (argument.compare(i, std::char_traits<char>::length(name), name) == 0) {
          out += value;
          i += std::char_traits<char>::length(name);
          replaced = true;
          break;
        }
      }
    }
    // Copies byte by byte, so UTF-8 text outside placeholders passes through unchanged.
    if (!replaced) out += argument[i++];
  }
  return out;
}

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  return !program.empty() && RunProgramArgs(program, arguments) == TRunResult::Started;
}

void RunRuleProgram(TPopMain& main, const TRuleItem& rule, int account, int msgNum) {
  RunRuleProgram(main, rule.EXE, account, msgNum);
}

void RunRuleProgram(TPopMain& main, const std::string& exe, int account, int msgNum) {
  // If the account has no mail list or no message with that number, the action ends silently.
  const TMailItem* item =
      main.Account(account).Mail ? main.Account(account).Mail->FindByNumber(msgNum) : nullptr;
  if (!item) return;
  const TRuleCommand cmd = SplitRuleCommand(exe);
  if (cmd.OpenDocument) {
    main.UI.OpenDocument(cmd.Program);
    return;
  }
  std::vector<std::string> args;
  for (const auto& a : cmd.Arguments)
    args.push_back(ReplaceRulePlaceholders(a, main.Account(account), account, *item, msgNum));
  StartProgram(cmd.Program, args);
}
