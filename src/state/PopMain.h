#pragma once
// TPopMain: the model half of the main window. It owns all application state for
// the whole run; subsystems add their operations as small classes taking a
// TPopMain& (one file per concern). Everything visible goes through UI.
#include <memory>
#include <string>
#include <vector>

#include "base/CheckClock.h"
#include "model/AccountItem.h"
#include "model/AutorespondSettings.h"
#include "model/Language.h"
#include "model/MailCounts.h"
#include "model/RuleItem.h"
#include "model/Settings.h"
#include "state/StateParts.h"
#include "state/UserInterface.h"

class TPopMain {
 public:
  explicit TPopMain(TUserInterface& ui);
  ~TPopMain();
  TPopMain(const TPopMain&) = delete;
  TPopMain& operator=(const TPopMain&) = delete;

  TUserInterface& UI;
  // The program's texts in the user's language; Translate reads them from here.
  TLanguage Lang;
  // The clock of checks, the scheduler and status times; empty: the system clock.
  TCheckClock Clock;
  std::chrono::system_clock::time_point Now() const { return TimeOf(Clock); }
  // Now() as the status lines show it.
  std::string NowText() const { return DateTimeText(Now()); }
  // Tells the port once that part of the state changed.
  void Changed(TStateChange what) { UI.StateChanged(what); }

  // ---- the parts: folders, options, records, mail access, lists, this run ----
  TPaths Paths;            // set once by SetupFolders
  TSettings Settings;      // LoadOptions / SaveOptions (store/SettingsStore.h)
  TAccountItems Accounts;  // account n is item n-1 (Account(n))
  TRuleItems Rules;
  TMailAccess Mail;                  // protocol table and plug-ins
  TMailLists Lists;                  // allow and block lists
  TAutorespondSettings Autorespond;  // as shown on its page, saved or not
  TRunState Run;

  // What the tray announces now (the window's tray and the action codes read the same).
  TTrayCounts TrayCounts() const;

  // Account n (from 1) as item n-1 of Accounts.
  TAccountItem& Account(int n) { return Accounts.Items(n - 1); }

  // Sets the folders and every file name from the command line (Folders.h).
  void SetupFolders();
  // Switches the AutoCheck item and refreshes the tray.
  void SetAutoCheck(bool enabled);
  // Switches the Suspend Sound item and refreshes the tray.
  void SetSuspendSound(bool suspended);
};
