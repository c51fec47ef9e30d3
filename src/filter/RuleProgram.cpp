#include "filter/RuleProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "app/PopMain.h"
#include "data/RuleItem.h"

extern char** environ;

namespace {
std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::string WithoutQuotes(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '"'), s.end());
  return s;
}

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

std::vector<std::string> SplitRuleArguments(const std::string& text) {
  std::vector<std::string> args;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if (c == ' ' && !quoted) {
      if (inArgument) args.push_back(current);
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) args.push_back(current);
  return args;
}

TRuleCommand SplitRuleCommand(const std::string& exe) {
  TRuleCommand cmd;
  std::string upper = exe;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  const size_t pos = upper.find(".EXE");
  if (pos != std::string::npos) {
    cmd.Program = WithoutQuotes(exe.substr(0, pos + 4));
    cmd.Arguments = SplitRuleArguments(Trim(pos + 5 < exe.size() ? exe.substr(pos + 5) : std::string()));
    return cmd;
  }
  const std::string whole = WithoutQuotes(Trim(exe));
  bool executable = false;
  if (IsFile(whole, executable)) {
    cmd.Program = whole;
    cmd.OpenDocument = !executable;
    return cmd;
  }
  std::vector<std::string> words = SplitRuleArguments(exe);
  if (words.empty()) return cmd;
  cmd.Program = words.front();
  cmd.Arguments.assign(words.begin() + 1, words.end());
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
  const TMailItem* item = main.Account(account).Mail ? main.Account(account).Mail->FindByNumber(msgNum) : nullptr;
  if (!item) return;
  const TRuleCommand cmd = SplitRuleCommand(rule.EXE);
  if (cmd.OpenDocument) {
    StartProgram("xdg-open", {cmd.Program});
    return;
  }
  std::vector<std::string> args;
  for (const auto& a : cmd.Arguments)
    args.push_back(ReplaceRulePlaceholders(a, main.Account(account), account, *item, msgNum));
  StartProgram(cmd.Program, args);
}
