#pragma once
// TPopMain: the model half of the main window. It owns all application state for
// the whole run; subsystems add their operations as small classes taking a
// TPopMain& (one file per concern). Everything visible goes through UI.
#include <memory>
#include <string>
#include <vector>

#include "base/CheckClock.h"
#include "mail/PluginProtocol.h"
#include "mail/Protocol.h"
#include "model/AccountItem.h"
#include "model/AddressList.h"
#include "model/AutorespondSettings.h"
#include "model/Language.h"
#include "model/MailCounts.h"
#include "model/RuleItem.h"
#include "model/Settings.h"
#include "model/UniqueQueue.h"
#include "state/BusyState.h"
#include "state/CheckRun.h"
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

  // ---- folders and files (set once by SetupFolders) ----
  std::string FInstallFolder;  // folder of the executable: languages, plug-ins, help, sound
  std::string FPluginFolder;   // the install folder's plugins/ (or the installed library folder)
  std::string FProgramFolder;  // folder of the executable (or its writable stand-in)
  std::string FDataFolder;     // ends with '/'
  std::string FIniFileName;
  std::string FRulesFileName;
  std::string FRulesLogFileName;
  std::string FCustomizeFileName;
  std::string FHelpFileName;

  // ---- options (LoadOptions / SaveOptions, store/SettingsStore.h) ----
  TSettings Settings;

  // ---- collections ----
  TAccountItems Accounts;
  TRuleItems Rules;
  int NumAccounts = 0;
  int NumRules = 0;
  TUniqueQueue CheckQueue;

  // ---- mail access (the plug-in set: store/Plugins.h) ----
  TProtocolList ProtocolList;             // row 0: the built-in POP3; then the protocol plug-ins
  TPluginList PluginList;                 // plug-in objects in the order of the settings section
  TPluginList RetiredPlugins;             // replaced by a reload; kept alive, accounts may still use them
  std::unique_ptr<TPluginProtocol> POP3;  // the built-in POP3 object, row 0 of ProtocolList
  TWorkCountEvent PreviewProgress;        // transfer progress handler; BindProtocol installs it

  // ---- run-time flags ----
  TBusyState Busy;  // which long operation runs (check, deletion, preview)
  bool FInTray = false;
  bool FEndingSession = false;
  bool FFirstRun = false;
  int SortColumn = -1;
  int SortDirection = 1;
  bool SoundSuspended = false;  // the check item "&Suspend Sound"
  bool ShowAtStart = true;      // set by FormCreate: show the window when start-up ends

  // ---- account check and scheduler ----
  TCheckRun* ActiveRun = nullptr;  // the check under way (TActiveCheckRun sets it); Stop aborts it
  bool ForceFullCheck = false;     // Shift held at the last Check command: no quick checks
  std::string FLastCheckTime;      // date and time the last check ended
  bool AutoCheckEnabled = true;    // the AutoCheck command's check mark (not stored)

  // ---- filtering: allow and block lists (store/Lists.h), autoresponder ----
  TAddressList AllowList;
  TAddressList BlockList;
  // The list files as this program last read or wrote them: saving merges from there.
  std::vector<std::string> AllowListOnDisk, BlockListOnDisk;
  std::vector<std::string> PendingBlocked;  // newly blocked since the last SaveLists
  bool ListsChanged = false;                // the lists page holds unsaved edits
  bool SharedListUpdating = false;          // the download is saving: SaveLists posts nothing
  TAutorespondSettings Autorespond;         // as shown on its page, saved or not

  // ---- command line ----
  std::vector<std::string> Params;  // the program's arguments without its own path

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
