#include "check/CheckScheduler.h"

#include "base/CheckClock.h"
#include "base/Product.h"
#include "check/AccountCheck.h"
#include "check/AccountStatus.h"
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
  if (!main.Run.AutoCheckEnabled) return false;
  if (main.Run.Busy.Is(TBusyKind::Preview)) return false;  // a preview download holds the connection
  const TSettings& s = main.Settings;
  if (s.CheckWhileMinimized && !main.Run.InTray) return false;
  if (s.DontCheckTimes && InQuietPeriod(TimeOfDay(main.Now()), s.DontCheckStart, s.DontCheckEnd))
    return false;
  return true;
}

namespace {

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
  if (main.Settings.Balloon && CountAllNew(main.Accounts, main.Accounts.Count()) > 0)
    main.UI.ShowMailInfo(true);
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
    if (!main.Account(n).Enabled) continue;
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
    if (n >= 1 && main.Account(n).Enabled) {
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

void TimerFired(TPopMain& main, int timerId) {
  if (timerId == kCheckTimerId)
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
