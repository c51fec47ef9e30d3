#pragma once
// When accounts are checked: the check timer, per-account timers, the start-up check
// and the Check, Check All and AutoCheck commands. The timers themselves belong to the
// user interface (StartTimer/StopTimer); the decisions are made here, against the
// settable clock of CheckClock.h.
class TPopMain;

// Timer ids handed to TUserInterface::StartTimer.
constexpr int kCheckTimerId = 1;         // all accounts, every Interval minutes
constexpr int kFirstWaitTimerId = 2;     // the delayed start-up check
constexpr int kQueuedCheckTimerId = 3;   // the checks that waited for a preview download
// 4: the push timer (check/AccountPush.h)
constexpr int kAccountTimerBase = 1000;  // account n's own timer is kAccountTimerBase + n

// True when timeOfDay (seconds after midnight) lies in the quiet period from start to
// end, both included; a period whose end is earlier than its start runs over midnight.
bool InQuietPeriod(int timeOfDay, int start, int end);

// Whether an automatic trigger may check now (AutoCheck on, tray condition, quiet hours,
// no preview download under way).
bool CanAutoCheck(TPopMain& main);
// The same without the preview download: a trigger that queues its check (which then
// waits for the download) asks this.
bool AutoCheckAllowed(TPopMain& main);

// Checks every enabled account in order (at most one new-mail sound per pass).
void CheckAllAccounts(TPopMain& main);

// Starts the check timer or the per-account timers, as TimerAccount says.
void SetupAccountTimers(TPopMain& main);

// Account n's timer fired: queue it and drain the queue unless a check runs.
void AccountTimerTick(TPopMain& main, int accountNum);

// Checks the queued accounts (CheckQueue holds their ids) in the order they were
// queued; an account gone meanwhile is skipped.
void ProcessCheckQueue(TPopMain& main);

// A preview download ended: the checks that waited for it (queued in CheckQueue) run
// from the event loop once nothing else runs.
void ResumeQueuedChecks(TPopMain& main);

// The check timer fired.
void CheckTimerTick(TPopMain& main);

// The start-up timer fired: stop it and check all accounts if allowed.
void FirstWaitTick(TPopMain& main);

// Start-up: the start-up check (now or after FirstWait seconds), then the timers.
void StartupChecks(TPopMain& main);

// Dispatches a fired timer id to the tick above it belongs to.
void TimerFired(TPopMain& main, int timerId);

// The Check command on the selected tab's account; shift forces full checks until
// the next Check command without shift.
void CheckCommand(TPopMain& main, bool shift);

// The Check All command.
void CheckAllCommand(TPopMain& main);

// The AutoCheck command: toggles the master switch of automatic checks.
void AutoCheckCommand(TPopMain& main);
