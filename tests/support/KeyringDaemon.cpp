/*
 * Runs the private keyring as child processes. The constructor starts dbus-run-session with a bus
 * configuration that activates nothing, waits for the shell inside it to publish the bus address
 * in a file, and points this process's environment at that bus and the scratch folders. Only then
 * does StartKeyring launch gnome-keyring-daemon, because its readiness check, StopKeyring, Restart
 * and Lock all go through dbus-send on the session bus that environment names. The destructor
 * stops the daemon before the bus.
 */
#include "KeyringDaemon.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

// posix_spawn is handed the live environment, so each child sees the variables set by the
// TScopedEnv members at the moment it is spawned.
extern char** environ;

namespace testsupport {
namespace {
// Full paths are required: posix_spawn, unlike posix_spawnp, does not search PATH.
const char* const kDbusRunSession = "/usr/bin/dbus-run-session";
const char* const kKeyringDaemon = "/usr/bin/gnome-keyring-daemon";
const char* const kDbusSend = "/usr/bin/dbus-send";

// Starts argv with stdin from inputFile (or /dev/null) and output to outputFile.
pid_t SpawnWith(const std::vector<std::string>& argv, const std::string& inputFile,
                const std::string& outputFile) {
  std::vector<char*> args;
  // The strings in argv outlive the spawn, so their buffers can stand in for the char* array
  // posix_spawn expects.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inputFile.empty() ? "/dev/null" : inputFile.c_str(), O_RDONLY,
                                   0);
  // Output is appended, so a log file collects every run that shares it, and stderr is redirected
  // to the same file.
  posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // -1 when the spawn fails; callers check for it.
  return rc == 0 ? pid : -1;
}

// Asks the process to end with SIGTERM and polls every 10 ms for up to 10 s before falling back to
// SIGKILL and a blocking wait. Resetting pid to -1 makes a second call a no-op, as happens when
// the destructor runs after StopKeyring.
void StopProcess(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() >= until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid = -1;
}

int RunQuiet(const std::vector<std::string>& argv, const std::string& output) {
  const pid_t pid = SpawnWith(argv, "", output);
  if (pid < 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  // -1 when the spawn fails or the child is ended by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool NameOwned(const std::string& name, const std::string& log) {
  // dbus-send exits 0 for "name has an owner" only when the reply is true: ask for the
  // owner instead, which fails while nobody owns it.
  return RunQuiet({kDbusSend, "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                   "/org/freedesktop/DBus", "org.freedesktop.DBus.GetNameOwner", "string:" + name},
                  log) == 0;
}
}  // namespace

bool KeyringDaemon::Available() {
  return ::access(kDbusRunSession, X_OK) == 0 && ::access(kKeyringDaemon, X_OK) == 0 &&
         ::access(kDbusSend, X_OK) == 0;
}

KeyringDaemon::KeyringDaemon(bool startKeyring) {
  if (!Available())
    throw std::runtime_error("KeyringDaemon: dbus-run-session or gnome-keyring-daemon missing");
  // XDG_DATA_HOME and XDG_RUNTIME_DIR will point here. The runtime folder is made private (0700),
  // as the XDG base directory rules expect.
  std::filesystem::create_directories(FDir.File("data"));
  std::filesystem::create_directories(FDir.File("run"));
  ::chmod(FDir.File("run").c_str(), 0700);
  // A bus that activates no service: only the daemon started here serves secrets.
  WriteFile(FDir.File("bus.conf"),
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:dir=" +
                FDir.File("run") +
                "</listen><auth>EXTERNAL</auth>"
                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
  // The shell writes the bus address to bus.tmp and renames it to bus, so the file appears only
  // once it is complete. sleep then keeps the session, and with it the bus, alive for ten minutes.
  FBusPid =
      SpawnWith({kDbusRunSession, "--config-file=" + FDir.File("bus.conf"), "--", "/bin/sh", "-c",
                 "printf '%s\\n' \"$DBUS_SESSION_BUS_ADDRESS\" > '" + FDir.File("bus.tmp") + "' && mv '" +
                     FDir.File("bus.tmp") + "' '" + FDir.File("bus") + "' && exec sleep 600"},
                "", FDir.File("bus.log"));
  if (FBusPid < 0) throw std::runtime_error("KeyringDaemon: dbus-run-session did not start");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Polls for up to 20 s; on timeout the bus is stopped and its log is quoted in the exception.
  while (!std::filesystem::exists(FDir.File("bus"))) {
    if (std::chrono::steady_clock::now() >= until) {
      StopProcess(FBusPid);
      throw std::runtime_error("KeyringDaemon: no bus address:\n" + ReadFile(FDir.File("bus.log")));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  FAddress = ReadFile(FDir.File("bus"));
  while (!FAddress.empty() && (FAddress.back() == '\n' || FAddress.back() == '\r')) FAddress.pop_back();
  FBusEnv = std::make_unique<TScopedEnv>("DBUS_SESSION_BUS_ADDRESS", FAddress);
  FDataEnv = std::make_unique<TScopedEnv>("XDG_DATA_HOME", FDir.File("data"));
  FRuntimeEnv = std::make_unique<TScopedEnv>("XDG_RUNTIME_DIR", FDir.File("run"));
  // StartKeyring must come after the environment is set, because its dbus-send check uses
  // --session.
  if (startKeyring) StartKeyring();
}

KeyringDaemon::~KeyringDaemon() {
  StopProcess(FKeyringPid);
  StopProcess(FBusPid);
}

void KeyringDaemon::StartKeyring() {
  WriteFile(FDir.File("password"), FPassword);
  FKeyringPid = SpawnWith({kKeyringDaemon, "--foreground", "--unlock", "--components=secrets"},
                          FDir.File("password"), FDir.File("keyring.log"));
  if (FKeyringPid < 0) throw std::runtime_error("KeyringDaemon: gnome-keyring-daemon did not start");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The daemon reads the unlock password from standard input (the password file). It counts as
  // ready once org.freedesktop.secrets has an owner. The wait gives up early if the daemon has
  // already exited.
  while (!NameOwned("org.freedesktop.secrets", FDir.File("dbus-send.log"))) {
    int status = 0;
    if (::waitpid(FKeyringPid, &status, WNOHANG) == FKeyringPid ||
        std::chrono::steady_clock::now() >= until) {
      FKeyringPid = -1;
      throw std::runtime_error("KeyringDaemon: the keyring did not come up:\n" +
                               ReadFile(FDir.File("keyring.log")));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void KeyringDaemon::StopKeyring() {
  StopProcess(FKeyringPid);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits up to 10 s for the name to lose its owner, so that a StartKeyring right after this does
  // not mistake the old daemon for the new one.
  while (NameOwned("org.freedesktop.secrets", FDir.File("dbus-send.log")) &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void KeyringDaemon::Restart() {
  // FDir is untouched, so the restarted daemon finds the same keyring files.
  StopKeyring();
  StartKeyring();
}

void KeyringDaemon::Lock() {
  // The login collection is locked through the Secret Service. The log quoted on failure is
  // appended, so it may also hold output from earlier dbus-send runs.
  if (RunQuiet({kDbusSend, "--session", "--print-reply", "--dest=org.freedesktop.secrets",
                "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
                "array:objpath:/org/freedesktop/secrets/collection/login"},
               FDir.File("dbus-send.log")) != 0)
    throw std::runtime_error("KeyringDaemon: locking failed:\n" + ReadFile(FDir.File("dbus-send.log")));
}

}  // namespace testsupport
