#include "check/AccountPush.h"

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>

#include "base/TextUtils.h"
#include "check/CheckScheduler.h"
#include "check/ConnectAccount.h"
#include "mail/ConnectionError.h"
#include "mail/ImapPlugin.h"
#include "mail/ImapPush.h"
#include "model/Settings.h"
#include "platform/Desktop.h"
#include "state/PopMain.h"
#include "store/OAuthTokens.h"

namespace {

struct TPushEntry {
  std::unique_ptr<TImapPush> Push;
  bool CheckQueued = false;  // its change queued a check that has not run yet
};

struct TPushSet {
  std::map<int, TPushEntry> ByAccount;  // by account id
  int64_t SleepGapMs = -1;              // time asleep since boot, as last seen
  bool WasOnline = true;
  int TicksToOnlineTest = 0;
  bool InTick = false;
};

// The push connections of each program state (one in the program; tests make several).
std::map<const TPopMain*, std::unique_ptr<TPushSet>>& PushSets() {
  static std::map<const TPopMain*, std::unique_ptr<TPushSet>> sets;
  return sets;
}

TPushSet* FindPushSet(const TPopMain& main) {
  auto it = PushSets().find(&main);
  return it == PushSets().end() ? nullptr : it->second.get();
}

bool AccountPushes(const TAccountItem& a) {
  return a.Enabled && a.Push && dynamic_cast<const TPluginIMAP*>(a.ProtocolObj) != nullptr &&
         !TrimBlanks(a.Server, kWhiteSpace).empty();
}

TImapPushSettings PushSettingsOf(const TPopMain& main, const TAccountItem& a) {
  TPluginIMAP configured;
  ConfigureImap(configured, a);
  TImapPushSettings s;
  s.Server = a.Server;
  s.Port = a.Port;
  s.Login = a.Login;
  s.Folder = configured.Folder;
  s.Security = configured.Security;
  s.TlsSeenBefore = configured.TlsSeenBefore;
  s.TrustedFingerprint = a.TrustedCertificate;
  s.OAuth2 = IsOAuthAccount(a);
  const int32_t seconds = main.Settings.TimeOut > 0 ? main.Settings.TimeOut : TSettings{}.TimeOut;
  s.TimeoutMs = static_cast<int32_t>(std::clamp<int64_t>(int64_t{seconds} * 1000, 1, INT32_MAX));
  return s;
}

// The time the computer spent asleep since it started, in milliseconds: the boot clock
// runs on during a suspend, the monotonic clock does not.
int64_t SleptMs() {
  timespec boot{}, mono{};
  if (clock_gettime(CLOCK_BOOTTIME, &boot) != 0 || clock_gettime(CLOCK_MONOTONIC, &mono) != 0) return 0;
  return (int64_t{boot.tv_sec} - mono.tv_sec) * 1000 + (int64_t{boot.tv_nsec} - mono.tv_nsec) / 1000000;
}

// Connections made again after the computer woke up or the network came back: the old
// ones are most likely dead without either side knowing yet.
void WatchWakeAndNetwork(TPopMain& main, TPushSet& set) {
  bool reconnect = false;
  const int64_t slept = SleptMs();
  if (set.SleepGapMs >= 0 && slept - set.SleepGapMs > 2000) reconnect = true;
  set.SleepGapMs = slept;
  if (--set.TicksToOnlineTest <= 0) {
    set.TicksToOnlineTest = 2000 / kPushTickMs;
    const bool online = IsOnline();
    if (online && !set.WasOnline) reconnect = true;
    set.WasOnline = online;
  }
  if (reconnect) ReconnectPush(main);
}

// The password or token of the next login of the connection.
void SupplySecret(TPopMain& main, TAccountItem& a, TImapPush& push, bool refresh) {
  try {
    if (IsOAuthAccount(a))
      push.GiveSecret(AccessTokenFor(main, a, refresh, nullptr));
    else if (a.Password.empty() && !a.SecretError.empty())
      push.RefuseSecret(a.SecretError);
    else  // the stored password, or the one GNOME Online Accounts gives
      push.GiveSecret(LoginPasswordFor(a));
  } catch (const std::exception& e) {
    push.RefuseSecret(e.what());
  }
}

}  // namespace

void UpdatePush(TPopMain& main) {
  bool any = false;
  for (int n = 1; n <= main.Accounts.Count(); ++n) any = any || AccountPushes(main.Account(n));
  TPushSet* set = FindPushSet(main);
  if (set) {
    // A connection whose account is gone, no longer pushes or changed how it connects
    // ends; the next tick makes the new one.
    for (auto it = set->ByAccount.begin(); it != set->ByAccount.end();) {
      const int n = main.Accounts.NumberOf(it->first);
      const bool keep = n >= 1 && AccountPushes(main.Account(n)) && it->second.Push &&
                        it->second.Push->Settings() == PushSettingsOf(main, main.Account(n));
      it = keep ? std::next(it) : set->ByAccount.erase(it);
    }
  }
  if (!any) {
    if (set) {  // the push timer runs only while there is a set
      main.UI.StopTimer(kPushTimerId);
      if (!set->InTick) PushSets().erase(&main);
    }
    return;
  }
  if (!set) PushSets()[&main] = std::make_unique<TPushSet>();
  main.UI.StartTimer(kPushTimerId, kPushTickMs, false);
}

void PushTick(TPopMain& main) {
  TPushSet* set = FindPushSet(main);
  if (!set || set->InTick) return;
  set->InTick = true;
  struct TLeave {
    TPushSet& Set;
    ~TLeave() { Set.InTick = false; }
  } leave{*set};
  WatchWakeAndNetwork(main, *set);
  for (int n = 1; n <= main.Accounts.Count(); ++n) {
    TAccountItem& a = main.Account(n);
    if (!AccountPushes(a)) continue;
    TPushEntry& entry = set->ByAccount[a.Id];
    if (!entry.Push) {
      entry.Push = std::make_unique<TImapPush>(PushSettingsOf(main, a));
      entry.Push->Start();
    }
    TImapPush& push = *entry.Push;
    bool refresh = false;
    if (push.WantsSecret(refresh)) SupplySecret(main, a, push, refresh);
    if (push.TakeChange()) {
      if (AutoCheckAllowed(main)) {
        // Through the queue of the account timers: it waits for a check, a deletion or
        // a preview download under way, and runs from the event loop.
        main.Run.CheckQueue.Push(a.Id);
        entry.CheckQueued = true;
        ResumeQueuedChecks(main);
      } else {
        push.Resume();  // no automatic checks now: the next check sees the change
      }
    } else if (entry.CheckQueued && main.Run.CheckQueue.Empty() && !main.Run.Busy.Any()) {
      entry.CheckQueued = false;
      push.Resume();
    }
  }
}

void StopPush(TPopMain& main) {
  if (!FindPushSet(main)) return;
  main.UI.StopTimer(kPushTimerId);
  PushSets().erase(&main);
}

TImapPush* AccountPush(TPopMain& main, int accountId) {
  TPushSet* set = FindPushSet(main);
  if (!set) return nullptr;
  auto it = set->ByAccount.find(accountId);
  return it == set->ByAccount.end() ? nullptr : it->second.Push.get();
}

void ReconnectPush(TPopMain& main) {
  if (TPushSet* set = FindPushSet(main))
    for (auto& entry : set->ByAccount)
      if (entry.second.Push) entry.second.Push->Reconnect();
}
