#include "mail/ImapPush.h"

#include <algorithm>
#include <chrono>

#include "base/IdleHook.h"
#include "mail/ConnectionError.h"
#include "mail/ImapPlugin.h"
#include "mail/Sasl.h"
#include "mail/SocketStream.h"

namespace {
using TPushClock = std::chrono::steady_clock;

// Thrown by the idle hook out of a read while idling: the wait ends with the
// connection intact, so DONE can still go out on it.
struct TPushWake {};

// The time-out of the stream while idling: longer than any renewal, so only the hook
// decides when the wait ends.
constexpr int32_t kPushStreamTimeoutMs = 40 * 60 * 1000;
}  // namespace

// Runs every few tens of milliseconds while the connection waits. While idling, a stop,
// a reconnect or the renewal ends the wait; in the other phases the phase's time-out or
// a stop closes the connection, and a reconnect waits for the step to end.
class TImapPush::THook : public TIdleHook {
 public:
  explicit THook(TImapPush& owner) : FOwner(owner) {}
  TPluginIMAP* Imap = nullptr;
  void ProcessMessages() override {
    const bool leave = FOwner.FStop.load() || FOwner.FReconnect.load();
    const auto now = TPushClock::now();
    if (FOwner.FPhase == TPhase::Idle) {
      if (leave || now >= FOwner.FRenewAt) throw TPushWake{};
      return;
    }
    if (FOwner.FPhase == TPhase::Bounded && now >= FOwner.FPhaseEnd) FOwner.FTimedOut = true;
    // A reconnect waits for the step under way (DONE's answer, the login) to end.
    if ((FOwner.FStop.load() || FOwner.FTimedOut) && Imap) Imap->Disconnect();  // busy: drops it
  }

 private:
  TImapPush& FOwner;
};

TImapPush::TImapPush(TImapPushSettings Settings) : FSettings(std::move(Settings)) {}

TImapPush::~TImapPush() { Stop(); }

void TImapPush::Start() {
  if (FThread.joinable()) return;
  FStop = false;
  FThread = std::thread([this] { Run(); });
}

void TImapPush::Stop() {
  {
    // Under the lock: a thread about to wait sees the flag or gets the wake-up.
    std::lock_guard<std::mutex> lock(FLock);
    FStop = true;
  }
  FWake.notify_all();
  if (FThread.joinable()) FThread.join();
  FState = TImapPushState::Stopped;
}

bool TImapPush::WantsSecret(bool& Refresh) const {
  std::lock_guard<std::mutex> lock(FLock);
  Refresh = FSecretRefresh;
  return FSecretWanted && !FSecretAnswered;
}

void TImapPush::GiveSecret(const std::string& Secret) {
  std::lock_guard<std::mutex> lock(FLock);
  FSecret = Secret;
  FSecretRefused = false;
  FSecretAnswered = true;
  FWake.notify_all();
}

void TImapPush::RefuseSecret(const std::string& Why) {
  std::lock_guard<std::mutex> lock(FLock);
  FSecret.clear();
  FError = Why;
  FSecretRefused = true;
  FSecretAnswered = true;
  FWake.notify_all();
}

bool TImapPush::TakeChange() {
  std::lock_guard<std::mutex> lock(FLock);
  const bool changed = FChanged;
  FChanged = false;
  return changed;
}

void TImapPush::Resume() {
  std::lock_guard<std::mutex> lock(FLock);
  FResumed = true;
  FWake.notify_all();
}

void TImapPush::Reconnect() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FReconnect = true;
  }
  FWake.notify_all();
}

std::string TImapPush::LastError() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FError;
}

void TImapPush::SetError(const std::string& text) {
  std::lock_guard<std::mutex> lock(FLock);
  FError = text;
}

bool TImapPush::AskSecret(bool refresh, std::string& secret) {
  std::unique_lock<std::mutex> lock(FLock);
  FSecretWanted = true;
  FSecretRefresh = refresh;
  FSecretAnswered = false;
  FWake.wait(lock, [this] { return FSecretAnswered || FStop.load(); });
  FSecretWanted = false;
  FSecretRefresh = false;
  if (FStop || FSecretRefused) return false;
  secret = std::move(FSecret);
  FSecret.clear();
  return true;
}

bool TImapPush::Pause(int64_t ms) {
  std::unique_lock<std::mutex> lock(FLock);
  FWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return FStop.load() || FReconnect.load(); });
  return !FStop;
}

void TImapPush::Run() {
  int64_t backoff = 0;
  bool first = true;
  while (!FStop) {
    if (backoff > 0) {
      FState = TImapPushState::Waiting;
      if (!Pause(backoff)) break;
    }
    if (FReconnect.exchange(false)) backoff = 0;
    FState = TImapPushState::Connecting;
    try {
      Session(first);
      if (FState == TImapPushState::NoIdle) return;
      backoff = 0;  // left on purpose (a reconnect asked for): again at once
    } catch (const EConnectionError& e) {
      if (FStop) break;
      SetError(e.what());
      if (FReconnect.exchange(false))
        backoff = 0;
      else
        backoff = backoff == 0 ? FirstBackoffMs : std::min(backoff * 2, MaxBackoffMs);
      if (backoff == 0) backoff = 1;  // the waiting state shows, however briefly
    }
  }
  FState = TImapPushState::Stopped;
}

// One connection: login, then IDLE until it drops, a reconnect is asked for or the
// thread stops. Raises what ends it by failure.
void TImapPush::Session(bool& first) {
  THook hook(*this);
  TPluginIMAP imap(&hook);
  hook.Imap = &imap;
  imap.Security = FSettings.Security;
  imap.TlsSeenBefore = FSettings.TlsSeenBefore;
  imap.Folder = FSettings.Folder.empty() ? std::string("INBOX") : FSettings.Folder;
  imap.ListOnConnect = false;
  imap.OAuth2 = FSettings.OAuth2;
  imap.OnTranscript = OnTranscript;
  if (StreamFactory) {
    imap.StreamFactory = StreamFactory;
  } else {
    imap.StreamFactory = [trusted = FSettings.TrustedFingerprint] {
      auto stream = std::make_unique<TSocketStream>();
      stream->TrustedFingerprint = trusted;
      return stream;
    };
  }
  const int32_t timeout = FSettings.TimeoutMs > 0 ? FSettings.TimeoutMs : TMailStream::DefaultTimeoutMs;
  auto bounded = [this, timeout] {
    FPhase = TPhase::Bounded;
    FTimedOut = false;
    FPhaseEnd = TPushClock::now() + std::chrono::milliseconds(timeout);
  };
  auto failed = [this](const EConnectionError& e) {
    if (FTimedOut) throw EConnectionError("The server did not answer in time.", TConnectionErrorKind::TimedOut);
    throw e;
  };

  std::string secret;
  if (!AskSecret(false, secret)) {
    if (FStop) return;
    throw EConnectionError(LastError(), TConnectionErrorKind::ServerError);
  }
  bounded();
  try {
    try {
      imap.Connect(FSettings.Server, FSettings.Port, "IMAP", FSettings.Login, secret, kPushStreamTimeoutMs);
    } catch (const EOAuthRefused&) {
      if (!FSettings.OAuth2) throw;
      FPhase = TPhase::Quiet;
      if (!AskSecret(true, secret)) {
        if (FStop) return;
        throw EConnectionError(LastError(), TConnectionErrorKind::ServerError);
      }
      bounded();
      imap.Connect(FSettings.Server, FSettings.Port, "IMAP", FSettings.Login, secret, kPushStreamTimeoutMs);
    }
  } catch (const EConnectionError& e) {
    failed(e);
  }
  secret.assign(secret.size(), '\0');
  if (!imap.Capabilities().count("IDLE")) {
    FPhase = TPhase::Quiet;
    SetError("The server does not offer IDLE: the account is checked by its interval.");
    imap.Disconnect();
    FState = TImapPushState::NoIdle;
    return;
  }
  ++FConnections;
  SetError(std::string());
  // Mail that came while the connection was away is looked for at once.
  bool changed = !first;
  first = false;
  try {
    for (;;) {
      if (!changed) {
        bounded();
        changed = imap.StartIdle();
        FState = TImapPushState::Idling;
        FRenewAt = TPushClock::now() + std::chrono::milliseconds(RenewMs);
        FPhase = TPhase::Idle;
        try {
          while (!changed) changed = imap.WaitIdle();
        } catch (const TPushWake&) {
        }
        bounded();
        changed = imap.EndIdle() || changed;
      }
      if (FStop || FReconnect) {
        FPhase = TPhase::Quiet;
        imap.Disconnect();
        return;
      }
      if (!changed) continue;  // renewed: idle again
      FPhase = TPhase::Quiet;
      {
        std::unique_lock<std::mutex> lock(FLock);
        FResumed = false;
        FChanged = true;
        FState = TImapPushState::Changed;
        FWake.wait(lock, [this] { return FResumed || FStop.load() || FReconnect.load(); });
      }
      changed = false;
      if (FStop || FReconnect) {
        imap.Disconnect();
        return;
      }
    }
  } catch (const EConnectionError& e) {
    FPhase = TPhase::Quiet;
    failed(e);
  }
}
