/*
 * Runs small Python fixture scripts as child processes that talk to the test through two pipes.
 * The script's first stdout line is its port, and closing its stdin tells it to stop. SmtpSink
 * starts smtp_sink.py with a fresh scratch folder and flags built from SmtpSinkOptions. The script
 * leaves a pair of files per message (<name>.eml and <name>.env) plus a sessions file there, and
 * Messages and Sessions read them back.
 */
#include "SmtpSink.h"

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "TestPaths.h"

// Passed to posix_spawnp so the script inherits the test's current environment, including
// variables set with setenv.
extern char** environ;

namespace testsupport {
namespace {
// The system Python, which has the Debian packages (aiosmtpd) the fixtures need.
std::string Python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

// The lambda takes unsigned char so that bytes above 127 never reach tolower as negative values.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}
}  // namespace

// The in pipe becomes the script's stdin and out its stdout; only the parent's ends survive past
// the constructor.
PythonService::PythonService(const std::string& script, const std::vector<std::string>& args) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  // The child must not hold the write end of its own stdin, or it would never see end of file when
  // the destructor closes FStdin.
  posix_spawn_file_actions_addclose(&fa, in[1]);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  const std::string python = Python();
  const std::string path = SourceDir() + "/tests/fixtures/" + script;
  std::vector<std::string> all{python, path};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int rc = posix_spawnp(&FPid, python.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // With out[1] closed here, the read loop gets end of file if the script dies before printing,
  // instead of blocking.
  close(in[0]);
  close(out[1]);
  FStdin = in[1];
  if (rc != 0) {
    close(out[0]);
    throw std::runtime_error("cannot start " + script);
  }
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  // atoi turns a line such as "8025" into 8025; an empty or non-numeric line gives 0 and the
  // constructor throws.
  FPort = std::atoi(line.c_str());
  if (FPort <= 0) throw std::runtime_error(script + " did not report a port");
}

// Closing stdin asks the script to stop; it gets 100 polls of 20 ms (about 2 seconds) to exit
// before SIGKILL, and is always reaped.
PythonService::~PythonService() {
  if (FStdin >= 0) close(FStdin);
  if (FPid <= 0) return;
  for (int i = 0; i < 100; ++i) {
    if (waitpid(FPid, nullptr, WNOHANG) == FPid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(FPid, SIGKILL);
  waitpid(FPid, nullptr, 0);
}

// Scans CRLF-separated lines only up to the first empty one. For "Subject:  hi\r\n\tthere" the
// continuation is appended without its CRLF, giving "  hi\tthere", and the leading blanks are
// trimmed to "hi\tthere".
std::string SinkMessage::Header(const std::string& name) const {
  const std::string want = Lower(name) + ":";
  size_t pos = 0;
  while (pos < Data.size()) {
    size_t end = Data.find("\r\n", pos);
    if (end == std::string::npos) end = Data.size();
    const std::string line = Data.substr(pos, end - pos);
    if (line.empty()) break;
    if (Lower(line.substr(0, want.size())) == want) {
      std::string value = line.substr(want.size());
      // Unfold continuation lines.
      size_t next = end + 2;
      while (next < Data.size() && (Data[next] == ' ' || Data[next] == '\t')) {
        size_t e = Data.find("\r\n", next);
        if (e == std::string::npos) e = Data.size();
        value += Data.substr(next, e - next);
        next = e + 2;
      }
      const size_t b = value.find_first_not_of(" \t");
      return b == std::string::npos ? "" : value.substr(b);
    }
    pos = end + 2;
  }
  return "";
}

// Without a blank line the message counts as having no body.
std::string SinkMessage::Body() const {
  const size_t p = Data.find("\r\n\r\n");
  return p == std::string::npos ? "" : Data.substr(p + 4);
}

namespace {
// The folder is the first argument, and flags are added only for non-default options, so default
// options give just {folder}.
std::vector<std::string> SinkArguments(const std::string& folder, const SmtpSinkOptions& options) {
  std::vector<std::string> args{folder};
  if (!options.AuthUserPass.empty()) args.insert(args.end(), {"--auth", options.AuthUserPass});
  if (!options.EightBitMime) args.push_back("--7bit");
  if (!options.RefuseData.empty()) args.insert(args.end(), {"--refuse-data", options.RefuseData});
  if (options.Pipelining) args.push_back("--pipelining");
  for (const std::string& address : options.RefuseRcpt) args.insert(args.end(), {"--refuse-rcpt", address});
  if (options.DropAfter > 0) args.insert(args.end(), {"--drop-after", std::to_string(options.DropAfter)});
  if (!options.OAuthUserToken.empty()) args.insert(args.end(), {"--oauth", options.OAuthUserToken});
  return args;
}
}  // namespace

SmtpSink::SmtpSink(const std::string& authUserPass)
    : SmtpSink([&] {
        SmtpSinkOptions options;
        options.AuthUserPass = authUserPass;
        return options;
      }()) {}

// FDir.Path() can be used here because FDir is declared before FService and so is constructed
// first.
SmtpSink::SmtpSink(const SmtpSinkOptions& options)
    : FService("smtp_sink.py", SinkArguments(FDir.Path(), options)) {}

// Messages come back in the order of their file names compared as strings; Path() ends in '/', so
// names append directly.
std::vector<SinkMessage> SmtpSink::Messages() const {
  std::vector<std::string> names;
  if (DIR* d = opendir(FDir.Path().c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > 4 && n.substr(n.size() - 4) == ".eml") names.push_back(n.substr(0, n.size() - 4));
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::vector<SinkMessage> out;
  for (const auto& n : names) {
    SinkMessage m;
    m.Data = ReadFile(FDir.Path() + n + ".eml");
    const std::string env = ReadFile(FDir.Path() + n + ".env");
    size_t pos = 0;
    while (pos < env.size()) {
      size_t end = env.find('\n', pos);
      if (end == std::string::npos) end = env.size();
      const std::string line = env.substr(pos, end - pos);
      // rfind(prefix, 0) == 0 tests "starts with"; the text after the colon is kept untrimmed.
      if (line.rfind("MAIL FROM:", 0) == 0) m.MailFrom = line.substr(10);
      if (line.rfind("MAIL PARAMETERS:", 0) == 0) {
        std::istringstream words(line.substr(16));
        for (std::string w; words >> w;) m.MailParameters.push_back(w);
      }
      if (line.rfind("RCPT TO:", 0) == 0) m.RcptTo.push_back(line.substr(8));
      if (line.rfind("AUTH:", 0) == 0) m.AuthLogin = line.substr(5);
      if (line.rfind("SESSION:", 0) == 0) m.Session = std::atoi(line.c_str() + 8);
      pos = end + 1;
    }
    out.push_back(std::move(m));
  }
  return out;
}

// Messages is read at least once even with a zero timeout; on timeout fewer than count messages
// may be returned.
std::vector<SinkMessage> SmtpSink::WaitForMessages(size_t count, int timeoutMs) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  auto msgs = Messages();
  while (msgs.size() < count && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    msgs = Messages();
  }
  return msgs;
}

// Empty content reads as 0 sessions.
int SmtpSink::Sessions() const { return std::atoi(ReadFile(FDir.Path() + "sessions").c_str()); }

}  // namespace testsupport
