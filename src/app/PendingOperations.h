#pragma once
// Operations that start-up, the action codes and the main window call but that other
// subsystems own. Until a subsystem's own header declares one, it is declared here and
// its placeholder in PopMainPending.cpp does nothing; the subsystem's developer then
// deletes both lines here and includes the real header where it is called.
class TPopMain;

// System-wide hot keys of the options.
void RegisterHotKeys(TPopMain& main);
void UnregisterHotKeys(TPopMain& main);
// Scheduler: the start-up check (now or after FirstWait seconds), then the timers.
void StartupChecks(TPopMain& main);
// Scheduler: every enabled account in order.
void CheckAllAccounts(TPopMain& main);
// Scheduler: the AutoCheck command toggles automatic checking.
void AutoCheckCommand(TPopMain& main);
// Account check; the result is the message count, 0 when nothing was checked, -1 on failure.
int CheckAccount(TPopMain& main, int accountNum, bool announce);
