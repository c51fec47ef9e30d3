#pragma once
// TImapPush: the one connection of an IMAP account that idles on its folder (IDLE,
// RFC 2177) so a change is known the moment the server sees it. It runs on a thread
// of its own, with an IMAP object of its own: the account's check and the preview keep
// their own connection, and a slow or silent server never holds the window.
//
// The owner (the check scheduler, on the program's main thread) polls it:
// - WantsSecret/GiveSecret/RefuseSecret: before each login the thread asks for the
//   password (or the OAuth2 access token; Refresh when the server refused the last one)
//   and waits, as only the main thread may reach the keyring and the token store;
// - TakeChange: the folder changed (EXISTS or EXPUNGE, or the connection came back
//   after a drop, when mail may have come meanwhile). The thread has left IDLE with DONE
//   and waits for Resume, given once the account's check is done, to idle again;
// - Reconnect: the network came back or the computer woke up: a new connection at once.
//
// IDLE is renewed (DONE and IDLE again) every RenewMs, before the 30 minutes after
// which a server may end an idle client. A failed or dropped connection is tried again
// after a wait that doubles from FirstBackoffMs up to MaxBackoffMs. A server without
// IDLE ends the thread in state NoIdle: the account is then only polled.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "mail/MailStream.h"
#include "mail/PluginPOP3.h"

struct TImapPushSettings {
  std::string Server;
  int32_t Port = 143;
  std::string Login;
  std::string Folder = "INBOX";
  TPop3Security Security = TPop3Security::Auto;
  bool TlsSeenBefore = false;
  std::string TrustedFingerprint;  // the one certificate the account trusts, as its check does
  bool OAuth2 = false;             // the secret is an access token
  int32_t TimeoutMs = 60000;       // for the connection, the login and DONE; not for idling

  bool operator==(const TImapPushSettings& o) const {
    return Server == o.Server && Port == o.Port && Login == o.Login && Folder == o.Folder &&
           Security == o.Security && TlsSeenBefore == o.TlsSeenBefore &&
           TrustedFingerprint == o.TrustedFingerprint && OAuth2 == o.OAuth2 && TimeoutMs == o.TimeoutMs;
  }
  bool operator!=(const TImapPushSettings& o) const { return !(*this == o); }
};

enum class TImapPushState {
  Connecting,  // connecting and logging in (or waiting for the secret)
  Idling,      // IDLE is under way
  Changed,     // the folder changed; waits for Resume
  Waiting,     // the last attempt failed; the next one comes after the back-off
  NoIdle,      // the server does not offer IDLE: the thread has ended
  Stopped
};

class TImapPush {
 public:
  explicit TImapPush(TImapPushSettings Settings);
  ~TImapPush();  // Stop
  TImapPush(const TImapPush&) = delete;
  TImapPush& operator=(const TImapPush&) = delete;

  const TImapPushSettings& Settings() const { return FSettings; }

  // Set before Start.
  std::function<std::unique_ptr<TMailStream>()> StreamFactory;  // tests; default: a TSocketStream
  int64_t RenewMs = int64_t{28} * 60 * 1000;
  int64_t FirstBackoffMs = 1000;
  int64_t MaxBackoffMs = int64_t{5} * 60 * 1000;
  // Gets the connection's transcript (as the IMAP object's, secrets masked), on the
  // push thread.
  std::function<void(const std::string&)> OnTranscript;

  void Start();
  // Ends the thread (a connection under way is closed) and waits for it.
  void Stop();

  // The thread waits for the secret of the next login; Refresh: the server refused the
  // last token, so a refreshed one is wanted.
  bool WantsSecret(bool& Refresh) const;
  void GiveSecret(const std::string& Secret);
  // No secret can be had (a locked keyring, no sign-in): the attempt fails with Why.
  void RefuseSecret(const std::string& Why);

  // True once for each change reported; the thread then waits for Resume.
  bool TakeChange();
  void Resume();
  // A new connection at once, the back-off forgotten.
  void Reconnect();

  TImapPushState State() const { return FState.load(); }
  std::string LastError() const;
  // Logins that reached IDLE so far.
  int Connections() const { return FConnections.load(); }

 private:
  class THook;
  friend class THook;
  enum class TPhase { Quiet, Bounded, Idle };

  void Run();
  void Session(bool& first);
  bool AskSecret(bool refresh, std::string& secret);
  bool Pause(int64_t ms);  // false when stopped
  void SetError(const std::string& text);

  const TImapPushSettings FSettings;
  std::thread FThread;
  mutable std::mutex FLock;
  std::condition_variable FWake;
  std::atomic<bool> FStop{false};
  std::atomic<bool> FReconnect{false};
  std::atomic<TImapPushState> FState{TImapPushState::Connecting};
  std::atomic<int> FConnections{0};
  // Under FLock:
  bool FSecretWanted = false, FSecretRefresh = false, FSecretAnswered = false, FSecretRefused = false;
  std::string FSecret, FError;
  bool FChanged = false, FResumed = false;
  // The idle hook's view of the thread's phase (thread only).
  TPhase FPhase = TPhase::Quiet;
  std::chrono::steady_clock::time_point FPhaseEnd, FRenewAt;
  bool FTimedOut = false;
};
