#pragma once
// A private GNOME Keyring for tests: a session bus of its own (dbus-run-session with a
// configuration that activates nothing, so no other keyring can answer) and a
// gnome-keyring-daemon on it serving the Secret Service, its keyrings in a scratch
// folder, the login keyring unlocked with a test password given on standard input.
// While the object lives, DBUS_SESSION_BUS_ADDRESS (and the XDG folders the daemon
// uses) point at it, in this process and the programs it starts. The bus stops itself
// after ten minutes should the test die without its destructor.
//
//   testsupport::KeyringDaemon keyring;           // throws if it cannot start
//   keyring.Lock();                                // the login keyring locked
//   keyring.Restart();                             // the daemon again, its files kept
//   testsupport::KeyringDaemon busOnly(false);     // the bus without any keyring
#include <sys/types.h>

#include <memory>
#include <string>

#include "TestPaths.h"

namespace testsupport {

class KeyringDaemon {
 public:
  explicit KeyringDaemon(bool startKeyring = true);
  ~KeyringDaemon();
  KeyringDaemon(const KeyringDaemon&) = delete;
  KeyringDaemon& operator=(const KeyringDaemon&) = delete;

  // True when dbus-run-session and gnome-keyring-daemon are installed.
  static bool Available();

  const std::string& BusAddress() const { return FAddress; }
  // Stops the keyring daemon and starts it again on the same bus and files.
  void Restart();
  // Stops the keyring daemon; the bus stays (a desktop whose keyring went away).
  void StopKeyring();
  // Locks the login keyring through the service (as the desktop's "lock" does).
  void Lock();

 private:
  void StartKeyring();
  std::string FPassword = "tarnwell-test-keyring";
  TempDir FDir;
  std::string FAddress;
  pid_t FBusPid = -1;
  pid_t FKeyringPid = -1;
  std::unique_ptr<TScopedEnv> FBusEnv, FDataEnv, FRuntimeEnv;
};

}  // namespace testsupport
