#include "filter/RuleProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "state/PopMain.h"
#include "base/TextUtils.h"
#include "model/RuleItem.h"

extern char** environ;

namespace {
bool IsFile(const std::string& path, bool& executable) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  executable = ::access(path.c_str(), X_OK) == 0;
  return true;
}

// Programs started here that may not have ended yet; only these are reaped, never
// children that other parts of the program wait for.
std::vector<pid_t>& Started() {
  static std::vector<pid_t> pids;
  return pids;
}

void ReapChildren() {
  auto& pids = Started();
  pids.erase(std::remove_if(pids.begin(), pids.end(), [](pid_t p) { return ::waitpid(p, nullptr, WNOHANG) != 0; }),
             pids.end());
}
}  // namespace

TRuleCommand SplitRuleCommand(const std::string& exe) {
  TRuleCommand cmd;
  const TCommandLine line = SplitCommandLine(exe);
  cmd.Program = line.Program;
  bool executable = false;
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
    if (!replaced) out += argument[i++];
  }
  return out;
}

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  ReapChildren();
  if (program.empty()) return false;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  Started().push_back(pid);
  return true;
}

void RunRuleProgram(TPopMain& main, const TRuleItem& rule, int account, int msgNum) {
  RunRuleProgram(main, rule.EXE, account, msgNum);
}

void RunRuleProgram(TPopMain& main, const std::string& exe, int account, int msgNum) {
  const TMailItem* item = main.Account(account).Mail ? main.Account(account).Mail->FindByNumber(msgNum) : nullptr;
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
