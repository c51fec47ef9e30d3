#include "check/CheckScheduler.h"

#include "base/CheckClock.h"
#include "base/Product.h"
#include "base/TextUtils.h"
#include "check/AccountCheck.h"
#include "check/AccountPush.h"
#include "check/AccountStatus.h"
#include "mail/PluginPOP3.h"
#include "model/Language.h"
#include "model/MailCounts.h"
#include "platform/Desktop.h"
#include "state/CheckRun.h"
#include "state/PopMain.h"
#include "store/SharedBlockList.h"

bool InQuietPeriod(int timeOfDay, int start, int end) {
  if (end >= start) return timeOfDay >= start && timeOfDay <= end;
  return timeOfDay >= start || timeOfDay <= end;
}

bool CanAutoCheck(TPopMain& main) {
  if (main.Run.Busy.Is(TBusyKind::Preview)) return false;  // a preview download holds the connection
  return AutoCheckAllowed(main);
}

bool AutoCheckAllowed(TPopMain& main) {
  if (!main.Run.AutoCheckEnabled) return false;
  const TSettings& s = main.Settings;
  if (s.CheckWhileMinimized && !main.Run.InTray) return false;
  if (s.DontCheckTimes && InQuietPeriod(TimeOfDay(main.Now()), s.DontCheckStart, s.DontCheckEnd))
    return false;
  return true;
}

namespace {

// Whether a pass checks account n: enabled, and with a server to ask. A POP3 account
// whose server is still empty (the one the account wizard is filling in, or one saved
// half done) has nothing to connect to, and an error about it only gets in the way; a
// plug-in's protocol decides itself what it needs.
bool CheckedInPass(const TAccountItem& a) {
  if (!a.Enabled) return false;
  const bool builtIn = !a.ProtocolObj || dynamic_cast<const TPluginPOP3*>(a.ProtocolObj) != nullptr;
  return !(builtIn && TrimBlanks(a.Server, kWhiteSpace).empty());
}

// One account of a pass: shown as checking, checked, shown again (under its number
// after the check, which ran events). Once an account of the pass has chosen or played
// the new-mail sound (soundChosen), the accounts after it are checked without announcing.
void CheckInPass(TPopMain& main, int n, bool& soundChosen) {
  const int id = main.Account(n).Id;
  main.UI.UpdateAccountTab(n, true);
  TCheckRun run(!soundChosen);
  CheckAccount(main, run, n, !soundChosen);
  soundChosen = run.RuleSoundChosen;
  if ((n = main.Accounts.NumberOf(id)) != 0) main.UI.UpdateAccountTab(n, false);
}

void AfterPass(TPopMain& main) {
  if (main.Settings.Balloon && CountAllNew(main.Accounts) > 0) main.UI.ShowMailInfo(true);
}

}  // namespace

void CheckAllAccounts(TPopMain& main) {
  if (main.Run.Busy.Checking()) {
    if (!main.Settings.NoError)
      main.UI.ShowBalloon(ProductTitle, Translate("Error:") + " " + Translate("Still Busy Checking"),
                          TBalloonKind::Error, 15);
    return;
  }
  if (main.Settings.CheckOnline && !IsOnline()) return;
  bool soundChosen = false;
  for (int n = 1; n <= main.Accounts.Count(); ++n) {
    if (!CheckedInPass(main.Account(n))) continue;
    CheckInPass(main, n, soundChosen);
    if (n == ShownAccount(main)) main.UI.ShowAccountMessages(n);
  }
  AfterPass(main);
  if (main.Settings.AutoUpdate) DownloadSharedBlockList(main);
}

void SetupAccountTimers(TPopMain& main) {
  const int count = main.Accounts.Count();
  if (main.Settings.TimerAccount) {
    main.UI.StopTimer(kCheckTimerId);
    for (int n = 1; n <= count; ++n) {
      TAccountItem& a = main.Account(n);
      if (a.Timer) main.UI.StopTimer(a.Timer);
      a.Timer = kAccountTimerBase + n;
      // A timer without an interval never fires, as a stopped one.
      if (a.Enabled && a.Interval > 0)
        main.UI.StartTimer(a.Timer, a.Interval * 60000, false);
      else
        main.UI.StopTimer(a.Timer);
    }
    UpdatePush(main);
    return;
  }
  if (main.Settings.Interval > 0)
    main.UI.StartTimer(kCheckTimerId, main.Settings.Interval * 60000, false);
  else
    main.UI.StopTimer(kCheckTimerId);
  for (int n = 1; n <= count; ++n) {
    TAccountItem& a = main.Account(n);
    if (!a.Timer) continue;
    main.UI.StopTimer(a.Timer);
    a.Timer = 0;
  }
  UpdatePush(main);
}

void AccountTimerTick(TPopMain& main, int accountNum) {
  if (!CanAutoCheck(main)) return;
  // The queue holds account ids: events run between the queued checks, and a tab
  // moved meanwhile changes the accounts' numbers.
  if (accountNum >= 1 && accountNum <= main.Accounts.Count())
    main.Run.CheckQueue.Push(main.Account(accountNum).Id);
  if (!main.Run.CheckQueue.Empty() && !main.Run.Busy.Checking()) ProcessCheckQueue(main);
}

void ProcessCheckQueue(TPopMain& main) {
  bool soundChosen = false;
  while (!main.Run.CheckQueue.Empty()) {
    const int id = main.Run.CheckQueue.Pop();
    int n = main.Accounts.NumberOf(id);  // 0 once the account is gone
    if (n >= 1 && CheckedInPass(main.Account(n))) {
      CheckInPass(main, n, soundChosen);
      n = main.Accounts.NumberOf(id);
    }
    if (n >= 1 && n == ShownAccount(main)) main.UI.ShowAccountMessages(n);
    main.UI.ProcessMessages();
  }
  AfterPass(main);
}

void CheckTimerTick(TPopMain& main) {
  if (CanAutoCheck(main)) CheckAllAccounts(main);
}

void FirstWaitTick(TPopMain& main) {
  main.UI.StopTimer(kFirstWaitTimerId);
  if (CanAutoCheck(main)) CheckAllAccounts(main);
}

void StartupChecks(TPopMain& main) {
  if (main.Settings.CheckStartup && !main.Run.EndingSession) {
    if (main.Settings.FirstWait > 0)
      main.UI.StartTimer(kFirstWaitTimerId, main.Settings.FirstWait * 1000, true);
    else if (CanAutoCheck(main))
      CheckAllAccounts(main);
  }
  SetupAccountTimers(main);
}

void ResumeQueuedChecks(TPopMain& main) {
  if (!main.Run.CheckQueue.Empty()) main.UI.StartTimer(kQueuedCheckTimerId, 0, true);
}

void TimerFired(TPopMain& main, int timerId) {
  if (timerId == kQueuedCheckTimerId) {
    // Still busy (the preview parses, another download began): a little later.
    if (main.Run.Busy.Any())
      main.UI.StartTimer(kQueuedCheckTimerId, 500, true);
    else if (!main.Run.CheckQueue.Empty())
      ProcessCheckQueue(main);
  } else if (timerId == kPushTimerId)
    PushTick(main);
  else if (timerId == kCheckTimerId)
    CheckTimerTick(main);
  else if (timerId == kFirstWaitTimerId)
    FirstWaitTick(main);
  else if (timerId > kAccountTimerBase)
    AccountTimerTick(main, timerId - kAccountTimerBase);
}

void CheckCommand(TPopMain& main, bool shift) {
  main.Run.ForceFullCheck = shift;
  const int n = ShownAccount(main);
  if (n < 1 || n > main.Accounts.Count()) return;
  main.UI.UpdateAccountTab(n, true);
  CheckAccount(main, n, true);
  if (ShownAccount(main) == n)
    main.UI.ShowAccountMessages(n);
  else
    main.UI.UpdateAccountTab(n, false);
}

void CheckAllCommand(TPopMain& main) { CheckAllAccounts(main); }

void AutoCheckCommand(TPopMain& main) { main.SetAutoCheck(!main.Run.AutoCheckEnabled); }
