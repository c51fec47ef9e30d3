#include "app/PopMain.h"

#include <malloc.h>

#include "app/Actions.h"
#include "app/Folders.h"
#include "app/Language.h"
#include "app/PendingOperations.h"
#include "data/AccountStore.h"
#include "data/RuleStore.h"
#include "data/SettingsStore.h"
#include "filter/AutorespondSettings.h"
#include "filter/Lists.h"
#include "mail/Plugins.h"

TPopMain::TPopMain(TUserInterface& ui) : UI(ui) {
  CreateProtocolList(*this);
  Language().Settings = &Settings;  // Translate reads the active language from here
}

TPopMain::~TPopMain() {
  if (Language().Settings == &Settings) Language().Settings = nullptr;
}

void TPopMain::SetupFolders() {
  TFolders folders = ResolveFolders(Params);
  FInstallFolder = folders.InstallFolder;
  FProgramFolder = folders.ProgramFolder;
  FDataFolder = folders.DataFolder;
  FHelpFileName = HelpFileName(FInstallFolder);
  FIniFileName = FDataFolder + IniFileBaseName;
  FRulesFileName = FDataFolder + RulesFileBaseName;
  FRulesLogFileName = FDataFolder + RulesLogFileBaseName;
  FCustomizeFileName = FDataFolder + CustomizeFileBaseName;
}

void TPopMain::FormCreate() {
  // Run-time state: nothing running, nothing pending, list unsorted.
  Busy = false;
  Aborted = false;
  Deleting = false;
  DeleteList.clear();
  NumRules = 0;
  FEndingSession = false;
  SortColumn = -1;
  SortDirection = 1;
  FLastCheckTime.clear();

  // Records and folders (the protocol table was made with the object).
  Accounts.Clear();
  Rules.Clear();
  SetupFolders();
  UI.LoadToolbarLayout(FCustomizeFileName);

  // Options (with plug-ins) and the lists.
  LoadOptions(*this);
  LoadLists(*this);
  UI.ApplyStayOnTop();
  UI.ProcessMessages();

  // Hot keys and the language.
  RegisterHotKeys(*this);
  UI.ApplyLanguage();

  // Accounts with their junk entries, each with its tabs.
  for (int n = 1; n <= NumAccounts; ++n) {
    Accounts.Add();
    LoadAccount(*this, n);
    LoadJunkList(*this, n);
    UI.AddAccountTab(n);
  }
  UI.EnableAccountFields(NumAccounts > 0);

  // Window layout, rules, autoresponder.
  UI.FillRuleAccountChoice();
  LoadWindowState(*this);
  LoadRules(*this);
  Autorespond.LoadFromFile(AutorespondFileName(*this));  // a missing file keeps the defaults
  if (NumAccounts > 0) UI.ShowAccountPage(1);

  // Start minimised or not; with a password the window is shown only through it.
  FInTray = Settings.Minimized;
  ShowAtStart = !Settings.Minimized;
  if (Settings.Minimized) UI.HideMainWindow();
  if (Settings.PasswordProtect && !Settings.Minimized) {
    ShowAtStart = false;
    FInTray = true;
    UI.ShowMainWindow();  // asks for the password first
  }

  StartupChecks(*this);

  // The command line's actions run once the window is up.
  if (ShowAtStart) UI.ShowMainWindow();
  UI.ProcessMessages();
  ExecuteCommandLineActions(*this);

  TrimWorkingSet();
}

void TPopMain::FormDestroy() {
  CheckQueue.Clear();
  for (int i = 0; i < Accounts.Count(); ++i) {
    TAccountItem& account = Accounts.Items(i);
    account.ViewedIds.reset();
    account.Mail.reset();
  }
  Accounts.Clear();
  Rules.Clear();
  UnregisterHotKeys(*this);
}

void TPopMain::SetAutoCheck(bool enabled) {
  AutoCheckEnabled = enabled;
  UI.UpdateTrayIcon();
}

void TPopMain::SetSuspendSound(bool suspended) {
  SoundSuspended = suspended;
  UI.UpdateTrayIcon();
}

void TPopMain::SaveOnExit() {
  SaveWindowState(*this);
  SaveViewedIds(*this);
}

void TrimWorkingSet() {
  // Hands freed heap pages back to the system.
  malloc_trim(0);
}
