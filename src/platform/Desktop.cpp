#include "platform/Desktop.h"

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "base/TextUtils.h"

extern char** environ;

namespace {

std::vector<pid_t> gChildren;  // started programs not yet collected

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// "scheme:" followed by anything, as in "https://..." or "mailto:..."; a scheme
// has at least two characters so a drive letter is not taken for one.
bool IsLink(const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon < 2) return false;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (size_t i = 1; i < colon; ++i) {
    const char c = text[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

std::string Absolute(const std::string& path, const std::string& directory) {
  if (!path.empty() && path[0] == '/') return path;
  std::string base = directory;
  if (base.empty()) {
    char buf[4096];
    if (getcwd(buf, sizeof buf)) base = buf;
  }
  if (!base.empty() && base.back() != '/') base += '/';
  return base + path;
}

// Finds a program name on PATH the way the shell would; empty when not found.
std::string FindOnPath(const std::string& name) {
  const char* env = std::getenv("PATH");
  const std::string path = env ? env : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}

// Starts argv[0] (a path) with its arguments, detached into its own session, with
// default signal handling, input from /dev/null and none of this program's
// descriptors beyond 0..2. The one list of started children lives here: a process has
// one set of children, whoever started them.
// Returns 0 or the errno of the failure (also of the exec itself).
int Spawn(const std::vector<std::string>& argv, const std::string& directory) {
  ReapChildPrograms();
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  // Nothing started here reads this program's input.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM})
    sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc == 0) gChildren.push_back(pid);
  return rc;
}

TRunResult ResultOf(int err) {
  switch (err) {
    case 0: return TRunResult::Started;
    case ENOENT:
    case ENOTDIR: return TRunResult::FileNotFound;
    case EACCES:
    case EPERM: return TRunResult::AccessDenied;
    default: return TRunResult::OutOfResources;
  }
}

// Hands a document or link to the desktop's handler.
TRunResult OpenWithDesktop(const std::string& target) {
  const std::string opener = FindOnPath("xdg-open");
  if (opener.empty()) return TRunResult::NoAssociation;
  const int err = Spawn({opener, target}, "");
  return err == ENOENT ? TRunResult::NoAssociation : ResultOf(err);
}

// Runs xdg-email with the given arguments; false when it is missing or fails to start.
bool RunMailTool(const std::vector<std::string>& arguments) {
  const std::string tool = FindOnPath("xdg-email");
  if (tool.empty()) return false;
  std::vector<std::string> argv{tool, "--utf8"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return Spawn(argv, "") == 0;
}

}  // namespace

void ReapChildPrograms() {
  std::erase_if(gChildren, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

TRunResult RunProgramArgs(const std::string& file, const std::vector<std::string>& arguments,
                          const std::string& directory) {
  if (file.empty()) return TRunResult::FileNotFound;
  if (IsLink(file)) return OpenWithDesktop(file);
  std::string program;
  if (file.find('/') != std::string::npos) {
    const std::string path = Absolute(file, directory);
    if (IsExecutableFile(path))
      program = path;
    else if (Exists(path))
      return OpenWithDesktop(path);
    else
      return TRunResult::FileNotFound;
  } else {
    program = FindOnPath(file);
    if (program.empty()) {
      const std::string path = Absolute(file, directory);
      return Exists(path) ? OpenWithDesktop(path) : TRunResult::FileNotFound;
    }
  }
  if (!directory.empty() && !Exists(directory)) return TRunResult::FileNotFound;
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return ResultOf(Spawn(argv, directory));
}

TRunResult RunProgram(const std::string& file, const std::string& parameters, const std::string& directory,
                      int showState) {
  return RunProgramArgs(file, SplitArguments(parameters), directory);
}

bool SendFilesByMail(const std::vector<std::string>& paths) {
  std::vector<std::string> arguments;
  for (const std::string& path : paths) {
    if (path.empty()) continue;
    arguments.push_back("--attach");
    arguments.push_back(Absolute(path, ""));
  }
  return RunMailTool(arguments);
}

bool ComposeMail(const std::string& address, const std::string& subject, const std::string& body) {
  // "--to" has the tool encode the address, so an address that looks like a
  // mailto: link with its own fields (attachments among them) stays an address.
  std::vector<std::string> arguments;
  if (!subject.empty()) arguments.insert(arguments.end(), {"--subject", subject});
  if (!body.empty()) arguments.insert(arguments.end(), {"--body", body});
  if (!address.empty()) arguments.insert(arguments.end(), {"--to", address});
  return RunMailTool(arguments);
}

std::string HelpPageTarget(const std::string& helpLocation, const std::string& topic) {
  // The help folder: the location itself, the folder the location names a file
  // in, or a "help" folder beside that file.
  const std::string parent = helpLocation.substr(0, helpLocation.find_last_of('/') + 1);
  std::string folder;
  for (std::string candidate : {helpLocation, parent, parent + "help"}) {
    if (candidate.empty()) continue;
    if (candidate.back() != '/') candidate += '/';
    if (Exists(candidate + "contents.html")) {
      folder = candidate;
      break;
    }
  }
  if (folder.empty()) return {};
  // "::/rules.htm" and "rules.htm" name the page rules.html; only a page of the
  // help folder itself is ever opened.
  std::string page = TextBefore(topic, "#");
  page = page.substr(page.find_last_of("/\\:") == std::string::npos ? 0 : page.find_last_of("/\\:") + 1);
  if (page.size() > 4 && page.compare(page.size() - 4, 4, ".htm") == 0) page += 'l';
  if (page.empty() || page == "." || page == ".." || !Exists(folder + page)) return folder + "contents.html";
  // The section after "#" is kept, so the page opens at it; a section of other than
  // letters, digits, "-", "_" and "." is dropped rather than passed on.
  const size_t hash = topic.find('#');
  std::string section = hash == std::string::npos ? std::string() : topic.substr(hash + 1);
  for (char c : section)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') section.clear();
  if (section.empty()) return folder + page;
  // A section needs the page as a URL: the path is written with its reserved bytes escaped.
  std::string url = "file://";
  for (unsigned char c : folder + page) {
    if (std::isalnum(c) || std::string_view("/-_.~").find(static_cast<char>(c)) != std::string_view::npos) {
      url += static_cast<char>(c);
    } else {
      static const char* const kHex = "0123456789ABCDEF";
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url + "#" + section;
}

THelpResult OpenHelpPage(const std::string& helpLocation, const std::string& topic) {
  const std::string target = HelpPageTarget(helpLocation, topic);
  if (target.empty()) return THelpResult::NotInstalled;
  return OpenWithDesktop(target) == TRunResult::Started ? THelpResult::Opened : THelpResult::BrowserFailed;
}

void TrimWorkingSet() {
  // Hands freed heap pages back to the system.
  malloc_trim(0);
}
