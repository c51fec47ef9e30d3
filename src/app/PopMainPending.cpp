// Placeholders for the operations that other subsystems own (declared in their own
// headers or in PendingOperations.h), so that start-up and the action codes link
// before those subsystems land. A group whose defining source file exists drops out
// by itself; the others are deleted by the developer who defines them.
#include "app/PendingOperations.h"
#include "app/PopMain.h"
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
#endif
#if !__has_include("data/RuleStore.cpp")
void LoadRules(TPopMain&) {}
#endif
#if !__has_include("check/CheckScheduler.cpp")
void StartupChecks(TPopMain&) {}
void CheckAllAccounts(TPopMain&) {}
void AutoCheckCommand(TPopMain& main) { main.SetAutoCheck(!main.AutoCheckEnabled); }
#endif
#if !__has_include("check/AccountCheck.cpp")
int CheckAccount(TPopMain&, int, bool) { return 0; }
#endif

// Hot keys
void RegisterHotKeys(TPopMain&) {}
void UnregisterHotKeys(TPopMain&) {}
// Spam deletion
void DeleteSpam(TPopMain&, int, bool) {}
// Tray and notifications
void actStartProgramExecute(TPopMain&) {}
void actNewMailExecute(TPopMain&) {}
void ShowMailInfo(TPopMain&, bool) {}
// Message list
void actMarkViewedExecute(TPopMain&) {}
void MarkAccountViewed(TPopMain&, int) {}
