#pragma once
// Runs one of the built programs as a separate process (no shell), with HOME and
// the XDG folders pointed at a scratch folder, and collects its exit code and output.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "TestPaths.h"

namespace testsupport {

struct TRun {
  int Code = -1;
  std::string Out;
  std::string Err;
};

using TEnv = std::vector<std::pair<std::string, std::string>>;

// program: a path, or a name in the build's bin/; home: the HOME (and XDG base) to use;
// input: standard input; env: further variables.
inline TRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                       const std::string& home, const std::string& input = "", const TEnv& env = {}) {
  TempDir dir;
  const std::string outFile = dir.File("out"), errFile = dir.File("err"), inFile = dir.File("in");
  WriteFile(inFile, input);
  std::vector<std::string> argv = {program.find('/') == std::string::npos ? BinaryDir() + "/bin/" + program
                                                                          : program};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = ::open(inFile.c_str(), O_RDONLY);
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + ".local/share").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home + "run").c_str(), 1);
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> c;
    for (std::string& a : argv) c.push_back(a.data());
    c.push_back(nullptr);
    ::execv(c[0], c.data());
    _exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  TRun r;
  r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.Out = ReadFile(outFile);
  r.Err = ReadFile(errFile);
  return r;
}

}  // namespace testsupport
