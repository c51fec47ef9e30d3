// Placeholders for the operations that other subsystems own (declared in their own
// headers or in PendingOperations.h), so that start-up and the action codes link
// before those subsystems land. A group whose defining source file exists drops out
// by itself; the others are deleted by the developer who defines them.
#include "app/PendingOperations.h"
#include "app/PopMain.h"
#include "check/AccountCheck.h"
#include "check/CheckScheduler.h"
#include "server/DeleteMessages.h"
#include "data/AccountStore.h"
#include "data/RuleStore.h"
#include "data/SettingsStore.h"

#if !__has_include("data/SettingsStore.cpp")
void LoadOptions(TPopMain& main) { main.FFirstRun = main.NumAccounts == 0; }
void LoadWindowState(TPopMain&) {}
bool SaveWindowState(TPopMain&) { return true; }
#endif
#if !__has_include("data/AccountStore.cpp")
void LoadAccount(TPopMain&, int) {}
void LoadJunkList(TPopMain&, int) {}
bool SaveViewedIds(TPopMain&) { return true; }
bool SaveAccount(TPopMain&, int) { return true; }
void SaveJunkList(TPopMain&, int) {}
#endif
#if !__has_include("data/RuleStore.cpp")
void LoadRules(TPopMain&) {}
bool SaveRules(TPopMain&) { return true; }
#endif
#if !__has_include("check/CheckScheduler.cpp")
void StartupChecks(TPopMain&) {}
void CheckAllAccounts(TPopMain&) {}
void AutoCheckCommand(TPopMain& main) { main.SetAutoCheck(!main.AutoCheckEnabled); }
void SetupAccountTimers(TPopMain&) {}
void TimerFired(TPopMain&, int) {}
#endif
#if !__has_include("check/AccountCheck.cpp")
int CheckAccount(TPopMain&, int, bool) { return 0; }
void ReportAccountError(TPopMain&, int, const std::string&, bool, const std::string&) {}
#endif
#if !__has_include("server/DeleteMessages.cpp")
bool DeleteOneMessage(TPopMain&, int, int, const std::string&) { return false; }
void DeleteMessages(TPopMain&, int, const std::vector<int>&) {}
#endif

// Hot keys
void RegisterHotKeys(TPopMain&) {}
void UnregisterHotKeys(TPopMain&) {}
