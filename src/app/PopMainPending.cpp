// Placeholders for the operations that other subsystems own (declared in their store
// headers or in PendingOperations.h). Each does nothing until its subsystem defines
// the real operation in its own file; that developer then deletes the line here.
#include "app/PendingOperations.h"
#include "app/PopMain.h"
#include "data/AccountStore.h"
#include "data/RuleStore.h"
#include "data/SettingsStore.h"

// Settings file
void LoadOptions(TPopMain& main) { main.FFirstRun = main.NumAccounts == 0; }
void LoadWindowState(TPopMain&) {}
bool SaveWindowState(TPopMain&) { return true; }
// Account store
void LoadAccount(TPopMain&, int) {}
void LoadJunkList(TPopMain&, int) {}
bool SaveViewedIds(TPopMain&) { return true; }
// Rule store
void LoadRules(TPopMain&) {}
// Allow and block lists
void LoadLists(TPopMain&) {}
// Autoresponder
void LoadAutorespond(TPopMain&) {}
// Hot keys
void RegisterHotKeys(TPopMain&) {}
void UnregisterHotKeys(TPopMain&) {}
// Scheduler
void StartupChecks(TPopMain&) {}
void CheckAllAccounts(TPopMain&) {}
void AutoCheckCommand(TPopMain& main) { main.SetAutoCheck(!main.AutoCheckEnabled); }
// Account check
int CheckAccount(TPopMain&, int, bool) { return 0; }
// Spam deletion
void DeleteSpam(TPopMain&, int, bool) {}
// Tray and notifications
void actStartProgramExecute(TPopMain&) {}
void actNewMailExecute(TPopMain&) {}
void ShowMailInfo(TPopMain&, bool) {}
// Message list
void actMarkViewedExecute(TPopMain&) {}
void MarkAccountViewed(TPopMain&, int) {}
// Records
TAccountItem& TAccountItems::Add() {
  FItems.push_back(std::make_unique<TAccountItem>());
  return *FItems.back();
}
