#include "app/Lifecycle.h"

#include "app/Actions.h"
#include "base/CommandLine.h"
#include "base/IniFile.h"
#include "check/AccountPush.h"
#include "check/CheckScheduler.h"
#include "model/StoredKeys.h"
#include "platform/Desktop.h"
#include "state/PopMain.h"
#include "store/AccountStore.h"
#include "store/FilterPaths.h"
#include "store/Lists.h"
#include "store/MailListing.h"
#include "store/RuleStore.h"
#include "store/SettingsFile.h"
#include "store/SettingsStore.h"

bool FormCreate(TPopMain& main, bool mailClientLater) {
  // Run-time state: nothing running, nothing pending, list unsorted.
  main.Run.Busy.Clear();
  main.Run.EndingSession = false;
  main.Run.SortColumn = -1;
  main.Run.SortDirection = 1;
  main.Run.LastCheckTime.clear();

  // Records and folders (the protocol table was made with the object).
  main.Accounts.Clear();
  main.Rules.Clear();
  main.SetupFolders();
  main.UI.LoadToolbarLayout(main.Paths.CustomizeFileName);

  // Options (with plug-ins) and the lists.
  LoadOptions(main, !mailClientLater);
  LoadLists(main);
  main.UI.ApplyStayOnTop();
  main.UI.ProcessMessages();

  main.UI.ApplyLanguage();

  // Accounts with their junk entries, each with its tabs.
  LoadStoredAccounts(main);
  for (int n = 1; n <= main.Accounts.Count(); ++n) LoadJunkList(main, n);
  LoadMailListings(main);  // the last run's messages, shown until the first check
  for (int n = 1; n <= main.Accounts.Count(); ++n) main.UI.AddAccountTab(n);
  main.UI.EnableAccountFields(main.Accounts.Count() > 0);

  // Window layout, rules, autoresponder.
  main.Changed(TStateChange::Accounts);
  LoadWindowState(main);
  LoadRules(main);
  main.Autorespond.LoadOrCreate(
      AutorespondFileName(main.Paths));  // a missing file is created with a random ID
  if (main.Accounts.Count() > 0) main.UI.ShowAccountPage(1);

  // Start minimised or not; with a password the window is shown only through it.
  main.Run.InTray = main.Settings.Minimized;
  main.Run.ShowAtStart = !main.Settings.Minimized;
  if (main.Settings.Minimized) main.UI.HideMainWindow();
  if (main.Settings.PasswordProtect && !main.Settings.Minimized) {
    main.Run.ShowAtStart = false;
    main.Run.InTray = true;
    main.UI.ShowMainWindow();  // asks for the password first
  }

  StartupChecks(main);

  // The shown tab's list holds the kept listing before the window is first painted: the
  // messages waiting on the server show at once, before any check. Placed here, after
  // the start-up check and just before the window is shown, it marks viewed only what
  // showing the window marks anyway (nothing while the window starts in the tray).
  if (main.Accounts.Count() > 0) {
    const int tab = main.UI.SelectedAccountTab();
    main.UI.ShowAccountMessages(tab >= 0 ? tab + 1 : 1);
  }

  // The command line's actions run once the window is up.
  if (main.Run.ShowAtStart) main.UI.ShowMainWindow();
  main.UI.ProcessMessages();
  if (mailClientLater && FindSwitch(main.Run.Params, "ACTION", 0) > 0) {
    LookUpDesktopMailClient(main);
    mailClientLater = false;
  }
  ExecuteCommandLineActions(main);

  TrimWorkingSet();
  return mailClientLater;
}

void LookUpDesktopMailClient(TPopMain& main) {
  if (!main.Settings.Program.empty()) return;
  const TIniFile ini(SettingsFileName(main.Paths));
  if (ini.ValueExists(OptionKeys().Name, FindSettingsKey(&TSettings::Program)->Name)) return;
  main.Settings.Program = DefaultMailClient();
}

void FormDestroy(TPopMain& main) {
  StopPush(main);  // the idle connections end before the accounts they belong to
  main.Run.CheckQueue.Clear();
  for (int i = 0; i < main.Accounts.Count(); ++i) {
    TAccountItem& account = main.Accounts.Items(i);
    account.ViewedIds.reset();
    account.Mail.reset();
  }
  main.Accounts.Clear();
  main.Rules.Clear();
}

void SaveOnExit(TPopMain& main) {
  SaveWindowState(main);
  SaveViewedIds(main);
}
